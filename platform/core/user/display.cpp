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
        ScreenFormat screen{32, 0xFF0000, 0xFF00, 0xFF, 640, 480};
        backend::QueryScreenFormat(screen);
        return screen;
    }();
    return format;
}

bool PresentToWindow(HWND hwnd, int screenX, int screenY, int width, int height, const void* pixels,
                     int pitch) {
    auto* native = user::NativeOf(hwnd);
    if (native == nullptr)
        return false;
    if (width <= 0 || height <= 0 || pixels == nullptr)
        return true;
    POINT origin = backend::ReportedClientOrigin(*native);
    backend::Present(*native, screenX - origin.x, screenY - origin.y, width, height, pixels, pitch,
                     GetScreenFormat().bitsPerPixel);
    return true;
}

std::shared_ptr<SharedPixels> MakeSharedPixels(HWND hwnd, size_t bytes) {
    auto* native = user::NativeOf(hwnd);
    return native != nullptr ? backend::MakeSharedPixels(*native, bytes) : nullptr;
}

bool PresentToWindow(HWND hwnd, int screenX, int screenY, int width, int height,
                     const std::shared_ptr<SharedPixels>& memory, size_t offset, int pitch) {
    auto* native = user::NativeOf(hwnd);
    if (native == nullptr)
        return false;
    if (width <= 0 || height <= 0 || memory == nullptr)
        return true;
    POINT origin = backend::ReportedClientOrigin(*native);
    backend::Present(*native, screenX - origin.x, screenY - origin.y, width, height, memory, offset,
                     pitch, GetScreenFormat().bitsPerPixel);
    return true;
}

bool SetWindowPalette(HWND hwnd, const PALETTEENTRY* entries, int count) {
    auto* native = user::NativeOf(hwnd);
    if (native == nullptr || entries == nullptr || count <= 0)
        return false;
    return backend::SetPalette(*native, entries, count);
}

} // namespace zv::display
