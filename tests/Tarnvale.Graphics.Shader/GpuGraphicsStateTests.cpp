/*
 * Checks how the attribute and topology enums are turned into aggregate types, GLSL names and
 * vertex counts, and how GpuGraphicsState takes its constructor arguments. The aggregate
 * conversion runs as a table of parameterised cases, while the other conversions use plain
 * assertions or loops inside one test. Values outside the enums are fed in on purpose: the
 * attribute conversions answer them with an ArgumentException, the topology and tessellation names
 * with a fixed fallback. The last test follows values from constructor arguments to public fields
 * and shows that the state keeps its own arrays.
 */
#include "Tarnvale.Graphics.Shader/GpuGraphicsState.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader {
namespace {

using Tarnvale::Common::ArgumentException;

// Casts a plain number so that a test can pass values that are no named member, such as 5 or 64 |
// 3.
constexpr AttributeType Attr(int value) { return static_cast<AttributeType>(value); }

struct AttributeCase {
    AttributeType Type;
    // Decides the result only for Sscaled and Uscaled: set gives FP32, clear gives S32 or U32. The
    // Sint row sets it and still expects S32.
    bool Scaled;
    AggregateType Expected; // Invalid: raises
    const char* Name;       // the name in the failure message
};

// Invalid doubles as the marker for a row that must throw, so no row can expect Invalid as an
// ordinary return value.
constexpr AggregateType Raises = AggregateType::Invalid;

// GoogleTest finds this overload by argument-dependent lookup and prints it for a failing case,
// for example "3 scaled" for a scaled Sscaled row.
void PrintTo(const AttributeCase& c, std::ostream* os) {
    *os << static_cast<int>(c.Type) << (c.Scaled ? " scaled" : "");
}

class AttributeTypeAggregateTest : public testing::TestWithParam<AttributeCase> {};

TEST_P(AttributeTypeAggregateTest, AsAggregate) {
    const AttributeCase& c = GetParam();
    // Rows that must throw are split off here because they compare the message, while the others
    // compare the returned type.
    if (c.Expected == Raises) {
        try {
            AttributeTypeExtensions::AsAggregate(c.Type, c.Scaled);
            // FAIL records the failure and returns from the test body; it is reached only if the
            // call above came back without throwing.
            FAIL() << "no error";
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.Message(), std::string("Invalid attribute type \"") + c.Name + "\".");
            EXPECT_EQ(e.KindName(), "ArgumentException");
        }
    } else {
        EXPECT_EQ(AttributeTypeExtensions::AsAggregate(c.Type, c.Scaled), c.Expected);
    }
}

// Covers both settings of the scaled flag, then values with packing bits above the base type, then
// bad base types. 63 has all six low bits set, so it stays whole under the mask and still names no
// base type.
const AttributeCase AsAggregateCases[] = {
    {AttributeType::Float, false, AggregateType::FP32, ""},
    {AttributeType::Sint, true, AggregateType::S32, ""},
    {AttributeType::Uint, false, AggregateType::U32, ""},
    {AttributeType::Sscaled, true, AggregateType::FP32, ""},
    {AttributeType::Sscaled, false, AggregateType::S32, ""},
    {AttributeType::Uscaled, true, AggregateType::FP32, ""},
    {AttributeType::Uscaled, false, AggregateType::U32, ""},
    // Only the base type in the low 6 bits counts.
    {AttributeType::Packed | AttributeType::Uscaled, false, AggregateType::U32, ""},
    {AttributeType::AnyPacked | AttributeType::Sint, false, AggregateType::S32, ""},
    {Attr(5), true, Raises, "5"},
    {Attr(63), false, Raises, "63"},
};
INSTANTIATE_TEST_SUITE_P(Cases, AttributeTypeAggregateTest, testing::ValuesIn(AsAggregateCases));

// Aggregate takes no scaled flag, so it has no way to choose between float and integer for Sscaled
// and Uscaled and throws for both. Packing bits alone do no harm: Packed | Sint still gives S32.
TEST(AttributeTypeExtensions, AggregateRejectsScaledTypes) {
    EXPECT_EQ(AttributeTypeExtensions::Aggregate(AttributeType::Float), AggregateType::FP32);
    EXPECT_EQ(AttributeTypeExtensions::Aggregate(AttributeType::Packed | AttributeType::Sint), AggregateType::S32);
    EXPECT_EQ(AttributeTypeExtensions::Aggregate(AttributeType::PackedRgb10A2Signed | AttributeType::Uint),
              AggregateType::U32);
    // Pairs each rejected value with the text expected between the quotes: the member name if
    // there is one, otherwise the decimal number, so 0xFF appears as 255.
    const std::pair<AttributeType, const char*> bad[] = {
        {AttributeType::Sscaled, "Sscaled"},
        {AttributeType::Uscaled, "Uscaled"},
        // Packed | Sscaled is no single member: the message shows the number.
        {Attr(64 | 3), "67"},
        {Attr(0xFF), "255"},
    };
    for (const auto& [type, name] : bad) {
        try {
            AttributeTypeExtensions::Aggregate(type);
            // ADD_FAILURE does not return, so the remaining values are still tried after one fails
            // to throw.
            ADD_FAILURE() << name;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.Message(), std::string("Invalid attribute type \"") + name + "\".");
        }
    }
}

TEST(AttributeTypeName, MembersAndOtherValues) {
    EXPECT_EQ(AttributeTypeName(AttributeType::Float), "Float");
    EXPECT_EQ(AttributeTypeName(AttributeType::PackedRgb10A2Signed), "PackedRgb10A2Signed");
    EXPECT_EQ(AttributeTypeName(AttributeType::AnyPacked), "AnyPacked");
    // 65 is 64 | 1, the Packed bit with a base type. No single member has that value, so the
    // number is printed rather than a combination of names.
    EXPECT_EQ(AttributeTypeName(Attr(65)), "65");
}

// The two counts differ only for the adjacency topologies: triangles_adjacency takes 6 vertices,
// of which 3 remain without the neighbours. The value 9 matches no member and is treated as
// points, with a count of 1.
TEST(InputTopologyExtensions, AllMembersAndOutsideValues) {
    struct Row {
        InputTopology Topology;
        const char* Glsl;
        int32_t Count;
        int32_t CountNoAdjacency;
    };
    const Row rows[] = {
        {InputTopology::Points, "points", 1, 1},
        {InputTopology::Lines, "lines", 2, 2},
        {InputTopology::LinesAdjacency, "lines_adjacency", 4, 2},
        {InputTopology::Triangles, "triangles", 3, 3},
        {InputTopology::TrianglesAdjacency, "triangles_adjacency", 6, 3},
        {static_cast<InputTopology>(9), "points", 1, 1},
    };
    for (const Row& row : rows) {
        // Adds the GLSL name to any failure in this iteration. The Points row and the row for 9
        // share the text "points", so look at the compared values to tell them apart.
        SCOPED_TRACE(row.Glsl);
        EXPECT_EQ(InputTopologyExtensions::GlslString(row.Topology), row.Glsl);
        EXPECT_EQ(InputTopologyExtensions::InputVertexCount(row.Topology), row.Count);
        EXPECT_EQ(InputTopologyExtensions::InputVertexCountNoAdjacency(row.Topology), row.CountNoAdjacency);
    }
}

// The fallback for an outside value belongs to its enum: points for output topology, triangles for
// patch type and equal_spacing for spacing.
TEST(TopologyAndTessellationNames, AllMembersAndOutsideValues) {
    EXPECT_EQ(OutputTopologyExtensions::GlslString(OutputTopology::PointList), "points");
    EXPECT_EQ(OutputTopologyExtensions::GlslString(OutputTopology::LineStrip), "line_strip");
    EXPECT_EQ(OutputTopologyExtensions::GlslString(OutputTopology::TriangleStrip), "triangle_strip");
    EXPECT_EQ(OutputTopologyExtensions::GlslString(static_cast<OutputTopology>(0)), "points");

    EXPECT_EQ(TessPatchTypeExtensions::Glsl(TessPatchType::Isolines), "isolines");
    EXPECT_EQ(TessPatchTypeExtensions::Glsl(TessPatchType::Triangles), "triangles");
    EXPECT_EQ(TessPatchTypeExtensions::Glsl(TessPatchType::Quads), "quads");
    EXPECT_EQ(TessPatchTypeExtensions::Glsl(static_cast<TessPatchType>(-1)), "triangles");

    EXPECT_EQ(TessSpacingExtensions::Glsl(TessSpacing::EqualSpacing), "equal_spacing");
    EXPECT_EQ(TessSpacingExtensions::Glsl(TessSpacing::FractionalEvenSpacing), "fractional_even_spacing");
    EXPECT_EQ(TessSpacingExtensions::Glsl(TessSpacing::FractionalOddSpacing), "fractional_odd_spacing");
    EXPECT_EQ(TessSpacingExtensions::Glsl(static_cast<TessSpacing>(7)), "equal_spacing");
}

TEST(GpuGraphicsState, ConstructorStoresEveryFieldInOrder) {
    // The braces zero every element. Index 1 is never set, so the later check that it reads Float
    // relies on Float being the zero value.
    std::array<AttributeType, VertexAttributeCount> attributes{};
    attributes[0] = AttributeType::Sint;
    attributes[31] = AttributeType::Uint;
    std::array<AttributeType, FragmentOutputCount> outputs{};
    outputs[7] = AttributeType::Sint;

    const GpuGraphicsState state(true, InputTopology::TrianglesAdjacency, true, TessPatchType::Quads,
                                 TessSpacing::FractionalOddSpacing, true, true, true, true, true, 2.5f,
                                 AlphaTestOp::GreaterOrEqual, 0.25f, attributes, 7, outputs, true, true, true, true);
    // Changing the source afterwards must not reach the state: the arrays are copied.
    attributes[0] = AttributeType::Float;

    EXPECT_TRUE(state.EarlyFragmentTests);
    EXPECT_EQ(state.Topology, InputTopology::TrianglesAdjacency);
    EXPECT_TRUE(state.TessellationClockwise);
    EXPECT_EQ(state.TessellationPatchType, TessPatchType::Quads);
    EXPECT_EQ(state.TessellationSpacing, TessSpacing::FractionalOddSpacing);
    EXPECT_TRUE(state.AlphaToCoverageEnable);
    EXPECT_TRUE(state.AlphaToCoverageDitherEnable);
    EXPECT_TRUE(state.ViewportTransformDisable);
    EXPECT_TRUE(state.VertexReturnFlag);
    EXPECT_TRUE(state.SpareFlag);
    // 2.5 and 0.25 are exact in binary floating point, so plain equality is enough here.
    EXPECT_EQ(state.SpareFloat, 2.5f);
    EXPECT_EQ(state.AlphaTestCompare, AlphaTestOp::GreaterOrEqual);
    EXPECT_EQ(state.AlphaTestReference, 0.25f);
    // Still Sint, although element 0 of the source array was set to Float after construction.
    EXPECT_EQ(state.AttributeTypes[0], AttributeType::Sint);
    EXPECT_EQ(state.AttributeTypes[1], AttributeType::Float);
    EXPECT_EQ(state.AttributeTypes[31], AttributeType::Uint);
    EXPECT_EQ(state.SpareByte, 7);
    EXPECT_EQ(state.FragmentOutputTypes[7], AttributeType::Sint);
    EXPECT_TRUE(state.DualSourceBlendEnable);
    EXPECT_TRUE(state.YNegateEnabled);
    EXPECT_TRUE(state.OriginUpperLeft);
    EXPECT_TRUE(state.HalvePrimitiveId);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader
