// The rasterise-and-shade stage, one implementation per backend. Each scans
// the covered pixels of one set-up triangle and shades them in place.
#pragma once

#include "setup.h"

namespace zv::raster::detail {

using RasteriseFn = void (*)(const DrawState&, const Shading&, const RasterTriangle&);
// Two triangles whose coverage cannot overlap (neighbours across a shared
// edge, same winding), so it does not matter which is shaded first.
using RasterisePairFn = void (*)(const DrawState&, const Shading&, const RasterTriangle&,
                                 const Shading&, const RasterTriangle&);

void RasteriseReference(const DrawState& state, const Shading& shading, const RasterTriangle& tri);
void RasteriseSse2(const DrawState& state, const Shading& shading, const RasterTriangle& tri);
void RasteriseAvx2(const DrawState& state, const Shading& shading, const RasterTriangle& tri);
void RasterisePairSse2(const DrawState& state, const Shading& a, const RasterTriangle& ta,
                       const Shading& b, const RasterTriangle& tb);
void RasterisePairAvx2(const DrawState& state, const Shading& a, const RasterTriangle& ta,
                       const Shading& b, const RasterTriangle& tb);
// A pair from SetupBoxPairAvx2(), shaded as RasterisePairAvx2() shades the
// two triangles when they take its fast path; false, with nothing drawn,
// where they would not.
bool RasteriseBoxPairAvx2(const DrawState& state, const BoxPair& pair);

} // namespace zv::raster::detail
