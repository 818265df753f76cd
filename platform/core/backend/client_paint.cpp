// The client's own painting, beside the presented frame: the background, an
// icon, invalidating and updating through the toolkit's paint cycle, and
// icons as the toolkit's bitmaps.
#include "native_window.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <gtk/gtk.h>

#include <vector>

namespace zv::backend {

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
