// The display: the screen's format and presenting pixels into a window.
#include <platform_internal/display.h>

#include <backend/toolkit.h>
#include <backend/window.h>
#include <user/window_table.h>

namespace zv::display {

std::string DisplayProblem() {
    return backend::DisplayProblem();
}

ScreenFormat GetScreenFormat() {
    // Asked once: the runtime modules query it for every surface they make.
    static const ScreenFormat format = [] {
        // These defaults stand until QueryScreenFormat fills in what the backend reports. The
        // static is set once, so later screen changes are not seen.
        ScreenFormat screen{32, 0xFF0000, 0xFF00, 0xFF, 640, 480};
        backend::QueryScreenFormat(screen);
        return screen;
    }();
    return format;
}

namespace {

// Checks a present and hands its place in the client area to `present`.
template <class Presenter>
bool PresentAt(HWND hwnd, int screenX, int screenY, int width, int height, bool hasPixels,
               Presenter present) {
    // Only an unknown window gives false. An empty size or missing pixels counts as done and
    // presents nothing.
    auto* native = user::NativeOf(hwnd);
    if (native == nullptr)
        return false;
    if (width <= 0 || height <= 0 || !hasPixels)
        return true;
    // Screen coordinates become client coordinates by subtracting the reported client origin:
    // screen x 300 with the origin at 100 presents at x 200.
    POINT origin = backend::ReportedClientOrigin(*native);
    present(*native, screenX - origin.x, screenY - origin.y);
    return true;
}

} // namespace

bool PresentToWindow(HWND hwnd, int screenX, int screenY, int width, int height, const void* pixels,
                     int pitch) {
    return PresentAt(hwnd, screenX, screenY, width, height, pixels != nullptr,
                     [&](backend::NativeWindow& native, int x, int y) {
                         // Bit depth comes from the cached screen format, not from the caller.
                         backend::Present(native, x, y, width, height, pixels, pitch,
                                          GetScreenFormat().bitsPerPixel);
                     });
}

std::shared_ptr<SharedPixels> MakeSharedPixels(HWND hwnd, size_t bytes) {
    auto* native = user::NativeOf(hwnd);
    // Null for an unknown window; otherwise whatever the backend allocates for it.
    return native != nullptr ? backend::MakeSharedPixels(*native, bytes) : nullptr;
}

bool PresentToWindow(HWND hwnd, int screenX, int screenY, int width, int height,
                     const std::shared_ptr<SharedPixels>& memory, size_t offset, int pitch,
                     const Changes& changes) {
    return PresentAt(hwnd, screenX, screenY, width, height, memory != nullptr,
                     [&](backend::NativeWindow& native, int x, int y) {
                         // Offset and changes pass straight through, and this overload differs
                         // from the other only in its pixel source.
                         backend::Present(native, x, y, width, height, memory, offset, pitch,
                                          GetScreenFormat().bitsPerPixel, changes);
                     });
}

bool SetWindowPalette(HWND hwnd, const PALETTEENTRY* entries, int count) {
    auto* native = user::NativeOf(hwnd);
    // A null or empty palette is refused before it reaches the backend.
    if (native == nullptr || entries == nullptr || count <= 0)
        return false;
    return backend::SetPalette(*native, entries, count);
}

} // namespace zv::display
