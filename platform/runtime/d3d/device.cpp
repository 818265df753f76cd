/*
 * Implements a software Direct3D device over a drawing surface and its attached Z buffer. The
 * static_asserts keep the rasteriser's numbering equal to Direct3D's, so validated render states,
 * primitive types and clear flags are forwarded unchanged. Before each software draw or clear,
 * BindSurfaces and BindTexture rebind target, depth, palette and texture only where memory or the
 * texture generation changed. Without an accelerator, write counters exchange dirty rectangles
 * with the target, and ReportDrawing runs at EndScene and after each clear. With an accelerator,
 * draws and clears go to it instead and skip the rasteriser binding.
 */
#include "d3d/device.h"

#include "d3d/handles.h"
#include "d3d/viewport.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace zv::d3d {

namespace {

// DrawPrimitive casts the caller's vertices straight to raster::TLVertex, so the layouts must
// match.
static_assert(sizeof(raster::TLVertex) == sizeof(D3DTLVERTEX));
static_assert(offsetof(raster::TLVertex, color) == offsetof(D3DTLVERTEX, color));
static_assert(offsetof(raster::TLVertex, tu) == offsetof(D3DTLVERTEX, tu));

// The values D3D5 defines for the states that take one of a list.
struct StateRange {
    D3DRENDERSTATETYPE state;
    DWORD low;
    DWORD high;
};

// The ranges are inclusive; any state not listed takes any value. For example, FILLMODE accepts
// D3DFILL_POINT through D3DFILL_SOLID.
constexpr StateRange kStateRanges[] = {
    {D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_WRAP, D3DTADDRESS_BORDER},
    {D3DRENDERSTATE_TEXTUREADDRESSU, D3DTADDRESS_WRAP, D3DTADDRESS_BORDER},
    {D3DRENDERSTATE_TEXTUREADDRESSV, D3DTADDRESS_WRAP, D3DTADDRESS_BORDER},
    {D3DRENDERSTATE_FILLMODE, D3DFILL_POINT, D3DFILL_SOLID},
    {D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT, D3DSHADE_PHONG},
    {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST, D3DFILTER_LINEARMIPLINEAR},
    {D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_NEAREST, D3DFILTER_LINEARMIPLINEAR},
    {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO, D3DBLEND_BOTHINVSRCALPHA},
    {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO, D3DBLEND_BOTHINVSRCALPHA},
    {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL, D3DTBLEND_ADD},
    {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE, D3DCULL_CCW},
    {D3DRENDERSTATE_ZFUNC, D3DCMP_NEVER, D3DCMP_ALWAYS},
    {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_NEVER, D3DCMP_ALWAYS},
};

bool KnownRenderState(DWORD state) {
    // The upper bound comes from the rasteriser's state count; the static_assert below keeps
    // FLUSHBATCH within it.
    return state >= D3DRENDERSTATE_TEXTUREHANDLE && state < raster::kRenderStateCount;
}

bool ValidValue(D3DRENDERSTATETYPE state, DWORD value) {
    // The first entry for the state decides.
    for (const StateRange& range : kStateRanges)
        if (range.state == state)
            return value >= range.low && value <= range.high;
    return true;
}

// The rasteriser keeps render states by the numbers Direct3D gives them and
// takes their values as Direct3D defines them, so states, values, primitive
// types and clear flags pass to it unchanged. What ties the two together:
constexpr bool Same(DWORD raster, DWORD d3d) {
    // It is constexpr so that the checks below run at compile time.
    return raster == d3d;
}
static_assert(Same(raster::kTextureHandle, D3DRENDERSTATE_TEXTUREHANDLE));
static_assert(Same(raster::kTextureAddress, D3DRENDERSTATE_TEXTUREADDRESS));
static_assert(Same(raster::kTexturePerspective, D3DRENDERSTATE_TEXTUREPERSPECTIVE));
static_assert(Same(raster::kZEnable, D3DRENDERSTATE_ZENABLE));
static_assert(Same(raster::kFillMode, D3DRENDERSTATE_FILLMODE));
static_assert(Same(raster::kShadeMode, D3DRENDERSTATE_SHADEMODE));
static_assert(Same(raster::kRop2, D3DRENDERSTATE_ROP2));
static_assert(Same(raster::kPlaneMask, D3DRENDERSTATE_PLANEMASK));
static_assert(Same(raster::kZWriteEnable, D3DRENDERSTATE_ZWRITEENABLE));
static_assert(Same(raster::kLastPixel, D3DRENDERSTATE_LASTPIXEL));
static_assert(Same(raster::kTextureMag, D3DRENDERSTATE_TEXTUREMAG));
static_assert(Same(raster::kTextureMin, D3DRENDERSTATE_TEXTUREMIN));
static_assert(Same(raster::kSrcBlend, D3DRENDERSTATE_SRCBLEND));
static_assert(Same(raster::kDestBlend, D3DRENDERSTATE_DESTBLEND));
static_assert(Same(raster::kTextureMapBlend, D3DRENDERSTATE_TEXTUREMAPBLEND));
static_assert(Same(raster::kCullMode, D3DRENDERSTATE_CULLMODE));
static_assert(Same(raster::kZFunc, D3DRENDERSTATE_ZFUNC));
static_assert(Same(raster::kAlphaFunc, D3DRENDERSTATE_ALPHAFUNC));
static_assert(Same(raster::kAlphaBlendEnable, D3DRENDERSTATE_BLENDENABLE));
static_assert(Same(raster::kTextureAddressU, D3DRENDERSTATE_TEXTUREADDRESSU));
static_assert(Same(raster::kTextureAddressV, D3DRENDERSTATE_TEXTUREADDRESSV));
// Every Direct3D state up to FLUSHBATCH must be a slot the rasteriser keeps.
static_assert(DWORD{raster::kRenderStateCount} > D3DRENDERSTATE_FLUSHBATCH);

static_assert(Same(raster::kCullNone, D3DCULL_NONE) && Same(raster::kCullCW, D3DCULL_CW) &&
              Same(raster::kCullCCW, D3DCULL_CCW));

static_assert(Same(raster::kCmpNever, D3DCMP_NEVER) && Same(raster::kCmpLess, D3DCMP_LESS) &&
              Same(raster::kCmpEqual, D3DCMP_EQUAL) &&
              Same(raster::kCmpLessEqual, D3DCMP_LESSEQUAL) &&
              Same(raster::kCmpGreater, D3DCMP_GREATER) &&
              Same(raster::kCmpNotEqual, D3DCMP_NOTEQUAL) &&
              Same(raster::kCmpGreaterEqual, D3DCMP_GREATEREQUAL) &&
              Same(raster::kCmpAlways, D3DCMP_ALWAYS));

static_assert(Same(raster::kBlendZero, D3DBLEND_ZERO) && Same(raster::kBlendOne, D3DBLEND_ONE) &&
              Same(raster::kBlendSrcColor, D3DBLEND_SRCCOLOR) &&
              Same(raster::kBlendInvSrcColor, D3DBLEND_INVSRCCOLOR) &&
              Same(raster::kBlendSrcAlpha, D3DBLEND_SRCALPHA) &&
              Same(raster::kBlendInvSrcAlpha, D3DBLEND_INVSRCALPHA) &&
              Same(raster::kBlendDestAlpha, D3DBLEND_DESTALPHA) &&
              Same(raster::kBlendInvDestAlpha, D3DBLEND_INVDESTALPHA) &&
              Same(raster::kBlendDestColor, D3DBLEND_DESTCOLOR) &&
              Same(raster::kBlendInvDestColor, D3DBLEND_INVDESTCOLOR) &&
              Same(raster::kBlendSrcAlphaSat, D3DBLEND_SRCALPHASAT) &&
              Same(raster::kBlendBothSrcAlpha, D3DBLEND_BOTHSRCALPHA) &&
              Same(raster::kBlendBothInvSrcAlpha, D3DBLEND_BOTHINVSRCALPHA));

static_assert(Same(raster::kShadeFlat, D3DSHADE_FLAT) &&
              Same(raster::kShadeGouraud, D3DSHADE_GOURAUD));

static_assert(Same(raster::kFilterNearest, D3DFILTER_NEAREST) &&
              Same(raster::kFilterLinear, D3DFILTER_LINEAR) &&
              Same(raster::kFilterMipNearest, D3DFILTER_MIPNEAREST) &&
              Same(raster::kFilterMipLinear, D3DFILTER_MIPLINEAR) &&
              Same(raster::kFilterLinearMipNearest, D3DFILTER_LINEARMIPNEAREST) &&
              Same(raster::kFilterLinearMipLinear, D3DFILTER_LINEARMIPLINEAR));

static_assert(Same(raster::kAddressWrap, D3DTADDRESS_WRAP) &&
              Same(raster::kAddressMirror, D3DTADDRESS_MIRROR) &&
              Same(raster::kAddressClamp, D3DTADDRESS_CLAMP) &&
              Same(raster::kAddressBorder, D3DTADDRESS_BORDER));

static_assert(Same(raster::kFillSolid, D3DFILL_SOLID));

// ADD, which the software devices do not offer, falls back to MODULATE.
static_assert(Same(raster::kTexBlendDecal, D3DTBLEND_DECAL) &&
              Same(raster::kTexBlendModulate, D3DTBLEND_MODULATE) &&
              Same(raster::kTexBlendDecalAlpha, D3DTBLEND_DECALALPHA) &&
              Same(raster::kTexBlendModulateAlpha, D3DTBLEND_MODULATEALPHA) &&
              Same(raster::kTexBlendDecalMask, D3DTBLEND_DECALMASK) &&
              Same(raster::kTexBlendModulateMask, D3DTBLEND_MODULATEMASK) &&
              Same(raster::kTexBlendCopy, D3DTBLEND_COPY));

// DrawPrimitive passes these primitive types on unchanged.
static_assert(Same(raster::kTriangleList, D3DPT_TRIANGLELIST) &&
              Same(raster::kTriangleStrip, D3DPT_TRIANGLESTRIP) &&
              Same(raster::kTriangleFan, D3DPT_TRIANGLEFAN));

// Clear passes its flags on unchanged.
static_assert(Same(raster::kClearTarget, D3DCLEAR_TARGET) &&
              Same(raster::kClearZBuffer, D3DCLEAR_ZBUFFER));

bool KnownLightState(DWORD state) {
    // The range is inclusive and indexes lightStates_.
    return state >= D3DLIGHTSTATE_MATERIAL && state <= D3DLIGHTSTATE_FOGDENSITY;
}

// The attached Z buffer and its format: D3D_OK with none, or an error for one
// the rasteriser cannot use.
HRESULT FindDepth(const ddraw::Surface& target, ddraw::Surface*& depth,
                  raster::PixelFormat& format) {
    depth = target.ZBuffer();
    if (depth == nullptr)
        return D3D_OK;
    auto known = RasterFormat(depth->Format());
    if (!known || !IsDepthFormat(*known)) {
        // Callers never keep a Z buffer in a format the rasteriser cannot use. format is left
        // untouched on failure or when no buffer is attached.
        depth = nullptr;
        return DDERR_INVALIDPIXELFORMAT;
    }
    format = *known;
    return D3D_OK;
}

raster::Rect Intersect(const raster::Rect& area, const D3DRECT& r) {
    // The result may be empty or inverted; callers check it with Empty before use.
    return {std::max<int32_t>(area.left, r.x1), std::max<int32_t>(area.top, r.y1),
            std::min<int32_t>(area.right, r.x2), std::min<int32_t>(area.bottom, r.y2)};
}

// In the mono colour model a colour is an intensity, carried in blue.
uint32_t MonoColour(uint32_t colour) {
    // Alpha is kept and the blue byte is copied into all three channels: 0x80123456 becomes
    // 0x80565656.
    return (colour & 0xFF000000u) | (colour & 0xFFu) * 0x010101u;
}

} // namespace

HRESULT Device::Create(const SoftwareDevice& kind, IDirectDrawSurface* target,
                       LPDIRECT3DDEVICE2* created) {
    return Create(kind, target, nullptr, created);
}

// *created is cleared first, so every failure leaves the caller with null. The checks run in
// order: interface, 3D caps, target format, lost surface, then Z buffer format.
HRESULT Device::Create(const SoftwareDevice& kind, IDirectDrawSurface* target,
                       std::unique_ptr<Accelerator> accelerator, LPDIRECT3DDEVICE2* created) {
    *created = nullptr;
    ddraw::Surface* surface = ddraw::Surface::From(target);
    if (surface == nullptr)
        return DDERR_INVALIDPARAMS;
    if ((surface->Caps() & DDSCAPS_3DDEVICE) == 0)
        return DDERR_INVALIDCAPS;
    auto format = RasterFormat(surface->Format());
    if (!format || !IsRenderTargetFormat(*format))
        return DDERR_INVALIDPIXELFORMAT;
    if (surface->Lost())
        return DDERR_SURFACELOST;
    ddraw::Surface* depth = nullptr;
    // depthFormat only matters once FindDepth finds a buffer.
    raster::PixelFormat depthFormat = raster::PixelFormat::Z16;
    if (HRESULT hr = FindDepth(*surface, depth, depthFormat); FAILED(hr))
        return hr;
    // Allocation failure is reported as DDERR_OUTOFMEMORY instead of throwing.
    auto* device = new (std::nothrow)
        Device(kind, *surface, *format, depth, depthFormat, std::move(accelerator));
    if (device == nullptr)
        return DDERR_OUTOFMEMORY;
    *created = device;
    return D3D_OK;
}

// The device holds a COM reference to the target. raster_ receives initialDepth_'s address, so
// initialDepth_ must be declared before raster_ to be built first.
Device::Device(const SoftwareDevice& kind, ddraw::Surface& target, raster::PixelFormat targetFormat,
               ddraw::Surface* depth, raster::PixelFormat depthFormat,
               std::unique_ptr<Accelerator> accelerator)
    : kind_(kind), targetReference_(runtime::Com<IDirectDrawSurface>::Share(&target)),
      target_(target), targetFormat_(targetFormat), depth_(depth), depthFormat_(depthFormat),
      initialDepth_(depth != nullptr ? RasterSurface(*depth, depthFormat) : raster::Surface{}),
      // A depth buffer given here starts Z testing on, as an attached Z
      // buffer does.
      raster_(kind.Backend(), RasterSurface(target, targetFormat), nullptr,
              depth != nullptr ? &initialDepth_ : nullptr),
      accelerator_(std::move(accelerator)) {
    // The colour model starts as the kind's, and SetLightState refuses any other.
    lightStates_[D3DLIGHTSTATE_COLORMODEL] = kind.colorModel;
}

Device::~Device() {
    ForgetDevice(*this);
    // Viewports still added are detached so they no longer name this device as owner.
    for (auto& viewport : viewports_)
        Viewport::From(viewport.Get())->SetOwner(nullptr);
}

Device* Device::From(IUnknown* device) {
    // Any other IUnknown implementation gives null.
    return dynamic_cast<Device*>(device);
}

raster::Rect Device::TargetBounds() const {
    return {0, 0, target_.Width(), target_.Height()};
}

// Every software draw and clear starts here. It fails with DDERR_SURFACELOST if the target's or
// depth's memory is not available.
HRESULT Device::BindSurfaces() {
    const std::byte* pixels = target_.PixelsToDraw();
    if (pixels == nullptr)
        return DDERR_SURFACELOST;
    // A Z buffer can be attached after the device was made, never removed.
    if (depth_ == nullptr)
        if (HRESULT hr = FindDepth(target_, depth_, depthFormat_); FAILED(hr))
            return hr;
    const std::byte* depthPixels = nullptr;
    if (depth_ != nullptr) {
        // The device's own depth writes concern no one else.
        depthPixels = depth_->PixelsToDraw();
        if (depthPixels == nullptr)
            return DDERR_SURFACELOST;
    }
    raster::Palette* palette = nullptr;
    if (targetFormat_ == raster::PixelFormat::Pal8) {
        palette = targetPalette_.Sync(target_.AttachedPalette());
        if (palette == nullptr)
            return DDERR_NOPALETTEATTACHED;
    }
    // A restored surface has new memory.
    if (pixels != boundTarget_ || depthPixels != boundDepth_ || palette != boundTargetPalette_) {
        raster_.SetRenderTarget(RasterSurface(target_, targetFormat_), palette);
        if (depth_ != nullptr) {
            const raster::Surface depth = RasterSurface(*depth_, depthFormat_);
            raster_.SetDepthBuffer(&depth);
        }
        boundTarget_ = pixels;
        boundDepth_ = depthPixels;
        boundTargetPalette_ = palette;
        // A new target resets the rasteriser's viewport to the whole target.
        boundViewport_ = TargetBounds();
    }
    // This runs on every bind, not only on rebinding, so writes from others between draws are
    // always passed on.
    TakeOthersWrites();
    return D3D_OK;
}

void Device::TakeOthersWrites() {
    // Only the region written since the stored counters is sent to the rasteriser; the counters
    // are then refreshed. With no Z buffer, the depth region is empty and its counter is 0.
    const raster::Rect target = target_.WrittenSince(targetWrites_);
    const raster::Rect depth =
        depth_ != nullptr ? depth_->WrittenSince(depthWrites_) : raster::Rect{};
    if (!Empty(target) || !Empty(depth))
        raster_.MarkWritten(target, depth);
    targetWrites_ = target_.Writes();
    depthWrites_ = depth_ != nullptr ? depth_->Writes() : 0;
}

void Device::SelectTexture(D3DTEXTUREHANDLE handle, ddraw::Surface* surface) {
    textureHandle_ = handle;
    textureSurface_ = surface;
    // The generation is recorded so that BindTexture and DrawPrimitive look the handle up again
    // once textures change.
    textureGeneration_ = TexturesGeneration();
    // Handles are only given to surfaces in a format the rasteriser samples,
    // and a surface keeps its format.
    if (surface != nullptr)
        textureFormat_ = *RasterFormat(surface->Format());
}

HRESULT Device::BindTexture() {
    if (textureGeneration_ != TexturesGeneration())
        SelectTexture(textureHandle_, FindTexture(textureHandle_, *this));
    if (textureSurface_ == nullptr) {
        raster_.SetTexture(nullptr);
        return D3D_OK;
    }
    const ddraw::Surface& sampled = *textureSurface_;
    // Sampling writes nothing: the surface's readers and its store need not know.
    texture_.surface = {sampled.PixelsToRead(), sampled.Pitch(), sampled.Width(), sampled.Height(),
                        textureFormat_};
    if (texture_.surface.pixels == nullptr)
        return DDERR_SURFACELOST;
    // A palettised texture without a palette has no colours: it is left out
    // and the vertices' own colours show.
    texture_.palette = textureFormat_ == raster::PixelFormat::Pal8
                           ? texturePalette_.Sync(textureSurface_->AttachedPalette())
                           : nullptr;
    raster_.SetTexture(&texture_);
    return D3D_OK;
}

HRESULT Device::GetCaps(LPD3DDEVICEDESC lpD3DHWDevDesc, LPD3DDEVICEDESC lpD3DHELDevDesc) {
    // Both descriptors must be present and of the D3D5 size.
    if (lpD3DHWDevDesc == nullptr || lpD3DHELDevDesc == nullptr ||
        lpD3DHWDevDesc->dwSize != sizeof(D3DDEVICEDESC) ||
        lpD3DHELDevDesc->dwSize != sizeof(D3DDEVICEDESC))
        return DDERR_INVALIDPARAMS;
    // With an accelerator, the hardware caps are its own and the emulation offers none; otherwise
    // the kind's caps are reported as emulation.
    if (accelerator_ != nullptr) {
        *lpD3DHWDevDesc = accelerator_->Capabilities();
        *lpD3DHELDevDesc = NoCapabilities();
        return D3D_OK;
    }
    *lpD3DHWDevDesc = NoCapabilities();
    *lpD3DHELDevDesc = kind_.Capabilities();
    return D3D_OK;
}

HRESULT Device::AddViewport(LPDIRECT3DVIEWPORT2 lpDirect3DViewport2) {
    Viewport* viewport = Viewport::From(lpDirect3DViewport2);
    // A viewport belongs to at most one device; the device holds a COM reference to it.
    if (viewport == nullptr || viewport->Owner() != nullptr)
        return DDERR_INVALIDPARAMS;
    viewports_.push_back(runtime::Com<IDirect3DViewport2>::Share(viewport));
    viewport->SetOwner(this);
    return D3D_OK;
}

HRESULT Device::DeleteViewport(LPDIRECT3DVIEWPORT2 lpDirect3DViewport2) {
    Viewport* viewport = Viewport::From(lpDirect3DViewport2);
    if (viewport == nullptr || viewport->Owner() != this)
        return DDERR_INVALIDPARAMS;
    // current_ and the owner are cleared before erase drops the held reference, which may be the
    // last.
    if (current_ == viewport)
        current_ = nullptr;
    viewport->SetOwner(nullptr);
    std::erase_if(viewports_, [viewport](const runtime::Com<IDirect3DViewport2>& held) {
        return held.Get() == viewport;
    });
    return D3D_OK;
}

HRESULT Device::EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK lpD3DEnumTextureProc,
                                   LPVOID lpArg) {
    if (lpD3DEnumTextureProc == nullptr)
        return DDERR_INVALIDPARAMS;
    for (const DDPIXELFORMAT& format : TextureFormats()) {
        DDSURFACEDESC desc = {};
        desc.dwSize = DDSURFACEDESC_SIZE;
        desc.dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        desc.ddpfPixelFormat = format;
        // Cancelling stops the enumeration but still succeeds.
        if (lpD3DEnumTextureProc(&desc, lpArg) == D3DENUMRET_CANCEL)
            break;
    }
    return D3D_OK;
}

HRESULT Device::BeginScene() {
    // Scenes do not nest.
    if (inScene_)
        return D3DERR_SCENE_IN_SCENE;
    // Textures released since the last scene stop being drawn from here on.
    SweepTextures();
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!inScene_)
        return D3DERR_SCENE_NOT_IN_SCENE;
    inScene_ = false;
    // The scene's pixels are complete: the target learns where they are.
    ReportDrawing();
    return D3D_OK;
}

HRESULT Device::SetCurrentViewport(LPDIRECT3DVIEWPORT2 lpd3dViewport2) {
    Viewport* viewport = Viewport::From(lpd3dViewport2);
    // Only a viewport added to this device can become current.
    if (viewport == nullptr || viewport->Owner() != this)
        return DDERR_INVALIDPARAMS;
    current_ = viewport;
    return D3D_OK;
}

HRESULT Device::GetCurrentViewport(LPDIRECT3DVIEWPORT2* lplpd3dViewport2) {
    if (lplpd3dViewport2 == nullptr)
        return DDERR_INVALIDPARAMS;
    *lplpd3dViewport2 = current_;
    if (current_ == nullptr)
        return D3DERR_NOCURRENTVIEWPORT;
    current_->AddRef();
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE dwRenderStateType, LPDWORD lpdwRenderState) {
    if (lpdwRenderState == nullptr || !KnownRenderState(dwRenderStateType))
        return DDERR_INVALIDPARAMS;
    *lpdwRenderState = dwRenderStateType == D3DRENDERSTATE_TEXTUREHANDLE
                           ? textureHandle_
                           : raster_.GetRenderState(dwRenderStateType);
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE dwRenderStateType, DWORD dwRenderState) {
    if (!KnownRenderState(dwRenderStateType) || !ValidValue(dwRenderStateType, dwRenderState))
        return DDERR_INVALIDPARAMS;
    if (dwRenderStateType == D3DRENDERSTATE_TEXTUREHANDLE) {
        SweepTextures();
        ddraw::Surface* surface = FindTexture(dwRenderState, *this);
        // Handle 0 selects no texture; an unknown nonzero handle is refused.
        if (dwRenderState != 0 && surface == nullptr)
            return DDERR_INVALIDPARAMS;
        SelectTexture(dwRenderState, surface);
        return D3D_OK;
    }
    raster_.SetRenderState(dwRenderStateType, dwRenderState);
    return D3D_OK;
}

HRESULT Device::GetLightState(D3DLIGHTSTATETYPE dwLightStateType, LPDWORD lpdwLightState) {
    if (lpdwLightState == nullptr || !KnownLightState(dwLightStateType))
        return DDERR_INVALIDPARAMS;
    *lpdwLightState = lightStates_[dwLightStateType];
    return D3D_OK;
}

HRESULT Device::SetLightState(D3DLIGHTSTATETYPE dwLightStateType, DWORD dwLightState) {
    if (!KnownLightState(dwLightStateType))
        return DDERR_INVALIDPARAMS;
    // Transformed-and-lit vertices carry their own colours: the material only
    // matters to vertices this device does not draw, so it is only recorded.
    if (dwLightStateType == D3DLIGHTSTATE_MATERIAL && dwLightState != 0 &&
        FindMaterial(dwLightState, *this) == nullptr)
        return DDERR_INVALIDPARAMS;
    // The colour model is fixed by the device kind.
    if (dwLightStateType == D3DLIGHTSTATE_COLORMODEL && dwLightState != kind_.colorModel)
        return DDERR_INVALIDPARAMS;
    lightStates_[dwLightStateType] = dwLightState;
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE d3dptPrimitiveType, D3DVERTEXTYPE d3dvtVertexType,
                              LPVOID lpvVertices, DWORD dwVertexCount, DWORD) {
    if (lpvVertices == nullptr)
        return DDERR_INVALIDPARAMS;
    if (!inScene_)
        return D3DERR_SCENE_NOT_IN_SCENE;
    if (d3dvtVertexType != D3DVT_TLVERTEX)
        return D3DERR_INVALIDVERTEXTYPE;
    if (d3dptPrimitiveType != D3DPT_TRIANGLELIST && d3dptPrimitiveType != D3DPT_TRIANGLESTRIP &&
        d3dptPrimitiveType != D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDPRIMITIVETYPE;
    if (current_ == nullptr)
        return D3DERR_NOCURRENTVIEWPORT;
    // Fewer than three vertices make no triangle, so nothing is drawn and the call succeeds.
    if (dwVertexCount < 3)
        return D3D_OK;
    // The accelerator gets the raster state and the current texture surface but skips the software
    // binding.
    if (accelerator_ != nullptr) {
        if (textureGeneration_ != TexturesGeneration())
            SelectTexture(textureHandle_, FindTexture(textureHandle_, *this));
        return accelerator_->Draw(raster_, current_->Area(), d3dptPrimitiveType,
                                  static_cast<const raster::TLVertex*>(lpvVertices), dwVertexCount,
                                  textureSurface_);
    }
    if (HRESULT hr = BindSurfaces(); FAILED(hr))
        return hr;
    if (HRESULT hr = BindTexture(); FAILED(hr))
        return hr;
    const raster::Rect area = current_->Area();
    // The viewport is sent to the rasteriser only when it differs from the last one bound,
    // including after a rebind reset it.
    if (area.left != boundViewport_.left || area.top != boundViewport_.top ||
        area.right != boundViewport_.right || area.bottom != boundViewport_.bottom) {
        raster_.SetViewport(area);
        boundViewport_ = area;
    }

    const auto* vertices = static_cast<const raster::TLVertex*>(lpvVertices);
    if (kind_.colorModel == D3DCOLOR_MONO) {
        // Mono colours are converted in a device-owned copy that is reused across calls; the
        // caller's vertices are not written.
        monoVertices_.assign(vertices, vertices + dwVertexCount);
        for (raster::TLVertex& v : monoVertices_)
            v.color = MonoColour(v.color);
        vertices = monoVertices_.data();
    }
    raster_.Draw(d3dptPrimitiveType, vertices, dwVertexCount);
    return D3D_OK;
}

void Device::ReportDrawing() {
    // Others' writes first: the count taken after the report must not hide
    // them.
    TakeOthersWrites();
    // Each rectangle the rasteriser wrote is reported to the target, then forgotten.
    for (const raster::Rect& r : raster_.TargetWritten())
        target_.Drew(r);
    raster_.ForgetTargetWritten();
    target_.DoneDrawing();
    // The counter is refreshed after DoneDrawing, so the device's own writes are never later taken
    // for others'.
    targetWrites_ = target_.Writes();
}

HRESULT Device::Clear(const raster::Rect& area, const D3DRECT* rects, DWORD count, DWORD flags,
                      D3DCOLOR colour) {
    // A zero count or zero flags clears nothing.
    if (count == 0 || flags == 0)
        return D3D_OK;
    if (accelerator_ != nullptr) {
        for (DWORD i = 0; i < count; ++i) {
            // On the accelerator path, each rectangle is also clipped to the target's bounds.
            const raster::Rect r = Intersect(Intersect(area, rects[i]), TargetBounds());
            if (Empty(r))
                continue;
            if (HRESULT hr = accelerator_->Clear(r, flags, colour); FAILED(hr))
                return hr;
        }
        return D3D_OK;
    }
    if (HRESULT hr = BindSurfaces(); FAILED(hr))
        return hr;
    for (DWORD i = 0; i < count; ++i) {
        const raster::Rect r = Intersect(area, rects[i]);
        if (!Empty(r))
            raster_.Clear(r, flags, colour, 1.0f);
    }
    // Cleared pixels are reported at once, in a scene or not.
    ReportDrawing();
    return D3D_OK;
}

} // namespace zv::d3d
