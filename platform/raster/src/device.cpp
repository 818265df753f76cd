#include <algorithm>
#include <cmath>
#include <cstring>

#include "backend.h"
#include "zv/raster.h"

namespace zv::raster {

using namespace detail;

namespace detail {

struct DrawContext {
    DrawState state;
    // False when nothing can be drawn: no usable target, or nothing left of
    // the viewport.
    bool drawable = false;
    // Triangles are set up two at a time, while a third may wait for its
    // neighbour.
    SetUp setUp[3];
    BoxPair boxPair;
};

} // namespace detail

Backend BestVectorBackend() {
    return __builtin_cpu_supports("avx2") ? Backend::Avx2 : Backend::Sse2;
}

namespace {

bool IsTargetFormat(PixelFormat f) {
    return f == PixelFormat::XRGB8888 || f == PixelFormat::RGB565 || f == PixelFormat::XRGB1555 ||
           f == PixelFormat::Pal8;
}
bool IsDepthFormat(PixelFormat f) {
    return f == PixelFormat::Z16 || f == PixelFormat::Z32;
}

// Rows must not overlap; bottom-up surfaces (negative pitch) are fine.
bool Usable(const Surface& s) {
    int64_t rowBytes = int64_t{s.width} * BytesPerPixel(s.format);
    int64_t pitch = s.pitch < 0 ? -int64_t{s.pitch} : s.pitch;
    return s.pixels && s.width > 0 && s.height > 0 && pitch >= rowBytes;
}

Rect Bounds(const Surface& s) {
    return {0, 0, s.width, s.height};
}

bool IsLinear(uint32_t filter) {
    return filter == kFilterLinear || filter == kFilterLinearMipNearest ||
           filter == kFilterLinearMipLinear;
}
uint32_t AddressMode(uint32_t value) {
    if (value == kAddressWrap || value == kAddressMirror || value == kAddressClamp)
        return value;
    return value == kAddressBorder ? kAddressClamp : kAddressWrap;
}

// Very large textures would overflow the 8-bit sub-texel fixed point.
constexpr int32_t kMaxTextureSize = 32768;

bool UsableTexture(const Texture* t) {
    if (!t || !Usable(t->surface) || IsDepthFormat(t->surface.format))
        return false;
    if (t->surface.width > kMaxTextureSize || t->surface.height > kMaxTextureSize)
        return false;
    // Texel offsets are 32-bit in the vectorised backends.
    int64_t pitch = t->surface.pitch < 0 ? -int64_t{t->surface.pitch} : t->surface.pitch;
    if (pitch * t->surface.height > INT32_MAX)
        return false;
    return t->surface.format != PixelFormat::Pal8 || t->palette;
}

} // namespace

Device::Device(Backend backend, const Surface& target, Palette* targetPalette, const Surface* depth)
    : backend_(backend), context_(std::make_unique<DrawContext>()) {
    if (backend_ == Backend::Avx2 && !__builtin_cpu_supports("avx2"))
        backend_ = Backend::Sse2;
    SetRenderTarget(target, targetPalette);
    SetDepthBuffer(depth);
    states_[kTextureAddress] = states_[kTextureAddressU] = states_[kTextureAddressV] = kAddressWrap;
    states_[kTexturePerspective] = 1;
    states_[kZEnable] = depth ? 1 : 0;
    states_[kFillMode] = kFillSolid;
    states_[kShadeMode] = kShadeGouraud;
    states_[kRop2] = kRop2CopyPen;
    states_[kPlaneMask] = 0xFFFFFFFFu;
    states_[kZWriteEnable] = 1;
    states_[kLastPixel] = 1;
    states_[kTextureMag] = states_[kTextureMin] = kFilterNearest;
    states_[kSrcBlend] = kBlendOne;
    states_[kDestBlend] = kBlendZero;
    states_[kTextureMapBlend] = kTexBlendModulate;
    states_[kCullMode] = kCullCCW;
    states_[kZFunc] = kCmpLessEqual;
    states_[kAlphaFunc] = kCmpAlways;
}

Device::~Device() = default;

namespace {

bool SameSurface(const Surface& a, const Surface& b) {
    return a.pixels == b.pixels && a.pitch == b.pitch && a.width == b.width &&
           a.height == b.height && a.format == b.format;
}

} // namespace

void Device::SetRenderTarget(const Surface& target, Palette* targetPalette) {
    FlushDrawn();
    if (!SameSurface(target, target_))
        targetContents_ = {};
    target_ = target;
    targetPalette_ = targetPalette;
    viewport_ = Bounds(target);
    decoded_ = false;
}

void Device::SetDepthBuffer(const Surface* depth) {
    FlushDrawn();
    if (depth == nullptr || !SameSurface(*depth, depth_))
        depthContents_ = {};
    hasDepth_ = depth != nullptr;
    depth_ = depth ? *depth : Surface{};
    decoded_ = false;
}

void Device::SetViewport(const Rect& viewport) {
    viewport_ = viewport;
    decoded_ = false;
}

// The description behind the same pointer is compared at every draw.
void Device::SetTexture(const Texture* texture) {
    if (texture != texture_)
        decoded_ = false;
    texture_ = texture;
}

bool Device::SetRenderState(uint32_t state, uint32_t value) {
    if (state >= kRenderStateCount)
        return false;
    decoded_ = false;
    states_[state] = value;
    if (state == kTextureAddress)
        states_[kTextureAddressU] = states_[kTextureAddressV] = value;
    return true;
}

uint32_t Device::GetRenderState(uint32_t state) const {
    return state < kRenderStateCount ? states_[state] : 0;
}

namespace {

bool TargetUsable(const Surface& target, const Palette* palette) {
    return Usable(target) && IsTargetFormat(target.format) &&
           (target.format != PixelFormat::Pal8 || palette);
}

TargetView MakeTargetView(const Surface& s, const Palette* palette) {
    return {static_cast<uint8_t*>(s.pixels), s.pitch, s.width, s.height, s.format, palette};
}

// One row is filled pixel by pixel, the others are copies of it: memcpy is
// far faster than a loop of pixel stores.
template <typename T> void FillRows(const Surface& s, const Rect& r, T value) {
    auto row = [&](int32_t y) {
        return static_cast<uint8_t*>(s.pixels) + static_cast<ptrdiff_t>(y) * s.pitch +
               static_cast<ptrdiff_t>(r.left) * sizeof(T);
    };
    size_t bytes = static_cast<size_t>(r.right - r.left) * sizeof(T);
    uint8_t* first = row(r.top);
    for (size_t i = 0; i < bytes; i += sizeof(T))
        std::memcpy(first + i, &value, sizeof(T));
    for (int32_t y = r.top + 1; y < r.bottom; ++y)
        std::memcpy(row(y), first, bytes);
}

void FillRect(const Surface& s, const Rect& r, uint32_t value) {
    if (Empty(r))
        return;
    switch (BytesPerPixel(s.format)) {
    case 1:
        FillRows<uint8_t>(s, r, static_cast<uint8_t>(value));
        break;
    case 2:
        FillRows<uint16_t>(s, r, static_cast<uint16_t>(value));
        break;
    default:
        FillRows<uint32_t>(s, r, value);
        break;
    }
}

bool Contains(const Rect& outer, const Rect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// The pixels a draw of these vertices can touch, within `clip`: a pixel of
// margin covers rounding, and a coordinate that is not a number could be
// anywhere.
Rect DrawnArea(const TLVertex* v, size_t count, const Rect& clip) {
    float left = v[0].sx, right = v[0].sx, top = v[0].sy, bottom = v[0].sy;
    for (size_t i = 0; i < count; ++i) {
        if (!(v[i].sx == v[i].sx) || !(v[i].sy == v[i].sy))
            return clip;
        left = std::min(left, v[i].sx), right = std::max(right, v[i].sx);
        top = std::min(top, v[i].sy), bottom = std::max(bottom, v[i].sy);
    }
    // Clamped while still floats, so that the conversions cannot overflow;
    // truncation is within a pixel of floor and ceil, which the margin takes.
    auto pixel = [](float f, int32_t lo, int32_t hi) {
        return static_cast<int32_t>(std::clamp(f, static_cast<float>(lo), static_cast<float>(hi)));
    };
    const int32_t lo = clip.left - 1, hi = clip.right + 1, loY = clip.top - 1,
                  hiY = clip.bottom + 1;
    Rect r{pixel(left, lo, hi) - 2, pixel(top, loY, hiY) - 2, pixel(right, lo, hi) + 3,
           pixel(bottom, loY, hiY) + 3};
    return Intersect(r, clip);
}

} // namespace

// Only a whole-surface clear makes the contents known; a clear to the known
// value fills no more than what was drawn over it.
void Device::Fill(const Surface& s, Contents& contents, const Rect& area, uint32_t value,
                  Region* filled) {
    const Rect r = Intersect(area, Bounds(s));
    if (Empty(r))
        return;
    if (contents.known && contents.value == value) {
        bool allInside = true;
        for (const Rect& part : contents.drawn) {
            const Rect fill = Intersect(r, part);
            FillRect(s, fill, value);
            if (filled != nullptr)
                filled->Add(fill);
            allInside = allInside && Contains(r, part);
        }
        if (allInside)
            contents.drawn.Clear();
        return;
    }
    FillRect(s, r, value);
    if (filled != nullptr)
        filled->Add(r);
    if (Contains(r, Bounds(s)))
        contents = {true, value, {}};
    else
        contents.known = false;
}

void Device::Clear(const Rect& area, uint32_t flags, uint32_t argb, float z) {
    FlushDrawn();
    if ((flags & kClearTarget) && TargetUsable(target_, targetPalette_)) {
        uint8_t pixel[4] = {};
        TargetView view = MakeTargetView(target_, targetPalette_);
        WriteTarget(view, pixel, argb);
        Fill(target_, targetContents_, area, Load32(pixel), &targetWritten_);
    }
    if ((flags & kClearZBuffer) && hasDepth_ && Usable(depth_) && IsDepthFormat(depth_.format))
        Fill(depth_, depthContents_, area, DepthValue(z, depth_.format), nullptr);
}

void Device::FlushDrawn() {
    targetContents_.drawn.Add(batch_);
    targetWritten_.Add(batch_);
    if (batchWroteDepth_)
        depthContents_.drawn.Add(batch_);
    batch_ = {};
    batchWroteDepth_ = false;
}

void Device::MarkWritten(const Rect& targetArea, const Rect& depthArea) {
    FlushDrawn();
    targetContents_.drawn.Add(Intersect(targetArea, Bounds(target_)));
    depthContents_.drawn.Add(Intersect(depthArea, Bounds(depth_)));
}

// When all parts are taken, the two rectangles (parts or the new one) whose
// union adds the fewest pixels become one, so that a lone rectangle far from
// the others stays apart.
void Region::AddPart(const Rect& r) {
    // The part that holds the newest rectangle goes last.
    auto makeLast = [&](size_t i) { std::swap(parts_[i], parts_[count_ - 1]); };
    for (size_t i = 0; i < count_; ++i)
        if (Contains(parts_[i], r))
            return makeLast(i);
    if (count_ < kMaxParts) {
        parts_[count_++] = r;
        return;
    }
    std::array<Rect, kMaxParts + 1> all;
    std::copy(parts_.begin(), parts_.end(), all.begin());
    all[kMaxParts] = r;
    size_t first = 0, second = 1;
    int64_t least = INT64_MAX;
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            const int64_t added = Area(Union(all[i], all[j])) - Area(all[i]) - Area(all[j]);
            if (added < least)
                first = i, second = j, least = added;
        }
    all[first] = Union(all[first], all[second]);
    all[second] = all[kMaxParts];
    std::copy(all.begin(), all.begin() + kMaxParts, parts_.begin());
    makeLast(second == kMaxParts ? first : second);
}

namespace {

// The first or second of the three set-up slots that `taken` is not.
SetUp& FreeSlot(SetUp* slots, const SetUp* taken, int which) {
    if (which == 0)
        return taken == &slots[0] ? slots[1] : slots[0];
    return taken == &slots[2] ? slots[1] : slots[2];
}

bool SameDescription(const Texture& a, const Texture& b) {
    return a.surface.pixels == b.surface.pixels && a.surface.pitch == b.surface.pitch &&
           a.surface.width == b.surface.width && a.surface.height == b.surface.height &&
           a.surface.format == b.surface.format && a.palette == b.palette;
}

} // namespace

void Device::Decode() {
    decoded_ = true;
    decodedTexture_ = texture_ ? *texture_ : Texture{};
    DrawContext& c = *context_;
    c.drawable = false;
    if (!TargetUsable(target_, targetPalette_))
        return;

    DrawState& st = c.state;
    st = DrawState{};
    st.wrappedPlanes = backend_ == Backend::Reference ? WrappedPlanesScalar
                       : backend_ == Backend::Avx2    ? WrappedPlanesAvx2
                                                      : WrappedPlanesSse2;
    st.pairSetup = backend_ == Backend::Avx2 ? SetupPairAvx2 : nullptr;
    st.target = MakeTargetView(target_, targetPalette_);
    st.clip = Intersect(viewport_, Bounds(target_));
    st.rowWidth = target_.width;
    st.depthTest =
        states_[kZEnable] != 0 && hasDepth_ && Usable(depth_) && IsDepthFormat(depth_.format);
    if (st.depthTest) {
        st.clip = Intersect(st.clip, Bounds(depth_));
        st.rowWidth = std::min(st.rowWidth, depth_.width);
        st.depthWrite = states_[kZWriteEnable] != 0;
        st.depthFunc = states_[kZFunc];
        st.depthPixels = static_cast<uint8_t*>(depth_.pixels);
        st.depthPitch = depth_.pitch;
        st.depthFormat = depth_.format;
    }
    if (Empty(st.clip))
        return;
    st.cull = states_[kCullMode];
    st.flat = states_[kShadeMode] == kShadeFlat;
    st.textured = UsableTexture(texture_);
    if (st.textured) {
        const Surface& s = texture_->surface;
        st.texture = {static_cast<const uint8_t*>(s.pixels),
                      s.pitch,
                      s.width,
                      s.height,
                      s.format,
                      s.format == PixelFormat::Pal8 ? texture_->palette->Argb() : nullptr,
                      s.format == PixelFormat::ARGB8888 || s.format == PixelFormat::ARGB1555,
                      static_cast<float>(s.width * 256),
                      static_cast<float>(s.height * 256)};
        uint32_t u = AddressMode(states_[kTextureAddressU]);
        uint32_t w = AddressMode(states_[kTextureAddressV]);
        st.magnify = {IsLinear(states_[kTextureMag]), u, w};
        st.minify = {IsLinear(states_[kTextureMin]), u, w};
        uint32_t mode = states_[kTextureMapBlend];
        st.textureBlend =
            mode >= kTexBlendDecal && mode <= kTexBlendCopy ? mode : kTexBlendModulate;
    }
    st.perspectiveEnabled = states_[kTexturePerspective] != 0;
    st.srcBlend = states_[kSrcBlend];
    st.dstBlend = states_[kDestBlend];
    if (st.srcBlend == kBlendBothSrcAlpha)
        st.srcBlend = kBlendSrcAlpha, st.dstBlend = kBlendInvSrcAlpha;
    if (st.srcBlend == kBlendBothInvSrcAlpha)
        st.srcBlend = kBlendInvSrcAlpha, st.dstBlend = kBlendSrcAlpha;
    // ONE/ZERO is the source exactly; skip reading the target for it.
    st.blend =
        states_[kAlphaBlendEnable] != 0 && !(st.srcBlend == kBlendOne && st.dstBlend == kBlendZero);
    c.drawable = true;
}

bool Device::Draw(uint32_t primitive, const TLVertex* v, size_t count) {
    if (primitive != kTriangleList && primitive != kTriangleStrip && primitive != kTriangleFan)
        return false;
    if (!v)
        return false;
    if (!decoded_ || (texture_ && !SameDescription(*texture_, decodedTexture_)))
        Decode();
    if (!context_->drawable || count < 3)
        return true;
    const DrawState& st = context_->state;
    // A quad on an axis-aligned rectangle, the commonest fan, needs neither
    // the general pairing nor a search for the edge its triangles share, and
    // nothing of it is drawn outside its box, whichever way it is drawn.
    BoxPair* const box = backend_ == Backend::Avx2 && primitive == kTriangleFan && count == 4 &&
                                 SetupBoxPairAvx2(st, v, context_->boxPair)
                             ? &context_->boxPair
                             : nullptr;
    const Rect drawn =
        box ? Rect{box->x0, box->y0, box->x1 + 1, box->y1 + 1} : DrawnArea(v, count, st.clip);
    if (Empty(batch_) || !Region::Join(batch_, drawn)) {
        FlushDrawn();
        batch_ = drawn;
    }
    batchWroteDepth_ = batchWroteDepth_ || st.depthWrite;
    if (box && RasteriseBoxPairAvx2(st, *box))
        return true;

    RasteriseFn rasterise = RasteriseReference;
    RasterisePairFn rasterisePair = nullptr;
    if (backend_ == Backend::Avx2)
        rasterise = RasteriseAvx2, rasterisePair = RasterisePairAvx2;
    if (backend_ == Backend::Sse2)
        rasterise = RasteriseSse2, rasterisePair = RasterisePairSse2;

    // Neighbours in a fan or strip share an edge; with the same winding they
    // lie on opposite sides of it, and the vectorised backends scan the two
    // together. A triangle waits here for its possible partner.
    SetUp* const setUp = context_->setUp;
    SetUp* pending = nullptr;
    auto flush = [&] {
        if (pending)
            for (int i = 0; i < pending->count; ++i)
                rasterise(st, pending->shading, pending->tris[i]);
        pending = nullptr;
    };
    bool pairs = rasterisePair && primitive != kTriangleList;
    // Takes each set-up triangle in drawing order.
    auto submit = [&](SetUp& cur) {
        if (pending && pending->count == 1 && cur.count == 1) {
            const Shading &p = pending->shading, &q = cur.shading;
            if (p.clockwise == q.clockwise && p.perspective == q.perspective &&
                p.gouraud == q.gouraud && p.minify == q.minify) {
                rasterisePair(st, p, pending->tris[0], q, cur.tris[0]);
                pending = nullptr;
                return;
            }
        }
        flush();
        if (pairs && cur.count == 1)
            pending = &cur;
        else
            for (int i = 0; i < cur.count; ++i)
                rasterise(st, cur.shading, cur.tris[i]);
    };
    // Triangles are set up in twos; the first of each waits for the second.
    TriangleInput inputs[2];
    int held = 0;
    auto triangle = [&](const TLVertex& a, const TLVertex& b, const TLVertex& c, uint32_t flat) {
        TriangleInput& t = inputs[held];
        t.v[0] = &a, t.v[1] = &b, t.v[2] = &c, t.flatColor = flat;
        if (++held < 2)
            return;
        held = 0;
        SetUp& first = FreeSlot(setUp, pending, 0);
        SetUp& second = FreeSlot(setUp, pending, 1);
        SetupTrianglePair(st, inputs[0], inputs[1], first, second);
        submit(first);
        submit(second);
    };
    // The provoking vertex of each triangle, whose colour flat shading uses,
    // is its first one in the order the primitive defines.
    for (size_t i = 0; i + 2 < count;) {
        switch (primitive) {
        case kTriangleList:
            triangle(v[i], v[i + 1], v[i + 2], v[i].color);
            i += 3;
            break;
        case kTriangleStrip:
            if (i % 2 == 0)
                triangle(v[i], v[i + 1], v[i + 2], v[i].color);
            else
                triangle(v[i + 1], v[i], v[i + 2], v[i].color);
            ++i;
            break;
        default:
            triangle(v[0], v[i + 1], v[i + 2], v[i + 1].color);
            ++i;
            break;
        }
    }
    if (held) {
        const TriangleInput& t = inputs[0];
        SetUp& last = FreeSlot(setUp, pending, 0);
        last.count =
            SetupTriangle(st, *t.v[0], *t.v[1], *t.v[2], t.flatColor, last.shading, last.tris);
        submit(last);
    }
    flush();
    return true;
}

} // namespace zv::raster
