// The vectorised backend the device chooses, and ZEVRA_RASTER in its place:
// what each value gives, and what is said when it cannot be followed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "backend_choice.h"
#include "raster_test_support.h"

namespace zv::raster::testing {
namespace {

using detail::ChooseVectorBackend;

// The value must match a backend name exactly: "AVX2" and "sse2 " are rejected. Unset, empty or
// rejected values fall back to the widest backend the CPU has, as does avx2 on a CPU without AVX2.
// Only the fallbacks for a named or unknown value come with a complaint.
TEST(BackendChoice, EachValueOnEachCpu) {
    const struct {
        const char* value; // null: unset
        bool avx2;
        Backend backend;
        const char* complaint;
    } cases[] = {
        {nullptr, true, Backend::Avx2, ""},
        {nullptr, false, Backend::Sse2, ""},
        {"", true, Backend::Avx2, ""},
        {"reference", true, Backend::Reference, ""},
        {"reference", false, Backend::Reference, ""},
        {"sse2", true, Backend::Sse2, ""},
        {"sse2", false, Backend::Sse2, ""},
        {"avx2", true, Backend::Avx2, ""},
        {"avx2", false, Backend::Sse2,
         "zevra: ZEVRA_RASTER=avx2 needs a CPU with AVX2; using sse2"},
        {"AVX2", true, Backend::Avx2,
         "zevra: ZEVRA_RASTER=AVX2 is none of reference, sse2 and avx2; using avx2"},
        {"mmx", false, Backend::Sse2,
         "zevra: ZEVRA_RASTER=mmx is none of reference, sse2 and avx2; using sse2"},
        {"sse2 ", true, Backend::Avx2,
         "zevra: ZEVRA_RASTER=sse2  is none of reference, sse2 and avx2; using avx2"},
    };
    for (const auto& c : cases) {
        const detail::VectorBackendChoice choice = ChooseVectorBackend(c.value, c.avx2);
        // The case's name carries the value and the CPU flag into any failure message.
        const std::string name =
            std::string(c.value ? c.value : "(unset)") + (c.avx2 ? " with AVX2" : " without AVX2");
        EXPECT_EQ(backend_name(choice.backend), backend_name(c.backend)) << name;
        EXPECT_EQ(choice.complaint, c.complaint) << name;
    }
}

// The probe prints what BestVectorBackend() gives, asked twice, and what a
// device made with it runs.
std::string Probe(const std::string& environment) {
    // "env -u" unsets the variable, and env can also set it for the probe alone. ZV_BACKEND_PROBE
    // is a literal joined to the text. 2>&1 puts any complaint in the captured output, ahead of
    // the names.
    const std::string command = "env " + environment + " " ZV_BACKEND_PROBE " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "cannot run " + command;
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    // Only the output is compared; the probe's exit status is not checked.
    pclose(pipe);
    return output;
}

TEST(BackendChoice, TheEnvironmentDecidesOnceAndSaysSoOnce) {
    // The probe runs on this machine, so the expected widest backend follows this CPU.
    const bool avx2 = __builtin_cpu_supports("avx2");
    const std::string widest = avx2 ? "Avx2" : "Sse2";
    // The same name three times shows the two calls and the device agree. The single complaint
    // line in the expected output shows it is printed once.
    const std::string ran = widest + " " + widest + " " + widest + "\n";
    const std::string using_widest = std::string("; using ") + (avx2 ? "avx2" : "sse2") + "\n";
    const struct {
        const char* environment;
        std::string output;
    } cases[] = {
        {"-u ZEVRA_RASTER", ran},
        {"ZEVRA_RASTER=", ran},
        {"ZEVRA_RASTER=reference", "Reference Reference Reference\n"},
        {"ZEVRA_RASTER=sse2", "Sse2 Sse2 Sse2\n"},
        {"ZEVRA_RASTER=avx2",
         avx2 ? ran : "zevra: ZEVRA_RASTER=avx2 needs a CPU with AVX2" + using_widest + ran},
        {"ZEVRA_RASTER=fastest",
         "zevra: ZEVRA_RASTER=fastest is none of reference, sse2 and avx2" + using_widest + ran},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Probe(c.environment), c.output) << c.environment;
}

} // namespace
} // namespace zv::raster::testing
