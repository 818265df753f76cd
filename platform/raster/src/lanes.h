// The lane abstraction the vectorised stages are written over. A lane type V
// (one per instruction set, in its backend file) holds N lanes of 32 bits as
// V::I (integers, also masks: all bits set or none) and V::F (floats), and
// V::Packed16 for lanes narrowed to 16 bits. Every float operation of the
// stages happens in the same order as in the scalar helpers of pixel.h, and
// what has no vector form calls those helpers lane by lane, so the bytes match
// the reference backend exactly.
//
// These headers are included after the target options of the backend are in
// force; they live in an unnamed namespace so each backend gets its own copy.
#pragma once

#include <cstdint>

#include "setup.h"

namespace zv::raster::detail {
namespace {

// Lanes spilled to memory, for the steps done lane by lane.
template <class V> struct Spill {
    alignas(32) int32_t i[V::N];
    alignas(32) float f[V::N];
};

} // namespace
} // namespace zv::raster::detail
