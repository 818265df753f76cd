// Loading bitmaps into textures: real GDI reads the files we write and draws
// into fake surfaces; the DirectDraw and Direct3D side records every call.
#include "graphics_test.h"
#include "texture_fakes.h"

#include <platform_testing/hooks.h>

#include <call_transcript.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace texture_fakes;

// A picture of distinct colours, so a pixel's colour names its place.
TestPicture TrueColour(int width, int height) {
    // Red grows with x and green with y, and blue mixes both. So pixel (1,2) is 55 << 16 | 167 <<
    // 8 | 75, which is 0x37A74B. The shift binds tighter than the bitwise or, so each channel
    // lands in its own byte before they are joined.
    return {width, height, 24, {}, [](int x, int y) {
                return static_cast<uint32_t>((x * 50 + 5) << 16 | (y * 80 + 7) << 8 |
                                             (x * 13 + y * 31));
            }};
}

// `count` distinct colours, each pixel an index into them.
TestPicture Indexed(int bitsPerPixel, int count) {
    // Every indexed picture is 7 x 4. Each pixel's index is its row-major position modulo `count`.
    // So with 5 colours, pixel (3,2) is (3 + 14) % 5 = 2, and with 256 colours the 28 pixels use
    // indices 0 to 27 once each.
    TestPicture picture{7, 4, bitsPerPixel, {}, [count](int x, int y) {
                            return static_cast<uint32_t>((x + 7 * y) % count);
                        }};
    // Colour i has red i, green 255 - i and blue i * 7 % 256. For any count up to 256, red alone
    // keeps the colours apart.
    for (int i = 0; i < count; ++i)
        picture.colours.push_back(static_cast<uint32_t>(i << 16 | (255 - i) << 8 | (i * 7 % 256)));
    return picture;
}

// Splits 0xRRGGBB into a palette entry with flags zero. The BYTE casts keep only the low byte of
// each shifted value.
PALETTEENTRY EntryOf(uint32_t colour) {
    return {static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8),
            static_cast<BYTE>(colour), 0};
}

bool SameEntry(const PALETTEENTRY& a, const PALETTEENTRY& b) {
    // Compares all four bytes, peFlags included, so an entry with stray flags fails the match.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every member a texture description does not name is zero.
void ExpectTextureDescription(const DDSURFACEDESC& desc, DWORD caps, DWORD width, DWORD height,
                              const DDPIXELFORMAT& format) {
    // Zero-initialised, so the whole-struct memcmp below also demands zero in every member that is
    // not set here.
    DDSURFACEDESC expected = {};
    expected.dwSize = 108;
    expected.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    expected.dwWidth = width;
    expected.dwHeight = height;
    expected.ddpfPixelFormat = format;
    expected.ddsCaps.dwCaps = caps;
    // These member checks run before the memcmp, so a failure names the field that differs instead
    // of only reporting unequal bytes.
    EXPECT_EQ(desc.dwFlags, expected.dwFlags);
    EXPECT_EQ(desc.ddsCaps.dwCaps, caps);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, format.dwRGBBitCount);
    EXPECT_EQ(std::memcmp(&desc, &expected, sizeof desc), 0);
}

// The state a texture must have when it is fresh, after a failed load, or after a release.
void ExpectEmpty(const BitmapTexture& texture) {
    EXPECT_EQ(texture.systemSurface, nullptr);
    EXPECT_EQ(texture.deviceSurface, nullptr);
    EXPECT_EQ(texture.texturePalette, nullptr);
    EXPECT_EQ(texture.material, nullptr);
    EXPECT_EQ(texture.textureHandle, 0u);
    EXPECT_EQ(texture.materialHandle, 0u);
}

// A load that fails at one step, and how its calls end.
struct LoadFailure {
    // Label given to SCOPED_TRACE for the case.
    const char* what;
    // Written to g_hxp.halFound before the load, choosing between the two-surface and
    // shared-surface paths.
    BOOL halFound;
    // True picks the 8-bit, 256-colour picture, which makes a palette. False picks the 5 x 3
    // true-colour one.
    bool indexedPicture;
    // Key into the world's failure map, set to DDERR_GENERIC. Empty means no call is made to fail.
    std::string step;
    // The pixel formats the fake device enumerates for this case.
    std::vector<DDPIXELFORMAT> offered;
    // The last calls the log must end with once the texture is gone.
    Calls tail;
};

class TextureLoad : public GraphicsTest {
protected:
    // The world is installed before its formats are set. Every fixture load is offered the same
    // four formats unless a test replaces them.
    void SetUp() override {
        GraphicsTest::SetUp();
        world.Install();
        world.formats = {kPal8, kRgb565, kRgb24, kRgb32};
    }

    // Encodes the picture as a bitmap file in the scratch folder and returns the full path for the
    // loader.
    std::string Write(const std::string& file, const TestPicture& picture) {
        WriteFile(folder / file, EncodeBitmapFile(picture));
        return folder / file;
    }

    // Loads into the fixture's own texture over the fixture's world.
    BOOL Load(const std::string& path) {
        return LoadBitmapTexture(&texture, &world.device, path.c_str());
    }

    // Loads the case's picture into `into`, over a world of its own where
    // the case's step fails.
    BOOL LoadFailing(const LoadFailure& c, TextureWorld& w, BitmapTexture& into) {
        // Each case gets a fresh world, so failures and formats never leak between cases. Debug
        // lines are cleared so a later check sees only this load's output.
        w.Install();
        w.formats = c.offered;
        if (!c.step.empty())
            w.failures[c.step] = DDERR_GENERIC;
        g_hxp.halFound = c.halFound;
        debug.lines.clear();
        const std::string file = c.indexedPicture ? Write("indexed.bmp", Indexed(8, 256))
                                                  : Write("true.bmp", TrueColour(5, 3));
        return LoadBitmapTexture(&into, &w.device, file.c_str());
    }

    // Loads the case's picture into `into` over a world of its own.
    template <class Case> BOOL LoadFor(const Case& c, TextureWorld& w, BitmapTexture& into) {
        // Works for any case type that has `offered`, `halFound` and `picture` members. The
        // palette cases use it.
        w.Install();
        w.formats = c.offered;
        g_hxp.halFound = c.halFound;
        return LoadBitmapTexture(&into, &w.device, Write("palette.bmp", c.picture).c_str());
    }

    // Holds the bitmap files the tests write.
    ScratchFolder folder{"load"};
    zv::testing::MessageBoxRecorder boxes;
    TextureWorld world;
    // Goes before the objects it holds references to.
    BitmapTexture texture;
};

// A true-colour picture with hardware: GDI draws into a system-memory
// surface, which the video-memory texture is loaded from.
class TextureLoadWithHardware : public TextureLoad {
protected:
    // halFound is raised before the load, so the loader takes the path with both a video and a
    // system surface.
    void SetUp() override {
        TextureLoad::SetUp();
        g_hxp.halFound = 1;
        ASSERT_EQ(Load(Write("true.bmp", picture)), 1);
    }

    // A member initialiser, so it is built before SetUp writes and loads it.
    const TestPicture picture = TrueColour(5, 3);
};

TEST_F(TextureLoadWithHardware, TheVideoSurfaceIsLoadedFromTheSystemSurfaceGdiDrewInto) {
    // Video is created before system. GDI draws between GetDC and ReleaseDC on the system surface
    // only. The video surface is then restored and loaded from the system surface through both
    // texture interfaces. The handle is taken through a second query on the video surface, and
    // every texture interface is released at once.
    EXPECT_EQ(Methods(world.log.calls), (Calls{
                                            "device->EnumTextureFormats",
                                            "ddraw->CreateSurface",
                                            "ddraw->CreateSurface",
                                            "system1->GetDC",
                                            "system1->ReleaseDC",
                                            "video1->Restore",
                                            "video1->QueryInterface",
                                            "system1->QueryInterface",
                                            "video1.texture->Load",
                                            "video1.texture->Release",
                                            "system1.texture->Release",
                                            "video1->QueryInterface",
                                            "video1.texture->GetHandle",
                                            "video1.texture->Release",
                                            "d3d->CreateMaterial",
                                            "material1->SetMaterial",
                                            "material1->GetHandle",
                                        }));
}

TEST_F(TextureLoadWithHardware, EachCallIsGivenItsSurfacesAndTheDevice) {
    const Calls& calls = world.log.calls;
    // The first creation is the video surface and the second the system surface. Both use the 5 x
    // 3 size and the 24-bit format chosen from the offered list.
    EXPECT_EQ(ArgumentsOf(calls, "ddraw->CreateSurface"),
              (Calls{"0x1007, 0x4005000, 5x3, 24 bits", "0x1007, 0x1800, 5x3, 24 bits"}));
    EXPECT_EQ(ArgumentsOf(calls, "system1->ReleaseDC"), Calls{"its dc"});
    // Both queries on the video surface ask for the same interface: one serves the load, the other
    // the handle.
    EXPECT_EQ(ArgumentsOf(calls, "video1->QueryInterface"),
              (Calls{"IDirect3DTexture2", "IDirect3DTexture2"}));
    EXPECT_EQ(ArgumentsOf(calls, "system1->QueryInterface"), Calls{"IDirect3DTexture2"});
    EXPECT_EQ(ArgumentsOf(calls, "video1.texture->Load"), Calls{"system1.texture"});
    EXPECT_EQ(ArgumentsOf(calls, "video1.texture->GetHandle"), Calls{"device"});
    EXPECT_EQ(ArgumentsOf(calls, "material1->GetHandle"), Calls{"device"});
}

TEST_F(TextureLoadWithHardware, BothSurfacesAreDescribedInTheChosenFormat) {
    // The fake keeps one description per CreateSurface call, in call order.
    ASSERT_EQ(world.descriptions.size(), 2u);
    ExpectTextureDescription(world.descriptions[0], 0x4005000, 5, 3, kRgb24);
    ExpectTextureDescription(world.descriptions[1], 0x1800, 5, 3, kRgb24);
}

// Only the two surfaces and the material stay referenced, once each. Every texture interface
// queried along the way has been given back.
TEST_F(TextureLoadWithHardware, TheTextureHoldsBothSurfacesAndTheMaterial) {
    auto& video = world.Made<TextureSurface>("video1");
    auto& system = world.Made<TextureSurface>("system1");
    EXPECT_EQ(texture.deviceSurface, &video);
    EXPECT_EQ(texture.systemSurface, &system);
    EXPECT_EQ(texture.texturePalette, nullptr);
    EXPECT_EQ(texture.textureHandle, video.handle);
    EXPECT_EQ(texture.material, &world.Made<TextureMaterial>("material1"));
    EXPECT_EQ(texture.materialHandle, world.Made<TextureMaterial>("material1").handle);
    EXPECT_EQ(world.HeldReferences(),
              (std::map<std::string, ULONG>{{"material1", 1}, {"system1", 1}, {"video1", 1}}));
}

// System memory must hold the picture exactly. The video surface must still read zero, so any GDI
// drawing into it would show here.
TEST_F(TextureLoadWithHardware, GdiDrawsOnlyIntoSystemMemoryAndNothingIsReported) {
    auto& video = world.Made<TextureSurface>("video1");
    auto& system = world.Made<TextureSurface>("system1");
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            EXPECT_EQ(system.Pixel(x, y), picture.pixel(x, y)) << x << "," << y;
            EXPECT_EQ(video.Pixel(x, y), 0u) << "GDI drew into video memory";
        }
    // A successful load shows no message box and writes no debug line.
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(debug.lines.empty());
}

// The program's own picture without hardware: one palettised system-memory
// surface serves as both surfaces.
class TextureLoadWithoutHardware : public TextureLoad {
protected:
    void SetUp() override {
        TextureLoad::SetUp();
        // Fails with the path when the program's bitmap is missing, rather than as a load failure.
        ASSERT_TRUE(std::filesystem::is_regular_file(can)) << can;
        ASSERT_EQ(Load(can), 1);
    }

    const std::string can = CanBitmapPath().string();
};

TEST_F(TextureLoadWithoutHardware, OneSystemSurfaceGetsThePaletteAndTheMaterial) {
    // Without hardware, one surface is created and AddRef'd, because it is stored as both the
    // system and the device surface. The palette is set on it twice, once for each role. No
    // Restore or Load is made, and the texture handle comes from that same surface.
    EXPECT_EQ(Methods(world.log.calls), (Calls{
                                            "device->EnumTextureFormats",
                                            "ddraw->CreateSurface",
                                            "system1->AddRef",
                                            "ddraw->CreatePalette",
                                            "system1->SetPalette",
                                            "system1->SetPalette",
                                            "system1->GetDC",
                                            "system1->ReleaseDC",
                                            "system1->QueryInterface",
                                            "system1.texture->GetHandle",
                                            "system1.texture->Release",
                                            "d3d->CreateMaterial",
                                            "material1->SetMaterial",
                                            "material1->GetHandle",
                                        }));
}

TEST_F(TextureLoadWithoutHardware, EachCallIsGivenTheSurfaceItsPaletteAndTheDevice) {
    const Calls& calls = world.log.calls;
    // The creation flag 0x4 is the one every palette case with more than 16 colours expects.
    EXPECT_EQ(ArgumentsOf(calls, "ddraw->CreateSurface"), Calls{"0x1007, 0x1800, 256x256, 8 bits"});
    EXPECT_EQ(ArgumentsOf(calls, "ddraw->CreatePalette"), Calls{"0x4"});
    EXPECT_EQ(ArgumentsOf(calls, "system1->SetPalette"), (Calls{"palette1", "palette1"}));
    EXPECT_EQ(ArgumentsOf(calls, "system1->ReleaseDC"), Calls{"its dc"});
    EXPECT_EQ(ArgumentsOf(calls, "system1->QueryInterface"), Calls{"IDirect3DTexture2"});
    EXPECT_EQ(ArgumentsOf(calls, "system1.texture->GetHandle"), Calls{"device"});
    EXPECT_EQ(ArgumentsOf(calls, "material1->GetHandle"), Calls{"device"});
}

TEST_F(TextureLoadWithoutHardware, TheSurfaceServesAsBoth) {
    ASSERT_EQ(world.descriptions.size(), 1u);
    ExpectTextureDescription(world.descriptions[0], 0x1800, 256, 256, kPal8);
    auto& surface = world.Made<TextureSurface>("system1");
    EXPECT_EQ(texture.systemSurface, &surface);
    EXPECT_EQ(texture.deviceSurface, &surface);
    EXPECT_EQ(texture.textureHandle, surface.handle);
    // One reference from creation and one from the AddRef, matching its two roles.
    EXPECT_EQ(surface.references, 2u);
}

// Reads the file independently through GDI, so the loader's palette and indices are checked
// against GDI's own reading.
TEST_F(TextureLoadWithoutHardware, ThePaletteAndTheIndicesAreTheFilesOwn) {
    // What GDI itself reads from the file: the colour table and the indices.
    auto bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, can.c_str(), IMAGE_BITMAP, 0, 0,
                                                  LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info = {};
    ASSERT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
    ASSERT_EQ(info.bmBitsPixel, 8);
    HDC memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, bitmap);
    RGBQUAD table[256];
    // GetDIBColorTable returns how many entries it copied. Anything short of 256 would leave part
    // of the table unchecked.
    ASSERT_EQ(GetDIBColorTable(memory, 0, 256, table), 256u);
    DeleteDC(memory);

    auto& palette = world.Made<TexturePalette>("palette1");
    EXPECT_EQ(texture.texturePalette, &palette);
    ASSERT_EQ(palette.entries.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        // RGBQUAD stores blue first, so the entry is built field by field, not copied.
        const PALETTEENTRY expected = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
        EXPECT_TRUE(SameEntry(palette.entries[i], expected)) << i;
    }
    const auto& surface = world.Made<TextureSurface>("system1");
    // Mismatches are counted, not each one expected, so a bad load yields one failure, not up to
    // 65536.
    int differing = 0;
    const auto* bits = static_cast<const uint8_t*>(info.bmBits);
    // DIB rows are stored bottom-up, so surface row y is file row 255 - y. bmWidthBytes is the
    // file's row stride.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            differing +=
                surface.Pixel(x, y) != bits[static_cast<size_t>(255 - y) * info.bmWidthBytes + x];
    EXPECT_EQ(differing, 0);
    DeleteObject(bitmap);
}

// The log is cleared so only the release's calls are compared.
TEST_F(TextureLoadWithoutHardware, ReleasingGivesBackEveryReference) {
    world.log.calls.clear();
    ReleaseBitmapTexture(&texture);
    // The shared surface is released twice, giving back both of its references, then the palette
    // and the material.
    EXPECT_EQ(world.log.calls, (Calls{"system1->Release", "system1->Release", "palette1->Release",
                                      "material1->Release"}));
    EXPECT_TRUE(world.HeldReferences().empty());
    ExpectEmpty(texture);
}

struct PaletteCase {
    // Label given to SCOPED_TRACE for the case.
    const char* what;
    TestPicture picture;
    std::vector<DDPIXELFORMAT> offered;
    // Empty: no palette is made.
    std::string creation;
    // The palette calls, in order.
    Calls calls;
    // Zero by default, so most cases take the shared-surface path.
    BOOL halFound = 0;
};

std::vector<PaletteCase> PaletteCases() {
    // Without hardware the shared surface is named system1, so both SetPalette calls land on it.
    const Calls kSetMade = {"system1->SetPalette(palette1)", "system1->SetPalette(palette1)"};
    // 17 colours still get the 0x4 palette and 16 get 0x1, so the flag changes between 16 and 17
    // colours. A true-colour picture over a palettised format sets null twice. With only RGB565
    // offered, no palette call is made at all.
    return {
        {"256 entries", Indexed(8, 256), {kPal8}, "0x4", kSetMade},
        {"17 entries", Indexed(8, 17), {kPal8}, "0x4", kSetMade},
        {"16 entries", Indexed(8, 16), {kPal8}, "0x1", kSetMade},
        {"4-bit, 16 entries", Indexed(4, 16), {kPal4, kPal8}, "0x1", kSetMade},
        {"4-bit, 5 entries", Indexed(4, 5), {kPal8}, "0x1", kSetMade},
        {"1-bit", Indexed(1, 2), {kPal8}, "0x1", kSetMade},
        {"no table: null is set",
         TrueColour(7, 4),
         {kPal8, kRgb565},
         "",
         {"system1->SetPalette(null)", "system1->SetPalette(null)"}},
        {"an RGB format needs none", Indexed(8, 256), {kRgb565}, "", {}},
        {"with hardware: the system surface first",
         Indexed(8, 256),
         {kPal8},
         "0x4",
         {"system1->SetPalette(palette1)", "video1->SetPalette(palette1)"},
         1},
        {"with hardware, no table",
         TrueColour(7, 4),
         {kPal8},
         "",
         {"system1->SetPalette(null)", "video1->SetPalette(null)"},
         1},
    };
}

// Gets every call whose log text contains "Palette", arguments included. It then puts the expected
// CreatePalette before the case's SetPalette calls whenever a palette is made.
TEST_F(TextureLoad, ThePaletteCallsFollowTheColourTable) {
    for (const PaletteCase& c : PaletteCases()) {
        SCOPED_TRACE(c.what);
        TextureWorld w;
        BitmapTexture t;
        ASSERT_EQ(LoadFor(c, w, t), 1);

        Calls paletteCalls;
        for (const std::string& call : w.log.calls)
            if (call.find("Palette") != std::string::npos)
                paletteCalls.push_back(call);
        Calls expected = c.calls;
        if (!c.creation.empty())
            expected.insert(expected.begin(), "ddraw->CreatePalette(" + c.creation + ")");
        EXPECT_EQ(paletteCalls, expected);
        if (c.creation.empty())
            EXPECT_EQ(t.texturePalette, nullptr);
        else
            EXPECT_EQ(t.texturePalette, &w.Made<TexturePalette>("palette1"));
    }
}

// Runs only the cases that make a palette.
TEST_F(TextureLoad, ThePaletteHoldsTheColourTableAndIndicesCarryOver) {
    for (const PaletteCase& c : PaletteCases()) {
        if (c.creation.empty())
            continue;
        SCOPED_TRACE(c.what);
        TextureWorld w;
        BitmapTexture t;
        ASSERT_EQ(LoadFor(c, w, t), 1);

        auto& palette = w.Made<TexturePalette>("palette1");
        const size_t count = c.picture.colours.size();
        // Loops over however many entries the palette has. Entries past the picture's table must
        // be zero, so a 17-colour picture in a 256-entry palette needs entries 17 to 255 all zero.
        for (size_t i = 0; i < palette.entries.size(); ++i) {
            const PALETTEENTRY expectedEntry =
                i < count ? EntryOf(c.picture.colours[i]) : PALETTEENTRY{0, 0, 0, 0};
            EXPECT_TRUE(SameEntry(palette.entries[i], expectedEntry)) << i;
        }
        // Matching palettes carry indices over as they are.
        const auto& surface = w.Made<TextureSurface>("system1");
        for (int y = 0; y < c.picture.height; ++y)
            for (int x = 0; x < c.picture.width; ++x)
                EXPECT_EQ(surface.Pixel(x, y), c.picture.pixel(x, y)) << x << "," << y;
    }
}

// Each case pairs an offered RGB format with how a 0xRRGGBB pixel should be stored. BGR24 swaps
// the outer bytes, so 0x37A74B is stored as 0x4BA737. RGB32 adds a top byte of ones.
TEST_F(TextureLoad, GdiConvertsTheBitmapIntoTheChosenRgbFormat) {
    struct Case {
        DDPIXELFORMAT format;
        uint32_t (*stored)(uint32_t rgb);
    };
    const Case cases[] = {
        {kRgb24, [](uint32_t rgb) { return rgb; }},
        {kBgr24, [](uint32_t rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16; }},
        // Bits outside the masks come out as ones.
        {kRgb32, [](uint32_t rgb) { return 0xFF000000 | rgb; }},
    };
    const TestPicture picture = TrueColour(6, 5);
    const std::string path = Write("convert.bmp", picture);
    for (const Case& c : cases) {
        // Tells the cases apart by their red mask.
        SCOPED_TRACE(Hex(c.format.dwRBitMask));
        TextureWorld w;
        w.Install();
        // Only one format is offered, so the loader has no other choice.
        w.formats = {c.format};
        BitmapTexture t;
        ASSERT_EQ(LoadBitmapTexture(&t, &w.device, path.c_str()), 1);
        const auto& surface = w.Made<TextureSurface>("system1");
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                EXPECT_EQ(surface.Pixel(x, y), c.stored(picture.pixel(x, y))) << x << "," << y;
    }
}

// halFound is raised, so the handle comes through the video surface.
TEST_F(TextureLoad, TheMaterialIsWhiteWithTheTextureAndRamp32) {
    g_hxp.halFound = 1;
    ASSERT_EQ(Load(Write("true.bmp", TrueColour(5, 3))), 1);
    const D3DMATERIAL& m = texture.materialDesc;
    // The expected description size.
    EXPECT_EQ(m.dwSize, 80u);
    // Holds a copy of each colour, so the loop below checks copies of the description's values.
    struct Channel {
        const char* name;
        D3DCOLORVALUE value;
        float expected;
    };
    for (const Channel& c :
         {Channel{"diffuse", m.diffuse, 1.0f}, Channel{"ambient", m.ambient, 0.0f},
          Channel{"specular", m.specular, 0.0f}, Channel{"emissive", m.emissive, 0.0f}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.r, c.expected);
        EXPECT_EQ(c.value.g, c.expected);
        EXPECT_EQ(c.value.b, c.expected);
        EXPECT_EQ(c.value.a, c.expected);
    }
    EXPECT_EQ(m.power, 0.0f);
    // The material carries the texture's own handle, and that handle must be non-zero.
    EXPECT_EQ(m.hTexture, texture.textureHandle);
    EXPECT_NE(m.hTexture, 0u);
    EXPECT_EQ(m.dwRampSize, 32u);
    // The material is given exactly this description.
    const auto& given = world.Made<TextureMaterial>("material1").given;
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(std::memcmp(&given[0], &m, sizeof m), 0);
}

// The first picture is indexed, so its palette must exist before the reload. That lets the test
// see the palette released too.
TEST_F(TextureLoad, ASecondLoadReleasesTheFirstBeforeMakingItsOwn) {
    g_hxp.halFound = 1;
    ASSERT_EQ(Load(Write("first.bmp", Indexed(8, 256))), 1);
    ASSERT_NE(texture.texturePalette, nullptr);
    world.log.calls.clear();

    ASSERT_EQ(Load(Write("second.bmp", TrueColour(5, 3))), 1);
    // Makes sure the log has five calls before they are sliced off its front.
    ASSERT_GE(world.log.calls.size(), 5u);
    // Every object of the first load is released, in the order system, video, palette, material,
    // before the second load begins enumerating formats.
    EXPECT_EQ(Calls(world.log.calls.begin(), world.log.calls.begin() + 5),
              (Calls{"system1->Release", "video1->Release", "palette1->Release",
                     "material1->Release", "device->EnumTextureFormats"}));
    // The new objects are the fakes' second ones, and their handles differ from the first load's.
    EXPECT_EQ(texture.deviceSurface, &world.Made<TextureSurface>("video2"));
    EXPECT_EQ(texture.systemSurface, &world.Made<TextureSurface>("system2"));
    EXPECT_EQ(texture.texturePalette, nullptr);
    EXPECT_EQ(texture.textureHandle, world.Made<TextureSurface>("video2").handle);
    EXPECT_EQ(texture.materialHandle, world.Made<TextureMaterial>("material2").handle);
    EXPECT_NE(texture.textureHandle, world.Made<TextureSurface>("video1").handle);
    EXPECT_NE(texture.materialHandle, world.Made<TextureMaterial>("material1").handle);
    EXPECT_EQ(world.HeldReferences(),
              (std::map<std::string, ULONG>{{"material2", 1}, {"system2", 1}, {"video2", 1}}));
}

// Each tail ends with the failed call or with the releases it triggers. Objects already made are
// given back, the system surface before the video one, and the palette last when one was made.
std::vector<LoadFailure> LoadFailures() {
    const std::vector<DDPIXELFORMAT> kAll = {kPal8, kRgb565, kRgb24, kRgb32};
    return {
        {"video surface",
         1,
         false,
         "CreateSurface video",
         kAll,
         {"device->EnumTextureFormats", "ddraw->CreateSurface(0x1007, 0x4005000, 5x3, 24 bits)"}},
        {"system surface beside video",
         1,
         false,
         "CreateSurface system",
         kAll,
         {"ddraw->CreateSurface(0x1007, 0x1800, 5x3, 24 bits)", "video1->Release"}},
        {"the only surface",
         0,
         false,
         "CreateSurface system",
         kAll,
         {"device->EnumTextureFormats", "ddraw->CreateSurface(0x1007, 0x1800, 5x3, 24 bits)"}},
        {"no qualifying format, so no surface",
         1,
         false,
         "",
         {kArgb32, kPal4},
         {"device->EnumTextureFormats", "ddraw->CreateSurface(0x1007, 0x4005000, 5x3, 0 bits)"}},
        {"device context",
         1,
         false,
         "GetDC",
         kAll,
         {"system1->GetDC", "system1->Release", "video1->Release"}},
        {"device context, palette made",
         1,
         true,
         "GetDC",
         kAll,
         {"system1->GetDC", "system1->Release", "video1->Release", "palette1->Release"}},
        {"device context, shared surface",
         0,
         false,
         "GetDC",
         kAll,
         {"system1->GetDC", "system1->Release", "system1->Release"}},
        {"restore",
         1,
         false,
         "Restore",
         kAll,
         {"system1->ReleaseDC(its dc)", "video1->Restore", "system1->Release", "video1->Release"}},
        {"texture interface",
         1,
         false,
         "QueryInterface",
         kAll,
         {"video1->Restore", "video1->QueryInterface(IDirect3DTexture2)",
          "system1->QueryInterface(IDirect3DTexture2)", "system1->Release", "video1->Release"}},
        {"texture load",
         1,
         false,
         "Load",
         kAll,
         {"video1.texture->Load(system1.texture)", "video1.texture->Release",
          "system1.texture->Release", "system1->Release", "video1->Release"}},
    };
}

// Checks that a failed load stops at the failed step and that no object is still referenced
// afterwards.
TEST_F(TextureLoad, FailuresStopAtTheStepAndGiveBackEveryReference) {
    for (const LoadFailure& c : LoadFailures()) {
        SCOPED_TRACE(c.what);
        TextureWorld w;
        {
            BitmapTexture t;
            LoadFailing(c, w, t);
        }
        const Calls& calls = w.log.calls;
        // Guards the subtraction that takes the tail off the end of the log.
        ASSERT_GE(calls.size(), c.tail.size());
        EXPECT_EQ(Calls(calls.end() - static_cast<std::ptrdiff_t>(c.tail.size()), calls.end()),
                  c.tail);
        EXPECT_TRUE(w.HeldReferences().empty());
    }
}

// A failed load returns zero, leaves the texture empty, and shows no message box or debug line.
// LoadFailing clears the debug lines first, so only this load's output is checked.
TEST_F(TextureLoad, FailuresReturnZeroQuietlyAndLeaveTheTextureEmpty) {
    for (const LoadFailure& c : LoadFailures()) {
        SCOPED_TRACE(c.what);
        TextureWorld w;
        BitmapTexture t;
        EXPECT_EQ(LoadFailing(c, w, t), 0);
        ExpectEmpty(t);
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_TRUE(debug.lines.empty());
    }
}

// The texture already holds a full first load, including a material handle, when the reload fails
// at Restore.
TEST_F(TextureLoad, AFailedReloadLeavesNothingOfTheFirstTexture) {
    g_hxp.halFound = 1;
    const std::string path = Write("true.bmp", TrueColour(5, 3));
    ASSERT_EQ(Load(path), 1);
    ASSERT_NE(texture.materialHandle, 0u);
    world.failures["Restore"] = DDERR_SURFACELOST;
    // After this failed reload, nothing of the first load remains held.
    EXPECT_EQ(Load(path), 0);
    ExpectEmpty(texture);
    EXPECT_TRUE(world.HeldReferences().empty());
}

// Each listed step fails with DDERR_GENERIC, yet the load still returns 1 with both the video
// surface and the material. "GetHandle texture" and "GetHandle material" are separate failure keys
// for the two handle calls.
TEST_F(TextureLoad, ResultsThatAreNotExaminedDoNotStopTheLoad) {
    g_hxp.halFound = 1;
    const std::string path = Write("indexed.bmp", Indexed(8, 256));
    for (const char* step : {"EnumTextureFormats", "CreatePalette", "SetPalette",
                             "GetHandle texture", "SetMaterial", "GetHandle material"}) {
        SCOPED_TRACE(step);
        TextureWorld w;
        w.Install();
        w.formats = {kPal8};
        w.failures[step] = DDERR_GENERIC;
        BitmapTexture t;
        EXPECT_EQ(LoadBitmapTexture(&t, &w.device, path.c_str()), 1);
        EXPECT_EQ(t.deviceSurface, &w.Made<TextureSurface>("video1"));
        EXPECT_EQ(t.material, &w.Made<TextureMaterial>("material1"));
        // A failed CreatePalette leaves no palette, so the video surface is given null.
        if (std::string(step) == "CreatePalette") {
            // Whatever the failed call left in its result is not taken.
            EXPECT_EQ(t.texturePalette, nullptr);
            EXPECT_NE(std::find(w.log.calls.begin(), w.log.calls.end(), "video1->SetPalette(null)"),
                      w.log.calls.end());
        } else {
            EXPECT_EQ(t.texturePalette, &w.Made<TexturePalette>("palette1"));
        }
    }
}

// A failed CreateMaterial writes one debug line and ends the load's calls. It still returns 1,
// with both surfaces, the texture handle and a filled material description.
TEST_F(TextureLoad, AFailedMaterialLeavesACompleteTextureWithoutMaterialHandle) {
    g_hxp.halFound = 1;
    world.failures["CreateMaterial"] = D3DERR_INITFAILED;
    ASSERT_EQ(Load(Write("true.bmp", TrueColour(5, 3))), 1);

    EXPECT_EQ(debug.lines, Calls{"vupa: Failed to CreateMaterial\n"});
    EXPECT_EQ(world.log.calls.back(), "d3d->CreateMaterial");
    EXPECT_EQ(texture.material, nullptr);
    EXPECT_EQ(texture.materialHandle, 0u);
    EXPECT_EQ(texture.deviceSurface, &world.Made<TextureSurface>("video1"));
    EXPECT_EQ(texture.systemSurface, &world.Made<TextureSurface>("system1"));
    EXPECT_EQ(texture.textureHandle, world.Made<TextureSurface>("video1").handle);
    EXPECT_EQ(texture.materialDesc.hTexture, texture.textureHandle);
    EXPECT_EQ(texture.materialDesc.dwRampSize, 32u);
    EXPECT_TRUE(boxes.boxes.empty());

    // Releasing this texture gives back only the two surfaces, because no material was stored.
    world.log.calls.clear();
    ReleaseBitmapTexture(&texture);
    EXPECT_EQ(world.log.calls, (Calls{"system1->Release", "video1->Release"}));
    EXPECT_TRUE(world.HeldReferences().empty());
}

// Release clears the pointers and handles but keeps the material description byte for byte. A
// second release finds nothing and makes no call.
TEST_F(TextureLoad, ReleasingKeepsTheMaterialDescriptionAndFindsNothingTheSecondTime) {
    g_hxp.halFound = 1;
    ASSERT_EQ(Load(Write("indexed.bmp", Indexed(8, 256))), 1);
    const D3DMATERIAL before = texture.materialDesc;
    world.log.calls.clear();

    ReleaseBitmapTexture(&texture);
    EXPECT_EQ(world.log.calls, (Calls{"system1->Release", "video1->Release", "palette1->Release",
                                      "material1->Release"}));
    ExpectEmpty(texture);
    EXPECT_EQ(std::memcmp(&texture.materialDesc, &before, sizeof before), 0);
    EXPECT_TRUE(world.HeldReferences().empty());

    world.log.calls.clear();
    ReleaseBitmapTexture(&texture);
    EXPECT_TRUE(world.log.calls.empty());
}

// The texture's destructor releases what the load made: the shared surface twice and the material.
// The picture is true-colour, so there is no palette.
TEST_F(TextureLoad, ATextureStartsEmptyAndItsDestructorReleases) {
    {
        BitmapTexture fresh;
        ExpectEmpty(fresh);
        ASSERT_EQ(
            LoadBitmapTexture(&fresh, &world.device, Write("t.bmp", TrueColour(2, 2)).c_str()), 1);
        // Clearing the log here leaves only the destructor's calls in it.
        world.log.calls.clear();
    }
    EXPECT_EQ(world.log.calls,
              (Calls{"system1->Release", "system1->Release", "material1->Release"}));
    EXPECT_TRUE(world.HeldReferences().empty());
}

} // namespace
