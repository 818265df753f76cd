// The entry point only the test build of "ddraw.dll" has.
#include <platform_testing/ddraw_hooks.h>

#include "ddraw/surface.h"
#include "hardware/renderer.h"

extern "C" ZV_MODULE_EXPORT HRESULT WINAPI ZvTestLoseSurface(IDirectDrawSurface* surface) {
    zv::ddraw::Surface* ours = zv::ddraw::Surface::From(surface);
    // Anything that is not one of this module's surfaces yields null and is refused.
    if (ours == nullptr)
        return DDERR_INVALIDOBJECT;
    ours->Lose();
    return DD_OK;
}

extern "C" ZV_MODULE_EXPORT HRESULT WINAPI ZvTestLoseHardwareContext() {
    // Checked through Current, so a missing renderer is reported without one being made.
    if (zv::hardware::Renderer::Current() == nullptr)
        return S_FALSE;
    zv::hardware::Renderer::LoseContext();
    return S_OK;
}
