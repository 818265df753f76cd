// Primitive assembly: the triangles of a list, strip or fan, in drawing
// order, each with the colour flat shading gives it.
#pragma once

#include <cstddef>

#include "setup.h"

namespace zv::raster::detail {

// Calls take(TriangleInput) for each triangle of the primitive. The
// provoking vertex of each, whose colour flat shading uses, is its first one
// in the order the primitive defines; a strip's odd triangles are turned
// round so that all of them wind the same way.
template <class Take>
[[gnu::always_inline]] inline void AssembleTriangles(uint32_t primitive, const TLVertex* v,
                                                     size_t count, Take&& take) {
    for (size_t i = 0; i + 2 < count;) {
        switch (primitive) {
        case kTriangleList:
            take(TriangleInput{{&v[i], &v[i + 1], &v[i + 2]}, v[i].color});
            i += 3;
            break;
        case kTriangleStrip:
            if (i % 2 == 0)
                take(TriangleInput{{&v[i], &v[i + 1], &v[i + 2]}, v[i].color});
            else
                take(TriangleInput{{&v[i + 1], &v[i], &v[i + 2]}, v[i].color});
            ++i;
            break;
        default:
            take(TriangleInput{{&v[0], &v[i + 1], &v[i + 2]}, v[i + 1].color});
            ++i;
            break;
        }
    }
}

} // namespace zv::raster::detail
