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
#include <vector>

namespace zv::backend {
namespace {

// Formats the loaders decode whole before any reduction: beyond this they
// would need more memory than a picture the size of the window deserves.
constexpr int64_t kMaxWholePixels = int64_t{64} << 20;

struct Sizing {
    int shortSide = 0;
    bool tooLarge = false;
    // The end marker a whole file of the format has; none for formats whose
    // loader notices a short file itself.
    std::string endMarker;
    int width = 0;
    int height = 0;
};

void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* sizing = static_cast<Sizing*>(data);
    sizing->width = width;
    sizing->height = height;
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    gchar* name = format ? gdk_pixbuf_format_get_name(format) : nullptr;
    const bool jpeg = name != nullptr && std::strcmp(name, "jpeg") == 0;
    if (jpeg)
        sizing->endMarker = "\xFF\xD9";
    else if (name != nullptr && std::strcmp(name, "png") == 0)
        sizing->endMarker = "IEND";
    g_free(name);
    if (!jpeg && int64_t{width} * height > kMaxWholePixels) {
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
    std::string message =
        error != nullptr && error->message != nullptr ? error->message : otherwise;
    g_clear_error(&error);
    return message;
}

std::string TooLarge(const Sizing& sizing) {
    return "too large to decode: " + std::to_string(sizing.width) + " x " +
           std::to_string(sizing.height) + " pixels";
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

// The JPEG and PNG loaders show whatever rows arrived and say nothing when
// the file stops short: a whole file ends with its format's end marker, give
// or take a little trailing data.
class FileEnd {
public:
    void Saw(const guchar* data, size_t size) {
        m_tail.insert(m_tail.end(), data, data + size);
        if (m_tail.size() > kKept)
            m_tail.erase(m_tail.begin(), m_tail.end() - kKept);
    }
    bool Has(const std::string& marker) const {
        return std::search(m_tail.begin(), m_tail.end(), marker.begin(), marker.end(),
                           [](guchar a, char b) { return a == static_cast<guchar>(b); }) !=
               m_tail.end();
    }

private:
    static constexpr size_t kKept = 4096;
    std::vector<guchar> m_tail;
};

} // namespace

bool DecodePicture(int fd, int shortSide, ArgbPicture& out, std::string& why) {
    out = {};
    std::unique_ptr<GdkPixbufLoader, LoaderUnref> loader(gdk_pixbuf_loader_new());
    Sizing sizing;
    sizing.shortSide = shortSide;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(OnSizePrepared), &sizing);

    GError* error = nullptr;
    FileEnd end;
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
        end.Saw(chunk, static_cast<size_t>(got));
        if (!gdk_pixbuf_loader_write(loader.get(), chunk, static_cast<gsize>(got), &error) ||
            sizing.tooLarge) {
            gdk_pixbuf_loader_close(loader.get(), nullptr);
            why = sizing.tooLarge ? TooLarge(sizing) : TakeMessage(error, "not a picture");
            g_clear_error(&error);
            return false;
        }
    }
    // Closing is where a loader notices that the file ended too soon, and
    // where some give up on the size they were told to stop at.
    if (!gdk_pixbuf_loader_close(loader.get(), &error) || sizing.tooLarge) {
        why = sizing.tooLarge ? TooLarge(sizing) : TakeMessage(error, "not a picture");
        g_clear_error(&error);
        return false;
    }
    if (!sizing.endMarker.empty() && !end.Has(sizing.endMarker)) {
        why = "the file ends before the picture does";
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
