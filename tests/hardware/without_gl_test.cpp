// The hardware device forced on, with an EGL that fails at one step or
// lacks a function (a stand-in library found first on the library path): the
// device is not offered, the driver reports no 3D, and the software devices
// draw as ever.
#include "d3d_test.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

class WithoutGlTest : public Direct3DTest {
protected:
    // The stand-in is loaded first, so that the module's dlopen of
    // "libEGL.so.1" finds it by its name.
    static void SetUpTestSuite() {
        setenv("ZV_FAKE_EGL_FAILS", ZV_FAKE_EGL_STEP, 1);
        fakeEgl_ = dlopen(ZV_FAKE_EGL, RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(fakeEgl_, nullptr) << dlerror();
        Direct3DTest::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        Direct3DTest::TearDownTestSuite();
        dlclose(fakeEgl_);
    }
    static inline void* fakeEgl_ = nullptr;
};

TEST_F(WithoutGlTest, TheHardwareDeviceIsNotOfferedAndTheSoftwareDevicesServe) {
    SCOPED_TRACE(ZV_FAKE_EGL_STEP);
    ASSERT_NE(fakeEgl_, nullptr);
    DDCAPS driver = {};
    driver.dwSize = sizeof driver;
    ASSERT_EQ(directDraw->GetCaps(&driver, nullptr), DD_OK);
    EXPECT_EQ(driver.dwCaps & DDCAPS_3D, 0u);
    EXPECT_EQ(driver.ddsCaps.dwCaps & DDSCAPS_TEXTURE, 0u);

    std::vector<GUID> devices;
    auto callback = [](LPGUID guid, LPSTR, LPSTR, LPD3DDEVICEDESC, LPD3DDEVICEDESC,
                       LPVOID context) -> HRESULT {
        static_cast<std::vector<GUID>*>(context)->push_back(*guid);
        return D3DENUMRET_OK;
    };
    ASSERT_EQ(d3d->EnumDevices(callback, &devices), D3D_OK);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_TRUE(IsEqualGUID(devices[0], IID_IDirect3DMMXDevice));

    Com<IDirectDrawSurface> target = Target(8, 8);
    Com<IDirect3DDevice2> hardware;
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target.Get(), hardware.Put()),
              D3DERR_INVALID_DEVICE);
    Com<IDirect3DDevice2> device = Device(target.Get(), IID_IDirect3DMMXDevice);
    ASSERT_TRUE(device);
    Com<IDirect3DViewport2> viewport = Viewport(device.Get());
    ClearDepth(viewport.Get());
    EXPECT_EQ(DrawScene(device.Get(), D3DPT_TRIANGLEFAN, Quad(0, 0, 8, 8, 0xFF00FF00)), D3D_OK);
    EXPECT_EQ(ColourAt(target.Get(), 3, 3), 0x00FF00u);
}

} // namespace
