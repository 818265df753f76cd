// Device selection against a recording Direct3D that enumerates whatever
// devices a test lists, hardware ones included, and creates or refuses
// devices as told. The real module's software devices are at the end.
#include "graphics_objects.h"
#include "graphics_test.h"

#include <call_transcript.h>

#include <platform_testing/hooks.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// What HXPCleanup writes.
const std::string kCleanupLine = "HXP:Hexaplan Cleanup\n";

// The three GUIDs differ in Data1, so GuidName, which prints only Data1 for them, tells them apart
// in the call log and the debug lines.
constexpr GUID kFastGuid = {0x1234ABCD, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
constexpr GUID kOtherGuid = {0x0BADF00D, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 11}};
constexpr GUID kSoftGuid = {0x5EF7, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 12}};

// Lowercase hex with no leading zeros, so 0x1234ABCD gives "1234abcd", 0x0BADF00D gives "badf00d"
// and 0x47 gives "47"; the buffer holds eight digits and the terminator with room to spare.
std::string HexDigits(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// The three software device IIDs get short names; any other GUID is named by the hex of its Data1
// alone, which is how failing entries and CreateDevice log lines name hardware devices.
std::string GuidName(REFCLSID guid) {
    if (IsEqualGUID(guid, IID_IDirect3DMMXDevice))
        return "MMX";
    if (IsEqualGUID(guid, IID_IDirect3DRGBDevice))
        return "RGB";
    if (IsEqualGUID(guid, IID_IDirect3DRampDevice))
        return "Ramp";
    return HexDigits(guid.Data1);
}

// Only the size, colour models and depth mask are set; every other capability is zero.
D3DDEVICEDESC Describe(D3DCOLORMODEL models, DWORD depths) {
    D3DDEVICEDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dcmColorModel = models;
    desc.dwDeviceZBufferBitDepth = depths;
    desc.dwMaxVertexCount = 0xC0FFEE; // something only a copy of the record carries
    return desc;
}

// One entry the fake enumerator reports, with its two descriptions passed as the callback's
// hardware and software arguments.
struct EnumeratedDevice {
    GUID guid;
    std::string name;
    D3DDEVICEDESC hardware;
    D3DDEVICEDESC software;
};

// The software side is empty, so a device made here offers a colour model and depths only through
// its hardware description.
EnumeratedDevice Hardware(const GUID& guid, std::string name, D3DCOLORMODEL models, DWORD depths) {
    return {guid, std::move(name), Describe(models, depths), Describe(0, 0)};
}

// The reverse of Hardware: an empty hardware side, and a software side that always offers 16-bit
// depth.
EnumeratedDevice Software(const GUID& guid, std::string name, D3DCOLORMODEL models) {
    return {guid, std::move(name), Describe(0, 0), Describe(models, DDBD_16)};
}

// Enumerates the listed devices in order and answers CreateDevice with madeDevice, unless the
// requested GUID's name is listed in failing.
struct Direct3D : FakeDirect3D {
    using FakeDirect3D::FakeDirect3D;

    HRESULT STDMETHODCALLTYPE EnumDevices(LPD3DENUMDEVICESCALLBACK callback,
                                          LPVOID context) override {
        Record("EnumDevices");
        for (EnumeratedDevice& d : devices) {
            // Each call gets its own copies, which die with it, as the real
            // enumerator's do.
            GUID guid = d.guid;
            // The callback gets a C string, so the copy is given a terminating NUL.
            std::vector<char> name(d.name.begin(), d.name.end());
            name.push_back('\0');
            char description[] = "a device";
            D3DDEVICEDESC hardware = d.hardware, software = d.software;
            // Each callback return is kept in order, so tests can check that the selection
            // returned D3DENUMRET_OK for every device rather than ending the enumeration early.
            results.push_back(
                callback(&guid, description, name.data(), &hardware, &software, context));
            // Scrambles the GUID once the callback returns, so a selection that kept the pointer
            // instead of copying the GUID would record 0xEE bytes, and the halGuid checks would
            // fail.
            std::memset(&guid, 0xEE, sizeof guid);
        }
        // The loop goes through every device whatever the callback returned; results is how the
        // tests see those returns.
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateDevice(REFCLSID guid, LPDIRECTDRAWSURFACE target,
                                           LPDIRECT3DDEVICE2* device) override {
        // For the hardware test this logs "CreateDevice(1234abcd, back)", naming the target by the
        // name its fake was built with.
        Record("CreateDevice(" + GuidName(guid) + ", " + Log().NameOf(target) + ")");
        const std::string which = GuidName(guid);
        // Matching is by GuidName, so "MMX" fails only the MMX device, and a hardware device is
        // failed by its Data1 hex, such as "1234abcd".
        const bool fails = std::find(failing.begin(), failing.end(), which) != failing.end();
        *device = fails ? nullptr : madeDevice;
        return fails ? DDERR_GENERIC : D3D_OK;
    }

    // Order matters: the tests depend on which passing hardware or matching software device comes
    // first.
    std::vector<EnumeratedDevice> devices;
    // Devices, by GuidName, whose creation fails.
    std::vector<std::string> failing;
    // SetUp points this at the fixture's device, so a successful creation can be checked by
    // address.
    IDirect3DDevice2* madeDevice = nullptr;
    // Not cleared between calls, so it grows across every enumeration a test makes.
    std::vector<HRESULT> results;
};

// Hands out the fixture's Direct3D and z-buffer according to the two injected results, keeping the
// last surface description it was asked for.
struct DirectDraw : FakeDirectDraw {
    using FakeDirectDraw::FakeDirectDraw;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        // Only IID_IDirect3D2 is named; any other interface is logged as "?".
        Record(IsEqualIID(riid, IID_IDirect3D2) ? "QueryInterface(IDirect3D2)"
                                                : "QueryInterface(?)");
        *object = queryResult >= 0 ? static_cast<IDirect3D2*>(direct3D) : nullptr;
        // Any non-negative result, S_FALSE included, came with direct3D in *object; a negative one
        // came with null.
        return queryResult;
    }
    HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface,
                                            IUnknown* outer) override {
        // Flags and caps are shown in hex and the depth in decimal; in the hardware case this
        // reads CreateSurface(47, 24000, 16), that is DDSD_CAPS, HEIGHT, WIDTH and
        // ZBUFFERBITDEPTH, with DDSCAPS_ZBUFFER and VIDEOMEMORY.
        Record("CreateSurface(" + HexDigits(desc->dwFlags) + ", " +
               HexDigits(desc->ddsCaps.dwCaps) + ", " + std::to_string(desc->dwZBufferBitDepth) +
               (outer ? ", outer" : "") + ")");
        // The whole record is kept, so tests can check fields the log line leaves out, such as the
        // size, width, pitch and pixel format.
        zBufferDescription = *desc;
        *surface = createResult == DD_OK ? zBuffer : nullptr;
        return createResult;
    }

    Direct3D* direct3D = nullptr;
    HRESULT queryResult = S_OK;
    IDirectDrawSurface* zBuffer = nullptr;
    HRESULT createResult = DD_OK;
    DDSURFACEDESC zBufferDescription = {};
};

// Reports a fixed 640 by 480, 32-bit RGB off-screen 3D surface, and lets a test make the z-buffer
// attachment fail.
struct BackSurface : FakeSurface {
    using FakeSurface::FakeSurface;

    HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC desc) override {
        // Logs the caller's dwSize, which the tests expect to be 108.
        Record("GetSurfaceDesc(" + std::to_string(desc->dwSize) + ")");
        DDSURFACEDESC filled = {};
        // The caller's dwSize is kept, so the z-buffer description built from this record still
        // carries 108.
        filled.dwSize = desc->dwSize;
        filled.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        filled.dwWidth = 640;
        filled.dwHeight = 480;
        // 640 pixels of 4 bytes each give 2560.
        filled.lPitch = 2560;
        filled.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        filled.ddpfPixelFormat.dwFlags = DDPF_RGB;
        filled.ddpfPixelFormat.dwRGBBitCount = 32;
        filled.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        *desc = filled;
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE AddAttachedSurface(LPDIRECTDRAWSURFACE attached) override {
        Record("AddAttachedSurface(" + Log().NameOf(attached) + ")");
        // ZBufferFailuresStopBeforeAnyDevice sets this to make the attachment fail.
        return attachResult;
    }

    HRESULT attachResult = DD_OK;
};

// The software path for one colour model, with some devices failing.
struct SoftwareCase {
    int colorModel;
    std::vector<std::string> failing;
    // The GuidName of each device CreateDevice was asked for, in order, such as {"MMX", "RGB"}
    // when MMX fails for the RGB model.
    Lines created;
    // Only the tail of the debug output is compared, so a row states just its last lines.
    Lines lastLines;
    const char* deviceName;
    BOOL result;
    // Expected message box texts, in order; empty when creation succeeds.
    Lines boxTexts;
};

class DeviceSelection : public GraphicsTest {
protected:
    // Links the fakes to one another and to g_hxp: the query yields d3d, surface creation yields
    // zBuffer, and device creation yields device.
    void SetUp() override {
        GraphicsTest::SetUp();
        ddraw.direct3D = &d3d;
        ddraw.zBuffer = &zBuffer;
        d3d.madeDevice = &device;
        // HXPCreateDevice starts from these two g_hxp fields, so each test that resets g_hxp has
        // to set them again.
        g_hxp.ddraw = &ddraw;
        g_hxp.backSurface = &back;
    }

    // The calls after the query and the enumeration.
    Lines CallsAfterEnumeration() const {
        // The lookup starts after the first enumeration logged; if none was logged, the result is
        // empty.
        auto from = std::find(log.calls.begin(), log.calls.end(), "d3d->EnumDevices");
        return from == log.calls.end() ? Lines{} : Lines(from + 1, log.calls.end());
    }

    // HXPCreateDevice(c.colorModel) over a fresh record, with a hardware
    // device of the other colour model only.
    BOOL RunSoftwarePath(const SoftwareCase& c) {
        // Clears all three records and the whole of g_hxp, so each table row starts without the
        // previous row's device, z-buffer or clean-up effects.
        log.calls.clear();
        debug.lines.clear();
        boxes.boxes.clear();
        g_hxp = GraphicsState{};
        // The reset cleared these, and a failing row's clean-up nulls ddraw, so they are linked
        // again.
        g_hxp.ddraw = &ddraw;
        g_hxp.backSurface = &back;
        // With D3DCOLOR_MONO as 1 and D3DCOLOR_RGB as 2, an RGB row gets a hardware device
        // offering no model (2 & ~2 = 0), and a MONO row gets one offering only RGB (2 & ~1 = 2);
        // neither matches.
        d3d.devices = {Hardware(kFastGuid, "Fast 3D", D3DCOLOR_RGB & ~c.colorModel, DDBD_16)};
        d3d.failing = c.failing;
        return HXPCreateDevice(c.colorModel);
    }

    // Declared before the fakes, which are built with it, so it exists first; one log for all of
    // them shows the order of calls across objects.
    CallLog log;
    DirectDraw ddraw{"ddraw", log};
    Direct3D d3d{"d3d", log};
    BackSurface back{"back", log};
    FakeSurface zBuffer{"zBuffer", log};
    FakeDevice device{"device", log};
    zv::testing::MessageBoxRecorder boxes;
};

// Also requires every box to be a plain MB_OK with help id 0, returning just the texts in order.
Lines BoxTexts(const zv::testing::MessageBoxRecorder& recorder) {
    Lines texts;
    for (const auto& box : recorder.boxes) {
        EXPECT_EQ(box.type, MB_OK);
        EXPECT_EQ(box.helpId, 0u);
        texts.push_back(box.text);
    }
    return texts;
}

TEST_F(DeviceSelection, AHardwareDeviceWithTheColourModelAndADepthIsUsed) {
    // The software device comes first and is still logged by name, yet the later hardware device
    // is the one used.
    d3d.devices = {Software(kSoftGuid, "Soft", D3DCOLOR_RGB),
                   Hardware(kFastGuid, "Fast 3D", D3DCOLOR_RGB, DDBD_16 | DDBD_32)};
    ASSERT_EQ(HXPCreateDevice(D3DCOLOR_RGB), 1);

    // The order is query, enumeration, back-surface read, z-buffer creation, attachment, then
    // device creation with the hardware GUID on the back surface.
    EXPECT_EQ(log.calls,
              (Lines{"ddraw->QueryInterface(IDirect3D2)", "d3d->EnumDevices",
                     "back->GetSurfaceDesc(108)", "ddraw->CreateSurface(47, 24000, 16)",
                     "back->AddAttachedSurface(zBuffer)", "d3d->CreateDevice(1234abcd, back)"}));
    EXPECT_EQ(debug.lines,
              (Lines{"HXP:DeviceName :Soft 5ef7\n", "HXP:HAL DeviceName :Fast 3D 1234abcd\n",
                     "HXP:I'll use HAL\n", "HXP:DeviceGuid 1234abcd\n"}));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_STREQ(g_hxp.deviceName, "Fast 3D");
    EXPECT_EQ(g_hxp.deviceChosen, 1);
    EXPECT_EQ(g_hxp.halFound, 1);
    EXPECT_EQ(g_hxp.halGuid, kFastGuid);
    EXPECT_EQ(g_hxp.d3d, &d3d);
    EXPECT_EQ(g_hxp.zBuffer, &zBuffer);
    EXPECT_EQ(g_hxp.device, &device);
    // Both callbacks returned D3DENUMRET_OK, so the enumeration went through both devices.
    EXPECT_EQ(d3d.results, (std::vector<HRESULT>{D3DENUMRET_OK, D3DENUMRET_OK}));
}

TEST_F(DeviceSelection, TheZBufferIsTheShallowestDepthTheHardwareOffers) {
    struct Case {
        DWORD depths;
        DWORD chosen;
    };
    // The shallowest of 16, 24 and 32 bits is taken; DDBD_8 is never chosen, so 32 with 8 gives
    // 32.
    const Case cases[] = {
        {DDBD_16 | DDBD_32, 16}, {DDBD_16 | DDBD_24 | DDBD_32, 16},
        {DDBD_24 | DDBD_32, 24}, {DDBD_32 | DDBD_8, 32},
        {DDBD_24, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(HexDigits(c.depths));
        // g_hxp is not reset between passes; only ddraw is set again before each call.
        g_hxp.ddraw = &ddraw;
        d3d.devices = {Hardware(kFastGuid, "Fast 3D", D3DCOLOR_RGB, c.depths)};
        ASSERT_EQ(HXPCreateDevice(D3DCOLOR_RGB), 1);
        const DDSURFACEDESC& z = ddraw.zBufferDescription;
        EXPECT_EQ(z.dwZBufferBitDepth, c.chosen);
        // A hardware z-buffer asks for video memory, where the software path asks for system
        // memory.
        EXPECT_EQ(z.ddsCaps.dwCaps, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY);
        EXPECT_EQ(z.dwFlags, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_ZBUFFERBITDEPTH);
    }
}

TEST_F(DeviceSelection, TheZBufferKeepsWhatTheBackSurfaceReported) {
    d3d.devices = {Software(kSoftGuid, "Soft", D3DCOLOR_RGB)};
    // With only a software device, the z-buffer description is the back surface's record with the
    // selection's own flags, caps and depth written over it.
    ASSERT_EQ(HXPCreateDevice(D3DCOLOR_RGB), 1);
    const DDSURFACEDESC& z = ddraw.zBufferDescription;
    EXPECT_EQ(z.dwSize, 108u);
    EXPECT_EQ(z.dwFlags, 0x47u);
    EXPECT_EQ(z.ddsCaps.dwCaps, DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(z.dwZBufferBitDepth, 16u);
    EXPECT_EQ(z.dwWidth, 640u);
    EXPECT_EQ(z.dwHeight, 480u);
    // Filled in by the read, no longer flagged.
    EXPECT_EQ(z.lPitch, 2560);
    EXPECT_EQ(z.ddpfPixelFormat.dwRGBBitCount, 32u);
}

TEST_F(DeviceSelection, HardwareWithoutAUsableDepthIsPassedOverEntirely) {
    // Its software description offers the model too, but the device is not
    // looked at again; the later software device is the one recorded.
    EnumeratedDevice noDepth = Hardware(kFastGuid, "No Depth", D3DCOLOR_RGB, DDBD_8);
    // This software side offers RGB at 16 bits, which a later look at the device would accept.
    noDepth.software = Describe(D3DCOLOR_RGB, DDBD_16);
    d3d.devices = {noDepth, Software(kSoftGuid, "Soft", D3DCOLOR_RGB)};
    ASSERT_EQ(HXPCreateDevice(D3DCOLOR_RGB), 1);

    // No HAL lines appear, and the GUID line prints 0 because no hardware was accepted.
    EXPECT_EQ(debug.lines, (Lines{"HXP:DeviceName :Soft 5ef7\n", "HXP:DeviceGuid 0\n",
                                  "HXP:Created Direct3DDevice with MMX(HEL)\n"}));
    EXPECT_EQ(g_hxp.halFound, 0);
    EXPECT_EQ(g_hxp.deviceChosen, 0);
    EXPECT_EQ(g_hxp.halGuid, GUID{});
    EXPECT_STREQ(g_hxp.deviceName, "MMX HEL Driver");
}

TEST_F(DeviceSelection, TheFirstOfTwoPassingHardwareDevicesWins) {
    d3d.devices = {Hardware(kFastGuid, "First", D3DCOLOR_RGB, DDBD_16),
                   Hardware(kOtherGuid, "Second", D3DCOLOR_RGB, DDBD_32),
                   Software(kSoftGuid, "Soft", D3DCOLOR_RGB)};
    ASSERT_EQ(HXPCreateDevice(D3DCOLOR_RGB), 1);
    EXPECT_EQ(debug.lines, (Lines{"HXP:HAL DeviceName :First 1234abcd\n", "HXP:I'll use HAL\n",
                                  "HXP:DeviceGuid 1234abcd\n"}));
    EXPECT_STREQ(g_hxp.deviceName, "First");
    // The depth comes from First's 16 bits, not from Second's 32.
    EXPECT_EQ(ddraw.zBufferDescription.dwZBufferBitDepth, 16u);
    EXPECT_EQ(CallsAfterEnumeration().back(), "d3d->CreateDevice(1234abcd, back)");
    // After First was accepted, the other two devices were still enumerated and answered
    // D3DENUMRET_OK.
    EXPECT_EQ(d3d.results, (std::vector<HRESULT>(3, D3DENUMRET_OK)));
}

TEST_F(DeviceSelection, AFailedHardwareDeviceHasNoSoftwareFallback) {
    d3d.devices = {Hardware(kFastGuid, "Fast 3D", D3DCOLOR_RGB, DDBD_16),
                   Software(kSoftGuid, "Soft", D3DCOLOR_RGB)};
    // GuidName of kFastGuid, so only the hardware creation fails.
    d3d.failing = {"1234abcd"};
    EXPECT_EQ(HXPCreateDevice(D3DCOLOR_RGB), 0);

    const Lines after = CallsAfterEnumeration();
    // The one CreateDevice is the hardware one; no software device is tried after it.
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const std::string& c) { return c.find("CreateDevice") != c.npos; }),
              1);
    ASSERT_GE(debug.lines.size(), 2u);
    EXPECT_EQ(Lines(debug.lines.end() - 2, debug.lines.end()),
              (Lines{"HXP:Can't Create Direct3DDevice2 from Direct3D2\n", kCleanupLine}));
    EXPECT_EQ(BoxTexts(boxes), Lines{"Direct3DDevice2の取得に失敗しました"});
    // The clean-up released what the selection had made.
    EXPECT_EQ(g_hxp.d3d, nullptr);
    EXPECT_EQ(g_hxp.zBuffer, nullptr);
    EXPECT_EQ(g_hxp.ddraw, nullptr);
    EXPECT_EQ(g_hxp.device, nullptr);
}

std::vector<SoftwareCase> SoftwareCases() {
    // For each model there is a row with nothing failing, one with MMX failing, and one where the
    // fallback fails too; the fallback is RGB for the RGB model and Ramp for MONO.
    return {
        {D3DCOLOR_RGB,
         {},
         {"MMX"},
         {"HXP:Created Direct3DDevice with MMX(HEL)\n"},
         "MMX HEL Driver",
         1,
         {}},
        {D3DCOLOR_MONO,
         {},
         {"MMX"},
         {"HXP:Created Direct3DDevice with MMX(HEL)\n"},
         "MMX HEL Driver",
         1,
         {}},
        {D3DCOLOR_RGB,
         {"MMX"},
         {"MMX", "RGB"},
         {"HXP:Created Direct3DDevice with RGB(HEL)\n"},
         "RGB Emulation",
         1,
         {}},
        {D3DCOLOR_MONO,
         {"MMX"},
         {"MMX", "Ramp"},
         {"HXP:Created Direct3DDevice with RAMP(HEL)\n"},
         "Ramp Emulation",
         1,
         {}},
        // The name and the line come before the result is known.
        {D3DCOLOR_RGB,
         {"MMX", "RGB"},
         {"MMX", "RGB"},
         {"HXP:Created Direct3DDevice with RGB(HEL)\n", "HXP:Failed to Create Direct3DDevice!\n",
          kCleanupLine},
         "RGB Emulation",
         0,
         {"Direct3DDeviceの生成に失敗しました"}},
        {D3DCOLOR_MONO,
         {"MMX", "Ramp"},
         {"MMX", "Ramp"},
         {"HXP:Created Direct3DDevice with RAMP(HEL)\n", "HXP:Failed to Create Direct3DDevice!\n",
          kCleanupLine},
         "Ramp Emulation",
         0,
         {"Direct3DDeviceの生成に失敗しました"}},
    };
}

// Trace label of the colour model number and the count of expected creations, such as "1 2" for
// MONO with MMX failing.
std::string Describe(const SoftwareCase& c) {
    return std::to_string(c.colorModel) + " " + std::to_string(c.created.size());
}

TEST_F(DeviceSelection, TheSoftwarePathFallsBackFromMmxByColourModel) {
    for (const SoftwareCase& c : SoftwareCases()) {
        SCOPED_TRACE(Describe(c));
        EXPECT_EQ(RunSoftwarePath(c), c.result);
        Lines created;
        // Keeps the text before the first comma of each CreateDevice argument list, which is the
        // device's GuidName.
        for (const std::string& arguments :
             ArgumentsOf(CallsAfterEnumeration(), "d3d->CreateDevice"))
            created.push_back(arguments.substr(0, arguments.find(',')));
        EXPECT_EQ(created, c.created);
        // The one hardware device never offers the requested model, so no HAL is recorded.
        EXPECT_EQ(g_hxp.halFound, 0);
    }
}

TEST_F(DeviceSelection, TheSoftwarePathMakesASixteenBitSystemMemoryZBuffer) {
    for (const SoftwareCase& c : SoftwareCases()) {
        SCOPED_TRACE(Describe(c));
        RunSoftwarePath(c);
        // Holds for the failing rows too, since the z-buffer is made before any device is tried.
        EXPECT_EQ(ddraw.zBufferDescription.ddsCaps.dwCaps, DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY);
        EXPECT_EQ(ddraw.zBufferDescription.dwZBufferBitDepth, 16u);
    }
}

TEST_F(DeviceSelection, TheSoftwarePathNamesTheDeviceItTries) {
    for (const SoftwareCase& c : SoftwareCases()) {
        SCOPED_TRACE(Describe(c));
        RunSoftwarePath(c);
        // Guards the iterator arithmetic on the next line.
        ASSERT_GE(debug.lines.size(), c.lastLines.size());
        EXPECT_EQ(Lines(debug.lines.end() - c.lastLines.size(), debug.lines.end()), c.lastLines);
        EXPECT_STREQ(g_hxp.deviceName, c.deviceName);
    }
}

TEST_F(DeviceSelection, TheSoftwarePathsFailureIsShownAndCleansUp) {
    for (const SoftwareCase& c : SoftwareCases()) {
        SCOPED_TRACE(Describe(c));
        RunSoftwarePath(c);
        EXPECT_EQ(BoxTexts(boxes), c.boxTexts);
        // A failure cleans up, which releases DirectDraw too.
        EXPECT_EQ(g_hxp.ddraw == nullptr, c.result == 0);
    }
}

TEST_F(DeviceSelection, OnlyTheFirstMatchingSoftwareDeviceIsReported) {
    // "Mono Only" lacks RGB and is skipped; "First RGB" offers RGB among its models and is the one
    // reported; "Second RGB" is never named.
    d3d.devices = {Software(kSoftGuid, "Mono Only", D3DCOLOR_MONO),
                   Software(kOtherGuid, "First RGB", D3DCOLOR_RGB | D3DCOLOR_MONO),
                   Software(kFastGuid, "Second RGB", D3DCOLOR_RGB)};
    ASSERT_EQ(HXPCreateDevice(D3DCOLOR_RGB), 1);
    // badf00d is kOtherGuid's Data1 printed by %x, which drops the leading zero.
    EXPECT_EQ(debug.lines.front(), "HXP:DeviceName :First RGB badf00d\n");
    EXPECT_EQ(std::count_if(debug.lines.begin(), debug.lines.end(),
                            [](const std::string& l) { return l.rfind("HXP:DeviceName", 0) == 0; }),
              1);
}

TEST_F(DeviceSelection, TheGuidLineShowsTheLastHardwareEverAccepted) {
    d3d.devices = {Software(kSoftGuid, "Soft", D3DCOLOR_RGB)};
    // Nothing accepted in this process yet.
    ASSERT_EQ(HXPCreateDevice(D3DCOLOR_RGB), 1);
    EXPECT_EQ(debug.lines[1], "HXP:DeviceGuid 0\n");

    // A hardware device accepted by an earlier set-up is still named after
    // HXPInitialize, which leaves halGuid alone; here hardware is disabled.
    GraphicsResetBlock& reset = g_hxp;
    // Only the GraphicsResetBlock part of g_hxp is reset; halGuid is then set to kOtherGuid, which
    // this enumeration does not contain.
    reset = GraphicsResetBlock{};
    g_hxp.halGuid = kOtherGuid;
    // The hardware Fast 3D entry is then ignored: no HAL lines appear, and halGuid keeps
    // kOtherGuid.
    g_hxp.hardwareDisabled = 1;
    g_hxp.ddraw = &ddraw;
    g_hxp.backSurface = &back;
    d3d.devices = {Hardware(kFastGuid, "Fast 3D", D3DCOLOR_RGB, DDBD_16),
                   Software(kSoftGuid, "Soft", D3DCOLOR_RGB)};
    debug.lines.clear();
    ASSERT_EQ(HXPCreateDevice(D3DCOLOR_RGB), 1);
    EXPECT_EQ(debug.lines, (Lines{"HXP:DeviceName :Soft 5ef7\n", "HXP:DeviceGuid badf00d\n",
                                  "HXP:Created Direct3DDevice with MMX(HEL)\n"}));
    EXPECT_EQ(g_hxp.halFound, 0);
    EXPECT_EQ(g_hxp.halGuid, kOtherGuid);
}

TEST_F(DeviceSelection, EveryEnumerationStartsAfresh) {
    // Stale values from before the call; the checks below show the enumeration replaced them.
    g_hxp.deviceChosen = 1;
    std::strcpy(g_hxp.deviceName, "stale");
    d3d.devices = {Software(kSoftGuid, "Soft", D3DCOLOR_RGB)};
    // Both the first try and its RGB fallback fail, so the call returns 0 after naming the RGB
    // device.
    d3d.failing = {"MMX", "RGB"};
    EXPECT_EQ(HXPCreateDevice(D3DCOLOR_RGB), 0);
    EXPECT_EQ(debug.lines.front(), "HXP:DeviceName :Soft 5ef7\n");
    EXPECT_STREQ(g_hxp.deviceName, "RGB Emulation");
}

TEST_F(DeviceSelection, AFailedQueryReleasesDirectDraw) {
    // Both are negative HRESULTs, so both count as a failed query.
    for (HRESULT failure : {E_NOINTERFACE, DDERR_GENERIC}) {
        SCOPED_TRACE(HexDigits(failure));
        log.calls.clear();
        debug.lines.clear();
        boxes.boxes.clear();
        g_hxp.ddraw = &ddraw;
        ddraw.queryResult = failure;
        EXPECT_EQ(HXPCreateDevice(D3DCOLOR_RGB), 0);
        // After the failed query, DirectDraw is released and nothing is enumerated.
        EXPECT_EQ(log.calls, (Lines{"ddraw->QueryInterface(IDirect3D2)", "ddraw->Release"}));
        EXPECT_EQ(debug.lines, Lines{"HXP:Error:Failed to QI Direct3D2 from DirectDraw\n"});
        EXPECT_EQ(BoxTexts(boxes), Lines{"Direct3D2インターフェイスの取得に失敗しました"});
        EXPECT_EQ(g_hxp.ddraw, nullptr);
    }
}

TEST_F(DeviceSelection, APositiveQueryResultCountsAsSuccess) {
    // S_FALSE is non-negative, so the fake hands out Direct3D and the selection goes on as on
    // S_OK.
    ddraw.queryResult = S_FALSE;
    d3d.devices = {Software(kSoftGuid, "Soft", D3DCOLOR_RGB)};
    EXPECT_EQ(HXPCreateDevice(D3DCOLOR_RGB), 1);
    EXPECT_EQ(g_hxp.device, &device);
}

TEST_F(DeviceSelection, ZBufferFailuresStopBeforeAnyDevice) {
    struct Case {
        HRESULT create;
        HRESULT attach;
        const char* text;
    };
    const Case cases[] = {
        {DDERR_OUTOFMEMORY, DD_OK, "Zバッファの生成に失敗しました"},
        {DD_OK, DDERR_CANNOTATTACHSURFACE, "Zバッファのアタッチに失敗しました"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        log.calls.clear();
        boxes.boxes.clear();
        g_hxp.ddraw = &ddraw;
        // Cleared each pass, so what the previous pass made is not carried into this one.
        g_hxp.zBuffer = nullptr;
        ddraw.createResult = c.create;
        back.attachResult = c.attach;
        d3d.devices = {Software(kSoftGuid, "Soft", D3DCOLOR_RGB)};
        EXPECT_EQ(HXPCreateDevice(D3DCOLOR_RGB), 0);
        EXPECT_EQ(BoxTexts(boxes), Lines{c.text});
        const Lines after = CallsAfterEnumeration();
        // No device creation is attempted after either z-buffer failure.
        EXPECT_TRUE(std::none_of(after.begin(), after.end(), [](const std::string& call) {
            return call.find("CreateDevice") != call.npos;
        }));
        // Nothing is released here: the caller's clean-up does that.
        EXPECT_EQ(g_hxp.ddraw, &ddraw);
    }
}

TEST_F(DeviceSelection, AnOverlongDeviceNameIsCutNotOverrun) {
    // Longer than both name fields, so both debug lines and deviceName are cut.
    const std::string longName(300, 'n');
    d3d.devices = {Software(kSoftGuid, longName, D3DCOLOR_RGB),
                   Hardware(kFastGuid, longName, D3DCOLOR_RGB, DDBD_16)};
    ASSERT_EQ(HXPCreateDevice(D3DCOLOR_RGB), 1);
    // Room is kept for eight hex digits; the line ends with its value.
    EXPECT_EQ(debug.lines[0], "HXP:DeviceName :" + std::string(173, 'n') + " 5ef7\n");
    EXPECT_EQ(debug.lines[1], "HXP:HAL DeviceName :" + std::string(169, 'n') + " 1234abcd\n");
    // 189 + a space + eight hex digits + the newline = 199.
    EXPECT_EQ(debug.lines[1].size(), 199u);
    // The stored name keeps 255 of the 300 characters.
    EXPECT_EQ(std::string(g_hxp.deviceName), std::string(255, 'n'));
}

// The real module, as the program loads it, on an off-screen 3D surface.
TEST(DeviceSelectionOfTheModule, TheMmxDeviceIsMadeForEitherColourModel) {
    for (int colorModel : {D3DCOLOR_RGB, D3DCOLOR_MONO}) {
        SCOPED_TRACE(colorModel);
        // Each colour model starts from an empty state.
        g_hxp = GraphicsState{};
        zv::testing::DebugCapture debug;
        zv::testing::MessageBoxRecorder boxes;
        HMODULE module = LoadLibraryA("ddraw.dll");
        ASSERT_NE(module, nullptr);
        auto create = reinterpret_cast<decltype(&DirectDrawCreate)>(
            GetProcAddress(module, "DirectDrawCreate"));
        // Fills g_hxp.ddraw directly from the loaded module's DirectDrawCreate.
        ASSERT_EQ(create(nullptr, &g_hxp.ddraw, nullptr), DD_OK);
        ASSERT_NO_FATAL_FAILURE(CreateOffscreenBackSurface(64, 48));

        ASSERT_EQ(HXPCreateDevice(colorModel), 1);
        // The first software device reported differs by model, although the MMX device is the one
        // created in both cases.
        const std::string first = colorModel == D3DCOLOR_RGB
                                      ? "HXP:DeviceName :MMX Emulation 881949a1\n"
                                      : "HXP:DeviceName :Ramp Emulation f2086b20\n";
        // No hardware was accepted in this fresh state, so the GUID line prints 0.
        EXPECT_EQ(debug.lines, (Lines{first, "HXP:DeviceGuid 0\n",
                                      "HXP:Created Direct3DDevice with MMX(HEL)\n"}));
        EXPECT_STREQ(g_hxp.deviceName, "MMX HEL Driver");
        ASSERT_NE(g_hxp.d3d, nullptr);
        ASSERT_NE(g_hxp.zBuffer, nullptr);
        ASSERT_NE(g_hxp.device, nullptr);
        DDSURFACEDESC z = {};
        // DirectDraw reads the size field to know which record to fill.
        z.dwSize = DDSURFACEDESC_SIZE;
        ASSERT_EQ(g_hxp.zBuffer->GetSurfaceDesc(&z), DD_OK);
        EXPECT_EQ(z.dwZBufferBitDepth, 16u);
        EXPECT_EQ(z.dwWidth, 64u);
        EXPECT_EQ(z.dwHeight, 48u);
        EXPECT_NE(z.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY, 0u);
        // The objects are released before their module is freed.
        HXPCleanup();
        FreeLibrary(module);
    }
    // No pointers into the freed module are left in g_hxp for later tests.
    g_hxp = GraphicsState{};
}

} // namespace
