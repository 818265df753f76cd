// Presenting: the program's pixels are stored in the window's kept frame, a
// picture in the server's pixel format, and put straight into the client
// area's X window. The picture lies in memory shared with the server where it
// allows (the frame's own segment, or the presenter's when a present covers
// the whole client area); elsewhere it travels over the connection. An expose
// puts the kept frame again.
#include "native_window.h"
#include "shared_segment.h"

#include <gtk/gtk.h>

#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zv::backend {

namespace {

// Frames to put again once the toolkit's paint in progress is over: it ends
// by copying its own buffer over the window, which would cover a picture put
// during it.
std::vector<std::pair<Frame*, unsigned long>>& RepaintsPending() {
    static auto* pending = new std::vector<std::pair<Frame*, unsigned long>>;
    return *pending;
}

// XRGB with eight bits a channel to the ten of a depth-30 screen: the top
// bits repeat below, so 0xFF becomes 0x3FF and 0 stays 0.
void WidenToTenBits(const uint32_t* from, uint32_t* to, int count) {
    for (int i = 0; i < count; ++i) {
        const uint32_t pixel = from[i];
        const uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
        to[i] =
            (red << 2 | red >> 6) << 20 | (green << 2 | green >> 6) << 10 | (blue << 2 | blue >> 6);
    }
}

// How the program's pixels become the server's in a window's picture.
struct Conversion {
    // A depth-30 screen takes ten bits a channel where the program's 32-bit
    // XRGB has eight.
    bool widenToTenBits = false;

    // The server can read the program's pixels from their own memory.
    bool AsTheyAre() const { return !widenToTenBits; }
};

// The one place a present reads the server's pixel format.
Conversion ConversionFor(const Visual* visual) {
    return {.widenToTenBits = visual->red_mask == 0x3FF00000};
}

// The part of a rectangle in client pixels that lies inside the client area;
// empty (right <= left or bottom <= top) when none does.
RECT ClipToClient(int left, int top, int right, int bottom, SIZE client) {
    return {std::max(left, 0), std::max(top, 0), std::min<LONG>(right, client.cx),
            std::min<LONG>(bottom, client.cy)};
}

bool IsEmpty(const RECT& rect) {
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

// Pixels the server can be told to put: an image header over memory of the
// frame's own or over memory shared with the server.
struct Picture {
    XImage* image = nullptr;
    // Null: the pixels travel over the connection.
    std::shared_ptr<SharedSegment> segment;
    // Where the client area's top-left pixel lies in the image.
    POINT origin{0, 0};
    Conversion conversion;

    Picture() = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    Picture(Picture&& other) noexcept { *this = std::move(other); }
    Picture& operator=(Picture&& other) noexcept {
        std::swap(image, other.image);
        std::swap(segment, other.segment);
        std::swap(origin, other.origin);
        std::swap(conversion, other.conversion);
        return *this;
    }
    ~Picture() {
        // Frees the memory too unless it is a segment's, which goes with the
        // last holder of the segment.
        if (image != nullptr)
            XDestroyImage(image);
    }

    char* At(int clientX, int clientY) const {
        return image->data + static_cast<ptrdiff_t>(clientY + origin.y) * image->bytes_per_line +
               static_cast<ptrdiff_t>(clientX + origin.x) * (image->bits_per_pixel / 8);
    }

    // Writes the program's pixels, rows of `pitch` bytes from `from`, over
    // the client area's `area`: the one place where they are converted.
    void Store(const unsigned char* from, int pitch, const RECT& area, int bytesPerPixel) {
        const int width = area.right - area.left;
        for (int row = area.top; row < area.bottom; ++row, from += pitch) {
            char* to = At(area.left, row);
            if (conversion.widenToTenBits)
                WidenToTenBits(reinterpret_cast<const uint32_t*>(from),
                               reinterpret_cast<uint32_t*>(to), width);
            else
                std::memcpy(to, from, static_cast<size_t>(width) * bytesPerPixel);
        }
    }
};

} // namespace

struct Frame::XState {
    Picture picture;
    // The picture is memory a presenter shares with the server, not the
    // frame's own.
    bool borrowed = false;
    // The window shows the picture as it was at its last present, except
    // where it changed since; false once something else drew over it.
    bool intact = false;
    // Made for the window the picture was last put into.
    GC gc = nullptr;
    unsigned long window = 0;
    SIZE size{0, 0};
    int bitsPerPixel = 0;

    bool HoldsOwnPicture(SIZE client, int bits) const {
        return picture.image != nullptr && !borrowed && client.cx == size.cx &&
               client.cy == size.cy && bits == bitsPerPixel;
    }
    bool Allocate(unsigned long xWindow, SIZE client, int bitsPerPixel);
    // The picture is already that memory, in rows of that pitch.
    bool Borrows(const std::shared_ptr<SharedSegment>& segment, int pitch, int bits) const {
        return borrowed && picture.segment == segment && picture.image->bytes_per_line == pitch &&
               bitsPerPixel == bits;
    }
    bool Borrow(unsigned long xWindow, const std::shared_ptr<SharedSegment>& segment, int pitch,
                int bitsPerPixel);
    // Sends the put at once unless more follow (`flush` false).
    void Put(unsigned long xWindow, int x, int y, int width, int height, bool flush = true);
};

bool Frame::XState::Allocate(unsigned long xWindow, SIZE client, int bits) {
    XWindowAttributes attributes{};
    Display* x = ToolkitDisplay();
    if (XGetWindowAttributes(x, xWindow, &attributes) == 0)
        return false;
    Picture made;
    made.image = XCreateImage(x, attributes.visual, static_cast<unsigned>(attributes.depth),
                              ZPixmap, 0, nullptr, static_cast<unsigned>(client.cx),
                              static_cast<unsigned>(client.cy), 32, 0);
    if (made.image == nullptr)
        return false;
    // Rows padded as the server pads them, in memory it reads directly where
    // it can.
    const int pitch = made.image->bytes_per_line;
    if (auto segment = SharedSegment::Make(static_cast<size_t>(pitch) * client.cy)) {
        if (XImage* over =
                segment->ImageOver(attributes.visual, attributes.depth, pitch, bits, client.cy)) {
            XDestroyImage(made.image);
            made.image = over;
            made.segment = std::move(segment);
        }
    }
    if (made.segment == nullptr) {
        made.image->data =
            static_cast<char*>(std::calloc(static_cast<size_t>(pitch) * client.cy, 1));
        if (made.image->data == nullptr)
            return false;
    }
    // The pixels must be the server's, as the screen format promised.
    if (made.image->bits_per_pixel != bits)
        return false;
    // A ten-bit mask needs a depth of 30, whose pixels are always 32 bits,
    // as the widening takes them.
    made.conversion = ConversionFor(attributes.visual);
    // What was shown stays where it overlaps, so an expose right after a
    // resize still shows the last picture rather than garbage.
    if (picture.image != nullptr && bitsPerPixel == bits) {
        const int rows = std::min(client.cy, size.cy);
        const size_t bytes = static_cast<size_t>(std::min(client.cx, size.cx)) * (bits / 8);
        for (int row = 0; row < rows; ++row)
            std::memcpy(made.At(0, row), picture.At(0, row), bytes);
    }
    picture = std::move(made);
    borrowed = false;
    size = client;
    bitsPerPixel = bits;
    return true;
}

bool Frame::XState::Borrow(unsigned long xWindow, const std::shared_ptr<SharedSegment>& segment,
                           int pitch, int bits) {
    if (Borrows(segment, pitch, bits))
        return true;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(ToolkitDisplay(), xWindow, &attributes) == 0 ||
        !ConversionFor(attributes.visual).AsTheyAre())
        return false;
    Picture over;
    over.image = segment->ImageOver(attributes.visual, attributes.depth, pitch, bits,
                                    static_cast<int>(segment->Size() / pitch));
    if (over.image == nullptr)
        return false;
    over.segment = segment;
    picture = std::move(over);
    borrowed = true;
    bitsPerPixel = bits;
    return true;
}

void Frame::XState::Put(unsigned long xWindow, int left, int top, int width, int height,
                        bool flush) {
    Display* x = ToolkitDisplay();
    if (gc == nullptr || window != xWindow) {
        if (gc != nullptr)
            XFreeGC(x, gc);
        XGCValues values{};
        values.graphics_exposures = False;
        gc = XCreateGC(x, xWindow, GCGraphicsExposures, &values);
    }
    window = xWindow;
    const int sourceX = left + picture.origin.x, sourceY = top + picture.origin.y;
    // A window that went away meanwhile is no reason to end the program.
    GdkDisplay* toolkit = gdk_display_get_default();
    gdk_x11_display_error_trap_push(toolkit);
    if (picture.segment != nullptr)
        picture.segment->Put(xWindow, gc, picture.image, sourceX, sourceY, left, top, width,
                             height);
    else
        XPutImage(x, xWindow, gc, picture.image, sourceX, sourceY, left, top,
                  static_cast<unsigned>(width), static_cast<unsigned>(height));
    gdk_x11_display_error_trap_pop_ignored(toolkit);
    // The frame goes to the server now, not when the loop next waits.
    if (flush)
        XFlush(x);
}

Frame::Frame() : m_x(std::make_unique<XState>()) {}

Frame::~Frame() {
    std::erase_if(RepaintsPending(), [this](const auto& pending) { return pending.first == this; });
    Display* x = ToolkitDisplay();
    if (x != nullptr && m_x->gc != nullptr)
        XFreeGC(x, m_x->gc);
}

bool Frame::Kept() const {
    return m_x->picture.image != nullptr;
}

bool Frame::Present(unsigned long xWindow, SIZE client, int bitsPerPixel, int x, int y, int width,
                    int height, const void* pixels, int pitch) {
    if (client.cx <= 0 || client.cy <= 0 || xWindow == 0)
        return false;
    XState& state = *m_x;
    if (!state.HoldsOwnPicture(client, bitsPerPixel) &&
        !state.Allocate(xWindow, client, bitsPerPixel))
        return false;
    const RECT area = ClipToClient(x, y, x + width, y + height, client);
    if (IsEmpty(area))
        return false;
    state.intact = false;
    // Never write where the server may still be reading.
    if (state.picture.segment != nullptr)
        state.picture.segment->AwaitDisplay();
    const int bytesPerPixel = bitsPerPixel / 8;
    const auto* from = static_cast<const unsigned char*>(pixels) +
                       static_cast<ptrdiff_t>(area.top - y) * pitch +
                       static_cast<ptrdiff_t>(area.left - x) * bytesPerPixel;
    state.picture.Store(from, pitch, area, bytesPerPixel);
    state.Put(xWindow, area.left, area.top, area.right - area.left, area.bottom - area.top);
    return true;
}

bool Frame::Present(unsigned long xWindow, SIZE client, int bitsPerPixel, int x, int y, int width,
                    int height, const std::shared_ptr<SharedSegment>& memory, size_t offset,
                    int pitch, const display::Changes& changes) {
    if (client.cx <= 0 || client.cy <= 0 || xWindow == 0 || pitch <= 0)
        return false;
    const int bytesPerPixel = bitsPerPixel / 8;
    const bool coversClient = x <= 0 && y <= 0 && x + width >= client.cx && y + height >= client.cy;
    XState& state = *m_x;
    const bool showing = state.Borrows(memory, pitch, bitsPerPixel);
    // Only a picture of the whole client area can be shown from the
    // presenter's memory: the rest of a smaller one is the last picture's.
    if (!coversClient || offset % bytesPerPixel != 0 ||
        !state.Borrow(xWindow, memory, pitch, bitsPerPixel))
        return Present(xWindow, client, bitsPerPixel, x, y, width, height, memory->Data() + offset,
                       pitch);
    const POINT origin = {static_cast<LONG>(offset % pitch / bytesPerPixel) - x,
                          static_cast<LONG>(offset / pitch) - y};
    const bool shown = showing && state.intact && !changes.all && state.window == xWindow &&
                       state.picture.origin.x == origin.x && state.picture.origin.y == origin.y &&
                       state.size.cx == client.cx && state.size.cy == client.cy;
    state.picture.origin = origin;
    state.size = client;
    if (!shown) {
        state.Put(xWindow, 0, 0, client.cx, client.cy);
        state.intact = true;
        return true;
    }
    for (const RECT& part : changes.parts) {
        const RECT area =
            ClipToClient(part.left + x, part.top + y, part.right + x, part.bottom + y, client);
        if (!IsEmpty(area))
            state.Put(xWindow, area.left, area.top, area.right - area.left, area.bottom - area.top,
                      false);
    }
    XFlush(ToolkitDisplay());
    return true;
}

void Frame::PutAll(unsigned long xWindow) {
    if (m_x->picture.image == nullptr || xWindow == 0)
        return;
    m_x->Put(xWindow, 0, 0, m_x->size.cx, m_x->size.cy);
    m_x->intact = true;
}

void Frame::Overdrawn() {
    m_x->intact = false;
}

namespace {

gboolean RepaintPendingFrames(gpointer) {
    for (auto [frame, xWindow] : std::exchange(RepaintsPending(), {}))
        frame->PutAll(xWindow);
    return G_SOURCE_REMOVE;
}

} // namespace

unsigned long ClientXWindow(NativeWindow& window) {
    GdkWindow* target = window.client->GTKGetDrawingWindow();
    return target != nullptr ? gdk_x11_window_get_xid(target) : 0;
}

void Present(NativeWindow& window, int clientX, int clientY, int width, int height,
             const void* pixels, int pitch, int bitsPerPixel) {
    window.frame.Present(ClientXWindow(window), ClientSize(window), bitsPerPixel, clientX, clientY,
                         width, height, pixels, pitch);
}

std::shared_ptr<display::SharedPixels> MakeSharedPixels(NativeWindow& window, size_t bytes) {
    const unsigned long xWindow = ClientXWindow(window);
    XWindowAttributes attributes{};
    if (xWindow == 0 || XGetWindowAttributes(ToolkitDisplay(), xWindow, &attributes) == 0 ||
        !ConversionFor(attributes.visual).AsTheyAre())
        return nullptr;
    return SharedSegment::Make(bytes);
}

void Present(NativeWindow& window, int clientX, int clientY, int width, int height,
             const std::shared_ptr<display::SharedPixels>& memory, size_t offset, int pitch,
             int bitsPerPixel, const display::Changes& changes) {
    const unsigned long xWindow = ClientXWindow(window);
    if (auto segment = std::dynamic_pointer_cast<SharedSegment>(memory))
        window.frame.Present(xWindow, ClientSize(window), bitsPerPixel, clientX, clientY, width,
                             height, segment, offset, pitch, changes);
    else
        window.frame.Present(xWindow, ClientSize(window), bitsPerPixel, clientX, clientY, width,
                             height, memory->Data() + offset, pitch);
}

void RepaintKeptFrame(NativeWindow& window) {
    // Only a window that presents has a client area of its own on the
    // server; the others' are painted by the toolkit with their top window.
    if (!window.frame.Kept())
        return;
    const unsigned long xWindow = ClientXWindow(window);
    if (window.paintContext == nullptr) {
        window.frame.PutAll(xWindow);
        return;
    }
    auto& pending = RepaintsPending();
    if (pending.empty())
        g_idle_add_full(G_PRIORITY_HIGH, RepaintPendingFrames, nullptr, nullptr);
    if (std::ranges::find(pending, std::pair{&window.frame, xWindow}) == pending.end())
        pending.emplace_back(&window.frame, xWindow);
}

} // namespace zv::backend
