/*
 * Implements an Immediate Mode viewport's background, clear and rectangle methods on top of its
 * device. The background is stored as a material handle and resolved to a colour only when Clear
 * runs, so a handle set before any device was attached gets checked at that point. A handle that
 * no longer resolves clears to opaque black. The rectangle is optional: until SetViewport
 * succeeds, Area covers the device's whole target.
 */
#include "d3d/viewport.h"

#include "d3d/device.h"
#include "d3d/handles.h"
#include "d3d/material.h"

#include <cstdint>

namespace zv::d3d {

namespace {

constexpr DWORD kClearFlags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
constexpr D3DCOLOR kBlack = RGBA_MAKE(0, 0, 0, 255);

} // namespace

Viewport* Viewport::From(IUnknown* viewport) {
    // Null when the object is not of this class.
    return dynamic_cast<Viewport*>(viewport);
}

HRESULT Viewport::SetBackground(D3DMATERIALHANDLE hMat) {
    // Without a device the handle cannot be checked yet; Clear looks it up.
    if (hMat != 0 && device_ != nullptr && FindMaterial(hMat, *device_) == nullptr)
        return DDERR_INVALIDPARAMS;
    background_ = hMat;
    return D3D_OK;
}

HRESULT Viewport::GetBackground(LPD3DMATERIALHANDLE lphMat, LPBOOL lpValid) {
    if (lphMat == nullptr)
        return DDERR_INVALIDPARAMS;
    *lphMat = background_;
    if (lpValid != nullptr)
        *lpValid = background_ != 0 ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT Viewport::Clear(DWORD dwCount, LPD3DRECT lpRects, DWORD dwFlags) {
    // Any flag besides TARGET and ZBUFFER is refused, while zero rectangles with a null array are
    // accepted.
    if ((dwFlags & ~kClearFlags) != 0 || (dwCount != 0 && lpRects == nullptr))
        return DDERR_INVALIDPARAMS;
    if (device_ == nullptr)
        return D3DERR_VIEWPORTHASNODEVICE;
    // Handle 0, or a handle made for another device, gives null here, and black is used instead.
    const Material* background = FindMaterial(background_, *device_);
    const D3DCOLOR colour =
        background != nullptr ? DiffuseColour(background->Description()) : kBlack;
    return device_->Clear(Area(), lpRects, dwCount, dwFlags, colour);
}

HRESULT Viewport::GetViewport(LPD3DVIEWPORT lpData) {
    if (lpData == nullptr || lpData->dwSize != sizeof(D3DVIEWPORT))
        return DDERR_INVALIDPARAMS;
    if (!data_)
        return D3DERR_VIEWPORTDATANOTSET;
    *lpData = *data_;
    return D3D_OK;
}

HRESULT Viewport::SetViewport(LPD3DVIEWPORT lpData) {
    if (lpData == nullptr || lpData->dwSize != sizeof(D3DVIEWPORT) || lpData->dwWidth == 0 ||
        lpData->dwHeight == 0)
        return DDERR_INVALIDPARAMS;
    // The far edges must stay representable as pixel coordinates.
    constexpr uint64_t kLimit = INT32_MAX;
    // Sums in 64 bits so the check cannot wrap: dwX = 0x7FFFFFFF with width 1 sums to 0x80000000
    // and is refused.
    if (uint64_t{lpData->dwX} + lpData->dwWidth > kLimit ||
        uint64_t{lpData->dwY} + lpData->dwHeight > kLimit)
        return DDERR_INVALIDPARAMS;
    data_ = *lpData;
    return D3D_OK;
}

raster::Rect Viewport::Area() const {
    if (!data_)
        return device_ != nullptr ? device_->TargetBounds() : raster::Rect{};
    // These casts and additions stay within int32_t because SetViewport capped x + width and y +
    // height at INT32_MAX.
    const auto x = static_cast<int32_t>(data_->dwX), y = static_cast<int32_t>(data_->dwY);
    return {x, y, x + static_cast<int32_t>(data_->dwWidth),
            y + static_cast<int32_t>(data_->dwHeight)};
}

} // namespace zv::d3d
