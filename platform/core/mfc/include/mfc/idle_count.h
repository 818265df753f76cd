// The message loop's idle count.
#pragma once

#include <platform/types.h>

namespace zv::afx {

// The count for the next idle call: one more, but never past the largest
// LONG, where it stays for as long as the idle period lasts.
LONG NextIdleCount(LONG count);

} // namespace zv::afx
