// Shading, lane-generic: texture sampling and the texture blend of the chunk
// shader. Nearest sampling with wrap, and the texel formats a four-byte read
// can serve, are vectorised; the rest samples lane by lane.
#pragma once

#include "shade_planes.h"
#include "store.h"

namespace zv::raster::detail {
namespace {

template <class V, bool kPair>
class TextureShader {
  using F = typename V::F;
  using I = typename V::I;
  using Site = typename PlaneLanes<V, kPair>::Site;

 public:
  TextureShader(const DrawState& st, const Shading& a, const Shading& b)
      : texture_(st.texture),
        sampler_(a.minify ? st.minify : st.magnify),
        mode_(st.texture_blend) {
    const TextureView& t = st.texture;
    fast_ = st.textured && !sampler_.linear && sampler_.address_u == kAddressWrap &&
            sampler_.address_v == kAddressWrap;
    if (st.textured) {
      // 4-byte reads of narrow texels must stop at the texture's last byte.
      int tbpp = bytes_per_pixel(t.format);
      end_ = (t.pitch > 0 ? int64_t{t.height - 1} * t.pitch : 0) + int64_t{t.width} * tbpp;
      gather_ = end_ >= 4 && (t.format == PixelFormat::Pal8 || t.format == PixelFormat::XRGB8888 ||
                              t.format == PixelFormat::ARGB8888 ||
                              t.format == PixelFormat::RGB565 || t.format == PixelFormat::RGB888);
    }
    bool modulate_family = mode_ == kTexBlendModulate || mode_ == kTexBlendModulateMask ||
                           mode_ == kTexBlendModulateAlpha;
    // Modulating by opaque white is the texel itself: div255(t * 255) == t.
    bool white = a.flat_color == 0xFFFFFFFFu && (!kPair || b.flat_color == 0xFFFFFFFFu);
    texel_is_color_ = st.textured && !a.gouraud &&
                      (mode_ == kTexBlendDecal || mode_ == kTexBlendDecalMask ||
                       mode_ == kTexBlendCopy || (modulate_family && white));
    vector_blend_ = modulate_family || mode_ == kTexBlendDecal || mode_ == kTexBlendDecalMask ||
                    mode_ == kTexBlendCopy;
  }

  // The texture combined with the diffuse colour, for the lanes of `mask`.
  I shade(const PlaneLanes<V, kPair>& planes, const Site& s, F inv_w, I diffuse, I mask) const {
    return blend(sample(planes, s, inv_w, mask), diffuse);
  }

 private:
  I sample(const PlaneLanes<V, kPair>& planes, const Site& s, F inv_w, I mask) const {
    const TextureView& t = texture_;
    if (planes.first().wrapped_uv) {
      I su = planes.at_wrapped(&Shading::su, s), sv = planes.at_wrapped(&Shading::sv, s);
      if (!sampler_.linear && gather_)
        return gather(V::mulhi(su, V::set(t.width)), V::mulhi(sv, V::set(t.height)));
      Lanes<V> ls, lr;
      V::store(ls.i, su);
      V::store(lr.i, sv);
      for (int bits = V::bits(mask), k = 0; bits; bits >>= 1, ++k)
        ls.i[k] = bits & 1 ? static_cast<int32_t>(
                                 sample_wrapped(t, sampler_.linear, ls.i[k], lr.i[k]))
                           : 0;
      return V::load(ls.i);
    }
    F u = planes.at(&Shading::u, s), v = planes.at(&Shading::v, s);
    if (planes.first().perspective) u = V::mul(u, inv_w), v = V::mul(v, inv_w);
    if (fast_) {
      I i = wrap_nearest(u, t.scale_u, t.width);
      I j = wrap_nearest(v, t.scale_v, t.height);
      return gather_ ? gather(i, j) : fetch_lanes(i, j, mask);
    }
    Lanes<V> lu, lv;
    V::store_f(lu.f, u);
    V::store_f(lv.f, v);
    for (int bits = V::bits(mask), k = 0; bits; bits >>= 1, ++k)
      lu.i[k] = bits & 1 ? static_cast<int32_t>(detail::sample(t, sampler_, lu.f[k], lv.f[k])) : 0;
    return V::load(lu.i);
  }

  // floor(c) for |c| <= 2^23, as floor_limited.
  static F floor_limited_v(F c) {
    F t = V::to_float(V::to_int(c));
    return V::sub(t, V::and_f(V::gt_f(t, c), V::set(1.0f)));
  }

  // As wrapped_fixed() then the nearest index folded into [0, size).
  static I wrap_nearest(F u, float scale, int32_t size) {
    F c = V::min(V::max(u, V::set(-kCoordLimit)), V::set(kCoordLimit));
    F f = V::sub(c, floor_limited_v(c));
    I i = V::srai(V::to_int(V::mul(f, V::set(scale))), 8);
    return V::sub(i, V::and_(V::gt(i, V::set(size - 1)), V::set(size)));
  }

  I blend(I texel, I diffuse) const {
    if (texel_is_color_) return texel;
    if (!vector_blend_) {
      Lanes<V> lt, ld;
      V::store(lt.i, texel);
      V::store(ld.i, diffuse);
      for (int k = 0; k < V::N; ++k)
        lt.i[k] = static_cast<int32_t>(texture_blend(mode_, lt.i[k], ld.i[k], texture_.has_alpha));
      return V::load(lt.i);
    }
    switch (mode_) {
      case kTexBlendDecal:
      case kTexBlendDecalMask:
      case kTexBlendCopy:
        return texel;
      case kTexBlendModulateAlpha:
        return V::mul_bytes(texel, diffuse);
      default: {
        I alpha_from = texture_.has_alpha ? texel : diffuse;
        I rgb = V::and_(V::mul_bytes(texel, diffuse), V::set(0x00FFFFFF));
        return V::or_(rgb, V::and_(alpha_from, V::set(int32_t(0xFF000000u))));
      }
    }
  }

  I gather(I i, I j) const {
    const TextureView& t = texture_;
    I row = V::mullo(j, V::set(t.pitch));
    switch (t.format) {
      case PixelFormat::Pal8: {
        I index = V::and_(narrow(V::add(row, i)), V::set(0xFF));
        return V::gather(t.palette, V::slli(index, 2));
      }
      case PixelFormat::RGB565:
        return from_565<V>(V::and_(narrow(V::add(row, V::add(i, i))), V::set(0xFFFF)));
      case PixelFormat::RGB888: {
        I p = V::and_(narrow(V::add(row, V::add(i, V::add(i, i)))), V::set(0x00FFFFFF));
        return V::or_(p, V::set(int32_t(0xFF000000u)));
      }
      case PixelFormat::XRGB8888:
        return V::or_(V::gather(t.pixels, V::add(row, V::slli(i, 2))),
                      V::set(int32_t(0xFF000000u)));
      default:
        return V::gather(t.pixels, V::add(row, V::slli(i, 2)));
    }
  }

  // Four bytes from each texel offset, read no further than the texture's
  // end: past it, read the last four bytes and shift the wanted ones down.
  I narrow(I offset) const {
    I last = V::set(static_cast<int32_t>(end_ - 4));
    I over = V::gt(offset, last);
    I read_at = V::select(over, last, offset);
    I shift = V::slli(V::sub(offset, read_at), 3);
    return V::srlv(V::gather(texture_.pixels, read_at), shift);
  }

  I fetch_lanes(I i, I j, I mask) const {
    Lanes<V> li, lj;
    V::store(li.i, i);
    V::store(lj.i, j);
    for (int bits = V::bits(mask), k = 0; bits; bits >>= 1, ++k)
      li.i[k] = bits & 1 ? static_cast<int32_t>(fetch_texel(texture_, li.i[k], lj.i[k])) : 0;
    return V::load(li.i);
  }

  const TextureView texture_;
  const SamplerState sampler_;
  const uint32_t mode_;
  bool fast_ = false;
  bool gather_ = false;
  int64_t end_ = 0;
  bool texel_is_color_ = false;
  bool vector_blend_ = false;
};

}  // namespace
}  // namespace zv::raster::detail
