// Materials and textures as devices refer to them: by handles that stay the
// same for the object's life and stop working when it goes.
#include "d3d_test.h"

#include <cstring>

namespace {

// Expected read-back colours in 0x00RRGGBB form. The quads are drawn white, so kRed at the centre
// can only come from a red texel or a red palette entry.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// Two devices, each over its own 4 x 4 target. One object can then be asked for a handle on each
// device and the two compared. Only `device` gets a viewport and is drawn with; `other` only hands
// out handles.
class Handles : public Direct3DTest {
protected:
    void SetUp() override {
        Direct3DTest::SetUp();
        // The target comes before the device, which is built on it, and the viewport comes after
        // the device it belongs to.
        target = Target(4, 4, 0);
        device = Device(target.Get());
        viewport = Viewport(device.Get());
        otherTarget = Target(4, 4, 0);
        // The second device keeps its own target in a separate member, so a test can release both
        // and leave nothing of it alive.
        other = Device(otherTarget.Get());
    }

    // A 1 x 1 texture of one colour.
    Com<IDirectDrawSurface> Texture(uint32_t colour) {
        auto texture = TextureSurface(1, 1, kXrgb8888);
        // The second argument matches the format's bytes per pixel: 4 for kXrgb8888 here, 1 for
        // the kPalette8 textures further down.
        WritePixels(texture.Get(), 4, {colour});
        return texture;
    }

    // Returns the HRESULT so that tests can check refusals. A handle of 0 clears the selection,
    // and the quad then draws untextured white.
    HRESULT Select(D3DTEXTUREHANDLE handle) {
        return device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, handle);
    }

    // What a white quad looks like in the middle of the target.
    uint32_t Drawn() {
        // Draws a quad over the whole 4 x 4 target and samples pixel (2, 2). The helper returns a
        // value, and gtest's fatal ASSERT macros work only in void functions, so it uses EXPECT.
        EXPECT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(0, 0, 4, 4)), D3D_OK);
        return ColourAt(target.Get(), 2, 2);
    }

    Com<IDirectDrawSurface> target, otherTarget;
    Com<IDirect3DDevice2> device, other;
    Com<IDirect3DViewport2> viewport;
};

// A material created with no description reads back as all zero apart from dwSize. What is written
// then reads back byte for byte. This includes hTexture 77, which no texture issued and which
// SetMaterial accepts as given.
TEST_F(Handles, AMaterialKeepsItsDescription) {
    Com<IDirect3DMaterial2> material;
    ASSERT_EQ(d3d->CreateMaterial(material.Put(), nullptr), D3D_OK);
    D3DMATERIAL read = {};
    read.dwSize = sizeof read;
    ASSERT_EQ(material->GetMaterial(&read), D3D_OK);
    D3DMATERIAL empty = {};
    empty.dwSize = sizeof empty;
    // The whole struct is compared with memcmp, so both sides must start zeroed. `read` and
    // `empty` are zero-initialised before use.
    EXPECT_EQ(std::memcmp(&read, &empty, sizeof read), 0);

    D3DMATERIAL written = MaterialOf({0.1f, 0.2f, 0.3f, 0.4f});
    written.power = 5;
    written.hTexture = 77;
    written.dwRampSize = 32;
    ASSERT_EQ(material->SetMaterial(&written), D3D_OK);
    ASSERT_EQ(material->GetMaterial(&read), D3D_OK);
    EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);

    D3DMATERIAL wrongSize = written;
    // 76 is simply a size other than sizeof(D3DMATERIAL). Set and Get both refuse any such dwSize,
    // and Set also refuses a null description.
    wrongSize.dwSize = 76;
    EXPECT_EQ(material->SetMaterial(&wrongSize), DDERR_INVALIDPARAMS);
    EXPECT_EQ(material->GetMaterial(&wrongSize), DDERR_INVALIDPARAMS);
    EXPECT_EQ(material->SetMaterial(nullptr), DDERR_INVALIDPARAMS);
}

// Handles are nonzero, repeat for the same device and differ between devices. A null device or a
// null output pointer is refused.
TEST_F(Handles, MaterialHandlesArePerDeviceAndStable) {
    auto material = Material({1, 1, 1, 1});
    const D3DMATERIALHANDLE mine = HandleOf(material.Get(), device.Get());
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(HandleOf(material.Get(), device.Get()), mine);
    const D3DMATERIALHANDLE theirs = HandleOf(material.Get(), other.Get());
    EXPECT_NE(theirs, mine);
    D3DMATERIALHANDLE handle = 0;
    EXPECT_EQ(material->GetHandle(nullptr, &handle), DDERR_INVALIDPARAMS);
    EXPECT_EQ(material->GetHandle(device.Get(), nullptr), DDERR_INVALIDPARAMS);

    ASSERT_EQ(device->SetLightState(D3DLIGHTSTATE_MATERIAL, mine), D3D_OK);
    DWORD selected = 0;
    ASSERT_EQ(device->GetLightState(D3DLIGHTSTATE_MATERIAL, &selected), D3D_OK);
    EXPECT_EQ(selected, mine);
    // A handle issued by another device is refused here, as is 0xBAD, which was never issued. 0 is
    // always accepted and clears the material.
    EXPECT_EQ(device->SetLightState(D3DLIGHTSTATE_MATERIAL, theirs), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->SetLightState(D3DLIGHTSTATE_MATERIAL, 0xBAD), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->SetLightState(D3DLIGHTSTATE_MATERIAL, 0), D3D_OK);

    // Once the material is released, its handle is refused both as a light-state material and as a
    // viewport background.
    material.Reset();
    EXPECT_EQ(device->SetLightState(D3DLIGHTSTATE_MATERIAL, mine), DDERR_INVALIDPARAMS);
    EXPECT_EQ(viewport->SetBackground(mine), DDERR_INVALIDPARAMS);
}

// The ambient value comes back exactly as set. The loop checks that 0, 8 and 1000 are refused as
// state types by both Set and Get.
TEST_F(Handles, LightStatesAreKeptAndUnknownOnesRefused) {
    ASSERT_EQ(device->SetLightState(D3DLIGHTSTATE_AMBIENT, 0x00404040), D3D_OK);
    DWORD value = 0;
    ASSERT_EQ(device->GetLightState(D3DLIGHTSTATE_AMBIENT, &value), D3D_OK);
    EXPECT_EQ(value, 0x00404040u);
    for (DWORD unknown : {0u, 8u, 1000u}) {
        const auto state = static_cast<D3DLIGHTSTATETYPE>(unknown);
        EXPECT_EQ(device->SetLightState(state, 1), DDERR_INVALIDPARAMS);
        EXPECT_EQ(device->GetLightState(state, &value), DDERR_INVALIDPARAMS);
    }
    EXPECT_EQ(device->GetLightState(D3DLIGHTSTATE_AMBIENT, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(Handles, TextureHandlesArePerDeviceAndStable) {
    auto red = Texture(0xFF0000);
    const D3DTEXTUREHANDLE mine = HandleOf(red.Get(), device.Get());
    EXPECT_NE(mine, 0u);
    // A new texture interface of the same surface gives the same handle.
    EXPECT_EQ(HandleOf(red.Get(), device.Get()), mine);
    const D3DTEXTUREHANDLE theirs = HandleOf(red.Get(), other.Get());
    EXPECT_NE(theirs, mine);

    EXPECT_EQ(Select(theirs), DDERR_INVALIDPARAMS);
    EXPECT_EQ(Select(0xBAD), DDERR_INVALIDPARAMS);
    // The variable starts at 1, so reading 0 proves that GetRenderState wrote it. The fresh device
    // has no texture selected, and the two refused selections left it that way.
    DWORD selected = 1;
    ASSERT_EQ(device->GetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, &selected), D3D_OK);
    EXPECT_EQ(selected, 0u);
    ASSERT_EQ(Select(mine), D3D_OK);
    // The single red texel covers the whole quad, so the centre pixel is red.
    EXPECT_EQ(Drawn(), kRed);
    ASSERT_EQ(Select(0), D3D_OK);
    EXPECT_EQ(Drawn(), 0xFFFFFFu);
}

// Releasing a selected texture stops it being sampled and frees its handle. The next texture gets
// a different handle even if it reuses the same memory.
TEST_F(Handles, AReleasedTextureLosesItsHandle) {
    auto red = Texture(0xFF0000);
    const D3DTEXTUREHANDLE handle = HandleOf(red.Get(), device.Get());
    ASSERT_EQ(Select(handle), D3D_OK);
    EXPECT_EQ(Drawn(), kRed);

    // Released while selected: the next draw shows the vertices' own colour
    // and the handle is no longer taken.
    red.Reset();
    EXPECT_EQ(Drawn(), 0xFFFFFFu);
    EXPECT_EQ(Select(handle), DDERR_INVALIDPARAMS);

    // A new texture, wherever it lands in memory, gets a new handle.
    auto green = Texture(0x00FF00);
    const D3DTEXTUREHANDLE next = HandleOf(green.Get(), device.Get());
    EXPECT_NE(next, handle);
    ASSERT_EQ(Select(next), D3D_OK);
    EXPECT_EQ(Drawn(), kGreen);
}

// Asking `other` for a handle makes that device hold a reference on the surface.
TEST_F(Handles, ATextureOutlivesADeviceThatHadAHandle) {
    auto red = Texture(0xFF0000);
    const D3DTEXTUREHANDLE handle = HandleOf(red.Get(), other.Get());
    IDirectDrawSurface* raw = red.Get();
    other.Reset();
    otherTarget.Reset();
    // The handle went with the device, and so did its reference.
    raw->AddRef();
    // AddRef raises the count to n + 1 and Release returns n. A result of 1 means only `red` still
    // holds the surface once `other` is gone.
    EXPECT_EQ(raw->Release(), 1u);
    EXPECT_EQ(Select(handle), DDERR_INVALIDPARAMS);
}

// A plain offscreen surface has no texture interface. Texture surfaces in kXbgr8888 or kRgb332 do
// have one, but cannot give a handle.
TEST_F(Handles, OnlyTextureSurfacesInSampledFormatsAreTextures) {
    Com<IDirect3DTexture2> texture;
    auto plain = Offscreen(2, 2, &kXrgb8888);
    EXPECT_EQ(plain->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(texture.Put())),
              E_NOINTERFACE);
    // COM requires QueryInterface to null its output when it fails, and this line checks that.
    EXPECT_FALSE(texture);

    for (const DDPIXELFORMAT& format : {kXbgr8888, kRgb332}) {
        auto odd = TextureSurface(2, 2, format);
        ASSERT_EQ(
            odd->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(texture.Put())),
            S_OK);
        D3DTEXTUREHANDLE handle = 0;
        EXPECT_EQ(texture->GetHandle(device.Get(), &handle), D3DERR_TEXTURE_NO_SUPPORT);
        // A null device is refused with DDERR_INVALIDPARAMS even for these unsupported formats.
        EXPECT_EQ(texture->GetHandle(nullptr, &handle), DDERR_INVALIDPARAMS);
    }

    // The texture interface leads back to its surface.
    auto red = Texture(0xFF0000);
    ASSERT_EQ(red->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(texture.Put())),
              S_OK);
    Com<IDirectDrawSurface> back;
    ASSERT_EQ(texture->QueryInterface(IID_IDirectDrawSurface, reinterpret_cast<void**>(back.Put())),
              S_OK);
    EXPECT_EQ(back.Get(), red.Get());
    Com<IUnknown> identity, surfaceIdentity;
    ASSERT_EQ(texture->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.Put())),
              S_OK);
    ASSERT_EQ(red->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(surfaceIdentity.Put())),
              S_OK);
    // COM identity: asking any interface of one object for IUnknown must give the same pointer.
    EXPECT_EQ(identity.Get(), surfaceIdentity.Get());
}

// The palette is read at draw time, not when the handle is selected. An entry changed after
// selection shows on the next draw, and so does a palette that is swapped or removed.
TEST_F(Handles, APalettisedTextureShowsItsPaletteAsItIsAtDrawTime) {
    auto texture = TextureSurface(1, 1, kPalette8);
    WritePixels(texture.Get(), 1, {1});
    // Each entry is {red, green, blue, flags}. The texel holds index 1, which is red here.
    auto palette = Palette({{0, 0, 0, 0}, {255, 0, 0, 0}});
    ASSERT_EQ(texture->SetPalette(palette.Get()), DD_OK);
    ASSERT_EQ(Select(HandleOf(texture.Get(), device.Get())), D3D_OK);
    EXPECT_EQ(Drawn(), kRed);

    PALETTEENTRY blue = {0, 0, 255, 0};
    // The arguments are flags 0, first entry 1 and count 1. Only the entry the texel uses changes.
    ASSERT_EQ(palette->SetEntries(0, 1, 1, &blue), DD_OK);
    EXPECT_EQ(Drawn(), kBlue);

    auto green = Palette({{0, 0, 0, 0}, {0, 255, 0, 0}});
    ASSERT_EQ(texture->SetPalette(green.Get()), DD_OK);
    EXPECT_EQ(Drawn(), kGreen);

    // Without any palette the texture has no colours: the vertices show.
    ASSERT_EQ(texture->SetPalette(nullptr), DD_OK);
    EXPECT_EQ(Drawn(), 0xFFFFFFu);

    // A palette made once the last one drawn with is gone, likely in its
    // place, is a palette of its own.
    green.Reset();
    auto red = Palette({{0, 0, 0, 0}, {255, 0, 0, 0}});
    ASSERT_EQ(texture->SetPalette(red.Get()), DD_OK);
    EXPECT_EQ(Drawn(), kRed);
}

// A lost texture makes the draw fail with DDERR_SURFACELOST. Restore does not promise to keep the
// contents, so blue is written afresh. Seeing blue shows that the same handle samples the restored
// surface.
TEST_F(Handles, ALostTextureIsNotSampled) {
    auto red = Texture(0xFF0000);
    ASSERT_EQ(Select(HandleOf(red.Get(), device.Get())), D3D_OK);
    ASSERT_EQ(Lose(red.Get()), DD_OK);
    EXPECT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(0, 0, 4, 4)), DDERR_SURFACELOST);
    ASSERT_EQ(red->Restore(), DD_OK);
    WritePixels(red.Get(), 4, {0x0000FF});
    EXPECT_EQ(Drawn(), kBlue);
}

// Returns an empty pointer, after recording a gtest failure, when the surface has no texture
// interface.
Com<IDirect3DTexture2> TextureOf(IDirectDrawSurface* surface) {
    Com<IDirect3DTexture2> texture;
    EXPECT_EQ(
        surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(texture.Put())),
        S_OK);
    return texture;
}

// Load copies index data and a palette of its own. Pixels {1, 2, 3, 1} with entries 1, 2 and 3 set
// to red, green and blue give red, green, blue, red, row by row.
TEST_F(Handles, LoadCopiesPixelsAndPalette) {
    auto source = TextureSurface(2, 2, kPalette8);
    WritePixels(source.Get(), 1, {1, 2, 3, 1});
    auto palette = Palette({{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}});
    ASSERT_EQ(source->SetPalette(palette.Get()), DD_OK);
    auto destination = TextureSurface(2, 2, kPalette8, DDSCAPS_VIDEOMEMORY);

    // The temporaries from TextureOf live until the end of this full expression, so Load runs
    // while both interfaces are held.
    ASSERT_EQ(TextureOf(destination.Get())->Load(TextureOf(source.Get()).Get()), D3D_OK);
    EXPECT_EQ(ReadPixels(destination.Get(), 1), (std::vector<uint32_t>{1, 2, 3, 1}));
    // The destination's palette is its own copy.
    PALETTEENTRY white = {255, 255, 255, 0};
    // Entry 2 of the source palette becomes white. The destination still draws green at index 2,
    // so its palette was copied, not shared.
    ASSERT_EQ(palette->SetEntries(0, 2, 1, &white), DD_OK);
    // The separate 2 x 2 target makes each texel land on exactly one pixel of the 2 x 2 quad.
    auto shown = Target(2, 2, 0);
    auto d = Device(shown.Get());
    auto v = Viewport(d.Get());
    ASSERT_EQ(d->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, HandleOf(destination.Get(), d.Get())),
              D3D_OK);
    ASSERT_EQ(DrawScene(d.Get(), D3DPT_TRIANGLEFAN, Quad(0, 0, 2, 2)), D3D_OK);
    EXPECT_EQ(Colours(shown.Get()), (std::vector<uint32_t>{kRed, kGreen, kBlue, kRed}));
}

// Sources of another size, another format, or a lost surface are refused, and so is a null source.
// Loading a texture into itself succeeds.
TEST_F(Handles, LoadRefusesTexturesThatDoNotMatch) {
    auto destination = TextureSurface(2, 2, kXrgb8888);
    auto texture = TextureOf(destination.Get());
    struct Case {
        const char* name;
        Com<IDirectDrawSurface> source;
        HRESULT result;
    };
    Case cases[] = {
        {"other size", TextureSurface(2, 3, kXrgb8888), DDERR_INVALIDPARAMS},
        {"other format", TextureSurface(2, 2, kRgb565), DDERR_INVALIDPARAMS},
        {"lost", TextureSurface(2, 2, kXrgb8888), DDERR_SURFACELOST},
    };
    // Only the third case's source is lost. The array holds every source surface until the test
    // ends.
    ASSERT_EQ(Lose(cases[2].source.Get()), DD_OK);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texture->Load(TextureOf(c.source.Get()).Get()), c.result);
    }
    EXPECT_EQ(texture->Load(nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(texture->Load(texture.Get()), D3D_OK);
}

} // namespace
