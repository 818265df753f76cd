// Drawn areas: each draw's rectangle, batched with its neighbours, then
// added to the regions the clears and the caller read.
#include "drawn_areas.h"

#include <algorithm>

#include "surfaces.h"

namespace zv::raster {

namespace detail {

bool Contains(const Rect& outer, const Rect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

} // namespace detail

using detail::Bounds;
using detail::Contains;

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

} // namespace zv::raster
