// The exported entry points of the "d3drm.dll" module.
#include "d3drm/direct3drm.h"

#include <cmath>
#include <new>

namespace {

// 0.0 to 1.0 onto 0 to 255, rounded; out-of-range values are clamped and NaN
// counts as 0.
BYTE ToChannel(D3DVALUE value) {
    // Written as not-greater-than so that NaN, which fails every comparison, takes this branch.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // Rounded, not truncated: 0.5 gives 127.5, which lround turns into 128.
    return static_cast<BYTE>(std::lround(value * 255.0f));
}

D3DVALUE FromChannel(BYTE channel) {
    // Exact at both ends: 255 gives 1.0 and 0 gives 0.0.
    return static_cast<D3DVALUE>(channel) / 255.0f;
}

} // namespace

extern "C" ZV_MODULE_EXPORT HRESULT WINAPI Direct3DRMCreate(LPDIRECT3DRM* lplpDirect3DRM) {
    if (lplpDirect3DRM == nullptr)
        return D3DRMERR_BADVALUE;
    auto* retainedMode = new (std::nothrow) zv::d3drm::Direct3DRM;
    *lplpDirect3DRM = retainedMode;
    // The out pointer is written even on failure, and is then null.
    return retainedMode != nullptr ? D3DRM_OK : D3DRMERR_BADALLOC;
}

extern "C" ZV_MODULE_EXPORT D3DCOLOR WINAPI D3DRMCreateColorRGB(D3DVALUE red, D3DVALUE green,
                                                                D3DVALUE blue) {
    return RGB_MAKE(ToChannel(red), ToChannel(green), ToChannel(blue));
}

extern "C" ZV_MODULE_EXPORT D3DVALUE WINAPI D3DRMColorGetRed(D3DCOLOR color) {
    return FromChannel(RGBA_GETRED(color));
}

extern "C" ZV_MODULE_EXPORT D3DVALUE WINAPI D3DRMColorGetGreen(D3DCOLOR color) {
    return FromChannel(RGBA_GETGREEN(color));
}

extern "C" ZV_MODULE_EXPORT D3DVALUE WINAPI D3DRMColorGetBlue(D3DCOLOR color) {
    return FromChannel(RGBA_GETBLUE(color));
}
