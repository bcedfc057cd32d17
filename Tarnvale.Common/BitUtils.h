#pragma once
// Small integer helpers.

#include <cstdint>

namespace Tarnvale::Common::BitUtils {

// value / divisor rounded up for positive values, (value + divisor - 1) /
// divisor truncated toward zero in general. Computed without overflow; the
// divisor must be positive (ArgumentOutOfRangeException otherwise).
int32_t DivRoundUp(int32_t value, int32_t divisor);

} // namespace Tarnvale::Common::BitUtils
