// Painting and presentation: the kept frame (in memory shared with the X
// server where it allows) put straight into the client's X window, the
// window's colormap on a palettised screen, the client area's drawing context
// for the rest, and icons as the toolkit's bitmaps.
#include "native_window.h"
#include "shared_segment.h"

#include <wx/bitmap.h>
#include <wx/image.h>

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

bool TenBitsAChannel(const Visual* visual) {
    return visual->red_mask == 0x3FF00000;
}

// Pixels the server can be told to put: an image header over memory of the
// frame's own or over memory shared with the server.
struct Picture {
    XImage* image = nullptr;
    // Null: the pixels travel over the connection.
    std::shared_ptr<SharedSegment> segment;
    // Where the client area's top-left pixel lies in the image.
    POINT origin{0, 0};

    Picture() = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    Picture(Picture&& other) noexcept { *this = std::move(other); }
    Picture& operator=(Picture&& other) noexcept {
        std::swap(image, other.image);
        std::swap(segment, other.segment);
        std::swap(origin, other.origin);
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
    Colormap colormap = 0;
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
        TenBitsAChannel(attributes.visual))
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
    if (x == nullptr)
        return;
    if (m_x->gc != nullptr)
        XFreeGC(x, m_x->gc);
    if (m_x->colormap != 0)
        XFreeColormap(x, m_x->colormap);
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
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = std::min(x + width, static_cast<int>(client.cx));
    int bottom = std::min(y + height, static_cast<int>(client.cy));
    if (left >= right || top >= bottom)
        return false;
    state.intact = false;
    const Picture& picture = state.picture;
    // Never write where the server may still be reading.
    if (picture.segment != nullptr)
        picture.segment->AwaitDisplay();
    const int bytesPerPixel = bitsPerPixel / 8;
    const auto* source = static_cast<const unsigned char*>(pixels);
    const size_t rowBytes = static_cast<size_t>(right - left) * bytesPerPixel;
    const bool widen = picture.image->bits_per_pixel == 32 && picture.image->red_mask == 0x3FF00000;
    for (int row = top; row < bottom; ++row) {
        const unsigned char* from = source + static_cast<ptrdiff_t>(row - y) * pitch +
                                    static_cast<ptrdiff_t>(left - x) * bytesPerPixel;
        char* to = picture.At(left, row);
        if (widen)
            WidenToTenBits(reinterpret_cast<const uint32_t*>(from), reinterpret_cast<uint32_t*>(to),
                           right - left);
        else
            std::memcpy(to, from, rowBytes);
    }
    state.Put(xWindow, left, top, right - left, bottom - top);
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
        const int left = std::max<int>(part.left + x, 0), top = std::max<int>(part.top + y, 0);
        const int right = std::min<int>(part.right + x, client.cx);
        const int bottom = std::min<int>(part.bottom + y, client.cy);
        if (left < right && top < bottom)
            state.Put(xWindow, left, top, right - left, bottom - top, false);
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

bool Frame::SetPalette(unsigned long clientWindow, unsigned long topWindow,
                       const PALETTEENTRY* entries, int count) {
    Display* x = ToolkitDisplay();
    XWindowAttributes attributes{};
    if (clientWindow == 0 || XGetWindowAttributes(x, clientWindow, &attributes) == 0)
        return false;
    Visual* visual = attributes.visual;
    if (visual->c_class != PseudoColor && visual->c_class != GrayScale)
        return false;
    count = std::min(count, visual->map_entries);
    if (m_x->colormap == 0) {
        m_x->colormap = XCreateColormap(x, clientWindow, visual, AllocAll);
        XSetWindowColormap(x, clientWindow, m_x->colormap);
        // The window manager installs the colormap of the window it manages,
        // or of those its WM_COLORMAP_WINDOWS names, when that one is active.
        Window windows[] = {clientWindow, topWindow};
        if (topWindow != 0) {
            XSetWindowColormap(x, topWindow, m_x->colormap);
            XSetWMColormapWindows(x, topWindow, windows, 2);
        }
        // Without a window manager (nobody redirects the root's children)
        // nobody else would install it.
        XWindowAttributes root{};
        if (XGetWindowAttributes(x, attributes.root, &root) != 0 &&
            (root.all_event_masks & SubstructureRedirectMask) == 0)
            XInstallColormap(x, m_x->colormap);
    }
    std::vector<XColor> colours(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        colours[i].pixel = static_cast<unsigned long>(i);
        colours[i].red = static_cast<unsigned short>(entries[i].peRed * 257);
        colours[i].green = static_cast<unsigned short>(entries[i].peGreen * 257);
        colours[i].blue = static_cast<unsigned short>(entries[i].peBlue * 257);
        colours[i].flags = DoRed | DoGreen | DoBlue;
    }
    XStoreColors(x, m_x->colormap, colours.data(), count);
    XFlush(x);
    return true;
}

namespace {

// A context on the window's client area: the one of the paint in progress,
// or a new one outside the toolkit's paint cycle, which is what keeps a
// presented frame's cost low.
class ClientContext {
public:
    explicit ClientContext(NativeWindow& window) {
        window.frame.Overdrawn();
        if (window.paintContext != nullptr) {
            m_cr = window.paintContext;
            cairo_save(m_cr);
            return;
        }
        GdkWindow* target = window.client->GTKGetDrawingWindow();
        if (target == nullptr || !window.client->IsShownOnScreen())
            return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        m_cr = gdk_cairo_create(target);
#pragma GCC diagnostic pop
        m_owned = true;
    }
    ~ClientContext() {
        if (m_cr == nullptr)
            return;
        if (m_owned)
            cairo_destroy(m_cr);
        else
            cairo_restore(m_cr);
    }
    ClientContext(const ClientContext&) = delete;
    ClientContext& operator=(const ClientContext&) = delete;

    cairo_t* get() const {
        return m_cr;
    }

private:
    cairo_t* m_cr = nullptr;
    bool m_owned = false;
};

} // namespace

namespace {

// The client area's X window; asking makes it one of its own, so that the
// server clips what is put into it and it can have a colormap.
unsigned long ClientXWindow(NativeWindow& window) {
    GdkWindow* target = window.client->GTKGetDrawingWindow();
    return target != nullptr ? gdk_x11_window_get_xid(target) : 0;
}

unsigned long TopXWindow(NativeWindow& window) {
    if (window.top == nullptr)
        return 0;
    GdkWindow* top = gtk_widget_get_window(window.top->GetHandle());
    return top != nullptr ? gdk_x11_window_get_xid(top) : 0;
}

gboolean RepaintPendingFrames(gpointer) {
    for (auto [frame, xWindow] : std::exchange(RepaintsPending(), {}))
        frame->PutAll(xWindow);
    return G_SOURCE_REMOVE;
}

} // namespace

void Present(NativeWindow& window, int clientX, int clientY, int width, int height,
             const void* pixels, int pitch, int bitsPerPixel) {
    window.frame.Present(ClientXWindow(window), ClientSize(window), bitsPerPixel, clientX, clientY,
                         width, height, pixels, pitch);
}

std::shared_ptr<display::SharedPixels> MakeSharedPixels(NativeWindow& window, size_t bytes) {
    const unsigned long xWindow = ClientXWindow(window);
    XWindowAttributes attributes{};
    if (xWindow == 0 || XGetWindowAttributes(ToolkitDisplay(), xWindow, &attributes) == 0 ||
        TenBitsAChannel(attributes.visual))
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

bool SetPalette(NativeWindow& window, const PALETTEENTRY* entries, int count) {
    return window.frame.SetPalette(ClientXWindow(window), TopXWindow(window), entries, count);
}

void EraseBackground(NativeWindow& window) {
    ClientContext cr(window);
    if (cr.get() == nullptr)
        return;
    wxColour face = window.client->GetBackgroundColour();
    cairo_set_source_rgb(cr.get(), face.Red() / 255.0, face.Green() / 255.0, face.Blue() / 255.0);
    cairo_paint(cr.get());
}

void DrawIcon(NativeWindow& window, int x, int y, const IconPixels& icon) {
    ClientContext cr(window);
    if (cr.get() == nullptr || icon.width <= 0 || icon.height <= 0)
        return;
    // Cairo wants premultiplied alpha: transparent pixels must be all zero.
    std::vector<uint32_t> premultiplied(icon.argb);
    for (uint32_t& pixel : premultiplied)
        if ((pixel >> 24) == 0)
            pixel = 0;
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(premultiplied.data()), CAIRO_FORMAT_ARGB32, icon.width,
        icon.height, icon.width * 4);
    cairo_set_source_surface(cr.get(), image, x, y);
    cairo_paint(cr.get());
    cairo_surface_destroy(image);
}

void Invalidate(NativeWindow& window) {
    window.client->Refresh(false);
}

void Update(NativeWindow& window) {
    window.client->Update();
}

wxBitmap BitmapOf(const IconPixels& icon) {
    wxImage image(icon.width, icon.height);
    image.InitAlpha();
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            uint32_t pixel = icon.argb[static_cast<size_t>(y) * icon.width + x];
            image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
            image.SetAlpha(x, y, pixel >> 24);
        }
    return wxBitmap(image);
}

} // namespace zv::backend
