// libFuzzer entry for the Immediate Mode draw path of the "ddraw.dll"
// module: a small render target of any format, with or without a Z buffer,
// any viewport, render and light states, textures of every format and size,
// and primitives of any type and count over transformed-and-lit vertices that
// may be NaN, infinite, huge or tiny. Drawing stays inside the surfaces.
#include <platform/d3d.h>
#include <platform/ddraw.h>

#include "common/com_ptr.h"
#include "fuzz_input.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

using zv::runtime::Com;
using namespace zv::fuzz;

// Two texture slots; AddTexture finds the other slot as 1 - slot, which holds only while there are
// exactly two.
constexpr size_t kTextures = 2;
// Upper bound on the vertices built for one draw; the count itself is drawn from 0 to this.
constexpr DWORD kMaxVertices = 48;

// Everything one input builds. Members are destroyed in reverse order of declaration, so the
// textures, material, viewport and device go before the surfaces and the DirectDraw object they
// were made from. Width and height are the render target's and bound the viewport, clear
// rectangles and vertex spans.
struct Scene {
    Com<IDirectDraw> directDraw;
    Com<IDirect3D2> d3d;
    Com<IDirectDrawSurface> target;
    Com<IDirectDrawSurface> zBuffer;
    Com<IDirectDrawPalette> palette;
    Com<IDirect3DDevice2> device;
    Com<IDirect3DViewport2> viewport;
    Com<IDirect3DMaterial2> material;
    std::array<Com<IDirectDrawSurface>, kTextures> textures;
    std::array<D3DTEXTUREHANDLE, kTextures> handles{};
    int width = 0;
    int height = 0;
};

// The result of CreateSurface is not looked at; callers test the returned pointer instead.
Com<IDirectDrawSurface> MakeSurface(Scene& s, DWORD caps, DWORD width, DWORD height,
                                    const DDPIXELFORMAT& format) {
    DDSURFACEDESC desc = {};
    desc.dwSize = DDSURFACEDESC_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = caps;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddpfPixelFormat = format;
    Com<IDirectDrawSurface> surface;
    s.directDraw->CreateSurface(&desc, surface.Put(), nullptr);
    return surface;
}

// Any bytes as pixels: colours, palette indices past 255 colours, alpha.
void FillFrom(FuzzedDataProvider& in, IDirectDrawSurface* surface) {
    // When the lock fails nothing is written and no seed is taken from the input.
    DDSURFACEDESC lock = {};
    lock.dwSize = DDSURFACEDESC_SIZE;
    if (surface->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr) != DD_OK)
        return;
    // Bytes per pixel, rounded up: 32 bits give 4, 16 give 2, and 8 or fewer give 1.
    const DWORD bytes = (lock.ddpfPixelFormat.dwRGBBitCount + 7) / 8;
    const uint32_t seed = in.ConsumeIntegral<uint32_t>();
    // Only width times bytes per pixel is written in each row; any padding up to the pitch is left
    // as it is.
    for (DWORD y = 0; y < lock.dwHeight; ++y) {
        uint8_t* row = static_cast<uint8_t*>(lock.lpSurface) + y * lock.lPitch;
        for (DWORD x = 0; x < lock.dwWidth * bytes; ++x)
            row[x] = static_cast<uint8_t>((seed >> (x % 4 * 8)) ^ (x * 37 + y * 101));
    }
    surface->Unlock(lock.lpSurface);
}

// All 256 entries come from one seed; the fourth member of each entry is the flags byte, so it
// gets the seed's top byte. The pointer is empty when creation fails.
Com<IDirectDrawPalette> PaletteFrom(FuzzedDataProvider& in, Scene& s) {
    std::vector<PALETTEENTRY> entries(256);
    const uint32_t seed = in.ConsumeIntegral<uint32_t>();
    for (size_t e = 0; e < entries.size(); ++e)
        entries[e] = {static_cast<BYTE>(seed + e), static_cast<BYTE>((seed >> 8) ^ e),
                      static_cast<BYTE>((seed >> 16) + e * 3), static_cast<BYTE>(seed >> 24)};
    Com<IDirectDrawPalette> palette;
    s.directDraw->CreatePalette(DDPCAPS_8BIT, entries.data(), palette.Put(), nullptr);
    return palette;
}

// Returns false only when the target or the device cannot be made. The caller then ends the input
// without drawing.
bool SetUpTarget(FuzzedDataProvider& in, Scene& s) {
    // The formats a device renders to, then anything else it must refuse.
    const DDPIXELFORMAT targets[] = {
        RgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF),
        RgbPixelFormat(16, 0xF800, 0x07E0, 0x001F),
        RgbPixelFormat(16, 0x7C00, 0x03E0, 0x001F),
        PalettisedPixelFormat(8, DDPF_RGB),
    };
    // Seven times in eight a format from the list, otherwise an arbitrary one from the input.
    const DDPIXELFORMAT format =
        in.ConsumeIntegralInRange(0, 7) != 0 ? in.PickValueInArray(targets) : PixelFormatFrom(in);
    // Each side is between 1 and 24 pixels.
    s.width = in.ConsumeIntegralInRange(1, 24);
    s.height = in.ConsumeIntegralInRange(1, 24);
    s.target = MakeSurface(s, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, s.width, s.height, format);
    if (!s.target)
        return false;
    // Seven times in eight an 8-bit palettised target gets its own palette; otherwise it is left
    // without one.
    if ((format.dwFlags & DDPF_PALETTEINDEXED8) != 0 && in.ConsumeIntegralInRange(0, 7) != 0) {
        s.palette = PaletteFrom(in, s);
        s.target->SetPalette(s.palette.Get());
    }
    // A Z buffer is tried three times in four.
    if (in.ConsumeIntegralInRange(0, 3) != 0) {
        DDSURFACEDESC desc = {};
        desc.dwSize = DDSURFACEDESC_SIZE;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER;
        // A Z buffer of another size must not be attached.
        desc.dwWidth = in.ConsumeIntegralInRange(0, 15) != 0 ? s.width : s.width + 1;
        desc.dwHeight = s.height;
        // 8 bits is among the depths, beside the usual 16, 24 and 32.
        desc.dwZBufferBitDepth = in.PickValueInArray({16u, 24u, 32u, 8u});
        s.directDraw->CreateSurface(&desc, s.zBuffer.Put(), nullptr);
        // Attached only if created; whether the attach succeeds is not checked.
        if (s.zBuffer)
            s.target->AddAttachedSurface(s.zBuffer.Get());
    }
    FillFrom(in, s.target.Get());
    const GUID devices[] = {IID_IDirect3DMMXDevice, IID_IDirect3DRGBDevice,
                            IID_IDirect3DRampDevice};
    // The device type is one of three; success is judged by the device pointer.
    s.d3d->CreateDevice(in.PickValueInArray(devices), s.target.Get(), s.device.Put());
    return static_cast<bool>(s.device);
}

// When the viewport cannot be created the device is left without one, and Step's clear case is
// skipped.
void SetUpViewport(FuzzedDataProvider& in, Scene& s) {
    s.d3d->CreateViewport(s.viewport.Put(), nullptr);
    if (!s.viewport)
        return;
    D3DVIEWPORT data = {};
    // One time in 32 the size field is a fixed 40 instead of the structure's own size.
    data.dwSize = in.ConsumeIntegralInRange(0, 31) != 0 ? sizeof data : 40;
    // X and Y are drawn against the target's size, width and height against one more than it.
    data.dwX = SizeFrom(in, s.width);
    data.dwY = SizeFrom(in, s.height);
    data.dwWidth = SizeFrom(in, s.width + 1);
    data.dwHeight = SizeFrom(in, s.height + 1);
    data.dvScaleX = FloatFrom(in, 32);
    data.dvScaleY = FloatFrom(in, 32);
    data.dvMaxX = FloatFrom(in, 2);
    data.dvMaxY = FloatFrom(in, 2);
    data.dvMinZ = FloatFrom(in, 1);
    data.dvMaxZ = FloatFrom(in, 1);
    // Without data the viewport is the whole target.
    if (in.ConsumeIntegralInRange(0, 7) != 0)
        s.viewport->SetViewport(&data);
    // One time in 32 the viewport is never added, so drawing runs with no current viewport.
    if (in.ConsumeIntegralInRange(0, 31) != 0) {
        s.device->AddViewport(s.viewport.Get());
        s.device->SetCurrentViewport(s.viewport.Get());
    }
}

// The slot's handle is zeroed first, so when creation or the interface query fails, states and
// materials that pick this slot get 0.
void AddTexture(FuzzedDataProvider& in, Scene& s, size_t slot) {
    // System memory, video memory allocated on load, or plain video memory.
    const DWORD placement = in.PickValueInArray(
        {DDSCAPS_SYSTEMMEMORY, DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD, DDSCAPS_VIDEOMEMORY});
    const DDPIXELFORMAT format = PixelFormatFrom(in);
    const DWORD width = in.ConsumeIntegralInRange(1, 16), height = in.ConsumeIntegralInRange(1, 16);
    s.handles[slot] = 0;
    s.textures[slot] = MakeSurface(s, DDSCAPS_TEXTURE | placement, width, height, format);
    if (!s.textures[slot])
        return;
    // Three times in four a palettised texture gets a palette; one that fails to be created is
    // skipped.
    if ((format.dwFlags & DDPF_PALETTEINDEXED8) != 0 && in.ConsumeIntegralInRange(0, 3) != 0) {
        Com<IDirectDrawPalette> palette = PaletteFrom(in, s);
        if (palette)
            s.textures[slot]->SetPalette(palette.Get());
    }
    FillFrom(in, s.textures[slot].Get());
    Com<IDirect3DTexture2> texture;
    s.textures[slot]->QueryInterface(IID_IDirect3DTexture2,
                                     reinterpret_cast<void**>(texture.Put()));
    if (!texture)
        return;
    // Loading from the other slot copies between formats and sizes.
    const size_t other = 1 - slot;
    // Only when the other slot holds a surface, and then half the time.
    if (s.textures[other] && in.ConsumeBool()) {
        Com<IDirect3DTexture2> source;
        s.textures[other]->QueryInterface(IID_IDirect3DTexture2,
                                          reinterpret_cast<void**>(source.Put()));
        if (source)
            texture->Load(source.Get());
    }
    texture->GetHandle(s.device.Get(), &s.handles[slot]);
}

// One time in six any 32-bit value, one in six a texture handle (possibly 0), otherwise a small
// value from 0 to 14.
DWORD RenderStateValueFrom(FuzzedDataProvider& in, const Scene& s) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
        return in.ConsumeIntegral<DWORD>();
    case 1:
        return s.handles[in.ConsumeIntegralInRange<size_t>(0, kTextures - 1)];
    default:
        return in.ConsumeIntegralInRange<DWORD>(0, 14);
    }
}

D3DTLVERTEX VertexFrom(FuzzedDataProvider& in, const Scene& s) {
    // Every member is assigned below.
    D3DTLVERTEX v;
    // The larger side plus 4, e.g. 28 for a 24 by 10 target, is the scale passed for the screen
    // coordinates.
    const float span = static_cast<float>(std::max(s.width, s.height)) + 4;
    v.sx = FloatFrom(in, span);
    v.sy = FloatFrom(in, span);
    v.sz = FloatFrom(in, 1);
    v.rhw = FloatFrom(in, 2);
    v.color = in.ConsumeIntegral<uint32_t>();
    v.specular = in.ConsumeIntegral<uint32_t>();
    v.tu = FloatFrom(in, 3);
    v.tv = FloatFrom(in, 3);
    return v;
}

// One operation per call, picked from ten: draws take three, render states two, and light states,
// scene brackets, clears, materials and textures one each.
void Step(FuzzedDataProvider& in, Scene& s) {
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0:
    case 1:
    case 2: {
        // Fifteen times in sixteen a type from point list to triangle fan, otherwise any 32-bit
        // value.
        const DWORD type =
            in.ConsumeIntegralInRange(0, 15) != 0
                ? in.ConsumeIntegralInRange<DWORD>(D3DPT_POINTLIST, D3DPT_TRIANGLEFAN)
                : in.ConsumeIntegral<DWORD>();
        const DWORD vertexType = in.ConsumeIntegralInRange(0, 15) != 0
                                     ? D3DVT_TLVERTEX
                                     : in.ConsumeIntegralInRange<DWORD>(0, 4);
        // The vertices are built before the given count is chosen, so the array always holds count
        // entries.
        const DWORD count = in.ConsumeIntegralInRange<DWORD>(0, kMaxVertices);
        std::vector<D3DTLVERTEX> vertices(count);
        for (D3DTLVERTEX& v : vertices)
            v = VertexFrom(in, s);
        // A count beyond the array is the caller's fault, not the module's:
        // it is refused only when it is beyond any array.
        const DWORD given = in.ConsumeIntegralInRange(0, 63) != 0
                                ? count
                                : in.PickValueInArray({0xFFFFFFFFu, 0x80000000u, 0x10000000u});
        // Fifteen times in sixteen the flags are 0.
        const DWORD flags = in.ConsumeIntegralInRange(0, 15) != 0 ? 0 : in.ConsumeIntegral<DWORD>();
        // A huge count is passed only with an empty array, e.g. 0 vertices with 0xFFFFFFFF given.
        // A non-empty array is never drawn with a count that exceeds it.
        if (given == count || vertices.empty())
            s.device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(type),
                                    static_cast<D3DVERTEXTYPE>(vertexType), vertices.data(), given,
                                    flags);
        break;
    }
    case 3:
    case 4: {
        // One time in 32 any value, otherwise a state from 0 to 52.
        const DWORD state = in.ConsumeIntegralInRange(0, 31) != 0
                                ? in.ConsumeIntegralInRange<DWORD>(0, 52)
                                : in.ConsumeIntegral<DWORD>();
        s.device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state),
                                 RenderStateValueFrom(in, s));
        break;
    }
    case 5: {
        const DWORD state = in.ConsumeIntegralInRange<DWORD>(0, 8);
        DWORD value = in.ConsumeIntegral<DWORD>();
        // Half the time the material state gets the material's real handle instead of the random
        // value.
        if (state == D3DLIGHTSTATE_MATERIAL && s.material && in.ConsumeBool())
            s.material->GetHandle(s.device.Get(), &value);
        // For the fog states the value may carry a float's bits, copied whole since both are four
        // bytes.
        if (state >= D3DLIGHTSTATE_FOGSTART && state <= D3DLIGHTSTATE_FOGDENSITY &&
            in.ConsumeBool()) {
            const float f = FloatFrom(in, 1);
            std::memcpy(&value, &f, sizeof value);
        }
        s.device->SetLightState(static_cast<D3DLIGHTSTATETYPE>(state), value);
        break;
    }
    case 6:
        // Begin and end come in any order, so scenes can be nested, ended twice or left open.
        if (in.ConsumeBool())
            s.device->BeginScene();
        else
            s.device->EndScene();
        break;
    case 7:
        if (s.viewport) {
            // Zero to three rectangles; their corners need not be ordered.
            std::vector<D3DRECT> rects(in.ConsumeIntegralInRange(0, 3));
            for (D3DRECT& r : rects) {
                r.x1 = CoordinateFrom(in, s.width);
                r.y1 = CoordinateFrom(in, s.height);
                r.x2 = CoordinateFrom(in, s.width);
                r.y2 = CoordinateFrom(in, s.height);
            }
            const DWORD flags = in.ConsumeIntegralInRange<DWORD>(0, 3);
            // Half the time the background becomes the material, when one exists.
            if (s.material && in.ConsumeBool()) {
                D3DMATERIALHANDLE handle = 0;
                s.material->GetHandle(s.device.Get(), &handle);
                s.viewport->SetBackground(handle);
            }
            s.viewport->Clear(static_cast<DWORD>(rects.size()), rects.data(), flags);
        }
        break;
    case 8: {
        // The material is created on first use and reused by later steps.
        if (!s.material)
            s.d3d->CreateMaterial(s.material.Put(), nullptr);
        if (s.material) {
            D3DMATERIAL m = {};
            // One time in 32 the size field is 0.
            m.dwSize = in.ConsumeIntegralInRange(0, 31) != 0 ? sizeof m : 0;
            m.diffuse = {FloatFrom(in, 1), FloatFrom(in, 1), FloatFrom(in, 1), FloatFrom(in, 1)};
            m.ambient = {FloatFrom(in, 1), FloatFrom(in, 1), FloatFrom(in, 1), FloatFrom(in, 1)};
            m.power = FloatFrom(in, 10);
            // The texture handle may be 0 when its slot failed.
            m.hTexture = s.handles[in.ConsumeIntegralInRange<size_t>(0, kTextures - 1)];
            m.dwRampSize = in.ConsumeIntegralInRange<DWORD>(0, 300);
            s.material->SetMaterial(&m);
        }
        break;
    }
    case 9:
        // Replaces a random slot, which may already hold a texture.
        AddTexture(in, s, in.ConsumeIntegralInRange<size_t>(0, kTextures - 1));
        break;
    }
}

} // namespace

// These three calls do not depend on the input, so a failure traps instead of letting every input
// pass quietly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    Scene s;
    if (DirectDrawCreate(nullptr, s.directDraw.Put(), nullptr) != DD_OK ||
        s.directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL) != DD_OK ||
        s.directDraw->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(s.d3d.Put())) != S_OK)
        __builtin_trap();
    // A target or device that cannot be made comes from the input, so that input just ends.
    if (!SetUpTarget(in, s))
        return 0;
    SetUpViewport(in, s);
    // Slots are filled in order, so slot 1 may load from slot 0.
    const int textures = in.ConsumeIntegralInRange(0, 2);
    for (int t = 0; t < textures; ++t)
        AddTexture(in, s, t);
    // The scene is begun before the steps and ended after them, whatever scene calls the steps
    // make; at most 32 steps run, fewer if the input runs out.
    s.device->BeginScene();
    for (int steps = 0; steps < 32 && in.remaining_bytes() > 0; ++steps)
        Step(in, s);
    s.device->EndScene();
    return 0;
}
