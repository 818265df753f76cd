// Retained-mode devices: wrapping the Immediate Mode device, the settings
// the program gives them, and bad calls.
#include "retained_test.h"

#include <functional>

namespace {

using zv::d3drm::Device;
using zv::d3drm::LiveObject;

class Devices : public RetainedMode {};

// A new device takes a reference on both Immediate Mode objects it wraps and hands them back
// through Concrete as the very objects it was given.
TEST_F(Devices, HoldTheImmediateModeObjectsUntilReleased) {
    IDirect3DRMDevice2* created = NewDevice();
    ASSERT_NE(created, nullptr);
    // Two references on each fake: the one the test started with and the one the new device holds
    // while it lives.
    EXPECT_EQ(d3d.references, 2u);
    EXPECT_EQ(device.references, 2u);
    EXPECT_EQ(Concrete(created).Direct3D(), &d3d);
    EXPECT_EQ(Concrete(created).Direct3DDevice(), &device);

    void* asDevice = nullptr;
    // A successful QueryInterface adds a reference, so the device now carries two and needs the
    // two Releases below.
    EXPECT_EQ(created->QueryInterface(IID_IDirect3DRMDevice, &asDevice), S_OK);
    EXPECT_EQ(asDevice, static_cast<IDirect3DRMDevice*>(created));
    created->Release();
    // The first Release above returns the query's reference; this one drops the last and must
    // return 0.
    EXPECT_EQ(created->Release(), 0u);
}

TEST_F(Devices, KeepEachValidSettingAndRefuseTheRest) {
    // One snapshot of every setting the device reports. The defaulted == compares it whole, so a
    // case that changes one setting also proves the others kept their values.
    struct Reading {
        DWORD bufferCount, shades;
        D3DRMTEXTUREQUALITY textureQuality;
        D3DRMRENDERQUALITY quality;
        BOOL dither;
        bool operator==(const Reading&) const = default;
    };
    // What a new device reports before any setter runs. Every refused case must leave exactly this
    // reading.
    const Reading defaults = {1, 32, D3DRMTEXTURE_NEAREST, D3DRMRENDER_FLAT, TRUE};
    struct Case {
        const char* what;
        std::function<HRESULT(IDirect3DRMDevice2*)> set;
        HRESULT result;
        Reading after;
    };
    // Builds an expected reading as the defaults with one field changed. For example, setting
    // r.shades to 16 gives {1, 16, NEAREST, FLAT, TRUE}.
    auto with = [&](auto change) {
        Reading r = defaults;
        change(r);
        return r;
    };
    // Refused values sit beside accepted ones of the same setting. Two buffers pass but zero fail;
    // 16 and 1 shades pass as powers of two, but 0 and 24 fail. Texture qualities end at
    // LINEARMIPLINEAR, so 6 fails. Quality is refused for an unknown shade, light or fill part, or
    // for bits outside them. The quality column holds the raw number the device stores, not the
    // constant passed. Dither turns any nonzero value into TRUE, so 5 reads like the default.
    const Case cases[] = {
        {"two buffers", [](auto d) { return d->SetBufferCount(2); }, D3DRM_OK,
         with([](Reading& r) { r.bufferCount = 2; })},
        {"no buffer", [](auto d) { return d->SetBufferCount(0); }, D3DRMERR_BADVALUE, defaults},
        {"16 shades", [](auto d) { return d->SetShades(16); }, D3DRM_OK,
         with([](Reading& r) { r.shades = 16; })},
        {"one shade", [](auto d) { return d->SetShades(1); }, D3DRM_OK,
         with([](Reading& r) { r.shades = 1; })},
        {"no shades", [](auto d) { return d->SetShades(0); }, D3DRMERR_BADVALUE, defaults},
        {"shades not a power of two", [](auto d) { return d->SetShades(24); }, D3DRMERR_BADVALUE,
         defaults},
        {"linear textures", [](auto d) { return d->SetTextureQuality(D3DRMTEXTURE_LINEAR); },
         D3DRM_OK, with([](Reading& r) { r.textureQuality = D3DRMTEXTURE_LINEAR; })},
        {"last texture quality",
         [](auto d) { return d->SetTextureQuality(D3DRMTEXTURE_LINEARMIPLINEAR); }, D3DRM_OK,
         with([](Reading& r) { r.textureQuality = D3DRMTEXTURE_LINEARMIPLINEAR; })},
        {"unknown texture quality",
         [](auto d) { return d->SetTextureQuality(static_cast<D3DRMTEXTUREQUALITY>(6)); },
         D3DRMERR_BADVALUE, defaults},
        {"Gouraud", [](auto d) { return d->SetQuality(D3DRMRENDER_GOURAUD); }, D3DRM_OK,
         with([](Reading& r) { r.quality = 137; })},
        {"unlit wireframe Phong",
         [](auto d) { return d->SetQuality(D3DRMSHADE_PHONG | D3DRMFILL_WIREFRAME); }, D3DRM_OK,
         with([](Reading& r) { r.quality = 0x42; })},
        {"unknown shade mode", [](auto d) { return d->SetQuality(3 | D3DRMFILL_SOLID); },
         D3DRMERR_BADVALUE, defaults},
        {"unknown light mode", [](auto d) { return d->SetQuality(0x10 | D3DRMFILL_SOLID); },
         D3DRMERR_BADVALUE, defaults},
        {"unknown fill mode", [](auto d) { return d->SetQuality(0xC0); }, D3DRMERR_BADVALUE,
         defaults},
        {"bits beyond the modes", [](auto d) { return d->SetQuality(D3DRMRENDER_FLAT | 0x200); },
         D3DRMERR_BADVALUE, defaults},
        {"dither off", [](auto d) { return d->SetDither(FALSE); }, D3DRM_OK,
         with([](Reading& r) { r.dither = FALSE; })},
        {"any true value is TRUE", [](auto d) { return d->SetDither(5); }, D3DRM_OK, defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh device for each case, so no earlier case's setting can leak into this reading.
        IDirect3DRMDevice2* created = NewDevice();
        EXPECT_EQ(c.set(created), c.result);
        const Device& d = Concrete(created);
        // Reads the stored settings straight from the concrete Device, not back through the
        // interface.
        Reading now = {d.BufferCount(), d.Shades(), d.TextureQuality(), d.Quality(), d.Dither()};
        EXPECT_EQ(now, c.after);
        // The test holds the only reference, so the device is gone before the next case.
        created->Release();
    }
}

TEST_F(Devices, BadCreationsAreRefusedWithoutHarm) {
    // A device of another implementation, used only as a non-null value put into created so the
    // test can see the failing calls overwrite it.
    FakeRetainedDevice stale{"stale", log};
    IDirect3DRMDevice2* created = &stale;
    // A null out pointer is refused as a bad value even though both inputs are valid.
    EXPECT_EQ(rm->CreateDeviceFromD3D(&d3d, &device, nullptr), D3DRMERR_BADVALUE);
    // A missing Direct3D object is a bad object, and the out pointer is cleared rather than left
    // holding the stale value.
    EXPECT_EQ(rm->CreateDeviceFromD3D(nullptr, &device, &created), D3DRMERR_BADOBJECT);
    EXPECT_EQ(created, nullptr);
    // Made stale again so the next call has to clear it itself.
    created = &stale;
    EXPECT_EQ(rm->CreateDeviceFromD3D(&d3d, nullptr, &created), D3DRMERR_BADOBJECT);
    EXPECT_EQ(created, nullptr);
    // Only the retained-mode object is alive, so no refused call left a half-made device behind.
    EXPECT_EQ(LiveObject::Count(), 1);
}

TEST_F(Devices, UpdateWithNothingForcedBringsNothingUpToDate) {
    IDirect3DRMDevice2* created = NewDevice();
    // Update succeeds even when no ForceUpdate came before it.
    EXPECT_EQ(created->Update(), D3DRM_OK);
    // LastUpdate stays the zero-initialised rectangle, so no area was counted as brought up to
    // date.
    EXPECT_EQ(Concrete(created).LastUpdate(), (D3DRECT{}));
    created->Release();
}

} // namespace
