// Drawn areas: the rectangles draws may have touched, batched while they
// neighbour each other, which the next clear to a surface's known value
// fills again and the caller reads back as the target's written region.
#pragma once

#include <algorithm>
#include <cstddef>

#include "zv/raster.h"

namespace zv::raster::detail {

bool Contains(const Rect& outer, const Rect& inner);

// The pixels a draw of these vertices can touch, within `clip`: a pixel of
// margin covers rounding, and a coordinate that is not a number could be
// anywhere. Inline, as the record of each draw is: both run per primitive.
inline Rect DrawnArea(const TLVertex* v, size_t count, const Rect& clip) {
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

} // namespace zv::raster::detail

namespace zv::raster {

// Neighbouring draws join the batch first, which costs less than a region's
// merge per draw.
inline void Device::RecordDrawn(const Rect& drawn, bool wroteDepth) {
    if (Empty(batch_) || !Region::Join(batch_, drawn)) {
        FlushDrawn();
        batch_ = drawn;
    }
    batchWroteDepth_ = batchWroteDepth_ || wroteDepth;
}

} // namespace zv::raster
