// Pairing: triangles from the assembly are set up two at a time and handed
// to the backend alone or, neighbours that can be scanned together, as a
// pair. Neighbours in a fan or strip share an edge; with the same winding
// they lie on opposite sides of it. A set-up triangle waits in its slot for
// its possible partner, and the count of each path is kept.
#pragma once

#include "backend.h"

namespace zv::raster::detail {

// Made per draw. The two triangles waiting to be set up stay in the caller's
// array, whose address the set-up takes, so that the pairing's own fields
// can stay in registers for the whole draw.
class TrianglePairing {
public:
    // Three slots: a pair being set up while a triangle waits.
    TrianglePairing(const DrawState& state, const BackendOps& ops, SetUp (&slots)[3],
                    TriangleInput (&inputs)[2], bool neighbours, DrawPaths& paths)
        : st_(state), ops_(ops), slots_(slots), inputs_(inputs), paths_(paths),
          pairs_(neighbours && ops.rasterisePair != nullptr) {}

    // The first of each two waits for the second, to be set up with it.
    [[gnu::always_inline]] void operator()(const TriangleInput& triangle) {
        inputs_[held_] = triangle;
        if (++held_ < 2)
            return;
        held_ = 0;
        SetUp& first = FreeSlot(0);
        SetUp& second = FreeSlot(1);
        const PairSetUp how = SetupTrianglePair(st_, inputs_[0], inputs_[1], first, second);
        paths_.pairedSetUps += how != PairSetUp::Apart;
        paths_.pairedPlanes += how == PairSetUp::PlanesTogether;
        Submit(first);
        Submit(second);
    }

    // Sets up a triangle left without a partner and scans what still waits.
    [[gnu::always_inline]] void Finish() {
        if (held_) {
            const TriangleInput& t = inputs_[0];
            SetUp& last = FreeSlot(0);
            last.count =
                SetupTriangle(st_, *t.v[0], *t.v[1], *t.v[2], t.flatColor, last.shading, last.tris);
            Submit(last);
        }
        Flush();
    }

private:
    // The first or second of the three slots that the waiting triangle is not in.
    SetUp& FreeSlot(int which) {
        if (which == 0)
            return pending_ == &slots_[0] ? slots_[1] : slots_[0];
        return pending_ == &slots_[2] ? slots_[1] : slots_[2];
    }

    static bool ScannedAlike(const Shading& p, const Shading& q) {
        return p.clockwise == q.clockwise && p.perspective == q.perspective &&
               p.gouraud == q.gouraud && p.minify == q.minify;
    }

    void Rasterise(const SetUp& s) {
        for (int i = 0; i < s.count; ++i)
            ops_.rasterise(st_, s.shading, s.tris[i]);
        paths_.triangles += static_cast<uint64_t>(s.count);
    }

    void Flush() {
        if (pending_)
            Rasterise(*pending_);
        pending_ = nullptr;
    }

    // Takes each set-up triangle in drawing order.
    [[gnu::always_inline]] void Submit(SetUp& cur) {
        if (pending_ && pending_->count == 1 && cur.count == 1 &&
            ScannedAlike(pending_->shading, cur.shading)) {
            ops_.rasterisePair(st_, pending_->shading, pending_->tris[0], cur.shading, cur.tris[0]);
            ++paths_.pairs;
            pending_ = nullptr;
            return;
        }
        Flush();
        if (pairs_ && cur.count == 1)
            pending_ = &cur;
        else
            Rasterise(cur);
    }

    const DrawState& st_;
    const BackendOps& ops_;
    SetUp (&slots_)[3];
    TriangleInput (&inputs_)[2];
    DrawPaths& paths_;
    const bool pairs_;
    SetUp* pending_ = nullptr;
    int held_ = 0;
};

} // namespace zv::raster::detail
