// The hardware device drawn by GL, forced on here, beside the MMX device:
// each render state on small scenes, the program's frame, and the surfaces
// that live in GL (read back, written back, lost and restored).
#include "d3d_test.h"
#include "program_frame.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr int kSize = 32;

// How far two pictures are apart: pixels whose largest channel difference
// exceeds the tolerance, as a share of all.
struct Difference {
    size_t differing = 0;
    size_t total = 0;
    int largest = 0;
    double Share() const { return total == 0 ? 0.0 : double(differing) / double(total); }
};

Difference Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance) {
    Difference d;
    d.total = std::min(a.size(), b.size());
    for (size_t i = 0; i < d.total; ++i) {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8)
            worst =
                std::max(worst, std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)));
        d.largest = std::max(d.largest, worst);
        if (worst > tolerance)
            ++d.differing;
    }
    return d;
}

struct Scene {
    const char* name;
    std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> states;
    D3DPRIMITIVETYPE type;
    std::vector<D3DTLVERTEX> vertices;
    bool textured;
    // The largest share of pixels beyond a channel difference of 2.
    double allowedShare;
};

D3DTLVERTEX At(float x, float y, D3DCOLOR colour, float z = 0.5f, float u = 0, float v = 0,
               float rhw = 1.0f) {
    return {x, y, z, rhw, colour, 0, u, v};
}

// A triangle pair over most of the target, with colours at the corners.
std::vector<D3DTLVERTEX> Shaded(float z = 0.5f) {
    return {At(2.3f, 3.7f, 0xFFFF0000, z, 0, 0), At(29.6f, 1.2f, 0x8000FF00, z, 2.5f, 0),
            At(30.4f, 29.9f, 0x400000FF, z, 2.5f, 2.5f), At(1.5f, 28.5f, 0xFFFFFFFF, z, 0, 2.5f)};
}

// A fan with different rhw at its corners: perspective matters. Texel edges
// that fall exactly on pixel centres round either way in GL, so the corners
// keep them off the centres.
std::vector<D3DTLVERTEX> Perspective() {
    return {At(2.2f, 2.1f, 0xFFFF0000, 0.2f, 0.03f, 0.04f, 1.0f),
            At(29.7f, 2.3f, 0xFF00FF00, 0.2f, 1.07f, 0.04f, 0.25f),
            At(30.1f, 29.6f, 0xFF0000FF, 0.8f, 1.07f, 1.02f, 0.25f),
            At(1.9f, 30.2f, 0xFFFFFF00, 0.8f, 0.03f, 1.02f, 1.0f)};
}

class HardwareDeviceTest : public Direct3DTest {
protected:
    // The scene on a fresh 32 x 32 target with a 16-bit Z buffer, through
    // the device of the GUID; the pixels as 0xRRGGBB.
    std::vector<uint32_t> Render(const GUID& guid, const Scene& scene) {
        TargetWithDepth made = TargetAndZBuffer(kSize, kSize, 16);
        Com<IDirect3DDevice2> device = Device(made.target.Get(), guid);
        if (!device)
            return {};
        Com<IDirect3DViewport2> viewport = Viewport(device.Get());
        Com<IDirect3DMaterial2> background = Material({0.25f, 0.5f, 0.75f, 1.0f});
        EXPECT_EQ(viewport->SetBackground(HandleOf(background.Get(), device.Get())), D3D_OK);
        D3DRECT everything = {0, 0, kSize, kSize};
        EXPECT_EQ(viewport->Clear(1, &everything, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), D3D_OK);
        // A square already in the Z buffer and the target, nearer than 0.5.
        EXPECT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(8, 8, 20, 20, 0xFF202020, 0.3f)),
                  D3D_OK);
        Com<IDirectDrawSurface> texture = Checker();
        if (scene.textured) {
            EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,
                                             HandleOf(texture.Get(), device.Get())),
                      D3D_OK);
        }
        for (const auto& [state, value] : scene.states)
            EXPECT_EQ(device->SetRenderState(state, value), D3D_OK);
        EXPECT_EQ(DrawScene(device.Get(), scene.type, scene.vertices), D3D_OK);
        return Colours(made.target.Get());
    }

    // 4 x 4 texels of colours and alphas that all differ.
    Com<IDirectDrawSurface> Checker() {
        Com<IDirectDrawSurface> texture = TextureSurface(4, 4, kArgb8888);
        std::vector<uint32_t> texels;
        for (uint32_t i = 0; i < 16; ++i)
            texels.push_back((0x30u + i * 12) << 24 | ((i * 53) & 255) << 16 |
                             ((255 - i * 16) & 255) << 8 | ((i * 97) & 255));
        WritePixels(texture.Get(), 4, texels);
        return texture;
    }
};

TEST_F(HardwareDeviceTest, ComesFirstInTheEnumerationWithAFullHardwareDescription) {
    struct Seen {
        GUID guid;
        std::string name;
        D3DDEVICEDESC hardware, software;
    };
    std::vector<Seen> seen;
    auto callback = [](LPGUID guid, LPSTR, LPSTR name, LPD3DDEVICEDESC hardware,
                       LPD3DDEVICEDESC software, LPVOID context) -> HRESULT {
        static_cast<std::vector<Seen>*>(context)->push_back({*guid, name, *hardware, *software});
        return D3DENUMRET_OK;
    };
    ASSERT_EQ(d3d->EnumDevices(callback, &seen), D3D_OK);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(IsEqualGUID(seen[0].guid, IID_IDirect3DHALDevice));
    EXPECT_EQ(seen[0].name, "Direct3D HAL");
    EXPECT_EQ(seen[0].hardware.dcmColorModel, D3DCOLOR_RGB);
    EXPECT_EQ(seen[0].hardware.dwDeviceZBufferBitDepth, DDBD_16 | DDBD_24 | DDBD_32);
    EXPECT_NE(seen[0].hardware.dpcTriCaps.dwTextureFilterCaps & D3DPTFILTERCAPS_LINEAR, 0u);
    EXPECT_NE(seen[0].hardware.dwDevCaps & D3DDEVCAPS_DRAWPRIMTLVERTEX, 0u);
    EXPECT_EQ(seen[0].software.dcmColorModel, 0u);
    EXPECT_EQ(seen[0].software.dwDeviceZBufferBitDepth, 0u);
    // The software devices follow as without a hardware device.
    EXPECT_TRUE(IsEqualGUID(seen[1].guid, IID_IDirect3DMMXDevice));
    EXPECT_TRUE(IsEqualGUID(seen[2].guid, IID_IDirect3DRGBDevice));
    EXPECT_TRUE(IsEqualGUID(seen[3].guid, IID_IDirect3DRampDevice));
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].hardware.dcmColorModel, 0u) << seen[i].name;
}

TEST_F(HardwareDeviceTest, TheDriverReports3DTexturesAndVideoMemory) {
    DDCAPS driver = {}, emulation = {};
    driver.dwSize = emulation.dwSize = sizeof(DDCAPS);
    ASSERT_EQ(directDraw->GetCaps(&driver, &emulation), DD_OK);
    EXPECT_NE(driver.dwCaps & DDCAPS_3D, 0u);
    EXPECT_NE(driver.ddsCaps.dwCaps & DDSCAPS_TEXTURE, 0u);
    EXPECT_NE(driver.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY, 0u);
    EXPECT_NE(driver.ddsCaps.dwCaps & DDSCAPS_ZBUFFER, 0u);
    EXPECT_GT(driver.dwVidMemTotal, 0u);
    EXPECT_LE(driver.dwVidMemFree, driver.dwVidMemTotal);
    // Surfaces drawn into take video memory.
    Com<IDirectDrawSurface> target = Target(64, 64, 0);
    Com<IDirect3DDevice2> device = Device(target.Get(), IID_IDirect3DHALDevice);
    Com<IDirect3DViewport2> viewport = Viewport(device.Get());
    D3DRECT everything = {0, 0, 64, 64};
    ASSERT_EQ(viewport->Clear(1, &everything, D3DCLEAR_TARGET), D3D_OK);
    DDCAPS after = {};
    after.dwSize = sizeof after;
    ASSERT_EQ(directDraw->GetCaps(&after, nullptr), DD_OK);
    EXPECT_LE(after.dwVidMemFree + 64 * 64 * 4, driver.dwVidMemFree);
}

// The program's frame, 420 x 418 as the window's client area, through both
// devices. GL snaps vertices to 1/256 of a pixel where the software devices
// snap to 1/16, and rounds interpolated colours and texture coordinates in
// floating point: pixels on the quads' edges and on texel edges may come
// out of the neighbour's side, and colours may be one step apart.
TEST_F(HardwareDeviceTest, DrawsTheProgramsFrameAsTheMmxDevice) {
    const zv::Dib& picture = ProgramPicture();
    ASSERT_EQ(picture.bitsPerPixel, 8);
    const DisplacementField field = RipplingField();
    ProgramFrame software(directDraw.Get(), d3d.Get(), IID_IDirect3DMMXDevice, 420, 418, picture);
    ProgramFrame hardware(directDraw.Get(), d3d.Get(), IID_IDirect3DHALDevice, 420, 418, picture);
    ASSERT_FALSE(software.Failed()) << software.Failure();
    ASSERT_FALSE(hardware.Failed()) << hardware.Failure();
    software.Render(field);
    hardware.Render(field);
    const std::vector<uint32_t> expected = software.Pixels(), drawn = hardware.Pixels();
    ASSERT_EQ(drawn.size(), expected.size());
    const Difference near = Compare(drawn, expected, 2);
    const Difference exact = Compare(drawn, expected, 0);
    std::printf("program frame: %zu of %zu pixels differ at all (%.3f %%), %zu by more than 2 "
                "(%.3f %%), largest difference %d\n",
                exact.differing, exact.total, 100.0 * exact.Share(), near.differing,
                100.0 * near.Share(), near.largest);
    EXPECT_LE(near.Share(), 0.01);
}

// The same scene on a 16-bit target: GL keeps 565 pixels as they are.
TEST_F(HardwareDeviceTest, DrawsInto565TargetsAsTheSoftwareDevice) {
    const DDPIXELFORMAT rgb565 = RgbPixelFormat(16, 0xF800, 0x7E0, 0x1F);
    std::vector<uint32_t> pictures[2];
    int i = 0;
    for (const GUID* guid : {&IID_IDirect3DMMXDevice, &IID_IDirect3DHALDevice}) {
        TargetWithDepth made = TargetAndZBuffer(kSize, kSize, 16, rgb565);
        Com<IDirect3DDevice2> device = Device(made.target.Get(), *guid);
        ASSERT_TRUE(device);
        Com<IDirect3DViewport2> viewport = Viewport(device.Get());
        ClearDepth(viewport.Get());
        EXPECT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Shaded()), D3D_OK);
        pictures[i++] = ReadPixels(made.target.Get(), 2);
    }
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    size_t differing = 0;
    for (size_t p = 0; p < pictures[0].size(); ++p) {
        const uint32_t a = pictures[0][p], b = pictures[1][p];
        // One step of 5 or 6 bits either way is rounding.
        const bool near = std::abs(int(a >> 11) - int(b >> 11)) <= 1 &&
                          std::abs(int((a >> 5) & 63) - int((b >> 5) & 63)) <= 1 &&
                          std::abs(int(a & 31) - int(b & 31)) <= 1;
        differing += near ? 0 : 1;
    }
    EXPECT_LE(differing, pictures[0].size() / 50);
}

// What GL drew is what Lock, blits and the Z buffer show; what they write
// is what GL draws over.
TEST_F(HardwareDeviceTest, SurfacesReadBackAndWriteBack) {
    TargetWithDepth made = TargetAndZBuffer(kSize, kSize, 16);
    Com<IDirect3DDevice2> device = Device(made.target.Get(), IID_IDirect3DHALDevice);
    ASSERT_TRUE(device);
    Com<IDirect3DViewport2> viewport = Viewport(device.Get());
    Com<IDirect3DMaterial2> background = Material({0.0f, 0.0f, 1.0f, 1.0f});
    ASSERT_EQ(viewport->SetBackground(HandleOf(background.Get(), device.Get())), D3D_OK);
    D3DRECT everything = {0, 0, kSize, kSize};
    ASSERT_EQ(viewport->Clear(1, &everything, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), D3D_OK);
    ASSERT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(0, 0, 16, 32, 0xFFFF0000, 0.25f)),
              D3D_OK);

    // Read: the target through Lock, the depths GL wrote through the Z buffer's.
    EXPECT_EQ(ColourAt(made.target.Get(), 4, 4), 0xFF0000u);
    EXPECT_EQ(ColourAt(made.target.Get(), 24, 4), 0x0000FFu);
    const std::vector<uint32_t> depths = ReadPixels(made.zBuffer.Get(), 2);
    EXPECT_EQ(depths[4 * kSize + 4], 16384u); // 0.25 of 65535, rounded
    EXPECT_EQ(depths[4 * kSize + 24], 65535u);

    // Write: green pixels through Lock, then GL draws beside them.
    std::vector<uint32_t> pixels = ReadPixels(made.target.Get(), 4);
    for (int x = 0; x < kSize; ++x)
        pixels[30 * kSize + x] = 0xFF00FF00;
    WritePixels(made.target.Get(), 4, pixels);
    ASSERT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(16, 0, 32, 16, 0xFFFFFFFF, 0.5f)),
              D3D_OK);
    EXPECT_EQ(ColourAt(made.target.Get(), 5, 30), 0x00FF00u);
    EXPECT_EQ(ColourAt(made.target.Get(), 24, 4), 0xFFFFFFu);
    EXPECT_EQ(ColourAt(made.target.Get(), 4, 4), 0xFF0000u);

    // A blit out of GL and one into it.
    Com<IDirectDrawSurface> copy = Offscreen(kSize, kSize, &kXrgb8888, DDSCAPS_SYSTEMMEMORY);
    ASSERT_EQ(copy->Blt(nullptr, made.target.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Colours(copy.Get()), Colours(made.target.Get()));
    WritePixels(copy.Get(), 4, std::vector<uint32_t>(kSize * kSize, 0xFF808080));
    RECT half = {0, 16, kSize, kSize};
    ASSERT_EQ(made.target->Blt(&half, copy.Get(), &half, DDBLT_WAIT, nullptr), DD_OK);
    ASSERT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(0, 24, 8, 32, 0xFF00FFFF, 0.0f)),
              D3D_OK);
    EXPECT_EQ(ColourAt(made.target.Get(), 20, 20), 0x808080u);
    EXPECT_EQ(ColourAt(made.target.Get(), 4, 28), 0x00FFFFu);
    EXPECT_EQ(ColourAt(made.target.Get(), 24, 4), 0xFFFFFFu);
}

// GDI through the surfaces' device contexts: what GL drew is what BitBlt
// copies out, and what BitBlt copies in is what GL draws over.
TEST_F(HardwareDeviceTest, DeviceContextsReadAndWriteThePixelsInGl) {
    TargetWithDepth made = TargetAndZBuffer(kSize, kSize, 16);
    Com<IDirect3DDevice2> device = Device(made.target.Get(), IID_IDirect3DHALDevice);
    ASSERT_TRUE(device);
    Com<IDirect3DViewport2> viewport = Viewport(device.Get());
    ClearDepth(viewport.Get());
    ASSERT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(0, 0, kSize, 16, 0xFFFF0000)),
              D3D_OK);
    Com<IDirectDrawSurface> copy = Offscreen(kSize, kSize, &kXrgb8888, DDSCAPS_SYSTEMMEMORY);

    auto blit = [](IDirectDrawSurface* to, IDirectDrawSurface* from, int top) {
        HDC toDc = nullptr, fromDc = nullptr;
        ASSERT_EQ(to->GetDC(&toDc), DD_OK);
        ASSERT_EQ(from->GetDC(&fromDc), DD_OK);
        EXPECT_TRUE(BitBlt(toDc, 0, top, kSize, kSize - top, fromDc, 0, top, SRCCOPY));
        EXPECT_EQ(from->ReleaseDC(fromDc), DD_OK);
        EXPECT_EQ(to->ReleaseDC(toDc), DD_OK);
    };
    ASSERT_NO_FATAL_FAILURE(blit(copy.Get(), made.target.Get(), 0));
    EXPECT_EQ(ColourAt(copy.Get(), 5, 5), 0xFF0000u);
    EXPECT_EQ(Colours(copy.Get()), Colours(made.target.Get()));

    WritePixels(copy.Get(), 4, std::vector<uint32_t>(kSize * kSize, 0xFF408040));
    ASSERT_NO_FATAL_FAILURE(blit(made.target.Get(), copy.Get(), 24));
    ASSERT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(0, 16, 8, 24, 0xFF0000FF)), D3D_OK);
    EXPECT_EQ(ColourAt(made.target.Get(), 5, 5), 0xFF0000u);
    EXPECT_EQ(ColourAt(made.target.Get(), 3, 20), 0x0000FFu);
    EXPECT_EQ(ColourAt(made.target.Get(), 20, 28), 0x408040u);
}

// A texture changed through Lock after GL sampled it is sampled anew; so is
// a palettised one whose palette changed.
TEST_F(HardwareDeviceTest, TexturesFollowTheirPixelsAndPalette) {
    Com<IDirectDrawSurface> target = Target(kSize, kSize, 0);
    Com<IDirect3DDevice2> device = Device(target.Get(), IID_IDirect3DHALDevice);
    ASSERT_TRUE(device);
    Com<IDirect3DViewport2> viewport = Viewport(device.Get());
    Com<IDirectDrawSurface> texture =
        TextureSurface(2, 2, kPalette8, DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD);
    Com<IDirectDrawPalette> palette = Palette({{255, 0, 0, 0}, {0, 255, 0, 0}});
    ASSERT_EQ(texture->SetPalette(palette.Get()), DD_OK);
    WritePixels(texture.Get(), 1, {0, 0, 0, 0});
    ASSERT_EQ(
        device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, HandleOf(texture.Get(), device.Get())),
        D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_COPY), D3D_OK);
    ASSERT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(0, 0, kSize, kSize)), D3D_OK);
    EXPECT_EQ(ColourAt(target.Get(), 3, 3), 0xFF0000u);
    WritePixels(texture.Get(), 1, {1, 1, 1, 1});
    ASSERT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(0, 0, kSize, kSize)), D3D_OK);
    EXPECT_EQ(ColourAt(target.Get(), 3, 3), 0x00FF00u);
    PALETTEENTRY blue = {0, 0, 255, 0};
    ASSERT_EQ(palette->SetEntries(0, 1, 1, &blue), DD_OK);
    ASSERT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(0, 0, kSize, kSize)), D3D_OK);
    EXPECT_EQ(ColourAt(target.Get(), 3, 3), 0x0000FFu);
}

// A surface lost (as a display change loses it) or a GL context lost (as a
// driver reset loses it) reports so until restored; then the device draws
// into it again.
TEST_F(HardwareDeviceTest, LostSurfacesAndContextsAreRestored) {
    // The module the fixture loaded, once more.
    HMODULE module = LoadLibraryA("ddraw.dll");
    ASSERT_NE(module, nullptr);
    auto lostContext = reinterpret_cast<LoseHardwareContextFn>(
        GetProcAddress(module, kLoseHardwareContextEntryPoint));
    FreeLibrary(module);
    ASSERT_NE(lostContext, nullptr);
    TargetWithDepth made = TargetAndZBuffer(kSize, kSize, 16);
    Com<IDirect3DDevice2> device = Device(made.target.Get(), IID_IDirect3DHALDevice);
    ASSERT_TRUE(device);
    Com<IDirect3DViewport2> viewport = Viewport(device.Get());
    auto drawsRed = [&] {
        ClearDepth(viewport.Get());
        EXPECT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(0, 0, kSize, kSize, 0xFFFF0000)),
                  D3D_OK);
        EXPECT_EQ(ColourAt(made.target.Get(), 7, 7), 0xFF0000u);
    };
    drawsRed();

    ASSERT_EQ(Lose(made.zBuffer.Get()), DD_OK);
    EXPECT_EQ(made.zBuffer->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(0, 0, kSize, kSize)),
              DDERR_SURFACELOST);
    ASSERT_EQ(made.zBuffer->Restore(), DD_OK);
    drawsRed();

    // The context goes: the target, read back since it was drawn, keeps its
    // pixels; the Z buffer, whose depths were only in GL, is lost.
    ASSERT_EQ(lostContext(), S_OK);
    EXPECT_EQ(made.target->IsLost(), DD_OK);
    EXPECT_EQ(made.zBuffer->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(ColourAt(made.target.Get(), 7, 7), 0xFF0000u);
    EXPECT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(0, 0, kSize, kSize)),
              DDERR_SURFACELOST);
    ASSERT_EQ(made.zBuffer->Restore(), DD_OK);
    drawsRed();

    // Drawn and not read back when the context goes: both are lost.
    ASSERT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(0, 0, kSize, kSize, 0xFF00FF00)),
              D3D_OK);
    ASSERT_EQ(lostContext(), S_OK);
    EXPECT_EQ(made.target->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(made.zBuffer->IsLost(), DDERR_SURFACELOST);
    DDSURFACEDESC desc = {};
    desc.dwSize = DDSURFACEDESC_SIZE;
    EXPECT_EQ(made.target->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    ASSERT_EQ(made.target->Restore(), DD_OK);
    ASSERT_EQ(made.zBuffer->Restore(), DD_OK);
    drawsRed();
}

// A render target in system memory, as a back surface may be: GL draws for
// it all the same.
TEST_F(HardwareDeviceTest, DrawsIntoSystemMemoryTargets) {
    Com<IDirectDrawSurface> target =
        Offscreen(kSize, kSize, &kXrgb8888, DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY);
    Com<IDirect3DDevice2> device = Device(target.Get(), IID_IDirect3DHALDevice);
    ASSERT_TRUE(device);
    Com<IDirect3DViewport2> viewport = Viewport(device.Get());
    ASSERT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(0, 0, 16, 16, 0xFF00FF00)), D3D_OK);
    EXPECT_EQ(ColourAt(target.Get(), 3, 3), 0x00FF00u);
    EXPECT_EQ(ColourAt(target.Get(), 20, 20), 0x000000u);
}

class RenderStateTest : public HardwareDeviceTest, public ::testing::WithParamInterface<Scene> {};

TEST_P(RenderStateTest, DrawsAsTheSoftwareDevice) {
    const Scene& scene = GetParam();
    const std::vector<uint32_t> software = Render(IID_IDirect3DMMXDevice, scene);
    const std::vector<uint32_t> hardware = Render(IID_IDirect3DHALDevice, scene);
    ASSERT_EQ(hardware.size(), software.size());
    const Difference d = Compare(hardware, software, 2);
    std::printf("%-24s %5.2f %% of pixels differ by more than 2, largest %d\n", scene.name,
                100.0 * d.Share(), d.largest);
    EXPECT_LE(d.Share(), scene.allowedShare) << scene.name << ": largest difference " << d.largest;
}

using S = std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>>;

const Scene kScenes[] = {
    {"flat", {{D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT}}, D3DPT_TRIANGLEFAN, Shaded(), false, 0.02},
    {"gouraud", {}, D3DPT_TRIANGLEFAN, Shaded(), false, 0.02},
    {"strip",
     {{D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT}},
     D3DPT_TRIANGLESTRIP,
     {At(2, 2, 0xFFFF0000), At(2, 30, 0xFF00FF00), At(16, 2, 0xFF0000FF), At(16, 30, 0xFFFFFF00),
      At(30, 2, 0xFF00FFFF)},
     false,
     0.02},
    {"list",
     {{D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT}},
     D3DPT_TRIANGLELIST,
     {At(2, 2, 0xFFFF0000), At(30, 4, 0xFF00FF00), At(4, 30, 0xFF0000FF), At(30, 30, 0xFFFFFF00),
      At(10, 30, 0xFF00FFFF), At(30, 10, 0xFFFF00FF)},
     false,
     0.02},
    {"cull clockwise",
     {{D3DRENDERSTATE_CULLMODE, D3DCULL_CW}},
     D3DPT_TRIANGLELIST,
     {At(2, 2, 0xFFFF0000), At(30, 4, 0xFF00FF00), At(4, 30, 0xFF0000FF), At(30, 30, 0xFFFFFF00),
      At(10, 30, 0xFF00FFFF), At(30, 10, 0xFFFF00FF)},
     false,
     0.02},
    {"cull counter-clockwise",
     {{D3DRENDERSTATE_CULLMODE, D3DCULL_CCW}},
     D3DPT_TRIANGLELIST,
     {At(2, 2, 0xFFFF0000), At(30, 4, 0xFF00FF00), At(4, 30, 0xFF0000FF), At(30, 30, 0xFFFFFF00),
      At(10, 30, 0xFF00FFFF), At(30, 10, 0xFFFF00FF)},
     false,
     0.02},
    {"z less", {{D3DRENDERSTATE_ZFUNC, D3DCMP_LESS}}, D3DPT_TRIANGLEFAN, Shaded(0.3f), false, 0.02},
    {"z greater",
     {{D3DRENDERSTATE_ZFUNC, D3DCMP_GREATER}},
     D3DPT_TRIANGLEFAN,
     Shaded(),
     false,
     0.02},
    {"z off", {{D3DRENDERSTATE_ZENABLE, FALSE}}, D3DPT_TRIANGLEFAN, Shaded(), false, 0.02},
    {"z write off",
     {{D3DRENDERSTATE_ZWRITEENABLE, FALSE}, {D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS}},
     D3DPT_TRIANGLEFAN,
     Shaded(0.1f),
     false,
     0.02},
    {"modulate wrap nearest", {}, D3DPT_TRIANGLEFAN, Shaded(), true, 0.03},
    {"decal",
     {{D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL}},
     D3DPT_TRIANGLEFAN,
     Shaded(),
     true,
     0.03},
    {"decal alpha",
     {{D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECALALPHA}},
     D3DPT_TRIANGLEFAN,
     Shaded(),
     true,
     0.03},
    {"modulate alpha + blend",
     {{D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA},
      {D3DRENDERSTATE_BLENDENABLE, TRUE},
      {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
      {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA}},
     D3DPT_TRIANGLEFAN,
     Shaded(),
     true,
     0.03},
    {"copy",
     {{D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_COPY}},
     D3DPT_TRIANGLEFAN,
     Shaded(),
     true,
     0.03},
    {"linear",
     {{D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR}, {D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR}},
     D3DPT_TRIANGLEFAN,
     Shaded(),
     true,
     0.05},
    {"clamp",
     {{D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_CLAMP}},
     D3DPT_TRIANGLEFAN,
     Shaded(),
     true,
     0.03},
    {"mirror",
     {{D3DRENDERSTATE_TEXTUREADDRESS, D3DTADDRESS_MIRROR}},
     D3DPT_TRIANGLEFAN,
     Shaded(),
     true,
     0.03},
    {"blend one one",
     {{D3DRENDERSTATE_BLENDENABLE, TRUE},
      {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
      {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE}},
     D3DPT_TRIANGLEFAN,
     Shaded(),
     false,
     0.02},
    {"blend both inverse",
     {{D3DRENDERSTATE_BLENDENABLE, TRUE}, {D3DRENDERSTATE_SRCBLEND, D3DBLEND_BOTHINVSRCALPHA}},
     D3DPT_TRIANGLEFAN,
     Shaded(),
     false,
     0.02},
    {"blend dest colour",
     {{D3DRENDERSTATE_BLENDENABLE, TRUE},
      {D3DRENDERSTATE_SRCBLEND, D3DBLEND_DESTCOLOR},
      {D3DRENDERSTATE_DESTBLEND, D3DBLEND_DESTALPHA}},
     D3DPT_TRIANGLEFAN,
     Shaded(),
     false,
     0.02},
    {"perspective", {}, D3DPT_TRIANGLEFAN, Perspective(), true, 0.05},
    {"perspective off",
     {{D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE}},
     D3DPT_TRIANGLEFAN,
     Perspective(),
     true,
     0.05},
};

INSTANTIATE_TEST_SUITE_P(Scenes, RenderStateTest, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
