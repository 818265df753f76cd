// Clears: filling part or all of the target and depth buffer, and keeping
// what a surface is known to hold, so that a clear to that value fills only
// the drawn areas again.
#include <cstring>

#include "drawn_areas.h"
#include "surfaces.h"

namespace zv::raster {

using namespace detail;

namespace {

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
    if ((flags & kClearZBuffer) && hasDepth_ && DepthUsable(depth_))
        Fill(depth_, depthContents_, area, DepthValue(z, depth_.format), nullptr);
}

} // namespace zv::raster
