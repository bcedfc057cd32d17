/*
 * Checks how BitUtils::DivRoundUp rounds, up to the ends of the int32_t range, and that it refuses
 * divisors below one.
 */
#include "Tarnvale.Common/BitUtils.h"

#include <climits>

#include <gtest/gtest.h>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Common {
namespace {

TEST(BitUtils, DivRoundUp) {
    struct Case {
        int32_t value;
        int32_t divisor;
        int32_t expected;
    };
    // Expected values are (value + divisor - 1) / divisor without overflow: 5 over 4 gives 8 / 4 =
    // 2, and INT_MAX over 4 gives 2147483650 / 4 = 536870912.
    const Case cases[] = {
        {0, 4, 0},
        {1, 4, 1},
        {4, 4, 1},
        {5, 4, 2},
        {128, 4, 32},
        {-5, 4, 0},                // (-5 + 3) / 4 truncates toward zero
        {-8, 4, -1},               // (-8 + 3) / 4
        {INT_MAX, 4, 536870912},   // no overflow of the sum
        {INT_MAX, 1, INT_MAX},
        {INT_MIN, 1, INT_MIN},
        {INT_MIN, 2, -1073741823}, // (INT_MIN + 1) / 2
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BitUtils::DivRoundUp(c.value, c.divisor), c.expected) << c.value << " / " << c.divisor;
    }
}

TEST(BitUtils, DivRoundUpRejectsNonPositiveDivisors) {
    EXPECT_THROW(BitUtils::DivRoundUp(1, 0), ArgumentOutOfRangeException);
    EXPECT_THROW(BitUtils::DivRoundUp(1, -1), ArgumentOutOfRangeException);
}

} // namespace
} // namespace Tarnvale::Common
