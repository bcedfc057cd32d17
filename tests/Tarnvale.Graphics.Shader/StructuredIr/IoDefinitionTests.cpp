/*
 * Checks that the key for shader inputs and outputs compares by all its parts, packs them into a
 * 32-bit hash and prints them as text separated by dots. The hash may collide, so equality alone
 * has to keep keys apart.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/IoDefinition.h"

#include <unordered_set>

#include <gtest/gtest.h>

namespace Tarnvale::Graphics::Shader::StructuredIr {
namespace {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;

TEST(IoDefinition, EqualityAndHash) {
    IoDefinition a(StorageKind::Input, IoVariable::UserDefined, 1, 0);
    IoDefinition b(StorageKind::Input, IoVariable::UserDefined, 1, 2);
    EXPECT_NE(a, b);
    EXPECT_NE(a.GetHashCode(), b.GetHashCode());
    EXPECT_EQ(a, IoDefinition(StorageKind::Input, IoVariable::UserDefined, 1));
    // The storage kind takes the low bits, the variable starts at bit 8, the location at bit 16
    // and the component at bit 24. The literals also pin the enum values: 1 for Input and 37 for
    // UserDefined.
    EXPECT_EQ(a.GetHashCode(), 1 | (37 << 8) | (1 << 16));
    EXPECT_EQ(b.GetHashCode(), 1 | (37 << 8) | (1 << 16) | (2 << 24));

    // A location of 256 or more reaches the component's bits: the hashes
    // collide, the values stay distinct.
    IoDefinition high(StorageKind::Output, IoVariable::UserDefined, 256, 0);
    IoDefinition component(StorageKind::Output, IoVariable::UserDefined, 0, 1);
    // 256 << 16 and 1 << 24 are the same number.
    EXPECT_EQ(high.GetHashCode(), component.GetHashCode());
    EXPECT_NE(high, component);
    std::unordered_set<IoDefinition> set{high, component};
    EXPECT_EQ(set.size(), 2u);

    // Bits shifted past bit 31 are lost without overflow.
    IoDefinition wide(StorageKind::Output, IoVariable::Position, 0, 0x1FF);
    // 0x1FF << 24 needs 33 bits, and the low 32 leave 0xFF000000.
    EXPECT_EQ(wide.GetHashCode(), static_cast<int32_t>(3u | (23u << 8) | 0xFF000000u));
}

TEST(IoDefinition, TextForm) {
    EXPECT_EQ(IoDefinition(StorageKind::Output, IoVariable::UserDefined, 3, 0).ToString(), "Output.UserDefined.3.0");
    EXPECT_EQ(IoDefinition(StorageKind::InputPerPatch, IoVariable::TessellationLevelOuter, 0, 2).ToString(),
              "InputPerPatch.TessellationLevelOuter.0.2");
    EXPECT_EQ(IoDefinition().ToString(), "None.Invalid.0.0");
    // Enum values without a name print as their numbers.
    EXPECT_EQ(IoDefinition(static_cast<StorageKind>(99), static_cast<IoVariable>(-1), -2, 5).ToString(),
              "99.-1.-2.5");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::StructuredIr
