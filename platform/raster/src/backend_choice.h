// Which backend runs: the table of a device's backend, and the automatic
// choice of the vectorised one with its ZEVRA_RASTER override.
#pragma once

#include <string>

#include "backend.h"

namespace zv::raster::detail {

// What a device asked to run `requested` runs: Sse2 for Avx2 on a CPU
// without AVX2.
Backend RunnableBackend(Backend requested);
const BackendOps& OpsOf(Backend runnable);

struct VectorBackendChoice {
    Backend backend;
    // The line for stderr when the value cannot be followed; empty otherwise.
    std::string complaint;
};
// The vectorised backend to use on a CPU with or without AVX2, given the
// value of ZEVRA_RASTER (null when unset). A value naming no backend, or one
// the CPU cannot run, gets the automatic choice and a complaint.
VectorBackendChoice ChooseVectorBackend(const char* value, bool cpuHasAvx2);

} // namespace zv::raster::detail
