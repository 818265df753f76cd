// Prints the vectorised backend chosen for this process, asked for twice,
// and the one a device made with it runs; for the backend choice test.
#include <cstdio>

#include "raster_test_support.h"

int main() {
    using namespace zv::raster;
    const Backend first = BestVectorBackend(), second = BestVectorBackend();
    testing::Image target(8, 8, PixelFormat::XRGB8888);
    const Device device(first, target.surface());
    std::printf("%s %s %s\n", testing::backend_name(first).c_str(),
                testing::backend_name(second).c_str(),
                testing::backend_name(device.ActiveBackend()).c_str());
    return 0;
}
