// The depth test, lane-generic: the comparison, and the depth steps the fast
// paths plug into the tile walker.
#pragma once

#include "coverage_tiles.h"

namespace zv::raster::detail {
namespace {

template <class V>
[[gnu::always_inline]] inline typename V::I DepthPass(uint32_t func, typename V::I z,
                                                      typename V::I stored) {
    switch (func) {
    case kCmpNever:
        return V::Zero();
    case kCmpLess:
        return V::Gt(stored, z);
    case kCmpEqual:
        return V::Eq(z, stored);
    case kCmpLessEqual:
        return V::Not(V::Gt(z, stored));
    case kCmpGreater:
        return V::Gt(z, stored);
    case kCmpNotEqual:
        return V::Not(V::Eq(z, stored));
    case kCmpGreaterEqual:
        return V::Not(V::Gt(stored, z));
    default:
        return V::Set(-1);
    }
}

// LESSEQUAL, the usual function, without the switch.
template <class V>
[[gnu::always_inline]] inline typename V::I DepthPassUsual(uint32_t func, typename V::I z,
                                                           typename V::I stored) {
    return func == kCmpLessEqual ? V::Not(V::Gt(z, stored)) : DepthPass<V>(func, z, stored);
}

// As DepthValue() for Z16.
template <class V> [[gnu::always_inline]] inline typename V::I Depth16(typename V::F z) {
    auto clamped = V::Min(V::Max(z, V::Set(0.0f)), V::Set(1.0f));
    return V::ToInt(
        V::Min(V::Add(V::Mul(clamped, V::Set(65535.0f)), V::Set(0.5f)), V::Set(65535.0f)));
}

// Nothing stored can fail a depth at the near or far end for LESSEQUAL or
// GREATEREQUAL: the buffer then need not be read.
inline bool DepthSure(uint32_t func, bool allNear, bool allFar) {
    return func == kCmpAlways || (func == kCmpLessEqual && allNear) ||
           (func == kCmpGreaterEqual && allFar);
}

// Whether two triangles lie at one depth throughout, into `z`. z.row(fy) +
// z.dx * fx is the reference itself (bar the sign of a zero, which the clamp
// to 0..1 removes) when both steps are zero.
inline bool AtOneDepth(const Shading& a, const Shading& b, uint32_t& z) {
    if (a.z.dx != 0.0f || a.z.dy != 0.0f || b.z.dx != 0.0f || b.z.dy != 0.0f)
        return false;
    z = DepthValue(a.z.ref, PixelFormat::Z16);
    return DepthValue(b.z.ref, PixelFormat::Z16) == z;
}

// Where a tile's depths are and what the test read there.
template <class V> struct DepthTile {
    uint16_t* p;
    uint16_t* p2;
    typename V::I z, stored;
};

// A 16-bit depth buffer, or none, under the planes of one triangle or two
// (lanes whose `second` has its sign bit set take the second's).
template <class V, bool kPair, int kRows> class PlaneDepth {
    using F = typename V::F;
    using I = typename V::I;
    using Memory = TileMemory<V, kRows>;
    static constexpr int kAllLanes = (1 << V::N) - 1;

public:
    PlaneDepth(const DrawState& st, const Shading& a, const Shading& b)
        : base_(st.depthTest ? st.depthPixels : nullptr), pitch_(st.depthPitch),
          func_(st.depthFunc), write_(st.depthWrite),
          // A depth that only changes from row to row is worked out once per row.
          perRow_(a.z.dx == 0.0f && (!kPair || b.z.dx == 0.0f)), za_(a.z), zb_(b.z), xrefA_(a.xref),
          xrefB_(b.xref), yrefA_(a.yref), yrefB_(b.yref) {}

    [[gnu::always_inline]] void Row(int32_t y, bool secondRow) {
        if (!base_)
            return;
        line_ = reinterpret_cast<uint16_t*>(base_ + static_cast<ptrdiff_t>(y) * pitch_);
        line2_ = secondRow
                     ? reinterpret_cast<uint16_t*>(base_ + static_cast<ptrdiff_t>(y + 1) * pitch_)
                     : line_;
        const int32_t dyA = y - yrefA_, dyB = y - yrefB_;
        rowA_ =
            Memory::PerRow(za_.Row(static_cast<float>(dyA)), za_.Row(static_cast<float>(dyA + 1)));
        rowB_ =
            Memory::PerRow(zb_.Row(static_cast<float>(dyB)), zb_.Row(static_cast<float>(dyB + 1)));
        sure_ = false;
        if (perRow_) {
            // row + 0 * fx is the row itself, whichever triangle a lane belongs to.
            zA_ = Depth16<V>(rowA_), zB_ = Depth16<V>(rowB_);
            sure_ = DepthSure(func_, V::Bits(V::Eq(V::Or(zA_, zB_), V::Zero())) == kAllLanes,
                              V::Bits(V::Eq(V::And(zA_, zB_), V::Set(0xFFFF))) == kAllLanes);
        }
    }

    // The lanes of `mask` that pass, at the tile whose lanes lie at columns x.
    [[gnu::always_inline]] I Test(int32_t xs, I x, I second, I mask, DepthTile<V>& t) const {
        if (!base_)
            return mask;
        t.p = line_ + xs, t.p2 = line2_ + xs;
        if (perRow_) {
            t.z = kPair ? V::Pick(second, zA_, zB_) : zA_;
        } else {
            I xref = V::Set(xrefA_);
            F row = rowA_, dz = V::Set(za_.dx);
            if constexpr (kPair) {
                xref = V::Pick(second, xref, V::Set(xrefB_));
                row = V::PickF(second, row, rowB_), dz = V::PickF(second, dz, V::Set(zb_.dx));
            }
            t.z = Depth16<V>(V::Add(row, V::Mul(dz, V::ToFloat(V::Sub(x, xref)))));
        }
        if (sure_)
            return mask;
        t.stored = Memory::Load16(t.p, t.p2);
        return V::And(mask, DepthPassUsual<V>(func_, t.z, t.stored));
    }

    [[gnu::always_inline]] void Store(const DepthTile<V>& t, I mask, bool whole) const {
        if (!base_ || !write_)
            return;
        I out = t.z;
        if (!whole)
            out = V::Select(mask, t.z, sure_ ? Memory::Load16(t.p, t.p2) : t.stored);
        Memory::Store16(t.p, t.p2, out);
    }

private:
    uint8_t* const base_;
    const ptrdiff_t pitch_;
    const uint32_t func_;
    const bool write_;
    const bool perRow_;
    const Plane za_, zb_;
    const int32_t xrefA_, xrefB_, yrefA_, yrefB_;
    uint16_t* line_ = nullptr;
    uint16_t* line2_ = nullptr;
    F rowA_ = V::Set(0.0f), rowB_ = V::Set(0.0f);
    I zA_ = V::Zero(), zB_ = V::Zero();
    bool sure_ = false;
};

// A 16-bit depth buffer, or none, under triangles at one depth throughout.
template <class V, int kRows, bool kWritesOnly = false> class ConstantDepth {
    using I = typename V::I;
    using Memory = TileMemory<V, kRows>;

public:
    ConstantDepth(const DrawState& st, uint32_t z)
        : base_(st.depthTest ? st.depthPixels : nullptr), pitch_(st.depthPitch),
          func_(st.depthFunc), write_(st.depthWrite), sure_(DepthSure(func_, z == 0, z == 0xFFFF)),
          z_(V::Set(static_cast<int32_t>(z))), packed_(V::Pack16(z_)) {}

    // A buffer written and never failing; kWritesOnly takes it for granted.
    bool WritesOnly() const { return base_ && sure_ && write_; }

    [[gnu::always_inline]] void Row(int32_t y, bool secondRow) {
        if (!kWritesOnly && !base_)
            return;
        line_ = reinterpret_cast<uint16_t*>(base_ + static_cast<ptrdiff_t>(y) * pitch_);
        line2_ = secondRow
                     ? reinterpret_cast<uint16_t*>(base_ + static_cast<ptrdiff_t>(y + 1) * pitch_)
                     : line_;
    }

    // Whether Test() can take lanes away; without, Locate() is all a tile needs.
    bool Tests() const { return !kWritesOnly && base_ && !sure_; }

    [[gnu::always_inline]] void Locate(int32_t xs, DepthTile<V>& t) const {
        if (kWritesOnly || base_)
            t.p = line_ + xs, t.p2 = line2_ + xs;
    }

    [[gnu::always_inline]] I Test(int32_t xs, I mask, DepthTile<V>& t) const {
        Locate(xs, t);
        t.stored = Memory::Load16(t.p, t.p2);
        return V::And(mask, DepthPassUsual<V>(func_, z_, t.stored));
    }

    [[gnu::always_inline]] void Store(const DepthTile<V>& t, I mask, bool whole) const {
        if (!kWritesOnly && (!base_ || !write_))
            return;
        if (whole)
            Memory::StorePacked16(t.p, t.p2, packed_);
        else
            Memory::Store16(t.p, t.p2,
                            V::Select(mask, z_, sure_ ? Memory::Load16(t.p, t.p2) : t.stored));
    }

private:
    uint8_t* const base_;
    const ptrdiff_t pitch_;
    const uint32_t func_;
    const bool write_;
    const bool sure_;
    const I z_;
    const typename V::Packed16 packed_;
    uint16_t* line_ = nullptr;
    uint16_t* line2_ = nullptr;
};

} // namespace
} // namespace zv::raster::detail
