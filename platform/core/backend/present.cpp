// Presenting: the program's pixels are stored in the window's kept frame, a
// picture in the server's pixel format at the window's scale, and put
// straight into the client area's X window. The picture lies in memory
// shared with the server where it allows (the frame's own segment, or the
// presenter's when a present at scale 1 covers the whole client area);
// elsewhere it travels over the connection. An expose puts the kept frame
// again.
//
// On a scaled screen (the toolkit's integer window scale, from GDK_SCALE or
// the desktop's settings) the program keeps seeing the client area in its
// own pixels; each of them becomes a scale x scale block of the server's, so
// the picture stays crisp and fills the whole client area.
#include "native_window.h"
#include "shared_segment.h"

#include <backend/enlarge.h>

#include <gtk/gtk.h>

#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace zv::backend {

namespace {

// A frame to put again once the toolkit's paint in progress is over: it ends
// by copying its own buffer over the window, which would cover a picture put
// during it.
struct PendingRepaint {
    Frame* frame;
    unsigned long xWindow;
    int scale;
    bool operator==(const PendingRepaint&) const = default;
};

std::vector<PendingRepaint>& RepaintsPending() {
    static auto* pending = new std::vector<PendingRepaint>;
    return *pending;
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

RECT Intersection(const RECT& a, const RECT& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& rect) {
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Covers(const RECT& area, SIZE client) {
    return area.left <= 0 && area.top <= 0 && area.right >= client.cx && area.bottom >= client.cy;
}

// Pixels the server can be told to put: an image header over memory of the
// frame's own or over memory shared with the server.
struct Picture {
    XImage* image = nullptr;
    // Null: the pixels travel over the connection.
    std::shared_ptr<SharedSegment> segment;
    // Where the client area's top-left pixel lies in the image, in client
    // pixels.
    POINT origin{0, 0};
    Conversion conversion;
    // The server's pixels each way to a client pixel.
    int scale = 1;

    Picture() = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    Picture(Picture&& other) noexcept { *this = std::move(other); }
    Picture& operator=(Picture&& other) noexcept {
        std::swap(image, other.image);
        std::swap(segment, other.segment);
        std::swap(origin, other.origin);
        std::swap(conversion, other.conversion);
        std::swap(scale, other.scale);
        return *this;
    }
    ~Picture() {
        // Frees the memory too unless it is a segment's, which goes with the
        // last holder of the segment.
        if (image != nullptr)
            XDestroyImage(image);
    }

    int BytesPerPixel() const { return image->bits_per_pixel / 8; }

    // The first of the server's pixels of a client pixel.
    char* At(int clientX, int clientY) const {
        return image->data +
               static_cast<ptrdiff_t>(clientY + origin.y) * scale * image->bytes_per_line +
               static_cast<ptrdiff_t>(clientX + origin.x) * scale * BytesPerPixel();
    }

    // Writes the program's pixels, rows of `pitch` bytes from `from`, over
    // the client area's `area`: the one place where they are converted and
    // enlarged.
    void Store(const unsigned char* from, int pitch, const RECT& area) {
        EnlargePixels(from, pitch, reinterpret_cast<unsigned char*>(At(area.left, area.top)),
                      image->bytes_per_line, area.right - area.left, area.bottom - area.top,
                      {BytesPerPixel(), conversion.widenToTenBits}, scale);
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
    // The client area the picture covers, in client pixels.
    SIZE size{0, 0};
    int bitsPerPixel = 0;

    // The block of shared memory the frame's own picture last stored in
    // full or in part: while a presenter says what changed in it since, the
    // rest is already in the picture.
    struct Source {
        std::weak_ptr<SharedSegment> memory;
        const unsigned char* pixels = nullptr;
        int pitch = 0;
        RECT block{};
    };
    Source stored;

    bool HoldsOwnPicture(const PresentTarget& target) const {
        return picture.image != nullptr && !borrowed && target.client.cx == size.cx &&
               target.client.cy == size.cy && target.bitsPerPixel == bitsPerPixel &&
               target.scale == picture.scale;
    }
    bool Allocate(unsigned long xWindow, SIZE client, int scale, int bitsPerPixel);
    // The picture is already that memory, in rows of that pitch.
    bool Borrows(const std::shared_ptr<SharedSegment>& segment, int pitch, int bits) const {
        return borrowed && picture.segment == segment && picture.image->bytes_per_line == pitch &&
               bitsPerPixel == bits;
    }
    bool Borrow(unsigned long xWindow, const std::shared_ptr<SharedSegment>& segment, int pitch,
                int bitsPerPixel);
    // Stores the block at (block.left, block.top) of the client area in the
    // frame's own picture and puts it; from shared memory (`memory` not
    // null) only its changes where the picture holds the rest.
    bool Copy(const PresentTarget& target, const RECT& block, const unsigned char* pixels,
              int pitch, const std::shared_ptr<SharedSegment>& memory,
              const display::Changes& changes);
    // Sends the put of a part of the client area at once unless more follow
    // (`flush` false).
    void Put(unsigned long xWindow, int x, int y, int width, int height, bool flush = true);
};

bool Frame::XState::Allocate(unsigned long xWindow, SIZE client, int scale, int bits) {
    XWindowAttributes attributes{};
    Display* x = ToolkitDisplay();
    if (XGetWindowAttributes(x, xWindow, &attributes) == 0)
        return false;
    const int width = client.cx * scale, height = client.cy * scale;
    Picture made;
    made.scale = scale;
    made.image =
        XCreateImage(x, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                     nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (made.image == nullptr)
        return false;
    // Rows padded as the server pads them, in memory it reads directly where
    // it can.
    const int pitch = made.image->bytes_per_line;
    if (auto segment = SharedSegment::Make(static_cast<size_t>(pitch) * height)) {
        if (XImage* over =
                segment->ImageOver(attributes.visual, attributes.depth, pitch, bits, height)) {
            XDestroyImage(made.image);
            made.image = over;
            made.segment = std::move(segment);
        }
    }
    if (made.segment == nullptr) {
        made.image->data = static_cast<char*>(std::calloc(static_cast<size_t>(pitch) * height, 1));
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
    // resize still shows the last picture rather than garbage: one pixel of
    // each old block, enlarged to the new scale.
    if (picture.image != nullptr && bitsPerPixel == bits) {
        const int rows = std::min(client.cy, size.cy), columns = std::min(client.cx, size.cx);
        const int bytes = bits / 8, oldScale = picture.scale;
        std::vector<unsigned char> row(static_cast<size_t>(std::max(columns, 0)) * bytes);
        for (int y = 0; y < rows; ++y) {
            const char* from = picture.At(0, y);
            for (int column = 0; column < columns; ++column)
                std::memcpy(&row[static_cast<size_t>(column) * bytes],
                            from + static_cast<ptrdiff_t>(column) * oldScale * bytes, bytes);
            EnlargePixels(row.data(), 0, reinterpret_cast<unsigned char*>(made.At(0, y)), pitch,
                          columns, 1, {bytes, false}, scale);
        }
    }
    picture = std::move(made);
    borrowed = false;
    stored = {};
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
    stored = {};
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
    // The server counts its own pixels.
    const int scale = picture.scale;
    const int sourceX = (left + picture.origin.x) * scale,
              sourceY = (top + picture.origin.y) * scale;
    left *= scale;
    top *= scale;
    const auto columns = static_cast<unsigned>(width * scale),
               rows = static_cast<unsigned>(height * scale);
    // A window that went away meanwhile is no reason to end the program.
    GdkDisplay* toolkit = gdk_display_get_default();
    gdk_x11_display_error_trap_push(toolkit);
    if (picture.segment != nullptr)
        picture.segment->Put(xWindow, gc, picture.image, sourceX, sourceY, left, top,
                             static_cast<int>(columns), static_cast<int>(rows));
    else
        XPutImage(x, xWindow, gc, picture.image, sourceX, sourceY, left, top, columns, rows);
    gdk_x11_display_error_trap_pop_ignored(toolkit);
    // The frame goes to the server now, not when the loop next waits.
    if (flush)
        XFlush(x);
}

bool Frame::XState::Copy(const PresentTarget& target, const RECT& block,
                         const unsigned char* pixels, int pitch,
                         const std::shared_ptr<SharedSegment>& memory,
                         const display::Changes& changes) {
    if (!HoldsOwnPicture(target) &&
        !Allocate(target.xWindow, target.client, target.scale, target.bitsPerPixel))
        return false;
    const RECT area = ClipToClient(block.left, block.top, block.right, block.bottom, target.client);
    if (IsEmpty(area))
        return false;
    const bool showsPicture = intact && window == target.xWindow;
    // The picture already holds this block as it was last presented, so
    // only what changed since needs storing.
    const bool changedOnly = memory != nullptr && !changes.all && stored.memory.lock() == memory &&
                             stored.pixels == pixels && stored.pitch == pitch &&
                             SameRect(stored.block, block);
    // Never write where the server may still be reading.
    if (picture.segment != nullptr)
        picture.segment->AwaitDisplay();
    const int bytesPerPixel = target.bitsPerPixel / 8;
    auto from = [&](const RECT& part) {
        return pixels + static_cast<ptrdiff_t>(part.top - block.top) * pitch +
               static_cast<ptrdiff_t>(part.left - block.left) * bytesPerPixel;
    };
    if (changedOnly) {
        for (const RECT& change : changes.parts) {
            const RECT part =
                Intersection(area, {change.left + block.left, change.top + block.top,
                                    change.right + block.left, change.bottom + block.top});
            if (IsEmpty(part))
                continue;
            picture.Store(from(part), pitch, part);
            if (showsPicture)
                Put(target.xWindow, part.left, part.top, part.right - part.left,
                    part.bottom - part.top, false);
        }
        if (showsPicture)
            XFlush(ToolkitDisplay());
    } else {
        picture.Store(from(area), pitch, area);
    }
    if (!changedOnly || !showsPicture)
        Put(target.xWindow, area.left, area.top, area.right - area.left, area.bottom - area.top);
    intact = showsPicture || Covers(area, target.client);
    if (memory != nullptr)
        stored = {memory, pixels, pitch, block};
    else
        stored = {};
    return true;
}

Frame::Frame() : m_x(std::make_unique<XState>()) {}

Frame::~Frame() {
    std::erase_if(RepaintsPending(),
                  [this](const PendingRepaint& pending) { return pending.frame == this; });
    Display* x = ToolkitDisplay();
    if (x != nullptr && m_x->gc != nullptr)
        XFreeGC(x, m_x->gc);
}

bool Frame::Kept() const {
    return m_x->picture.image != nullptr;
}

bool Frame::Present(const PresentTarget& target, int x, int y, int width, int height,
                    const void* pixels, int pitch) {
    if (target.client.cx <= 0 || target.client.cy <= 0 || target.xWindow == 0 || target.scale < 1)
        return false;
    return m_x->Copy(target, {x, y, x + width, y + height},
                     static_cast<const unsigned char*>(pixels), pitch, nullptr, {});
}

bool Frame::Present(const PresentTarget& target, int x, int y, int width, int height,
                    const std::shared_ptr<SharedSegment>& memory, size_t offset, int pitch,
                    const display::Changes& changes) {
    const SIZE client = target.client;
    if (client.cx <= 0 || client.cy <= 0 || target.xWindow == 0 || pitch <= 0 || target.scale < 1)
        return false;
    const int bitsPerPixel = target.bitsPerPixel, bytesPerPixel = bitsPerPixel / 8;
    const RECT block = {x, y, x + width, y + height};
    XState& state = *m_x;
    const bool showing = state.Borrows(memory, pitch, bitsPerPixel);
    // Only a picture of the whole client area can be shown from the
    // presenter's memory: the rest of a smaller one is the last picture's.
    // A scaled window shows each pixel enlarged, which takes a copy.
    if (target.scale != 1 || !Covers(block, client) || offset % bytesPerPixel != 0 ||
        !state.Borrow(target.xWindow, memory, pitch, bitsPerPixel))
        return state.Copy(target, block,
                          reinterpret_cast<const unsigned char*>(memory->Data() + offset), pitch,
                          memory, changes);
    const POINT origin = {static_cast<LONG>(offset % pitch / bytesPerPixel) - x,
                          static_cast<LONG>(offset / pitch) - y};
    const bool shown = showing && state.intact && !changes.all && state.window == target.xWindow &&
                       state.picture.origin.x == origin.x && state.picture.origin.y == origin.y &&
                       state.size.cx == client.cx && state.size.cy == client.cy;
    state.picture.origin = origin;
    state.size = client;
    if (!shown) {
        state.Put(target.xWindow, 0, 0, client.cx, client.cy);
        state.intact = true;
        return true;
    }
    for (const RECT& part : changes.parts) {
        const RECT area =
            ClipToClient(part.left + x, part.top + y, part.right + x, part.bottom + y, client);
        if (!IsEmpty(area))
            state.Put(target.xWindow, area.left, area.top, area.right - area.left,
                      area.bottom - area.top, false);
    }
    XFlush(ToolkitDisplay());
    return true;
}

void Frame::PutAll(unsigned long xWindow, int scale) {
    XState& state = *m_x;
    if (state.picture.image == nullptr || xWindow == 0 || scale < 1)
        return;
    // The desktop changed the window's scale since the last present: the
    // picture is enlarged anew from what it shows.
    if (state.picture.scale != scale &&
        !state.Allocate(xWindow, state.size, scale, state.bitsPerPixel))
        return;
    state.Put(xWindow, 0, 0, state.size.cx, state.size.cy);
    state.intact = true;
}

void Frame::Overdrawn() {
    m_x->intact = false;
}

namespace {

gboolean RepaintPendingFrames(gpointer) {
    for (const PendingRepaint& pending : std::exchange(RepaintsPending(), {}))
        pending.frame->PutAll(pending.xWindow, pending.scale);
    return G_SOURCE_REMOVE;
}

GdkWindow* ClientGdkWindow(NativeWindow& window) {
    return window.client->GTKGetDrawingWindow();
}

// The toolkit's window scale: a whole number, which is all GDK has on X11
// (GDK_SCALE or the desktop's Gdk/WindowScalingFactor); a desktop that wants
// a fractional scale gets its text scaled by the toolkit on top.
int ScaleOf(GdkWindow* client) {
    return client != nullptr ? std::max(gdk_window_get_scale_factor(client), 1) : 1;
}

PresentTarget TargetOf(NativeWindow& window, int bitsPerPixel) {
    GdkWindow* client = ClientGdkWindow(window);
    return {client != nullptr ? gdk_x11_window_get_xid(client) : 0, ClientSize(window),
            ScaleOf(client), bitsPerPixel};
}

} // namespace

unsigned long ClientXWindow(NativeWindow& window) {
    GdkWindow* target = ClientGdkWindow(window);
    return target != nullptr ? gdk_x11_window_get_xid(target) : 0;
}

void Present(NativeWindow& window, int clientX, int clientY, int width, int height,
             const void* pixels, int pitch, int bitsPerPixel) {
    window.frame.Present(TargetOf(window, bitsPerPixel), clientX, clientY, width, height, pixels,
                         pitch);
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
    const PresentTarget target = TargetOf(window, bitsPerPixel);
    if (auto segment = std::dynamic_pointer_cast<SharedSegment>(memory))
        window.frame.Present(target, clientX, clientY, width, height, segment, offset, pitch,
                             changes);
    else
        window.frame.Present(target, clientX, clientY, width, height, memory->Data() + offset,
                             pitch);
}

void RepaintKeptFrame(NativeWindow& window) {
    // Only a window that presents has a client area of its own on the
    // server; the others' are painted by the toolkit with their top window.
    if (!window.frame.Kept())
        return;
    const unsigned long xWindow = ClientXWindow(window);
    const int scale = ScaleOf(ClientGdkWindow(window));
    if (window.paintContext == nullptr) {
        window.frame.PutAll(xWindow, scale);
        return;
    }
    auto& pending = RepaintsPending();
    if (pending.empty())
        g_idle_add_full(G_PRIORITY_HIGH, RepaintPendingFrames, nullptr, nullptr);
    const PendingRepaint repaint{&window.frame, xWindow, scale};
    if (std::ranges::find(pending, repaint) == pending.end())
        pending.push_back(repaint);
}

} // namespace zv::backend
