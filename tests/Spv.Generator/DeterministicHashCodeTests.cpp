/*
 * Pins the hash to exact 32-bit values for text and for word lists, so a change of algorithm or
 * seed shows up as a failure, and checks that the different ways of combining words agree.
 */
#include "Spv.Generator/DeterministicHashCode.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Spv::Generator::DeterministicHashCode;

TEST(DeterministicHashCodeTests, StringHashesAreFixed) {
    EXPECT_EQ(static_cast<uint32_t>(DeterministicHashCode::GetHashCode("abc")), 0x7C9E7C38u);
    EXPECT_EQ(static_cast<uint32_t>(DeterministicHashCode::GetHashCode("")), 0x0AB656ACu);
}

TEST(DeterministicHashCodeTests, CombineIsFixedAndTheSameInEveryForm) {
    EXPECT_EQ(static_cast<uint32_t>(DeterministicHashCode::Combine(1u, 2u)), 0xF9A454C8u);

    std::array<uint32_t, 2> pair = {1, 2};
    EXPECT_EQ(DeterministicHashCode::Combine(pair), DeterministicHashCode::Combine(1u, 2u));

    std::array<uint32_t, 4> four = {7, 0xFFFFFFFF, 0, 42};
    // Told the count first, then fed word by word, the combiner must reach the hash of the whole
    // span.
    DeterministicHashCode::Combiner combiner(four.size());
    for (uint32_t value : four) {
        combiner.Add(value);
    }
    EXPECT_EQ(combiner.Finish(), DeterministicHashCode::Combine(four));
    EXPECT_EQ(DeterministicHashCode::Combine(7u, 0xFFFFFFFFu, 0u, 42u), DeterministicHashCode::Combine(four));
}

TEST(DeterministicHashCodeTests, OrderAndCountMatter) {
    EXPECT_NE(DeterministicHashCode::Combine(1u, 2u), DeterministicHashCode::Combine(2u, 1u));
    // A trailing zero still counts as a value.
    std::array<uint32_t, 3> three = {1, 2, 0};
    EXPECT_NE(DeterministicHashCode::Combine(three), DeterministicHashCode::Combine(1u, 2u));
}

TEST(DeterministicHashCodeTests, SixtyFourBitValuesFoldBothHalves) {
    // The halves are joined by exclusive or: 1 ^ 2 = 3, and two equal halves cancel to 0, where a
    // sum would leave 0xFFFFFFFE.
    EXPECT_EQ(DeterministicHashCode::HashOf(uint64_t{0x0000000100000002}), 3u);
    EXPECT_EQ(DeterministicHashCode::HashOf(uint64_t{0xFFFFFFFFFFFFFFFF}), 0u);
}

} // namespace
