// A short seeded random session (the soak driver of scripts/soak.sh): the
// program survives it, still draws, keeps its memory and ends with status 0.
#include "desktop.h"

#include <gtest/gtest.h>

#include <string>

namespace zv::e2e {
namespace {

TEST(Soak, TwentySecondsOfRandomInputLeaveItRunningDrawingAndEndingWithZero) {
    int status = -1;
    std::string report = Output(
        std::string(ZV_E2E_SOAK) + " --seconds 20 --seed 7 --warmup 6 --sample 5 2>&1", &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_NE(report.find("exit status: 0\n"), std::string::npos) << report;
}

} // namespace
} // namespace zv::e2e
