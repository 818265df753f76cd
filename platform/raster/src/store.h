// Storing, lane-generic: target pixel formats, blending with what the target
// holds, and the colour stores of the chunk shader and of the fast paths.
#pragma once

#include "coverage_tiles.h"

namespace zv::raster::detail {
namespace {

// As to_565(), lane by lane.
template <class V>
[[gnu::always_inline]] inline typename V::I pack_565(typename V::I c) {
  auto r = V::and_(V::srli(c, 8), V::set(0xF800));
  auto g = V::and_(V::srli(c, 5), V::set(0x07E0));
  auto b = V::and_(V::srli(c, 3), V::set(0x001F));
  return V::or_(V::or_(r, g), b);
}

// As expand5() and expand6(), lane by lane.
template <class V>
[[gnu::always_inline]] inline typename V::I expand5_lanes(typename V::I v) {
  return V::or_(V::slli(v, 3), V::srli(v, 2));
}
template <class V>
[[gnu::always_inline]] inline typename V::I expand6_lanes(typename V::I v) {
  return V::or_(V::slli(v, 2), V::srli(v, 4));
}

// As argb_from_565(), lane by lane.
template <class V>
[[gnu::always_inline]] inline typename V::I from_565(typename V::I p) {
  auto r = expand5_lanes<V>(V::srli(p, 11));
  auto g = expand6_lanes<V>(V::and_(V::srli(p, 5), V::set(63)));
  auto b = expand5_lanes<V>(V::and_(p, V::set(31)));
  return V::or_(V::or_(V::set(int32_t(0xFF000000u)), V::slli(r, 16)), V::or_(V::slli(g, 8), b));
}

// Blending of a source colour with the target's, as blend() of pixel.h.
template <class V>
class Blender {
  using I = typename V::I;

 public:
  Blender(uint32_t src_mode, uint32_t dst_mode) : src_mode_(src_mode), dst_mode_(dst_mode) {}

  I operator()(I src, I dst) const {
    I s = V::mul_bytes(src, factor(src_mode_, src, dst));
    I d = V::mul_bytes(dst, factor(dst_mode_, src, dst));
    return V::or_(V::adds_u8(s, d), V::set(int32_t(0xFF000000u)));
  }

 private:
  static I broadcast_alpha(I c) {
    I a = V::srli(c, 24);
    return V::or_(V::or_(a, V::slli(a, 8)), V::or_(V::slli(a, 16), V::slli(a, 24)));
  }

  static I factor(uint32_t mode, I src, I dst) {
    switch (mode) {
      case kBlendZero:
      case kBlendInvDestAlpha:
      case kBlendSrcAlphaSat: return V::zero();
      case kBlendSrcColor: return src;
      case kBlendInvSrcColor: return V::not_(src);
      case kBlendSrcAlpha: return broadcast_alpha(src);
      case kBlendInvSrcAlpha: return V::not_(broadcast_alpha(src));
      case kBlendDestColor: return dst;
      case kBlendInvDestColor: return V::not_(dst);
      default: return V::set(-1);
    }
  }

  uint32_t src_mode_, dst_mode_;
};

// The chunk shader's store: N horizontally adjacent pixels of any target
// format, blended or not. XRGB8888 and RGB565 go whole; the others lane by
// lane through the scalar helpers.
template <class V>
class TargetStore {
  using I = typename V::I;

 public:
  explicit TargetStore(const DrawState& st)
      : target_(st.target),
        bpp_(bytes_per_pixel(st.target.format)),
        vector_target_(st.target.format == PixelFormat::XRGB8888 ||
                       st.target.format == PixelFormat::RGB565),
        blend_enabled_(st.blend),
        // With SRCALPHA/INVSRCALPHA an alpha of 255 gives the source exactly.
        opaque_skips_blend_(st.src_blend == kBlendSrcAlpha && st.dst_blend == kBlendInvSrcAlpha),
        blend_(st.src_blend, st.dst_blend) {}

  uint8_t* address(int32_t xs, int32_t y) const { return pixel_address(target_, xs, y, bpp_); }

  // Stores the lanes of `mask`.
  void store(uint8_t* p, I color, I mask) const {
    I old = V::zero();
    if (vector_target_) old = bpp_ == 4 ? V::load(p) : V::load16(p);
    if (blend_enabled_) {
      I alpha = V::srli(color, 24);
      bool skip = opaque_skips_blend_ &&
                  V::bits(V::and_(mask, V::eq(alpha, V::set(255)))) == V::bits(mask);
      if (!skip) color = blend_(color, destination(p, old, mask));
    }
    if (!vector_target_) return write_lanes(p, mask, color);
    I out = bpp_ == 4 ? V::and_(color, V::set(0x00FFFFFF)) : pack_565<V>(color);
    out = V::select(mask, out, old);
    if (bpp_ == 4) V::store(p, out);
    else V::store16(p, out);
  }

 private:
  // What the target holds, as 0xFFRRGGBB.
  I destination(const uint8_t* p, I old, I mask) const {
    if (vector_target_) return bpp_ == 4 ? V::or_(old, V::set(int32_t(0xFF000000u))) : from_565<V>(old);
    Lanes<V> l;
    for (int bits = V::bits(mask), k = 0; bits; bits >>= 1, ++k)
      l.i[k] = bits & 1 ? static_cast<int32_t>(read_target(target_, p + k * bpp_)) : 0;
    return V::load(l.i);
  }

  void write_lanes(uint8_t* p, I mask, I color) const {
    Lanes<V> l;
    V::store(l.i, color);
    for (int bits = V::bits(mask), k = 0; bits; bits >>= 1, ++k)
      if (bits & 1) write_target(target_, p + k * bpp_, static_cast<uint32_t>(l.i[k]));
  }

  const TargetView target_;
  const int bpp_;
  const bool vector_target_;
  const bool blend_enabled_;
  const bool opaque_skips_blend_;
  const Blender<V> blend_;
};

// The fast paths' store: a tile's texels into an XRGB8888 or RGB565 target.
// A whole tile needs nothing of what was there.
template <class V, int kRows>
class TileColourStore {
  using I = typename V::I;
  using Memory = TileMemory<V, kRows>;

 public:
  explicit TileColourStore(const DrawState& st)
      : pixels_(st.target.pixels),
        pitch_(st.target.pitch),
        target565_(st.target.format == PixelFormat::RGB565) {}

  [[gnu::always_inline]] void row(int32_t y, bool second_row) {
    line_ = pixels_ + static_cast<ptrdiff_t>(y) * pitch_;
    line2_ = second_row ? line_ + pitch_ : line_;
  }

  [[gnu::always_inline]] void store(int32_t xs, I texel, I mask, bool whole) const {
    if (target565_) {
      uint16_t* p = reinterpret_cast<uint16_t*>(line_) + xs;
      uint16_t* p2 = reinterpret_cast<uint16_t*>(line2_) + xs;
      I out = pack_565<V>(texel);
      if (!whole) out = V::select(mask, out, Memory::load16(p, p2));
      Memory::store16(p, p2, out);
    } else {
      uint32_t* p = reinterpret_cast<uint32_t*>(line_) + xs;
      uint32_t* p2 = reinterpret_cast<uint32_t*>(line2_) + xs;
      I out = V::and_(texel, V::set(0x00FFFFFF));
      if (!whole) out = V::select(mask, out, Memory::load32(p, p2));
      Memory::store32(p, p2, out);
    }
  }

 private:
  uint8_t* const pixels_;
  const ptrdiff_t pitch_;
  const bool target565_;
  uint8_t* line_ = nullptr;
  uint8_t* line2_ = nullptr;
};

}  // namespace
}  // namespace zv::raster::detail
