// The vectorised backends' entry: a fast path when the state allows one,
// else the chunk shader over 32- or 64-bit edge values. Included by each
// backend file after its lane type.
#pragma once

#include "backend.h"
#include "shade_chunk.h"
#include "shade_fast.h"

namespace zv::raster::detail {
namespace {

// Pairs of triangles sharing an edge take a fast path when that edge is found.
template <class V>
bool rasterise_fast_pair(const DrawState& st, const Edges<6>& g, const Shading& sa,
                         const Shading& sb) {
  Edges<5> shared;
  if (!find_shared_edge(g, shared)) return false;
  uint32_t z = 0;
  if (fills_box(shared, st.row_width, V::N / kFastRows<V>) &&
      (!st.depth_test || constant_depth(sa, sb, z)))
    shade_fast_box<V>(st, shared, sa, sb, z);
  else shade_fast<V, true>(st, shared, sa, sb);
  return true;
}

// Scans the union of the triangles' boxes in chunks of N lanes.
template <class V, bool kPair>
void rasterise_any(const DrawState& st, const Shading& sa, const RasterTriangle& ta,
                   const Shading& sb, const RasterTriangle& tb) {
  if (st.row_width < V::N) {  // chunks must not leave the row
    rasterise_reference(st, sa, ta);
    if constexpr (kPair) rasterise_reference(st, sb, tb);
    return;
  }
  Edges<kPair ? 6 : 3> g;
  const bool narrow = union_edges(ta, tb, V::N, g);
  if (narrow && fast_path_eligible<V, kPair>(st, sa, sb)) {
    if constexpr (!kPair) return shade_fast<V, false>(st, g, sa, sb);
    else if (rasterise_fast_pair<V>(st, g, sa, sb)) return;
  }
  ChunkShader<V, kPair> shader(st, sa, sb);
  if (narrow) shade_chunks_narrow<V, kPair>(st, g, shader);
  else shade_chunks_wide<V, kPair>(st, g, shader);
}

template <class V>
void rasterise_vector(const DrawState& st, const Shading& sh, const RasterTriangle& t) {
  rasterise_any<V, false>(st, sh, t, sh, t);
}

template <class V>
void rasterise_vector_pair(const DrawState& st, const Shading& sa, const RasterTriangle& ta,
                           const Shading& sb, const RasterTriangle& tb) {
  rasterise_any<V, true>(st, sa, ta, sb, tb);
}

}  // namespace
}  // namespace zv::raster::detail
