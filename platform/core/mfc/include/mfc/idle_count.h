// The message loop's idle count.
#pragma once

#include <platform/types.h>

#include <limits>

namespace zv::afx {

// The count for the next idle call: one more, but never past the largest
// LONG, where it stays for as long as the idle period lasts.
constexpr LONG NextIdleCount(LONG count) {
    return count < std::numeric_limits<LONG>::max() ? count + 1 : count;
}

} // namespace zv::afx
