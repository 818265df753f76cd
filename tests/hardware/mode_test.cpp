// ZEVRA_HARDWARE as the module reads it, in a program of its own for each
// value (the module reads it once per process): "off" offers no hardware
// device anywhere, and a value that is none of the three is reported once on
// standard error and taken as "auto".
#include "d3d_test.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// Standard error, as the module writes it while the function runs.
template <class Function> std::string StandardErrorOf(Function function) {
    std::fflush(stderr);
    const std::string file = ::testing::TempDir() + "zevra-mode-stderr-" + std::to_string(getpid());
    const int saved = dup(STDERR_FILENO);
    const int into = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(into, STDERR_FILENO);
    close(into);
    function();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    return text;
}

class HardwareModeTest : public Direct3DTest {
protected:
    bool HardwareOffered() {
        bool offered = false;
        auto callback = [](LPGUID guid, LPSTR, LPSTR, LPD3DDEVICEDESC, LPD3DDEVICEDESC,
                           LPVOID context) -> HRESULT {
            if (IsEqualGUID(*guid, IID_IDirect3DHALDevice))
                *static_cast<bool*>(context) = true;
            return D3DENUMRET_OK;
        };
        EXPECT_EQ(d3d->EnumDevices(callback, &offered), D3D_OK);
        return offered;
    }
    DWORD DriverCaps() {
        DDCAPS driver = {};
        driver.dwSize = sizeof driver;
        EXPECT_EQ(directDraw->GetCaps(&driver, nullptr), DD_OK);
        return driver.dwCaps;
    }
};

TEST_F(HardwareModeTest, TheValueDecidesWhetherTheHardwareDeviceIsOffered) {
    const std::string mode = std::getenv("ZEVRA_HARDWARE");
    bool offered = true;
    DWORD caps = 0;
    const std::string said = StandardErrorOf([&] {
        caps = DriverCaps();
        offered = HardwareOffered();
        DriverCaps();
        HardwareOffered();
    });
    if (mode == "off") {
        EXPECT_EQ(said, "");
        EXPECT_FALSE(offered);
        EXPECT_EQ(caps & DDCAPS_3D, 0u);
        // The software devices serve as ever.
        Com<IDirectDrawSurface> target = Target(8, 8);
        Com<IDirect3DDevice2> device;
        EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, target.Get(), device.Put()),
                  D3DERR_INVALID_DEVICE);
        EXPECT_TRUE(Device(target.Get(), IID_IDirect3DMMXDevice));
    } else {
        EXPECT_EQ(said, std::string(program_invocation_short_name) + ": ZEVRA_HARDWARE=" + mode +
                            " is none of auto, force and off; taken as auto\n");
        // As auto: offered exactly when the driver reports 3D.
        EXPECT_EQ(offered, (caps & DDCAPS_3D) != 0);
    }
}

} // namespace
