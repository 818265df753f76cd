// The graphics layer's retained-mode set-up and viewport over recording
// fakes of the runtimes. Device selection is scripted here: this program
// brings its own HXPCreateDevice, so the set-up is seen on its own.
#include "graphics_test.h"
#include "retained_fakes.h"

#include <call_transcript.h>

#include <platform/gdi.h>
#include <platform_testing/hooks.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A free function with a fixed signature cannot capture the fixture, so the scripted runtime entry
// point and HXPCreateDevice reach the fixture's world through this pointer.
RetainedWorld* g_world;

// The scripted outcome of device selection, reset to these defaults in each SetUp.
struct DeviceSelection {
    BOOL succeeds = 1;
    BOOL acceptsHardware = 0;
} g_selection;

HRESULT WINAPI ScriptedDirect3DRMCreate(LPDIRECT3DRM* lplpDirect3DRM);
// What ScriptedDirect3DRMCreate returns; any failure also leaves the out pointer null.
HRESULT g_createResult = S_OK;

// Stands in for the runtime's entry point through g_hxp.pfnDirect3DRMCreate and hands out the base
// fake when it succeeds.
HRESULT WINAPI ScriptedDirect3DRMCreate(LPDIRECT3DRM* lplpDirect3DRM) {
    g_world->log.Add("Direct3DRMCreate");
    *lplpDirect3DRM = g_createResult == S_OK ? &g_world->d3drmBase : nullptr;
    return g_createResult;
}

} // namespace

// Defined outside the unnamed namespace, so it is the HXPCreateDevice the set-up calls. It logs
// the colour model, then installs the world's Immediate Mode objects.
BOOL HXPCreateDevice(int colorModel) {
    g_world->log.Add(Call("HXPCreateDevice", colorModel));
    // A failed selection returns 0 and installs nothing.
    if (!g_selection.succeeds)
        return 0;
    g_hxp.d3d = &g_world->d3d;
    g_hxp.zBuffer = &g_world->zBuffer;
    g_hxp.device = &g_world->device;
    // halFound is only ever set here, never cleared, so RunFirstSetUp resets it before each run.
    if (g_selection.acceptsHardware)
        g_hxp.halFound = 1;
    return 1;
}

namespace {

using Lines = std::vector<std::string>;

// The settings a hardware device gets, in order, each logged with its raw argument.
const Lines kHardwareColumn = {
    "rmDevice->SetBufferCount(2)",
    "rmDevice->SetShades(16)",
    "d3drm->SetDefaultTextureColors(16)",
    "d3drm->SetDefaultTextureShades(16)",
    "rmDevice->SetTextureQuality(1)",
    "rmDevice->SetQuality(137)",
    "rmDevice->SetDither(1)",
};
// The settings a software device or any 8-bit display gets. They come in a different order and
// leave out the default texture colours and shades.
const Lines kSoftwareColumn = {
    "rmDevice->SetBufferCount(2)",    "rmDevice->SetDither(0)",  "rmDevice->SetQuality(136)",
    "rmDevice->SetTextureQuality(0)", "rmDevice->SetShades(32)",
};
// Only IDirect3DRM2 holds the object afterwards.
const Lines kCreation = {"Direct3DRMCreate", "d3drmBase->QueryInterface(IDirect3DRM2)",
                         "d3drmBase->Release"};
// Only for an 8-bit display, which makes a palette and sets it on the back surface before the
// primary.
const Lines kPaletteStep = {"ddraw->CreatePalette(12)", "backSurface->SetPalette",
                            "primarySurface->SetPalette"};
// The 2 is the value of D3DCOLOR_RGB, which SetUp puts in deviceType.
const Lines kDeviceStep = {"HXPCreateDevice(2)", "d3drm->CreateDeviceFromD3D"};

// Concatenates the parts in order. For example, Join({kCreation, kDeviceStep}) gives five lines.
Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The first set-up, per display depth and device kind.
struct FirstSetUp {
    int bitsPerPixel;
    BOOL hardware;
    Lines calls;
};
// A first set-up that fails at one step; the clean-up releases the
// DirectDraw objects.
struct SetUpFailure {
    const char* what;
    // The scripted results of Direct3DRMCreate and of the query for IDirect3DRM2.
    HRESULT create, query;
    BOOL deviceSelected;
    // The expected log, the names of released objects in order, the debugger lines and the message
    // box texts.
    Lines calls, released, debug, shown;
};
// The clean-up releases the DirectDraw objects in this order: back surface, clipper, primary
// surface, then DirectDraw.
const Lines kSurfacesReleased = {"backSurface", "clipper", "primarySurface", "ddraw"};
const Lines kSurfaceReleases = {"backSurface->Release", "clipper->Release",
                                "primarySurface->Release", "ddraw->Release"};
// Each failure ends the log at its failing step, followed by the surface releases. A missing
// second interface also releases the base, and a failed device selection releases d3drm. Only the
// first two cases show a message box.
const SetUpFailure kSetUpFailures[] = {
    {"no retained-mode object",
     E_FAIL,
     S_OK,
     1,
     Join({{"Direct3DRMCreate"}, kSurfaceReleases}),
     kSurfacesReleased,
     {"HXP:CreateD3DRM\n", "HXP:Hexaplan Cleanup\n"},
     {"IDirect3DRMの取得に失敗しました"}},
    {"no IDirect3DRM2",
     S_OK,
     E_NOINTERFACE,
     1,
     Join({kCreation, kSurfaceReleases}),
     Join({{"d3drmBase"}, kSurfacesReleased}),
     {"HXP:CreateD3DRM\n", "HXP:Hexaplan Cleanup\n"},
     {"IDirect3DRM2の取得に失敗しました。DirectX5以上がインストールされているか確認してくだ"
      "さい。"}},
    {"no device",
     S_OK,
     S_OK,
     0,
     Join({kCreation, {"HXPCreateDevice(2)", "d3drm->Release"}, kSurfaceReleases}),
     Join({{"d3drmBase", "d3drm"}, kSurfacesReleased}),
     {"HXP:CreateD3DRM\n", "HXP:Hexaplan Cleanup\n", "HXP:Error:Fail to Direct3D create \n "},
     {}},
};

// A set-up right after CreateDirectDrawWin, as the frame renderer runs it.
class RetainedSetup : public GraphicsTest {
protected:
    // A windowed 640 by 480, 16-bit RGB display, with the scripted runtime in place of the real
    // entry point.
    void SetUp() override {
        GraphicsTest::SetUp();
        g_world = &world;
        g_selection = {};
        g_createResult = S_OK;
        g_hxp.pfnDirect3DRMCreate = ScriptedDirect3DRMCreate;
        world.InstallSurfaces(g_hxp);
        g_hxp.width = 640;
        g_hxp.height = 480;
        g_hxp.bitsPerPixel = 16;
        g_hxp.deviceType = D3DCOLOR_RGB;
        g_hxp.windowed = 1;
    }

    // CreateD3DRM with nothing of the 3D side made yet.
    BOOL RunFirstSetUp(const FirstSetUp& c) {
        // Clears every 3D pointer, so CreateD3DRM finds no retained-mode object and no device and
        // runs the whole first set-up.
        world.log.Clear();
        debug.lines.clear();
        g_hxp.d3drm = nullptr;
        g_hxp.d3d = nullptr;
        g_hxp.zBuffer = nullptr;
        g_hxp.device = nullptr;
        g_hxp.rmDevice = nullptr;
        g_hxp.palette = nullptr;
        g_hxp.halFound = 0;
        g_hxp.bitsPerPixel = c.bitsPerPixel;
        g_selection.acceptsHardware = c.hardware;
        return CreateD3DRM();
    }

    BOOL RunFailure(const SetUpFailure& c) {
        world.log.Clear();
        debug.lines.clear();
        boxes.boxes.clear();
        // Reinstalls the surfaces because a failing run releases them and clears them from the
        // record.
        world.InstallSurfaces(g_hxp);
        g_hxp.d3drm = nullptr;
        g_createResult = c.create;
        world.d3drmBase.queryResult = c.query;
        // The message boxes are cleared too, so each failure's boxes are checked on their own.
        g_selection.succeeds = c.deviceSelected;
        return CreateD3DRM();
    }

    RetainedWorld world;
    zv::testing::MessageBoxRecorder boxes;
};

// Hardware gets the hardware column at 16, 24 and 32 bits, but 8 bits always takes the palette
// step and the software column, even with hardware.
const FirstSetUp kFirstSetUps[] = {
    {16, 1, Join({kCreation, kDeviceStep, kHardwareColumn})},
    {32, 1, Join({kCreation, kDeviceStep, kHardwareColumn})},
    {24, 1, Join({kCreation, kDeviceStep, kHardwareColumn})},
    {16, 0, Join({kCreation, kDeviceStep, kSoftwareColumn})},
    {32, 0, Join({kCreation, kDeviceStep, kSoftwareColumn})},
    {8, 1, Join({kCreation, kPaletteStep, kDeviceStep, kSoftwareColumn})},
    {8, 0, Join({kCreation, kPaletteStep, kDeviceStep, kSoftwareColumn})},
};

// For example, "8 bits, hardware 1".
std::string Describe(const FirstSetUp& c) {
    return std::to_string(c.bitsPerPixel) + " bits, hardware " + std::to_string(c.hardware);
}

TEST_F(RetainedSetup, FirstSetUpCallsComeInOrder) {
    for (const FirstSetUp& c : kFirstSetUps) {
        SCOPED_TRACE(Describe(c));
        EXPECT_EQ(RunFirstSetUp(c), 1);
        // Compared through Methods on both sides, so only what Methods keeps of each line has to
        // match.
        EXPECT_EQ(Methods(world.log.calls), Methods(c.calls));
    }
}

TEST_F(RetainedSetup, SettingsFollowTheHardwareAndTheDisplayDepth) {
    for (const FirstSetUp& c : kFirstSetUps) {
        SCOPED_TRACE(Describe(c));
        RunFirstSetUp(c);
        // Checks each object's own calls, so a setting sent to the wrong object shows up under
        // that object's name.
        for (const char* object : {"d3drmBase", "rmDevice", "d3drm", "ddraw"})
            EXPECT_EQ(CallsOn(world.log.calls, object), CallsOn(c.calls, object)) << object;
        EXPECT_EQ(ArgumentsOf(world.log.calls, "HXPCreateDevice"), Lines{"2"});
    }
}

TEST_F(RetainedSetup, OnlyTheSecondInterfaceHoldsTheRetainedModeObject) {
    for (const FirstSetUp& c : kFirstSetUps) {
        SCOPED_TRACE(Describe(c));
        RunFirstSetUp(c);
        // Each first set-up releases only the base interface.
        EXPECT_EQ(world.log.released, Lines{"d3drmBase"});
        EXPECT_EQ(g_hxp.d3drmBase, nullptr);
        EXPECT_EQ(g_hxp.d3drm, &world.d3drm);
    }
}

TEST_F(RetainedSetup, TheDeviceComesFromTheSelectedImmediateModeDevice) {
    for (const FirstSetUp& c : kFirstSetUps) {
        SCOPED_TRACE(Describe(c));
        RunFirstSetUp(c);
        EXPECT_EQ(g_hxp.rmDevice, &world.rmDevice);
        // The retained-mode device is built from exactly the objects the scripted selection
        // installed.
        EXPECT_EQ(world.d3drm.deviceFrom.d3d, &world.d3d);
        EXPECT_EQ(world.d3drm.deviceFrom.device, &world.device);
    }
}

TEST_F(RetainedSetup, AnEightBitDisplayIsReportedAndNothingIsShown) {
    const Lines created = {"HXP:CreateD3DRM\n"};
    const Lines palettised = {"HXP:CreateD3DRM\n", "HXP:palettized \n"};
    for (const FirstSetUp& c : kFirstSetUps) {
        SCOPED_TRACE(Describe(c));
        RunFirstSetUp(c);
        // Only an 8-bit display adds the palettised line, and no case shows a message box.
        EXPECT_EQ(debug.lines, c.bitsPerPixel == 8 ? palettised : created);
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

TEST_F(RetainedSetup, AnEightBitDisplayGetsTheSystemPaletteWithItsFlags) {
    g_hxp.bitsPerPixel = 8;
    // Prefilled with a value the system palette fill must overwrite, so an entry left unwritten
    // shows up.
    std::fill(std::begin(g_hxp.paletteEntries), std::end(g_hxp.paletteEntries),
              PALETTEENTRY{1, 2, 3, 4});
    PALETTEENTRY system[256] = {};
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, system), 256u);
    ReleaseDC(nullptr, screen);

    ASSERT_EQ(CreateD3DRM(), 1);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        const PALETTEENTRY& entry = g_hxp.paletteEntries[i];
        EXPECT_EQ(entry.peRed, system[i].peRed);
        EXPECT_EQ(entry.peGreen, system[i].peGreen);
        EXPECT_EQ(entry.peBlue, system[i].peBlue);
        // Ten entries at each end (0 to 9 and 246 to 255) get one flag value and the 236 between
        // them the other, 256 in all.
        EXPECT_EQ(entry.peFlags, (i <= 9 || i >= 246) ? 0x40 : 0x01);
    }
    // The palette is made from the record's own entries, as they are then.
    EXPECT_EQ(world.ddraw.paletteTable, g_hxp.paletteEntries);
    // 1024 bytes are the 256 four-byte entries, compared as CreatePalette copied them.
    EXPECT_EQ(std::memcmp(world.ddraw.paletteEntries, g_hxp.paletteEntries, 1024), 0);
    EXPECT_EQ(world.ddraw.paletteOuter, nullptr);
    EXPECT_EQ(g_hxp.palette, &world.palette);
    EXPECT_EQ(world.backSurface.palette, &world.palette);
    EXPECT_EQ(world.primarySurface.palette, &world.palette);
}

TEST_F(RetainedSetup, WithTheDeviceStillThereOnlyTheRetainedModeObjectIsMade) {
    struct Case {
        int bitsPerPixel;
        Lines calls;
        Lines debug;
    };
    // With the device still set, a 16-bit display makes no call at all, and an 8-bit one still
    // redoes the palette step.
    const Case cases[] = {
        {16, {}, {"HXP:CreateD3DRM\n"}},
        {8, kPaletteStep, {"HXP:CreateD3DRM\n", "HXP:palettized \n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitsPerPixel);
        world.log.calls.clear();
        debug.lines.clear();
        g_hxp.bitsPerPixel = c.bitsPerPixel;
        // With both pointers set, neither the runtime nor the device is made again.
        g_hxp.d3drm = &world.d3drm;
        g_hxp.device = &world.device;
        g_hxp.palette = nullptr;

        EXPECT_EQ(CreateD3DRM(), 1);
        EXPECT_EQ(world.log.calls, c.calls);
        EXPECT_EQ(debug.lines, c.debug);
        // No retained-mode device is made here, so the record keeps its null.
        EXPECT_EQ(g_hxp.rmDevice, nullptr);
    }
    EXPECT_TRUE(world.log.released.empty());
}

TEST_F(RetainedSetup, AResizeReusesTheRetainedModeObject) {
    g_hxp.d3drm = &world.d3drm;
    g_selection.acceptsHardware = 1;
    // d3drm is set but the device is not, so the set-up skips creation and runs only the device
    // step and the hardware settings.
    EXPECT_EQ(CreateD3DRM(), 1);
    EXPECT_EQ(world.log.calls, Join({kDeviceStep, kHardwareColumn}));
    EXPECT_EQ(g_hxp.d3drm, &world.d3drm);
    EXPECT_TRUE(world.log.released.empty());
}

TEST_F(RetainedSetup, FailuresStopAtTheFailingStepAndReleaseWhatWasMade) {
    for (const SetUpFailure& c : kSetUpFailures) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunFailure(c), 0);
        EXPECT_EQ(world.log.calls, c.calls);
        EXPECT_EQ(world.log.released, c.released);
    }
}

TEST_F(RetainedSetup, FailuresTellTheUser) {
    for (const SetUpFailure& c : kSetUpFailures) {
        SCOPED_TRACE(c.what);
        RunFailure(c);
        EXPECT_EQ(debug.lines, c.debug);
        Lines shown;
        for (const auto& box : boxes.boxes) {
            shown.push_back(box.text);
            EXPECT_EQ(box.type, UINT(MB_OK));
            EXPECT_EQ(box.helpId, 0u);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(RetainedSetup, FailuresLeaveNoObjectInTheRecord) {
    for (const SetUpFailure& c : kSetUpFailures) {
        SCOPED_TRACE(c.what);
        RunFailure(c);
        // No failure leaves a pointer to a released object in the record, not even the DirectDraw
        // object the clean-up let go.
        EXPECT_EQ(g_hxp.d3drmBase, nullptr);
        EXPECT_EQ(g_hxp.d3drm, nullptr);
        EXPECT_EQ(g_hxp.ddraw, nullptr);
    }
}

TEST_F(RetainedSetup, ViewportCoversTheClientAreaWithTheBackPlaneAt5000) {
    struct Case {
        int width, height;
        const char* sizeLine;
    };
    // Sizes from a single pixel up to 1920 by 1080. Each must reach CreateViewport as position (0,
    // 0) with the whole client size.
    const Case cases[] = {
        {640, 480, "HXP:Viewport width:640 height:480\n"},
        {1, 1, "HXP:Viewport width:1 height:1\n"},
        {1920, 1080, "HXP:Viewport width:1920 height:1080\n"},
    };
    // A camera of another implementation is enough, since the viewport call only passes it through
    // to CreateViewport.
    FakeFrame camera("camera", world.log);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizeLine);
        world.log.calls.clear();
        debug.lines.clear();
        g_hxp.d3drm = &world.d3drm;
        g_hxp.rmDevice = &world.rmDevice;
        g_hxp.rmViewport = nullptr;
        g_hxp.width = c.width;
        g_hxp.height = c.height;

        EXPECT_EQ(HXPViewport(&camera), 1);
        // The phase lines show how far the viewport set-up got. The fatal cases stop before one or
        // both of them.
        EXPECT_EQ(debug.lines, (Lines{"HXP:HXPViewport\n", c.sizeLine, "phase 3\n", "phase 4\n"}));
        EXPECT_EQ(world.log.calls, (Lines{"d3drm->CreateViewport", "rmViewport->SetBack"}));
        EXPECT_EQ(world.d3drm.viewportOn.device, &world.rmDevice);
        EXPECT_EQ(world.d3drm.viewportOn.camera, &camera);
        const RECT& placement = world.d3drm.viewportOn.placement;
        EXPECT_EQ(placement.left, 0);
        EXPECT_EQ(placement.top, 0);
        EXPECT_EQ(placement.right, c.width);
        EXPECT_EQ(placement.bottom, c.height);
        EXPECT_EQ(g_hxp.rmViewport, &world.rmViewport);
        EXPECT_EQ(world.rmViewport.back, 5000.0f);
    }
    // Making a viewport releases nothing.
    EXPECT_TRUE(world.log.released.empty());
}

// The fatal paths run in a child process, whose debugger lines, message box
// line and message box go to its standard error, where the death test reads
// them whole.
class RetainedFatal : public RetainedSetup {
protected:
    void SetUp() override {
        RetainedSetup::SetUp();
        // The fast style runs each death statement in a child process that inherits the results
        // scripted just before it.
        GTEST_FLAG_SET(death_test_style, "fast");
    }

    static void ReportToStandardError() {
        // With the sink cleared, the debugger lines go to standard error, where the death test
        // reads them.
        zv::testing::SetDebugSink(nullptr);
        // Prints each message box as a "box:" line on standard error and answers IDOK at once, so
        // the child never waits.
        zv::testing::SetMessageBoxPresenter([](const char* text, UINT, UINT) {
            std::fprintf(stderr, "box:%s\n", text);
            return IDOK;
        });
    }
};

TEST_F(RetainedFatal, RetainedModeFailuresEndTheProcessByName) {
    FakeFrame camera("camera", world.log);
    struct Case {
        const char* what;
        HRESULT createDevice, createViewport, setBack;
        // Captureless lambdas convert to this plain function pointer.
        BOOL (*run)(FakeFrame&);
        const char* output;
    };
    // A failing device creation stops CreateD3DRM after its first line. A failing viewport or back
    // plane stops HXPViewport after the size line or the third phase. A result with no name is
    // reported as Unknown Error. The ^ and $ anchors make the whole of standard error match, and
    // the exit code must be 1.
    const Case cases[] = {
        {"device", D3DRMERR_BADOBJECT, S_OK, S_OK, [](FakeFrame&) { return CreateD3DRM(); },
         "^HXP:CreateD3DRM\n[a-z_]+: Direct3D-RM Error : D3DRMERR_BADOBJECT\nbox:Direct3D-RM Error "
         ": D3DRMERR_BADOBJECT\n$"},
        {"viewport", S_OK, D3DRMERR_BADDEVICE, S_OK,
         [](FakeFrame& frame) { return HXPViewport(&frame); },
         "^HXP:HXPViewport\nHXP:Viewport width:640 height:480\n"
         "[a-z_]+: Direct3D-RM Error : D3DRMERR_BADDEVICE\nbox:Direct3D-RM Error : "
         "D3DRMERR_BADDEVICE\n$"},
        {"back plane", S_OK, S_OK, D3DRMERR_BADVALUE,
         [](FakeFrame& frame) { return HXPViewport(&frame); },
         "^HXP:HXPViewport\nHXP:Viewport width:640 height:480\nphase 3\n"
         "[a-z_]+: Direct3D-RM Error : D3DRMERR_BADVALUE\nbox:Direct3D-RM Error : "
         "D3DRMERR_BADVALUE\n$"},
        {"unnamed result", S_OK, E_OUTOFMEMORY, S_OK,
         [](FakeFrame& frame) { return HXPViewport(&frame); },
         "^HXP:HXPViewport\nHXP:Viewport width:640 height:480\n"
         "[a-z_]+: Direct3D-RM Error : Unknown Error\nbox:Direct3D-RM Error : Unknown Error\n$"},
    };
    // Both set, so CreateD3DRM skips the runtime and the fatal device case fails at
    // CreateDeviceFromD3D.
    g_hxp.d3drm = &world.d3drm;
    g_hxp.rmDevice = &world.rmDevice;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in the parent before each death test, so the child starts with this case's scripted
        // failures.
        world.d3drm.createDeviceResult = c.createDevice;
        world.d3drm.createViewportResult = c.createViewport;
        world.rmViewport.setBackResult = c.setBack;
        EXPECT_EXIT(
            {
                ReportToStandardError();
                c.run(camera);
            },
            ::testing::ExitedWithCode(1), c.output);
    }
}

} // namespace
