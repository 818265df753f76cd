/*
 * Describes the three software devices, listed by SoftwareDevices, and what each reports as its
 * capabilities. Each table entry pairs a device GUID, a name, a colour model and whether it runs
 * on a vector rasteriser. Backend and Description read that flag, while Capabilities builds one
 * D3DDEVICEDESC from the colour model on top of the empty, size-stamped record from
 * NoCapabilities. FindSoftwareDevice maps a GUID back to its entry by linear search.
 */
#include "d3d/software_devices.h"

#include "ddraw/surface.h"

namespace zv::d3d {

namespace {

// Only the MMX entry is vectorised; the RGB and Ramp entries run on the scalar reference backend.
constexpr SoftwareDevice kDevices[] = {
    {&IID_IDirect3DMMXDevice, "MMX Emulation", D3DCOLOR_RGB, true},
    {&IID_IDirect3DRGBDevice, "RGB Emulation", D3DCOLOR_RGB, false},
    {&IID_IDirect3DRampDevice, "Ramp Emulation", D3DCOLOR_MONO, false},
};

// One bit per value of a D3D enumeration that starts at 1.
constexpr DWORD BitsForValues(DWORD count) {
    // For an enumeration whose last value is n, (1 << n) - 1 sets bits 0 to n-1, one bit per value
    // 1 to n; for n = 3 it gives 0b111.
    return (DWORD{1} << count) - 1;
}

D3DPRIMCAPS TriangleCaps(D3DCOLORMODEL model) {
    D3DPRIMCAPS caps = {};
    caps.dwSize = sizeof caps;
    caps.dwMiscCaps =
        D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    caps.dwRasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SUBPIXEL;
    // Claims every comparison function, every blend factor up to BOTHINVSRCALPHA and every texture
    // blend up to COPY, on the basis that each caps bit sits at its enumeration value minus one.
    caps.dwZCmpCaps = BitsForValues(D3DCMP_ALWAYS);
    caps.dwSrcBlendCaps = BitsForValues(D3DBLEND_BOTHINVSRCALPHA);
    caps.dwDestBlendCaps = BitsForValues(D3DBLEND_BOTHINVSRCALPHA);
    // The mono model reports mono flat and Gouraud shading, and every other model reports the RGB
    // forms; alpha blending is reported for both.
    caps.dwShadeCaps =
        (model == D3DCOLOR_MONO ? D3DPSHADECAPS_COLORFLATMONO | D3DPSHADECAPS_COLORGOURAUDMONO
                                : D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB) |
        D3DPSHADECAPS_ALPHAFLATBLEND | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
    caps.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA;
    caps.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR;
    caps.dwTextureBlendCaps = BitsForValues(D3DTBLEND_COPY);
    caps.dwTextureAddressCaps =
        D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP;
    return caps;
}

} // namespace

raster::Backend SoftwareDevice::Backend() const {
    // BestVectorBackend chooses among the vector backends; a scalar device always gets Reference.
    return vectorised ? raster::BestVectorBackend() : raster::Backend::Reference;
}

std::string SoftwareDevice::Description() const {
    if (!vectorised)
        return colorModel == D3DCOLOR_MONO ? "Monochrome software rasteriser, scalar"
                                           : "Software rasteriser, scalar";
    // A vectorised device describes whichever backend is actually chosen, and a Reference result
    // falls through to the scalar text below.
    switch (Backend()) {
    case raster::Backend::Avx2:
        return "Software rasteriser, AVX2";
    case raster::Backend::Sse2:
        return "Software rasteriser, SSE2";
    case raster::Backend::Reference:
        // ZEVRA_RASTER=reference runs the vectorised device on the reference.
        break;
    }
    return "Software rasteriser, scalar";
}

D3DDEVICEDESC SoftwareDevice::Capabilities() const {
    // Starting from the zeroed record leaves every field not set below at 0.
    D3DDEVICEDESC desc = NoCapabilities();
    desc.dwFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_TRANSFORMCAPS | D3DDD_LIGHTINGCAPS |
                   D3DDD_BCLIPPING | D3DDD_LINECAPS | D3DDD_TRICAPS | D3DDD_DEVICERENDERBITDEPTH |
                   D3DDD_DEVICEZBUFFERBITDEPTH | D3DDD_MAXBUFFERSIZE | D3DDD_MAXVERTEXCOUNT;
    desc.dcmColorModel = colorModel;
    desc.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                     D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                     D3DDEVCAPS_DRAWPRIMTLVERTEX;
    // Only transformed and lit vertices are drawn: no transform, no lights.
    desc.dtcTransformCaps.dwSize = sizeof desc.dtcTransformCaps;
    // With only dwSize set, the lighting caps report no lighting at all.
    desc.dlcLightingCaps.dwSize = sizeof desc.dlcLightingCaps;
    // Triangles are clipped to the viewport whatever their coordinates.
    desc.bClipping = TRUE;
    // Lines and points are not drawn.
    desc.dpcLineCaps.dwSize = sizeof desc.dpcLineCaps;
    desc.dpcTriCaps = TriangleCaps(colorModel);
    desc.dwDeviceRenderBitDepth = DDBD_8 | DDBD_16 | DDBD_32;
    // 24 and 32 bits alike keep 24 significant bits of depth.
    desc.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
    // No execute buffers, and no limit on a DrawPrimitive's vertices.
    desc.dwMaxBufferSize = 0;
    desc.dwMaxVertexCount = 0;
    desc.dwMinTextureWidth = 1;
    desc.dwMinTextureHeight = 1;
    // A texture may be as large as any surface is allowed to be.
    desc.dwMaxTextureWidth = ddraw::kMaxSurfaceSide;
    desc.dwMaxTextureHeight = ddraw::kMaxSurfaceSide;
    return desc;
}

std::span<const SoftwareDevice> SoftwareDevices() {
    return kDevices;
}

const SoftwareDevice* FindSoftwareDevice(REFCLSID guid) {
    for (const SoftwareDevice& device : kDevices)
        if (IsEqualGUID(*device.guid, guid))
            return &device;
    return nullptr;
}

D3DDEVICEDESC NoCapabilities() {
    // Value-initialised, so every field but dwSize is zero.
    D3DDEVICEDESC desc = {};
    desc.dwSize = sizeof desc;
    return desc;
}

} // namespace zv::d3d
