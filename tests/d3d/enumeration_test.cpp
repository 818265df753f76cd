// What Direct3D reports of its devices and their texture formats, and which
// surfaces a device can be made on.
#include "d3d_test.h"

#include <cstring>

namespace {

// Holds copies of what one EnumDevices callback was given: the strings and the two descriptions.
// Later scribbling on the callback's arguments therefore can't reach a record.
struct DeviceRecord {
    GUID guid;
    std::string description;
    std::string name;
    D3DDEVICEDESC hardware;
    D3DDEVICEDESC software;
};

HRESULT CALLBACK RecordDevice(GUID* guid, LPSTR description, LPSTR name, LPD3DDEVICEDESC hardware,
                              LPD3DDEVICEDESC software, LPVOID context) {
    auto* records = static_cast<std::vector<DeviceRecord>*>(context);
    // The record is built before the scribbling below, and std::string copies the C strings, so
    // each record keeps the values as they were enumerated.
    records->push_back({*guid, description, name, *hardware, *software});
    // Scribbles on what it was given, which must change nothing for the next.
    std::memset(name, 'x', std::strlen(name));
    // Every byte of the software description becomes 0xFF, dwSize included. If the enumerator
    // reused this struct, the next device would arrive with a bogus size and caps.
    std::memset(software, 0xFF, sizeof *software);
    // Returning D3DENUMRET_OK asks for the next device, so the vector ends with one record per
    // device, in enumeration order.
    return D3DENUMRET_OK;
}

// Counts its calls through the int given as context and cancels on the first one. A count of 1
// with a D3D_OK result shows the enumerator stops at once and still reports success.
HRESULT CALLBACK CancelAfterOne(GUID*, LPSTR, LPSTR, LPD3DDEVICEDESC, LPD3DDEVICEDESC,
                                LPVOID context) {
    ++*static_cast<int*>(context);
    return D3DENUMRET_CANCEL;
}

// Copies each offered format into the vector given as context, keeping the order in which they are
// offered.
HRESULT CALLBACK RecordFormat(LPDDSURFACEDESC desc, LPVOID context) {
    static_cast<std::vector<DDSURFACEDESC>*>(context)->push_back(*desc);
    return D3DENUMRET_OK;
}

// Works like CancelAfterOne, but for EnumTextureFormats: it counts its calls and cancels on the
// first.
HRESULT CALLBACK CancelFormats(LPDDSURFACEDESC, LPVOID context) {
    ++*static_cast<int*>(context);
    return D3DENUMRET_CANCEL;
}

// memcmp compares every byte, padding included, so this passes only if the whole struct is zeroed
// apart from dwSize set to its full size.
bool AllZeroButSize(const D3DDEVICEDESC& desc) {
    D3DDEVICEDESC empty = {};
    empty.dwSize = sizeof empty;
    return std::memcmp(&desc, &empty, sizeof desc) == 0;
}

class Enumeration : public Direct3DTest {
protected:
    // The EXPECT records a failure but does not stop, so a failed enumeration still returns
    // whatever records were collected.
    std::vector<DeviceRecord> Devices() {
        std::vector<DeviceRecord> records;
        EXPECT_EQ(d3d->EnumDevices(RecordDevice, &records), D3D_OK);
        return records;
    }
};

TEST_F(Enumeration, TheSoftwareDevicesComeInTheirFallbackOrder) {
    const auto records = Devices();
    // The ASSERT stops the test here, so the loop never indexes the three parallel arrays past
    // their end.
    ASSERT_EQ(records.size(), 3u);
    const GUID guids[] = {IID_IDirect3DMMXDevice, IID_IDirect3DRGBDevice, IID_IDirect3DRampDevice};
    const char* names[] = {"MMX Emulation", "RGB Emulation", "Ramp Emulation"};
    const D3DCOLORMODEL models[] = {D3DCOLOR_RGB, D3DCOLOR_RGB, D3DCOLOR_MONO};
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const DeviceRecord& r = records[i];
        EXPECT_EQ(r.guid, guids[i]);
        EXPECT_EQ(r.name, names[i]);
        EXPECT_FALSE(r.description.empty());
        // Each device is software only: its hardware description is all zero apart from its size.
        EXPECT_TRUE(AllZeroButSize(r.hardware));
        EXPECT_EQ(r.software.dwSize, 204u);
        EXPECT_EQ(r.software.dcmColorModel, models[i]);
        EXPECT_EQ(r.software.dwDeviceZBufferBitDepth, DDBD_16 | DDBD_24 | DDBD_32);
        EXPECT_EQ(r.software.dwDeviceRenderBitDepth, DDBD_8 | DDBD_16 | DDBD_32);
        EXPECT_NE(r.software.dwFlags & D3DDD_COLORMODEL, 0u);
        EXPECT_NE(r.software.dwFlags & D3DDD_DEVICEZBUFFERBITDEPTH, 0u);
        EXPECT_NE(r.software.dwDevCaps & D3DDEVCAPS_DRAWPRIMTLVERTEX, 0u);
        EXPECT_EQ(r.software.dpcTriCaps.dwTextureFilterCaps,
                  D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR);
    }
    // The MMX device names the vector unit it runs on.
    EXPECT_TRUE(records[0].description.find("SSE2") != std::string::npos ||
                records[0].description.find("AVX2") != std::string::npos)
        << records[0].description;
    // The RGB device's description must contain "scalar", while the MMX device names a vector
    // unit.
    EXPECT_NE(records[1].description.find("scalar"), std::string::npos);
}

// GetCaps must return byte for byte the software description seen at enumeration. RecordDevice
// filled the enumerator's copy with 0xFF, so a match also shows GetCaps doesn't hand back that
// memory.
TEST_F(Enumeration, ADeviceDescribesItselfAsItWasEnumerated) {
    const auto records = Devices();
    auto target = Target(8, 8);
    for (const DeviceRecord& r : records) {
        SCOPED_TRACE(r.name);
        auto device = Device(target.Get(), r.guid);
        ASSERT_TRUE(device);
        D3DDEVICEDESC hardware = {}, software = {};
        hardware.dwSize = software.dwSize = sizeof(D3DDEVICEDESC);
        ASSERT_EQ(device->GetCaps(&hardware, &software), D3D_OK);
        EXPECT_TRUE(AllZeroButSize(hardware));
        EXPECT_EQ(std::memcmp(&software, &r.software, sizeof software), 0);
        // A dwSize of 100 and, on the next call, a null hardware pointer are both rejected.
        software.dwSize = 100;
        EXPECT_EQ(device->GetCaps(&hardware, &software), DDERR_INVALIDPARAMS);
        EXPECT_EQ(device->GetCaps(nullptr, &software), DDERR_INVALIDPARAMS);
    }
}

TEST_F(Enumeration, CallbacksStopTheEnumerationsWhenTheyCancel) {
    int devices = 0;
    EXPECT_EQ(d3d->EnumDevices(CancelAfterOne, &devices), D3D_OK);
    EXPECT_EQ(devices, 1);
    // A null callback is rejected with DDERR_INVALIDPARAMS rather than called.
    EXPECT_EQ(d3d->EnumDevices(nullptr, nullptr), DDERR_INVALIDPARAMS);

    auto target = Target(8, 8);
    auto device = Device(target.Get());
    int formats = 0;
    EXPECT_EQ(device->EnumTextureFormats(CancelFormats, &formats), D3D_OK);
    EXPECT_EQ(formats, 1);
    EXPECT_EQ(device->EnumTextureFormats(nullptr, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(Enumeration, EveryTextureFormatOfferedIsSampled) {
    // The third argument 0 gives a target with no Z buffer, as in the "no Z buffer" case below.
    auto target = Target(4, 4, 0);
    auto device = Device(target.Get());
    auto viewport = Viewport(device.Get());
    std::vector<DDSURFACEDESC> offered;
    ASSERT_EQ(device->EnumTextureFormats(RecordFormat, &offered), D3D_OK);

    struct Expected {
        DDPIXELFORMAT format;
        // A pixel of that format that means pure red, and its byte count.
        uint32_t red;
        int bytes;
    };
    // Each red value is that format's red field filled. For 565, 0xF800 sets the top five bits.
    // For argb1555, 0xFC00 adds the alpha bit 0x8000 to red 0x7C00. For the palettised format, 7
    // is the palette index.
    const Expected expected[] = {
        {kPalette8, 7, 1},          {kRgb565, 0xF800, 2},   {kXrgb1555, 0x7C00, 2},
        {kArgb1555, 0xFC00, 2},     {kRgb888, 0xFF0000, 3}, {kXrgb8888, 0xFF0000, 4},
        {kArgb8888, 0xFFFF0000, 4},
    };
    ASSERT_EQ(offered.size(), std::size(expected));
    // Entry 7 is full red, and entries 1 to 6 are value-initialised to zero, so index 7 is the
    // only red entry.
    auto palette = Palette({{0, 0, 0, 0}, {}, {}, {}, {}, {}, {}, {255, 0, 0, 0}});
    for (size_t i = 0; i < offered.size(); ++i) {
        SCOPED_TRACE(i);
        const DDSURFACEDESC& desc = offered[i];
        EXPECT_EQ(desc.dwSize, 108u);
        EXPECT_EQ(desc.dwFlags, DDSD_CAPS | DDSD_PIXELFORMAT);
        EXPECT_EQ(desc.ddsCaps.dwCaps, DDSCAPS_TEXTURE);
        EXPECT_EQ(std::memcmp(&desc.ddpfPixelFormat, &expected[i].format, sizeof(DDPIXELFORMAT)),
                  0);

        auto texture = TextureSurface(2, 2, desc.ddpfPixelFormat);
        ASSERT_TRUE(texture);
        if (expected[i].bytes == 1) {
            ASSERT_EQ(texture->SetPalette(palette.Get()), DD_OK);
        }
        // All four texels get the same red. The sampled colour then can't depend on filtering or
        // on which texel a pixel lands on.
        WritePixels(texture.Get(), expected[i].bytes, std::vector<uint32_t>(4, expected[i].red));
        const D3DTEXTUREHANDLE handle = HandleOf(texture.Get(), device.Get());
        ASSERT_NE(handle, 0u);
        ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, handle), D3D_OK);
        ASSERT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(0, 0, 4, 4)), D3D_OK);
        EXPECT_EQ(Colours(target.Get()), std::vector<uint32_t>(16, 0xFF0000));
        // Clearing the target to black means a format that draws nothing can't pass on the
        // previous format's red.
        WritePixels(target.Get(), 4, std::vector<uint32_t>(16, 0));
    }
}

TEST_F(Enumeration, SurfacesADeviceCannotBeMadeOn) {
    struct Case {
        const char* name;
        GUID guid;
        Com<IDirectDrawSurface> surface;
        HRESULT result;
    };
    auto lost = Target(8, 8);
    // The target is lost before the cases run, so the "lost target" case meets a surface already
    // in that state.
    ASSERT_EQ(Lose(lost.Get()), DD_OK);
    auto deep = Offscreen(8, 8, &kXrgb8888, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    auto ownZ = ZBuffer(8, 8, 24);
    // This offscreen surface has 3D caps and its own 24-bit Z buffer attached. A device made on it
    // must succeed.
    ASSERT_EQ(deep->AddAttachedSurface(ownZ.Get()), DD_OK);
    // This GUID matches none of the three enumerated devices.
    const GUID unknown = {0x12345678, 0, 0, {}};
    Case cases[] = {
        {"unknown device", unknown, Target(8, 8), D3DERR_INVALID_DEVICE},
        {"no 3D caps", IID_IDirect3DMMXDevice, Offscreen(8, 8, &kXrgb8888), DDERR_INVALIDCAPS},
        {"no surface", IID_IDirect3DRGBDevice, nullptr, DDERR_INVALIDPARAMS},
        {"a texture", IID_IDirect3DRGBDevice, TextureSurface(8, 8, kXrgb8888), DDERR_INVALIDCAPS},
        {"24-bit target", IID_IDirect3DMMXDevice, Target(8, 8, 16, kRgb888),
         DDERR_INVALIDPIXELFORMAT},
        {"alpha target", IID_IDirect3DMMXDevice, Target(8, 8, 16, kArgb8888),
         DDERR_INVALIDPIXELFORMAT},
        {"blue-first target", IID_IDirect3DRampDevice, Target(8, 8, 16, kXbgr8888),
         DDERR_INVALIDPIXELFORMAT},
        {"lost target", IID_IDirect3DMMXDevice, lost, DDERR_SURFACELOST},
        {"24-bit Z buffer", IID_IDirect3DMMXDevice, deep, D3D_OK},
        {"32-bit Z buffer", IID_IDirect3DRGBDevice, Target(8, 8, 32), D3D_OK},
        {"565 target", IID_IDirect3DRGBDevice, Target(8, 8, 16, kRgb565), D3D_OK},
        {"555 target", IID_IDirect3DRampDevice, Target(8, 8, 16, kXrgb1555), D3D_OK},
        {"palettised target", IID_IDirect3DMMXDevice, Target(8, 8, 16, kPalette8), D3D_OK},
        {"no Z buffer", IID_IDirect3DMMXDevice, Target(8, 8, 0), D3D_OK},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The out pointer starts as a non-null value, the case's address. The next check then
        // shows that a failing CreateDevice writes nullptr instead of leaving it untouched.
        IDirect3DDevice2* device = reinterpret_cast<IDirect3DDevice2*>(&c);
        EXPECT_EQ(d3d->CreateDevice(c.guid, c.surface.Get(), &device), c.result);
        EXPECT_EQ(device != nullptr, c.result == D3D_OK);
        if (device != nullptr)
            device->Release();
    }
    // A null out pointer is rejected even on a surface that accepts a device.
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DMMXDevice, deep.Get(), nullptr), DDERR_INVALIDPARAMS);
}

// With a non-null outer unknown, both creators fail and leave their out pointers null. A null out
// pointer is rejected before aggregation is considered.
TEST_F(Enumeration, ObjectsAreNotAggregated) {
    IDirect3DMaterial2* material = nullptr;
    IDirect3DViewport2* viewport = nullptr;
    EXPECT_EQ(d3d->CreateMaterial(&material, d3d.Get()), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(d3d->CreateViewport(&viewport, d3d.Get()), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(material, nullptr);
    EXPECT_EQ(viewport, nullptr);
    EXPECT_EQ(d3d->CreateMaterial(nullptr, nullptr), DDERR_INVALIDPARAMS);
}

// An AddRef and Release pair reads the current count, because Release returns the count that
// remains. If the count with Direct3D alive is 3, it must be 2 after d3d.Reset, which shows
// Direct3D held exactly one reference.
TEST_F(Enumeration, Direct3DKeepsItsDirectDrawAlive) {
    IDirectDraw* raw = directDraw.Get();
    raw->AddRef();
    const ULONG withDirect3D = raw->Release();
    d3d.Reset();
    raw->AddRef();
    EXPECT_EQ(raw->Release(), withDirect3D - 1);
}

} // namespace
