// Which backend runs: what a device asks for, checked against the CPU, and
// its table; and the vectorised backend for the devices that leave the
// choice to the CPU, or to ZEVRA_RASTER.
#include "backend_choice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zv::raster {
namespace detail {
namespace {

bool CpuHasAvx2() {
    return __builtin_cpu_supports("avx2");
}

constexpr struct {
    const char* name;
    Backend backend;
} kNames[] = {
    {"reference", Backend::Reference},
    {"sse2", Backend::Sse2},
    {"avx2", Backend::Avx2},
};

const char* NameOf(Backend backend) {
    for (const auto& entry : kNames)
        if (entry.backend == backend)
            return entry.name;
    return "";
}

} // namespace

Backend RunnableBackend(Backend requested) {
    return requested == Backend::Avx2 && !CpuHasAvx2() ? Backend::Sse2 : requested;
}

const BackendOps& OpsOf(Backend runnable) {
    switch (runnable) {
    case Backend::Reference:
        return kReferenceOps;
    case Backend::Sse2:
        return kSse2Ops;
    default:
        return kAvx2Ops;
    }
}

VectorBackendChoice ChooseVectorBackend(const char* value, bool cpuHasAvx2) {
    const Backend automatic = cpuHasAvx2 ? Backend::Avx2 : Backend::Sse2;
    // Unset and empty alike leave the choice to the CPU.
    if (value == nullptr || *value == '\0')
        return {automatic, {}};
    const std::string fallback = std::string("; using ") + NameOf(automatic);
    for (const auto& entry : kNames) {
        if (std::strcmp(value, entry.name) != 0)
            continue;
        if (entry.backend == Backend::Avx2 && !cpuHasAvx2)
            return {automatic, "zevra: ZEVRA_RASTER=avx2 needs a CPU with AVX2" + fallback};
        return {entry.backend, {}};
    }
    return {automatic, std::string("zevra: ZEVRA_RASTER=") + value +
                           " is none of reference, sse2 and avx2" + fallback};
}

} // namespace detail

// Settled once per process, so that the complaint is printed once however
// many devices are made.
Backend BestVectorBackend() {
    static const Backend chosen = [] {
        const detail::VectorBackendChoice choice =
            detail::ChooseVectorBackend(std::getenv("ZEVRA_RASTER"), detail::CpuHasAvx2());
        if (!choice.complaint.empty())
            std::fprintf(stderr, "%s\n", choice.complaint.c_str());
        return choice.backend;
    }();
    return chosen;
}

} // namespace zv::raster
