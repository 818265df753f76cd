// Painting and presentation: the kept frame (in memory shared with the X
// server where it allows) put straight into the client's X window, the
// window's colormap on a palettised screen, the client area's drawing context
// for the rest, and icons as the toolkit's bitmaps.
#include "native_window.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <gtk/gtk.h>

#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zv::backend {

namespace {

// Requests on the toolkit's own connection keep their order with its drawing.
Display* ToolkitDisplay() {
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

// Shared memory serves until an attach fails (a server on another machine
// refuses it); after that every picture travels over the connection.
struct SharedMemory {
    bool usable = false;
    int completionType = -1;
};

std::vector<Frame::XState*>& SharedFrames() {
    static auto* frames = new std::vector<Frame::XState*>;
    return *frames;
}

// Frames to put again once the toolkit's paint in progress is over: it ends
// by copying its own buffer over the window, which would cover a picture put
// during it.
std::vector<std::pair<Frame*, unsigned long>>& RepaintsPending() {
    static auto* pending = new std::vector<std::pair<Frame*, unsigned long>>;
    return *pending;
}

GdkFilterReturn TakeCompletion(GdkXEvent* native, GdkEvent*, gpointer);

SharedMemory& Shm() {
    static SharedMemory shm = [] {
        SharedMemory found;
        int major = 0, minor = 0;
        Bool pixmaps = False;
        if (XShmQueryVersion(ToolkitDisplay(), &major, &minor, &pixmaps)) {
            found.usable = true;
            found.completionType = XShmGetEventBase(ToolkitDisplay()) + ShmCompletion;
            gdk_window_add_filter(nullptr, TakeCompletion, nullptr);
        }
        return found;
    }();
    return shm;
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

} // namespace

struct Frame::XState {
    XImage* image = nullptr;
    // shmaddr is null when the picture is not shared.
    XShmSegmentInfo segment{};
    // A put from the segment that the server may not have finished reading.
    bool inFlight = false;
    // Made for the window the picture was last put into.
    GC gc = nullptr;
    unsigned long window = 0;
    Colormap colormap = 0;
    SIZE size{0, 0};
    int bitsPerPixel = 0;

    ~XState() { Release(); }

    void Release();
    bool Allocate(unsigned long xWindow, SIZE client, int bitsPerPixel);
    bool AttachShared(Visual* visual, int depth, SIZE client);
    void AwaitServer();
    void Put(unsigned long xWindow, int x, int y, int width, int height);
};

namespace {

GdkFilterReturn TakeCompletion(GdkXEvent* native, GdkEvent*, gpointer) {
    auto* event = static_cast<XEvent*>(native);
    if (event->type != Shm().completionType)
        return GDK_FILTER_CONTINUE;
    // Others on the connection (the toolkit's drawing library) may share
    // memory too: only the completions of our own frames are taken.
    const ShmSeg segment = reinterpret_cast<XShmCompletionEvent*>(event)->shmseg;
    bool ours = false;
    for (Frame::XState* frame : SharedFrames())
        if (frame->segment.shmseg == segment) {
            frame->inFlight = false;
            ours = true;
        }
    return ours ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

Bool IsCompletionOf(Display*, XEvent* event, XPointer segment) {
    return event->type == Shm().completionType &&
           reinterpret_cast<XShmCompletionEvent*>(event)->shmseg ==
               *reinterpret_cast<ShmSeg*>(segment);
}

} // namespace

void Frame::XState::Release() {
    if (image == nullptr)
        return;
    if (segment.shmaddr != nullptr) {
        // The server detaches after every request already sent, a put in
        // flight included; the segment itself was marked for removal when
        // it was made.
        XShmDetach(ToolkitDisplay(), &segment);
        shmdt(segment.shmaddr);
        image->data = nullptr;
        std::erase(SharedFrames(), this);
        segment = {};
        inFlight = false;
    }
    XDestroyImage(image);
    image = nullptr;
}

bool Frame::XState::AttachShared(Visual* xVisual, int depth, SIZE client) {
    Display* x = ToolkitDisplay();
    segment = {};
    // The image keeps a pointer to the segment's description: puts use it.
    XImage* shared =
        XShmCreateImage(x, xVisual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment,
                        static_cast<unsigned>(client.cx), static_cast<unsigned>(client.cy));
    if (shared == nullptr)
        return false;
    const size_t bytes = static_cast<size_t>(shared->bytes_per_line) * client.cy;
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* address =
        segment.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(segment.shmid, nullptr, 0);
    // Marked for removal before anyone else attaches: it vanishes with the
    // last process that holds it, however this one ends.
    if (segment.shmid >= 0)
        shmctl(segment.shmid, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) {
        XDestroyImage(shared);
        segment = {};
        return false;
    }
    segment.shmaddr = shared->data = static_cast<char*>(address);
    segment.readOnly = True;
    GdkDisplay* toolkit = gdk_display_get_default();
    gdk_x11_display_error_trap_push(toolkit);
    XShmAttach(x, &segment);
    XSync(x, False);
    if (gdk_x11_display_error_trap_pop(toolkit) != 0) {
        shmdt(address);
        shared->data = nullptr;
        XDestroyImage(shared);
        segment = {};
        Shm().usable = false;
        return false;
    }
    image = shared;
    SharedFrames().push_back(this);
    return true;
}

bool Frame::XState::Allocate(unsigned long xWindow, SIZE client, int bits) {
    XWindowAttributes attributes{};
    Display* x = ToolkitDisplay();
    if (XGetWindowAttributes(x, xWindow, &attributes) == 0)
        return false;
    XState old;
    std::swap(old.image, image);
    std::swap(old.segment, segment);
    std::swap(old.inFlight, inFlight);
    if (old.segment.shmaddr != nullptr) {
        old.image->obdata = reinterpret_cast<char*>(&old.segment);
        std::erase(SharedFrames(), this);
        SharedFrames().push_back(&old);
    }
    if (!Shm().usable || !AttachShared(attributes.visual, attributes.depth, client)) {
        image = XCreateImage(x, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                             0, nullptr, static_cast<unsigned>(client.cx),
                             static_cast<unsigned>(client.cy), 32, 0);
        if (image == nullptr)
            return false;
        image->data = static_cast<char*>(
            std::calloc(static_cast<size_t>(image->bytes_per_line) * client.cy, 1));
        if (image->data == nullptr) {
            XDestroyImage(image);
            image = nullptr;
            return false;
        }
    }
    // The pixels must be the server's, as the screen format promised.
    if (image->bits_per_pixel != bits) {
        Release();
        return false;
    }
    // What was shown stays where it overlaps, so an expose right after a
    // resize still shows the last picture rather than garbage.
    if (old.image != nullptr && old.image->bits_per_pixel == bits) {
        const int rows = std::min(client.cy, size.cy);
        const size_t bytes = std::min(image->bytes_per_line, old.image->bytes_per_line);
        for (int row = 0; row < rows; ++row)
            std::memcpy(image->data + static_cast<ptrdiff_t>(row) * image->bytes_per_line,
                        old.image->data + static_cast<ptrdiff_t>(row) * old.image->bytes_per_line,
                        bytes);
    }
    size = client;
    bitsPerPixel = bits;
    return true;
}

void Frame::XState::AwaitServer() {
    if (!inFlight)
        return;
    XEvent event;
    Display* x = ToolkitDisplay();
    if (!XCheckIfEvent(x, &event, IsCompletionOf, reinterpret_cast<XPointer>(&segment.shmseg))) {
        // The reply to a round trip comes after everything the server owes
        // for earlier requests, so the completion is here now unless the
        // put failed; either way the server is done with the segment.
        XSync(x, False);
        XCheckIfEvent(x, &event, IsCompletionOf, reinterpret_cast<XPointer>(&segment.shmseg));
    }
    inFlight = false;
}

void Frame::XState::Put(unsigned long xWindow, int left, int top, int width, int height) {
    Display* x = ToolkitDisplay();
    if (gc == nullptr || window != xWindow) {
        if (gc != nullptr)
            XFreeGC(x, gc);
        XGCValues values{};
        values.graphics_exposures = False;
        gc = XCreateGC(x, xWindow, GCGraphicsExposures, &values);
    }
    window = xWindow;
    // A window that went away meanwhile is no reason to end the program.
    GdkDisplay* toolkit = gdk_display_get_default();
    gdk_x11_display_error_trap_push(toolkit);
    if (segment.shmaddr != nullptr) {
        XShmPutImage(x, xWindow, gc, image, left, top, left, top, static_cast<unsigned>(width),
                     static_cast<unsigned>(height), True);
        inFlight = true;
    } else {
        XPutImage(x, xWindow, gc, image, left, top, left, top, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    }
    gdk_x11_display_error_trap_pop_ignored(toolkit);
    // The frame goes to the server now, not when the loop next waits.
    XFlush(x);
}

Frame::Frame() : m_x(std::make_unique<XState>()) {}

Frame::~Frame() {
    std::erase_if(RepaintsPending(), [this](const auto& pending) { return pending.first == this; });
    if (m_x->gc != nullptr)
        XFreeGC(ToolkitDisplay(), m_x->gc);
    if (m_x->colormap != 0)
        XFreeColormap(ToolkitDisplay(), m_x->colormap);
}

bool Frame::Kept() const {
    return m_x->image != nullptr;
}

bool Frame::Shared() const {
    return m_x->segment.shmaddr != nullptr;
}

bool Frame::Present(unsigned long xWindow, SIZE client, int bitsPerPixel, int x, int y, int width,
                    int height, const void* pixels, int pitch) {
    if (client.cx <= 0 || client.cy <= 0 || xWindow == 0)
        return false;
    XState& state = *m_x;
    if (state.image == nullptr || client.cx != state.size.cx || client.cy != state.size.cy ||
        bitsPerPixel != state.bitsPerPixel) {
        if (!state.Allocate(xWindow, client, bitsPerPixel))
            return false;
    }
    int left = std::max(x, 0), top = std::max(y, 0);
    int right = std::min(x + width, static_cast<int>(client.cx));
    int bottom = std::min(y + height, static_cast<int>(client.cy));
    if (left >= right || top >= bottom)
        return false;
    // Never write where the server may still be reading.
    state.AwaitServer();
    const int bytesPerPixel = bitsPerPixel / 8;
    const auto* source = static_cast<const unsigned char*>(pixels);
    const size_t rowBytes = static_cast<size_t>(right - left) * bytesPerPixel;
    const ptrdiff_t stride = state.image->bytes_per_line;
    const bool widen = state.image->bits_per_pixel == 32 && state.image->red_mask == 0x3FF00000;
    for (int row = top; row < bottom; ++row) {
        const unsigned char* from = source + static_cast<ptrdiff_t>(row - y) * pitch +
                                    static_cast<ptrdiff_t>(left - x) * bytesPerPixel;
        char* to = state.image->data + row * stride + left * bytesPerPixel;
        if (widen)
            WidenToTenBits(reinterpret_cast<const uint32_t*>(from), reinterpret_cast<uint32_t*>(to),
                           right - left);
        else
            std::memcpy(to, from, rowBytes);
    }
    state.Put(xWindow, left, top, right - left, bottom - top);
    return true;
}

void Frame::PutAll(unsigned long xWindow) {
    if (m_x->image != nullptr && xWindow != 0)
        m_x->Put(xWindow, 0, 0, m_x->size.cx, m_x->size.cy);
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

bool PresentsFromSharedMemory(const NativeWindow& window) {
    return window.frame.Shared();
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
