// Triangle setup, shared by every backend: snapping to the sub-pixel grid,
// culling, clipping to the guard band, edge functions with the top-left fill
// rule, and the attribute planes the shading stage evaluates.
#pragma once

#include <cstdint>

#include "pixel.h"
#include "zv/raster.h"

namespace zv::raster::detail {

struct DrawState;
struct FixedPlane;
struct SetUp;
struct TriangleInput;

// Where the attribute planes of a triangle are worked out from: its first
// vertex, its edges from there, twice its signed area and the reference
// point the planes are relative to.
struct PlaneFrame {
    double x0, y0;
    double dx1, dy1, dx2, dy2, area;
    double xref, yref;
    double invArea = 0.0;
};

// The planes of the two wrapped texture coordinates (tu, tv) of the three
// vertices. Every backend gets the same bits; the vectorised ones work out
// both coordinates at once.
using WrappedPlanesFn = void (*)(const PlaneFrame& frame, const TLVertex* const v[3],
                                 FixedPlane& su, FixedPlane& sv);

// How two triangles were set up: apart, as two SetupTriangle() calls; in one
// pass; or in one pass with their planes worked out together as well.
enum class PairSetUp : uint8_t { Apart, Together, PlanesTogether };

// Sets up two triangles together, as two SetupTriangle() calls would; Apart,
// with nothing set up, where it cannot (a vertex outside the guard band).
using PairSetupFn = PairSetUp (*)(const DrawState& state, const TriangleInput& a,
                                  const TriangleInput& b, SetUp& outA, SetUp& outB);

// Render states decoded once per draw call.
struct DrawState {
    WrappedPlanesFn wrappedPlanes;
    PairSetupFn pairSetup; // null where the backend has none
    TargetView target;
    Rect clip;        // inside every surface in use
    int32_t rowWidth; // of the narrowest surface in use
    bool depthTest;
    bool depthWrite;
    uint32_t depthFunc;
    uint8_t* depthPixels;
    int32_t depthPitch;
    PixelFormat depthFormat;
    uint32_t cull;
    bool flat;
    bool perspectiveEnabled;
    bool textured;
    TextureView texture;
    SamplerState magnify, minify;
    uint32_t textureBlend;
    bool blend;
    uint32_t srcBlend, dstBlend;
};

// a(x, y) = ref + dx * (x - xref) + dy * (y - yref), rows first.
struct Plane {
    float ref = 0, dx = 0, dy = 0;
    float Row(float fy) const { return ref + dy * fy; }
    float At(float fx, float fy) const { return Row(fy) + dx * fx; }
};

// The same for a coordinate that wraps, as a 32-bit fraction of its period:
// modular arithmetic, exact in any order and however far it drifts.
struct FixedPlane {
    uint32_t ref = 0, dx = 0, dy = 0;
    uint32_t Row(int32_t fy) const { return ref + dy * static_cast<uint32_t>(fy); }
    uint32_t At(int32_t fx, int32_t fy) const { return Row(fy) + dx * static_cast<uint32_t>(fx); }
};

// Attribute planes of one submitted triangle. With `perspective` the colour
// and texture planes hold attribute * rhw and are divided by `rhw` per pixel.
struct Shading {
    int32_t xref, yref;
    bool clockwise; // on screen
    bool perspective;
    bool gouraud;
    bool minify;
    bool wrappedUv; // affine with both axes wrapping: texture coordinates in su, sv
    uint32_t flatColor;
    Plane z, rhw, u, v, a, r, g, b;
    FixedPlane su, sv;
};

// Sub-pixel precision of the snapped vertices.
constexpr int kSubBits = 4;
constexpr int64_t kSub = 1 << kSubBits;
// Vertices beyond this many pixels from the origin are clipped geometrically
// first, so edge products stay far inside 64 bits.
constexpr double kGuardBand = 16384.0;

// One triangle ready to scan: a pixel (x, y) of the box is covered when all
// three e[i] + ex[i] * (x - x0) + ey[i] * (y - y0) are >= 0.
struct RasterTriangle {
    int32_t x0, y0, x1, y1; // inclusive, inside the clip rectangle
    int64_t e[3], ex[3], ey[3];
};

// A guard-band clip of a triangle gives a polygon of at most 7 vertices.
constexpr int kMaxRasterTriangles = 5;

// One submitted triangle: its vertices in the primitive's order and the
// colour flat shading uses.
struct TriangleInput {
    const TLVertex* v[3];
    uint32_t flatColor;
};

// A set-up triangle: its shading and the raster triangles covering it.
struct SetUp {
    Shading shading;
    RasterTriangle tris[kMaxRasterTriangles];
    int count = 0;
};

// Two triangles that cover a box together, told apart by the diagonal they
// share: what a fan of four vertices on an axis-aligned rectangle makes.
struct BoxPair {
    Shading first, second;
    int32_t x0, y0, x1, y1; // inclusive, inside the clip rectangle
    // The first's edge function along the diagonal at (x0, y0), as its raster
    // triangle has it: the second covers the pixels where it is negative.
    int64_t e, ex, ey;
};

// frac(v) as a 32-bit fraction; the period is all that matters for a
// wrapped coordinate and for its steps between whole pixels.
uint32_t PeriodFraction(double v);

void WrappedPlanesScalar(const PlaneFrame& frame, const TLVertex* const v[3], FixedPlane& su,
                         FixedPlane& sv);
void WrappedPlanesSse2(const PlaneFrame& frame, const TLVertex* const v[3], FixedPlane& su,
                       FixedPlane& sv);
void WrappedPlanesAvx2(const PlaneFrame& frame, const TLVertex* const v[3], FixedPlane& su,
                       FixedPlane& sv);

// What shading a triangle takes, before any of its planes.
inline void ShadingFlags(const DrawState& state, const TLVertex* const v[3], uint32_t flatColor,
                         Shading& sh) {
    bool sameColor = v[0]->color == v[1]->color && v[1]->color == v[2]->color;
    sh.gouraud = !state.flat && !sameColor;
    sh.flatColor = state.flat ? flatColor : v[0]->color;
    sh.perspective = state.perspectiveEnabled &&
                     !(v[0]->rhw == v[1]->rhw && v[1]->rhw == v[2]->rhw) &&
                     (state.textured || sh.gouraud);
    sh.minify = false;
    sh.wrappedUv = state.textured && !sh.perspective && state.magnify.addressU == kAddressWrap &&
                   state.magnify.addressV == kAddressWrap;
}
// The planes of a triangle whose flags are set.
void BuildPlanes(const DrawState& state, const TLVertex* const v[3], Shading& sh);

// Where the shading needs no more than z and the wrapped texture
// coordinates, the planes of both triangles are worked out together.
PairSetUp SetupPairAvx2(const DrawState& state, const TriangleInput& a, const TriangleInput& b,
                        SetUp& outA, SetUp& outB);
// A fan of four vertices on an axis-aligned rectangle, set up as the pair of
// triangles SetupTrianglePair() makes of it, with the same planes and the
// same diagonal. False, with `out` unspecified, for any other fan and where
// the pair would not be shaded as one: outside the guard band, culled,
// outside the clip, or with shading that needs more than z and the wrapped
// texture coordinates.
bool SetupBoxPairAvx2(const DrawState& state, const TLVertex fan[4], BoxPair& out);

// Sets up one triangle; `flatColor` is its provoking vertex's colour.
// Returns how many raster triangles cover it (0: culled, degenerate, outside
// or unusable), all sharing `shading`.
int SetupTriangle(const DrawState& state, const TLVertex& v0, const TLVertex& v1,
                  const TLVertex& v2, uint32_t flatColor, Shading& shading, RasterTriangle* out);

// Sets up two triangles exactly as two SetupTriangle() calls would, both at
// once where the backend can.
PairSetUp SetupTrianglePair(const DrawState& state, const TriangleInput& a, const TriangleInput& b,
                            SetUp& outA, SetUp& outB);

} // namespace zv::raster::detail
