/*
 * Checks the functions that turn a SamplerType, a dimension combined with modifier bits, into a
 * coordinate count or into short and GLSL names. One table runs valid combinations through each
 * function. A second one runs invalid values through them and compares the exact error message.
 * None is the special case: GlslSamplerTypeName accepts it, and the other functions refuse it.
 */
#include "Tarnvale.Graphics.Shader/SamplerType.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader {
namespace {

using Tarnvale::Common::ArgumentException;
namespace Ext = SamplerTypeExtensions;

// Builds values that have no enum member, for the fallback and error cases.
constexpr SamplerType Sampler(int32_t value) { return static_cast<SamplerType>(value); }

TEST(SamplerTypeName, MembersAndOtherValues) {
    EXPECT_EQ(SamplerTypeName(SamplerType::None), "None");
    EXPECT_EQ(SamplerTypeName(SamplerType::TextureCube), "TextureCube");
    EXPECT_EQ(SamplerTypeName(SamplerType::Mask), "Mask");
    EXPECT_EQ(SamplerTypeName(SamplerType::Shadow), "Shadow");
    // A combination has no name of its own and is printed as a signed decimal number: 259 here,
    // and -1 in the next check.
    EXPECT_EQ(SamplerTypeName(SamplerType::Texture2D | SamplerType::Array), "259");
    EXPECT_EQ(SamplerTypeName(Sampler(-1)), "-1");
}

// Every dimension with every modifier bit, through every name function.
struct DimensionCase {
    SamplerType Type;
    // Counts the coordinates of the dimension alone. The array layer is not included, so a 2D
    // array still gives 2.
    int32_t Coordinates;
    const char* Short;
    const char* Sampler;
    const char* Texture;
    // Holds the FP32 name. The integer variants differ only by a leading i or u, which the test
    // adds itself.
    const char* Image;
};

// GoogleTest finds this by argument-dependent lookup and prints the sampler name for a failing row
// instead of the raw bytes of the struct. It has to stay in the namespace of DimensionCase for
// that.
void PrintTo(const DimensionCase& c, std::ostream* os) { *os << c.Sampler; }

class SamplerTypeDimensionTest : public testing::TestWithParam<DimensionCase> {};

TEST_P(SamplerTypeDimensionTest, Names) {
    const DimensionCase& c = GetParam();
    EXPECT_EQ(Ext::Dimensions(c.Type), c.Coordinates);
    EXPECT_EQ(Ext::ShortTypeName(c.Type), c.Short);
    EXPECT_EQ(Ext::GlslSamplerTypeName(c.Type), c.Sampler);
    EXPECT_EQ(Ext::GlslTextureTypeName(c.Type), c.Texture);
    EXPECT_EQ(Ext::GetGlslImageTypeName(c.Type, AggregateType::FP32), c.Image);
    EXPECT_EQ(Ext::GetGlslImageTypeName(c.Type, AggregateType::S32), std::string("i") + c.Image);
    EXPECT_EQ(Ext::GetGlslImageTypeName(c.Type, AggregateType::U32), std::string("u") + c.Image);
}

constexpr SamplerType A = SamplerType::Array;
constexpr SamplerType M = SamplerType::Multisample;
constexpr SamplerType S = SamplerType::Shadow;

// Suffixes come in a fixed order, multisample, array, shadow, whatever the order of the bits in
// the expression. The last row shows it with all three set: cubemsas, and
// samplerCubeMSArrayShadow.
const DimensionCase DimensionCases[] = {
    {SamplerType::Texture1D, 1, "1d", "sampler1D", "texture1D", "image1D"},
    {SamplerType::TextureBuffer, 1, "b", "samplerBuffer", "textureBuffer", "imageBuffer"},
    {SamplerType::Texture2D, 2, "2d", "sampler2D", "texture2D", "image2D"},
    {SamplerType::Texture3D, 3, "3d", "sampler3D", "texture3D", "image3D"},
    {SamplerType::TextureCube, 3, "cube", "samplerCube", "textureCube", "imageCube"},
    {SamplerType::Texture1D | A, 1, "1da", "sampler1DArray", "texture1DArray", "image1DArray"},
    {SamplerType::Texture2D | A | M, 2, "2dmsa", "sampler2DMSArray", "texture2DMSArray", "image2DMSArray"},
    {SamplerType::Texture2D | M, 2, "2dms", "sampler2DMS", "texture2DMS", "image2DMS"},
    // Shadow reaches only the short and the combined-sampler names.
    {SamplerType::TextureCube | S, 3, "cubes", "samplerCubeShadow", "textureCube", "imageCube"},
    {SamplerType::Texture2D | A | S, 2, "2das", "sampler2DArrayShadow", "texture2DArray", "image2DArray"},
    {SamplerType::TextureCube | A | M | S, 3, "cubemsas", "samplerCubeMSArrayShadow", "textureCubeMSArray",
     "imageCubeMSArray"},
};
INSTANTIATE_TEST_SUITE_P(AllDimensions, SamplerTypeDimensionTest, testing::ValuesIn(DimensionCases));

TEST(SamplerTypeExtensions, NoneIsOnlyACombinedSampler) {
    EXPECT_EQ(Ext::GlslSamplerTypeName(SamplerType::None), "sampler");
    // The shadow suffix is added even when there is no dimension.
    EXPECT_EQ(Ext::GlslSamplerTypeName(SamplerType::None | SamplerType::Shadow), "samplerShadow");
}

TEST(SamplerTypeExtensions, UnknownDimensionsRaise) {
    using Call = std::function<void(SamplerType)>;
    // Wraps each function so that one loop can call them all. The results are discarded, since
    // only the exception matters here.
    struct Row {
        const char* Name;
        Call Invoke;
        bool AcceptsNone;
        const char* Kind; // the word in the message
    };
    const Row functions[] = {
        {"Dimensions", [](SamplerType t) { Ext::Dimensions(t); }, false, "sampler"},
        {"ShortTypeName", [](SamplerType t) { Ext::ShortTypeName(t); }, false, "sampler"},
        {"GlslSamplerTypeName", [](SamplerType t) { Ext::GlslSamplerTypeName(t); }, true, "sampler"},
        {"GlslTextureTypeName", [](SamplerType t) { Ext::GlslTextureTypeName(t); }, false, "texture"},
        {"GetGlslImageTypeName", [](SamplerType t) { Ext::GetGlslImageTypeName(t, AggregateType::U32); }, false,
         "sampler"},
    };
    struct Bad {
        SamplerType Type;
        const char* Name;
    };
    // Name is the text expected inside the message. Values that are not members appear as
    // decimals, so 0x306 becomes 774 (3 * 256 + 6).
    const Bad bad[] = {
        {Sampler(6), "6"},
        {SamplerType::Mask, "Mask"},
        {SamplerType::Array, "Array"}, // low byte None
        {Sampler(0x306), "774"},
        {Sampler(-1), "-1"},
    };
    for (const Row& function : functions) {
        for (const Bad& value : bad) {
            // Array alone has None as its dimension, which GlslSamplerTypeName accepts, so that
            // pair would not throw. It is the only one skipped, leaving 24 of the 25 combinations.
            if (function.AcceptsNone && (value.Type & SamplerType::Mask) == SamplerType::None) {
                continue;
            }
            // The same assertions serve each combination, so the trace is what tells which
            // function and value failed.
            SCOPED_TRACE(std::string(function.Name) + " " + value.Name);
            try {
                function.Invoke(value.Type);
                ADD_FAILURE() << "no error";
            } catch (const ArgumentException& e) {
                EXPECT_EQ(e.KindName(), "ArgumentException");
                EXPECT_EQ(e.Message(), std::string("Invalid ") + function.Kind + " type \"" + value.Name + "\".");
            }
        }
        // None is tested apart from the table because its outcome depends on the function.
        if (!function.AcceptsNone) {
            SCOPED_TRACE(function.Name);
            EXPECT_THROW(function.Invoke(SamplerType::None), ArgumentException);
        }
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader
