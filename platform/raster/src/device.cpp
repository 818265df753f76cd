// The device: its backend's table, chosen when it is made; its surfaces,
// viewport, texture and render states, decoded into the draw state when one
// of them changes; and the draw, which wires the stages together: the drawn
// area, the box pair where the backend has one, then assembly and pairing.
#include <algorithm>
#include <array>
#include <cstdint>

#include "assembly.h"
#include "backend_choice.h"
#include "drawn_areas.h"
#include "pairing.h"
#include "surfaces.h"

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

namespace {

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

// The texture's part of the draw state, for a usable texture.
void DecodeTexture(const Texture& texture, const std::array<uint32_t, kRenderStateCount>& states,
                   DrawState& st) {
    const Surface& s = texture.surface;
    st.texture = {static_cast<const uint8_t*>(s.pixels),
                  s.pitch,
                  s.width,
                  s.height,
                  s.format,
                  s.format == PixelFormat::Pal8 ? texture.palette->Argb() : nullptr,
                  s.format == PixelFormat::ARGB8888 || s.format == PixelFormat::ARGB1555,
                  static_cast<float>(s.width * 256),
                  static_cast<float>(s.height * 256)};
    uint32_t u = AddressMode(states[kTextureAddressU]);
    uint32_t w = AddressMode(states[kTextureAddressV]);
    st.magnify = {IsLinear(states[kTextureMag]), u, w};
    st.minify = {IsLinear(states[kTextureMin]), u, w};
    uint32_t mode = states[kTextureMapBlend];
    st.textureBlend = mode >= kTexBlendDecal && mode <= kTexBlendCopy ? mode : kTexBlendModulate;
}

bool SameDescription(const Texture& a, const Texture& b) {
    return a.surface.pixels == b.surface.pixels && a.surface.pitch == b.surface.pitch &&
           a.surface.width == b.surface.width && a.surface.height == b.surface.height &&
           a.surface.format == b.surface.format && a.palette == b.palette;
}

bool IsTriangles(uint32_t primitive) {
    return primitive == kTriangleList || primitive == kTriangleStrip || primitive == kTriangleFan;
}

} // namespace

Device::Device(Backend backend, const Surface& target, Palette* targetPalette, const Surface* depth)
    : backend_(RunnableBackend(backend)), ops_(&OpsOf(backend_)),
      context_(std::make_unique<DrawContext>()) {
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

void Device::Decode() {
    decoded_ = true;
    decodedTexture_ = texture_ ? *texture_ : Texture{};
    DrawContext& c = *context_;
    c.drawable = false;
    if (!TargetUsable(target_, targetPalette_))
        return;

    DrawState& st = c.state;
    st = DrawState{};
    st.wrappedPlanes = ops_->wrappedPlanes;
    st.pairSetup = ops_->pairSetup;
    st.target = MakeTargetView(target_, targetPalette_);
    st.clip = Intersect(viewport_, Bounds(target_));
    st.rowWidth = target_.width;
    st.depthTest = states_[kZEnable] != 0 && hasDepth_ && DepthUsable(depth_);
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
    if (st.textured)
        DecodeTexture(*texture_, states_, st);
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
    if (!IsTriangles(primitive) || !v)
        return false;
    if (!decoded_ || (texture_ && !SameDescription(*texture_, decodedTexture_)))
        Decode();
    if (!context_->drawable || count < 3)
        return true;
    const DrawState& st = context_->state;
    // A quad on an axis-aligned rectangle, the commonest fan, needs neither
    // the general pairing nor a search for the edge its triangles share, and
    // nothing of it is drawn outside its box, whichever way it is drawn.
    const bool boxCandidate = ops_->boxPairSetup && primitive == kTriangleFan && count == 4;
    BoxPair& box = context_->boxPair;
    const bool boxSetUp = boxCandidate && ops_->boxPairSetup(st, v, box);
    RecordDrawn(boxSetUp ? Rect{box.x0, box.y0, box.x1 + 1, box.y1 + 1}
                         : DrawnArea(v, count, st.clip),
                st.depthWrite);
    if (boxSetUp && ops_->rasteriseBoxPair(st, box)) {
        ++paths_.boxPairs;
        return true;
    }
    paths_.boxPairsDeclined += boxCandidate;

    TriangleInput inputs[2];
    TrianglePairing pairing(st, *ops_, context_->setUp, inputs, primitive != kTriangleList, paths_);
    AssembleTriangles(primitive, v, count, pairing);
    pairing.Finish();
    return true;
}

} // namespace zv::raster
