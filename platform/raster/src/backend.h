// A backend: one table of operations per backend file, the set-up of
// wrapped texture planes and of pairs, and the rasterise-and-shade of a
// triangle, a pair and a box pair, chosen when a device is made. A path the
// backend lacks is a null entry, and the draw takes the general path in its
// place. Each rasterise entry scans the covered pixels of its set-up
// triangles and shades them in place.
#pragma once

#include "setup.h"

namespace zv::raster::detail {

using RasteriseFn = void (*)(const DrawState&, const Shading&, const RasterTriangle&);
// Two triangles whose coverage cannot overlap (neighbours across a shared
// edge, same winding), so it does not matter which is shaded first.
using RasterisePairFn = void (*)(const DrawState&, const Shading&, const RasterTriangle&,
                                 const Shading&, const RasterTriangle&);
using BoxPairSetupFn = bool (*)(const DrawState&, const TLVertex fan[4], BoxPair&);
// A set-up box pair shaded as the pair path shades its two triangles when
// they take its fast path; false, with nothing drawn, where they would not.
using RasteriseBoxPairFn = bool (*)(const DrawState&, const BoxPair&);

struct BackendOps {
    WrappedPlanesFn wrappedPlanes;
    PairSetupFn pairSetup; // null: each triangle is set up alone
    RasteriseFn rasterise;
    RasterisePairFn rasterisePair; // null: neighbours are scanned one by one
    // Both null where a fan of four is never drawn as one box.
    BoxPairSetupFn boxPairSetup;
    RasteriseBoxPairFn rasteriseBoxPair;
};

extern const BackendOps kReferenceOps; // backend_reference.cpp
extern const BackendOps kSse2Ops;      // backend_sse2.cpp
extern const BackendOps kAvx2Ops;      // backend_avx2.cpp, for CPUs with AVX2 only

// Also the vectorised backends' way with rows narrower than their lanes.
void RasteriseReference(const DrawState& state, const Shading& shading, const RasterTriangle& tri);

} // namespace zv::raster::detail
