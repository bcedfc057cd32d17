/*
 * Checks the lookups that turn a texture format into its name, its GLSL layout qualifier and its
 * component type. One table holds the expected answers for the whole enum, in enum order, and a
 * single loop runs every row through all three lookups. A second test passes values outside the
 * enum and expects fallback answers instead of a failure.
 */
#include "Tarnvale.Graphics.Shader/TextureFormat.h"

#include <gtest/gtest.h>

namespace Tarnvale::Graphics::Shader {
namespace {

namespace Ext = TextureFormatExtensions;

// One row of expected answers. The row's position in the table matters too, because it must equal
// the numeric value of Format.
struct FormatCase {
    TextureFormat Format;
    const char* Name;
    const char* Glsl;
    AggregateType Component;
};

// Short names keep the table readable. Float, Unorm and Snorm formats all expect FP32, since a
// shader sees normalised texels as floating point; just the Uint and Sint formats use the integer
// types.
constexpr AggregateType F = AggregateType::FP32;
constexpr AggregateType U = AggregateType::U32;
constexpr AggregateType S = AggregateType::S32;

// All 40 members.
const FormatCase FormatCases[] = {
    {TextureFormat::Unknown, "Unknown", "", F},
    {TextureFormat::R8Unorm, "R8Unorm", "r8", F},
    {TextureFormat::R8Snorm, "R8Snorm", "r8_snorm", F},
    {TextureFormat::R8Uint, "R8Uint", "r8ui", U},
    {TextureFormat::R8Sint, "R8Sint", "r8i", S},
    {TextureFormat::R16Float, "R16Float", "r16f", F},
    {TextureFormat::R16Unorm, "R16Unorm", "r16", F},
    {TextureFormat::R16Snorm, "R16Snorm", "r16_snorm", F},
    {TextureFormat::R16Uint, "R16Uint", "r16ui", U},
    {TextureFormat::R16Sint, "R16Sint", "r16i", S},
    {TextureFormat::R32Float, "R32Float", "r32f", F},
    {TextureFormat::R32Uint, "R32Uint", "r32ui", U},
    {TextureFormat::R32Sint, "R32Sint", "r32i", S},
    {TextureFormat::R8G8Unorm, "R8G8Unorm", "rg8", F},
    {TextureFormat::R8G8Snorm, "R8G8Snorm", "rg8_snorm", F},
    {TextureFormat::R8G8Uint, "R8G8Uint", "rg8ui", U},
    {TextureFormat::R8G8Sint, "R8G8Sint", "rg8i", S},
    {TextureFormat::R16G16Float, "R16G16Float", "rg16f", F},
    {TextureFormat::R16G16Unorm, "R16G16Unorm", "rg16", F},
    {TextureFormat::R16G16Snorm, "R16G16Snorm", "rg16_snorm", F},
    {TextureFormat::R16G16Uint, "R16G16Uint", "rg16ui", U},
    {TextureFormat::R16G16Sint, "R16G16Sint", "rg16i", S},
    {TextureFormat::R32G32Float, "R32G32Float", "rg32f", F},
    {TextureFormat::R32G32Uint, "R32G32Uint", "rg32ui", U},
    {TextureFormat::R32G32Sint, "R32G32Sint", "rg32i", S},
    {TextureFormat::R8G8B8A8Unorm, "R8G8B8A8Unorm", "rgba8", F},
    {TextureFormat::R8G8B8A8Snorm, "R8G8B8A8Snorm", "rgba8_snorm", F},
    {TextureFormat::R8G8B8A8Uint, "R8G8B8A8Uint", "rgba8ui", U},
    {TextureFormat::R8G8B8A8Sint, "R8G8B8A8Sint", "rgba8i", S},
    {TextureFormat::R16G16B16A16Float, "R16G16B16A16Float", "rgba16f", F},
    {TextureFormat::R16G16B16A16Unorm, "R16G16B16A16Unorm", "rgba16", F},
    {TextureFormat::R16G16B16A16Snorm, "R16G16B16A16Snorm", "rgba16_snorm", F},
    {TextureFormat::R16G16B16A16Uint, "R16G16B16A16Uint", "rgba16ui", U},
    {TextureFormat::R16G16B16A16Sint, "R16G16B16A16Sint", "rgba16i", S},
    {TextureFormat::R32G32B32A32Float, "R32G32B32A32Float", "rgba32f", F},
    {TextureFormat::R32G32B32A32Uint, "R32G32B32A32Uint", "rgba32ui", U},
    {TextureFormat::R32G32B32A32Sint, "R32G32B32A32Sint", "rgba32i", S},
    {TextureFormat::R10G10B10A2Unorm, "R10G10B10A2Unorm", "rgb10_a2", F},
    {TextureFormat::R10G10B10A2Uint, "R10G10B10A2Uint", "rgb10_a2ui", U},
    {TextureFormat::R11G11B10Float, "R11G11B10Float", "r11f_g11f_b10f", F},
};

TEST(TextureFormat, EveryMember) {
    // A new enum member without a row stops the test here, before the loop can pass on an
    // incomplete table.
    ASSERT_EQ(std::size(FormatCases), static_cast<size_t>(TextureFormatCount));
    for (size_t i = 0; i < std::size(FormatCases); i++) {
        const FormatCase& c = FormatCases[i];
        SCOPED_TRACE(c.Name);
        // Pins the numeric values as well as the order: R8Unorm is in row 1 and must equal 1, and
        // R11G11B10Float in row 39 must equal 39. Inserting a member in the middle shifts the
        // later ones and fails here.
        EXPECT_EQ(static_cast<size_t>(c.Format), i);
        EXPECT_EQ(TextureFormatName(c.Format), c.Name);
        EXPECT_EQ(Ext::ToGlslFormat(c.Format), c.Glsl);
        EXPECT_EQ(Ext::GetComponentType(c.Format), c.Component);
    }
}

TEST(TextureFormat, ValuesOutsideTheList) {
    // One value below the range, the first one past the last member (39), and the largest int32_t,
    // so a lookup that indexes a table has to check both ends.
    for (int32_t value : {-1, 40, 0x7FFFFFFF}) {
        TextureFormat format = static_cast<TextureFormat>(value);
        EXPECT_EQ(TextureFormatName(format), "");
        EXPECT_EQ(Ext::ToGlslFormat(format), "");
        EXPECT_EQ(Ext::GetComponentType(format), AggregateType::FP32);
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader
