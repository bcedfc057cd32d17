/*
 * Checks that SetBindingPair compares by value and in order, and that its hash and text form keep
 * their exact results.
 */
#include "Tarnvale.Graphics.Shader/SetBindingPair.h"

#include <gtest/gtest.h>

namespace Tarnvale::Graphics::Shader {
namespace {

TEST(SetBindingPair, ValueSemantics) {
    EXPECT_EQ(SetBindingPair(0, 5), SetBindingPair(0, 5));
    EXPECT_NE(SetBindingPair(0, 5), SetBindingPair(5, 0));
    EXPECT_EQ(SetBindingPair(0, 5).GetHashCode(), SetBindingPair(0, 5).GetHashCode());
    // With binding 0 the hash is the set index times this constant, so index 1 returns it
    // unchanged.
    EXPECT_EQ(SetBindingPair(1, 0).GetHashCode(), -1521134295);
    // Wraps instead of overflowing.
    EXPECT_EQ(SetBindingPair(2, 0).GetHashCode(), static_cast<int32_t>(2u * static_cast<uint32_t>(-1521134295)));
    EXPECT_EQ(SetBindingPair(0, 3).ToString(), "SetBindingPair { SetIndex = 0, Binding = 3 }");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader
