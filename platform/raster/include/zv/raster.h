// Software rasteriser behind the Direct3D devices: transformed-and-lit
// triangles into a locked surface, with the D3D5 render states.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zv::raster {

// Layout-identical to D3DTLVERTEX, so application vertex arrays pass unchanged.
struct TLVertex {
    float sx, sy, sz, rhw;
    uint32_t color;    // 0xAARRGGBB diffuse
    uint32_t specular; // 0xAARRGGBB
    float tu, tv;
};
static_assert(sizeof(TLVertex) == 32);

enum class PixelFormat : uint8_t {
    XRGB8888, // target or texture
    ARGB8888, // texture
    RGB888,   // texture, bytes B, G, R
    RGB565,   // target or texture
    XRGB1555, // target or texture
    ARGB1555, // texture, one bit of alpha
    Pal8,     // target or texture, through a Palette
    Z16,      // depth
    Z32,      // depth
};

int BytesPerPixel(PixelFormat format);

// A locked surface; the memory stays owned by the caller.
struct Surface {
    void* pixels = nullptr;
    int32_t pitch = 0; // bytes from one row to the next
    int32_t width = 0;
    int32_t height = 0;
    PixelFormat format = PixelFormat::XRGB8888;
};

struct PaletteEntry {
    uint8_t r, g, b, flags;
};
static_assert(sizeof(PaletteEntry) == 4);

// 256 colours. Writing into a palettised target needs the entry nearest to an
// arbitrary colour; the lookup structure for that is built once per change of
// the entries, on first use, never per pixel.
class Palette {
public:
    Palette();
    void SetEntries(uint32_t first, const PaletteEntry* entries, uint32_t count);
    const uint32_t* Argb() const { return argb_.data(); } // 0xFFRRGGBB each
    // Index of the entry closest to 0x..RRGGBB (squared RGB distance, lowest
    // index on ties). Not thread-safe: the first call after a change builds the
    // lookup table.
    uint8_t Nearest(uint32_t rgb) const;

private:
    void BuildInverse() const;
    std::array<uint32_t, 256> argb_;
    mutable bool inverseReady_ = false;
    // Per 16x16x16 colour cell: offset (high 20 bits) and count (low 12) of
    // the entries that can be nearest to some colour of the cell.
    mutable std::vector<uint32_t> cells_;
    mutable std::vector<uint8_t> candidates_;
};

struct Texture {
    Surface surface;                  // any format but Z16/Z32
    const Palette* palette = nullptr; // required for Pal8
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0; // right/bottom exclusive
};

inline bool Empty(const Rect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}
inline Rect Intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}
// The smallest rectangle holding both; an empty one adds nothing.
inline Rect Union(const Rect& a, const Rect& b) {
    if (Empty(a))
        return b;
    if (Empty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// A few rectangles that together cover a set of pixels; a rectangle that does
// not fit is merged into the part it grows least.
class Region {
public:
    static constexpr size_t kMaxParts = 4;
    // Neighbours in drawing order grow the last part, which costs little per
    // triangle.
    void Add(const Rect& r) {
        if (raster::Empty(r))
            return;
        if (count_ == 0 || !Join(parts_[count_ - 1], r))
            AddPart(r);
    }
    // Grows `into` by `r` when that adds no more than slivers a couple of
    // pixels thick around its edge; false otherwise.
    static bool Join(Rect& into, const Rect& r) {
        const Rect grown{std::min(into.left, r.left), std::min(into.top, r.top),
                         std::max(into.right, r.right), std::max(into.bottom, r.bottom)};
        const int64_t sliver = 4 * (int64_t{grown.right} - grown.left + grown.bottom - grown.top);
        if (Area(grown) > Area(into) + Area(r) + sliver)
            return false;
        into = grown;
        return true;
    }
    void Clear() { count_ = 0; }
    bool Empty() const { return count_ == 0; }
    const Rect* begin() const { return parts_.data(); }
    const Rect* end() const { return parts_.data() + count_; }

private:
    static int64_t Area(const Rect& r) {
        return (int64_t{r.right} - r.left) * (int64_t{r.bottom} - r.top);
    }
    void AddPart(const Rect& r);

    std::array<Rect, kMaxParts> parts_{};
    size_t count_ = 0;
};

// Render states by their D3D5 numbers; values as D3D5 defines them.
enum RenderState : uint32_t {
    kTextureHandle = 1,
    kTextureAddress = 3, // sets both of kTextureAddressU/V
    kTexturePerspective = 4,
    kZEnable = 7,
    kFillMode = 8,
    kShadeMode = 9,
    kRop2 = 12,
    kPlaneMask = 13,
    kZWriteEnable = 14,
    kLastPixel = 16,
    kTextureMag = 17,
    kTextureMin = 18,
    kSrcBlend = 19,
    kDestBlend = 20,
    kTextureMapBlend = 21,
    kCullMode = 22,
    kZFunc = 23,
    kAlphaFunc = 25,
    kAlphaBlendEnable = 27,
    kTextureAddressU = 44,
    kTextureAddressV = 45,
    kRenderStateCount = 96,
};

enum Cull : uint32_t { kCullNone = 1, kCullCW = 2, kCullCCW = 3 };
enum Cmp : uint32_t {
    kCmpNever = 1,
    kCmpLess,
    kCmpEqual,
    kCmpLessEqual,
    kCmpGreater,
    kCmpNotEqual,
    kCmpGreaterEqual,
    kCmpAlways,
};
enum Blend : uint32_t {
    kBlendZero = 1,
    kBlendOne,
    kBlendSrcColor,
    kBlendInvSrcColor,
    kBlendSrcAlpha,
    kBlendInvSrcAlpha,
    kBlendDestAlpha,
    kBlendInvDestAlpha,
    kBlendDestColor,
    kBlendInvDestColor,
    kBlendSrcAlphaSat,
    kBlendBothSrcAlpha,
    kBlendBothInvSrcAlpha,
};
enum Shade : uint32_t { kShadeFlat = 1, kShadeGouraud = 2 };
// The mipmapped filters sample the one level there is.
enum Filter : uint32_t {
    kFilterNearest = 1,
    kFilterLinear,
    kFilterMipNearest,
    kFilterMipLinear,
    kFilterLinearMipNearest,
    kFilterLinearMipLinear,
};
// Border colours are not kept: BORDER clamps.
enum Address : uint32_t { kAddressWrap = 1, kAddressMirror, kAddressClamp, kAddressBorder };
// Values of the states that are kept but do not change what is drawn.
enum FillMode : uint32_t { kFillSolid = 3 };
enum Rop2 : uint32_t { kRop2CopyPen = 13 };
enum TextureBlend : uint32_t {
    kTexBlendDecal = 1,
    kTexBlendModulate,
    kTexBlendDecalAlpha,
    kTexBlendModulateAlpha,
    kTexBlendDecalMask,
    kTexBlendModulateMask,
    kTexBlendCopy,
};
enum Primitive : uint32_t { kTriangleList = 4, kTriangleStrip = 5, kTriangleFan = 6 };
enum ClearFlags : uint32_t { kClearTarget = 1, kClearZBuffer = 2 };

enum class Backend : uint8_t {
    Reference, // portable scalar code, the definition of every pixel
    Sse2,      // vectorised, byte-identical to Reference
    Avx2,      // vectorised, byte-identical to Reference
};

// The widest vectorised backend this CPU runs, unless the environment
// variable ZEVRA_RASTER names another (reference, sse2 or avx2) to diagnose
// a picture by. A value naming none of them, or avx2 on a CPU without it, is
// reported once on stderr and the widest taken.
Backend BestVectorBackend();

// Which paths a device's draws took, counted per primitive: a test proves
// the path that drew, and a diagnosis sees it, without reading pixels.
struct DrawPaths {
    uint64_t triangles = 0;        // raster triangles scanned one at a time
    uint64_t pairs = 0;            // neighbours of a strip or fan scanned together
    uint64_t boxPairs = 0;         // fans of four on a rectangle shaded as one box
    uint64_t boxPairsDeclined = 0; // fans of four the backend tried as a box, left to the others
    uint64_t pairedSetUps = 0;     // two triangles set up in one pass
    uint64_t pairedPlanes = 0;     // of these, with their planes worked out together too
};

namespace detail {
struct BackendOps;
struct DrawContext;
} // namespace detail

class Device {
public:
    // ZENABLE starts TRUE when a depth buffer is given, as on a surface with an
    // attached Z buffer; TEXTUREPERSPECTIVE starts TRUE. Every other state
    // starts at its D3D5 default. An Avx2 request on a CPU without AVX2 runs
    // Sse2. The surfaces are described by value; their pixels stay the caller's.
    Device(Backend backend, const Surface& target, Palette* targetPalette = nullptr,
           const Surface* depth = nullptr);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    Backend ActiveBackend() const { return backend_; }
    // Counted since the device was made or last reset.
    const DrawPaths& Paths() const { return paths_; }
    void ResetPaths() { paths_ = {}; }

    // Also resets the viewport to the whole target.
    void SetRenderTarget(const Surface& target, Palette* targetPalette = nullptr);
    void SetDepthBuffer(const Surface* depth); // nullptr detaches
    // Drawing is limited to this rectangle (and to the surfaces).
    void SetViewport(const Rect& viewport);
    // The texture must stay alive while it is current; its description and
    // pixels are read afresh by every draw. nullptr: no texture (diffuse only).
    void SetTexture(const Texture* texture);

    // Unknown states (>= kRenderStateCount) are refused with false.
    bool SetRenderState(uint32_t state, uint32_t value);
    uint32_t GetRenderState(uint32_t state) const;

    // Fills `area` (clipped to the surfaces, not to the viewport) of the target
    // with `argb` and/or of the depth buffer with `z` (0..1). A clear to the
    // value a surface was last wholly cleared to rewrites only what was drawn
    // since, so the caller must say when anyone else writes the surfaces.
    void Clear(const Rect& area, uint32_t flags, uint32_t argb, float z);
    // Someone else wrote these parts of the target and of the depth buffer:
    // the next clear fills them again.
    void MarkWritten(const Rect& targetArea, const Rect& depthArea);
    // Every target pixel drawn or cleared since the last ForgetTargetWritten.
    const Region& TargetWritten() {
        FlushDrawn();
        return targetWritten_;
    }
    void ForgetTargetWritten() { targetWritten_.Clear(); }

    // false for an unknown primitive type or a null array; too few vertices
    // draw nothing.
    bool Draw(uint32_t primitive, const TLVertex* vertices, size_t count);

private:
    // What a surface holds as far as this device knows: `value` everywhere
    // outside `drawn`, when `known`.
    struct Contents {
        bool known = false;
        uint32_t value = 0;
        Region drawn;
    };

    // Adds what it filled to `filled`.
    static void Fill(const Surface& s, Contents& contents, const Rect& area, uint32_t value,
                     Region* filled);
    // Works out what Draw() needs of the surfaces, the viewport, the texture
    // and the states; kept until one of them changes.
    void Decode();
    // A draw's area, for the regions of both surfaces when it wrote depth.
    void RecordDrawn(const Rect& drawn, bool wroteDepth);
    void FlushDrawn();

    Backend backend_;
    const detail::BackendOps* ops_; // the backend's, for every draw
    DrawPaths paths_;
    Surface target_{};
    Palette* targetPalette_ = nullptr;
    Surface depth_{};
    bool hasDepth_ = false;
    Rect viewport_{};
    const Texture* texture_ = nullptr;
    std::array<uint32_t, kRenderStateCount> states_{};
    std::unique_ptr<detail::DrawContext> context_;
    bool decoded_ = false;
    // The texture's description when it was decoded: the caller may change
    // it between draws.
    Texture decodedTexture_{};
    Contents targetContents_{};
    Contents depthContents_{};
    Region targetWritten_;
    // Draws not yet added to the regions: neighbouring draws join here first.
    Rect batch_{};
    bool batchWroteDepth_ = false;
};

} // namespace zv::raster
