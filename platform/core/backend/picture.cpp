// Picture files through GdkPixbuf, which GTK brings along: its loaders are
// the system's, so a format installed for the desktop is read here too.
#include <backend/picture.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace zv::backend {
namespace {

// Formats the loaders decode whole before any reduction: beyond this they
// would need more memory than a picture the size of the window deserves.
constexpr int64_t kMaxWholePixels = int64_t{64} << 20;

struct Sizing {
    int shortSide = 0;
    bool tooLarge = false;
    int width = 0;
    int height = 0;
};

void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* sizing = static_cast<Sizing*>(data);
    sizing->width = width;
    sizing->height = height;
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    gchar* name = format ? gdk_pixbuf_format_get_name(format) : nullptr;
    const bool scalesWhileDecoding = name != nullptr && std::strcmp(name, "jpeg") == 0;
    g_free(name);
    if (!scalesWhileDecoding && int64_t{width} * height > kMaxWholePixels) {
        sizing->tooLarge = true;
        // A zero size makes every loader stop before it allocates.
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    const int shorter = std::min(width, height);
    const int wanted = 2 * sizing->shortSide;
    if (shorter <= wanted)
        return;
    const double scale = static_cast<double>(wanted) / shorter;
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(std::lround(width * scale))),
                               std::max(1, static_cast<int>(std::lround(height * scale))));
}

struct LoaderUnref {
    void operator()(GdkPixbufLoader* loader) const { g_object_unref(loader); }
};
struct PixbufUnref {
    void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};

std::string TakeMessage(GError*& error, const char* otherwise) {
    std::string message = error != nullptr && error->message != nullptr ? error->message : otherwise;
    g_clear_error(&error);
    return message;
}

void ToArgb(GdkPixbuf* pixbuf, ArgbPicture& out) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const guchar* row = pixels + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const guchar* p = row + x * channels;
            const uint32_t a = alpha ? p[3] : 0xFF;
            out.pixels[static_cast<size_t>(y) * width + x] =
                a << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
    }
}

} // namespace

bool DecodePicture(int fd, int shortSide, ArgbPicture& out, std::string& why) {
    out = {};
    std::unique_ptr<GdkPixbufLoader, LoaderUnref> loader(gdk_pixbuf_loader_new());
    Sizing sizing;
    sizing.shortSide = shortSide;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(OnSizePrepared), &sizing);

    GError* error = nullptr;
    guchar chunk[64 * 1024];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = std::strerror(errno);
            gdk_pixbuf_loader_close(loader.get(), nullptr);
            return false;
        }
        if (got == 0)
            break;
        if (!gdk_pixbuf_loader_write(loader.get(), chunk, static_cast<gsize>(got), &error) ||
            sizing.tooLarge) {
            gdk_pixbuf_loader_close(loader.get(), nullptr);
            why = sizing.tooLarge ? "too large to decode: " + std::to_string(sizing.width) +
                                        " x " + std::to_string(sizing.height) + " pixels"
                                  : TakeMessage(error, "not a picture");
            g_clear_error(&error);
            return false;
        }
    }
    // Closing is where a loader notices that the file ended too soon.
    if (!gdk_pixbuf_loader_close(loader.get(), &error)) {
        why = TakeMessage(error, "not a picture");
        return false;
    }
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (decoded == nullptr) {
        why = "not a picture";
        return false;
    }
    std::unique_ptr<GdkPixbuf, PixbufUnref> upright(gdk_pixbuf_apply_embedded_orientation(decoded));
    if (!upright) {
        why = "not enough memory";
        return false;
    }
    ToArgb(upright.get(), out);
    return true;
}

} // namespace zv::backend
