// Drawn areas: the rectangles draws may have touched, which the next clear
// to a surface's known value fills again and the caller reads back as the
// target's written region.
#pragma once

#include <cstddef>

#include "zv/raster.h"

namespace zv::raster::detail {

bool Contains(const Rect& outer, const Rect& inner);

// The pixels a draw of these vertices can touch, within `clip`.
Rect DrawnArea(const TLVertex* v, size_t count, const Rect& clip);

} // namespace zv::raster::detail
