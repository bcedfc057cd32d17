/*
 * Checks how ShaderDefinitions turns a shader stage, the graphics state and the transform feedback
 * outputs into types, vertex counts, strides and captured variables. Most values are settled in
 * the constructor, so the tests fill a GraphicsOptions, pass it to Graphics and build a new object
 * after each change to the options. InputsIndexed and OutputsIndexed are the exception: they are
 * set on a finished object and change what later queries return. One parameterized test takes the
 * longer path, from an encoded header through ShaderHeader to the definitions.
 */
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

#include <gtest/gtest.h>

#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "support/Maxwell/FakeGpuAccessor.h"
#include "support/Maxwell/GraphicsHeader.h"
#include "support/Maxwell/MaxwellAssembler.h"

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

namespace Asm = TestSupport::Maxwell;
using IntermediateRepresentation::IoVariable;

// The element type and the vector size are separate bits of one value, so an OR joins them.
constexpr AggregateType Vec4(AggregateType element) { return element | AggregateType::Vector4; }

// The defaults describe a vertex shader with no transform feedback, so a test sets only what it is
// about.
struct GraphicsOptions {
    ShaderStage Stage = ShaderStage::Vertex;
    GpuGraphicsState State;
    bool Passthrough = false;
    OutputTopology Topology = OutputTopology::PointList;
    int32_t MaxOutputVertices = 0;
    bool ScaledAsFloat = true;
    uint64_t VaryingMap = 0;
    std::optional<std::vector<TransformFeedbackOutput>> Outputs;
};

ShaderDefinitions Graphics(const GraphicsOptions& o) {
    // The remaining constructor arguments are fixed: an all-zero input map, one thread per input
    // primitive, output target mask 0xF, and neither sample mask nor depth output.
    const std::array<ImapPixelType, InputAttributeCount> imap{};
    return ShaderDefinitions(o.Stage, o.State, o.Passthrough, 1, o.Topology, o.MaxOutputVertices, imap, 0xF, false,
                             false, o.ScaledAsFloat, o.VaryingMap, o.Outputs);
}

ShaderDefinitions Graphics(ShaderStage stage) {
    GraphicsOptions o;
    o.Stage = stage;
    return Graphics(o);
}

// The constructor with three sizes selects the compute stage. Graphics values keep their defaults,
// so the Points topology here says nothing about real input.
TEST(ShaderDefinitions, Compute) {
    const ShaderDefinitions d(32, 4, 2);
    EXPECT_EQ(d.Stage, ShaderStage::Compute);
    EXPECT_EQ(d.ComputeLocalSizeX, 32);
    EXPECT_EQ(d.ComputeLocalSizeY, 4);
    EXPECT_EQ(d.ComputeLocalSizeZ, 2);
    EXPECT_FALSE(d.ImapTypes.has_value());
    EXPECT_EQ(d.MaxOutputVertices, 0);
    EXPECT_EQ(d.OmapTargets, 0);
    EXPECT_FALSE(d.StageBeforeFragment);
    EXPECT_FALSE(d.TransformFeedbackEnabled);
    EXPECT_FALSE(d.TransformFeedbackOutputs.has_value());
    EXPECT_FALSE(d.HasTransformFeedbackOutputs());
    EXPECT_EQ(d.GraphicsState.Topology, InputTopology::Points);
}

// The definitions each graphics stage gets from its header and the graphics
// state, built the way the translator builds them.
class DefinitionsOfStage : public testing::TestWithParam<ShaderStage> {};

TEST_P(DefinitionsOfStage, ComeFromTheHeaderAndTheGraphicsState) {
    const ShaderStage stage = GetParam();
    Asm::GraphicsHeaderOptions header;
    header.Stage = stage;
    header.GpPassthrough = false;
    header.ThreadsPerInputPrimitive = 3;
    header.OutputTopology = 7;
    header.MaxOutputVertexCount = 12;
    header.ImapTypes[1] = 0x0A;
    header.OmapTarget = 0x1F;
    header.OmapDepth = true;
    Asm::FakeGpuAccessor accessor(header, Asm::Assemble("Exit"));
    // The state has to be set before QueryGraphicsState is called below, because the definitions
    // are built from what that call returns.
    accessor.GraphicsState.Topology = InputTopology::Triangles;
    accessor.GraphicsState.AttributeTypes[0] = AttributeType::Sint;

    const ShaderHeader h(accessor, 0);
    // Passthrough counts only for the geometry stage and is off here. MaxOutputVertices therefore
    // keeps the 12 from the header, even for geometry with triangle input, where passthrough would
    // make it 3.
    const ShaderDefinitions d(h.Stage, accessor.QueryGraphicsState(), h.Stage == ShaderStage::Geometry && h.GpPassthrough,
                              h.ThreadsPerInputPrimitive, h.OutputTopology, h.MaxOutputVertexCount, h.ImapTypes,
                              h.OmapTarget, h.OmapSampleMask, h.OmapDepth, true, 0, std::nullopt);
    EXPECT_EQ(d.Stage, stage);
    EXPECT_EQ(d.StageBeforeFragment, stage != ShaderStage::Fragment);
    EXPECT_EQ(d.ThreadsPerInputPrimitive, 3);
    EXPECT_EQ(d.OutputTopology, OutputTopology::TriangleStrip);
    EXPECT_EQ(d.MaxOutputVertices, 12);
    // Stops the test before the next line dereferences an empty optional.
    ASSERT_TRUE(d.ImapTypes.has_value());
    EXPECT_EQ((*d.ImapTypes)[1].GetFirstUsedType(), PixelImap::Perspective);
    EXPECT_EQ(d.OmapTargets, 0x1F);
    EXPECT_TRUE(d.OmapDepth);
    EXPECT_FALSE(d.OmapSampleMask);
    EXPECT_EQ(d.InputTopology(), InputTopology::Triangles);
    EXPECT_TRUE(d.ScaledAttributesAsFloat);
    EXPECT_FALSE(d.TransformFeedbackEnabled);
    EXPECT_FALSE(d.HasTransformFeedbackOutputs());
    EXPECT_FALSE(d.HasTransformFeedbackOutputs(true));
    EXPECT_FALSE(d.HasTransformFeedbackOutputs(false));
    EXPECT_TRUE(d.TransformFeedbackVariables.Empty());
    EXPECT_FALSE(d.InputsIndexed);
    EXPECT_FALSE(d.OutputsIndexed);
    // Vertex inputs take the attribute's type; every other stage reads floats.
    EXPECT_EQ(d.GetUserDefinedType(0, false),
              stage == ShaderStage::Vertex ? Vec4(AggregateType::S32) : Vec4(AggregateType::FP32));
    EXPECT_EQ(d.GetUserDefinedType(0, true), Vec4(AggregateType::FP32));
}

INSTANTIATE_TEST_SUITE_P(GraphicsStages, DefinitionsOfStage,
                         testing::Values(ShaderStage::Vertex, ShaderStage::TessellationControl,
                                         ShaderStage::TessellationEvaluation, ShaderStage::Geometry,
                                         ShaderStage::Fragment));

// In passthrough mode the maximum of 100 is ignored and the vertex count of the input primitive is
// used. Adjacency vertices are not counted, so LinesAdjacency gives 2 and TrianglesAdjacency 3,
// the same as the plain forms. Without passthrough the 100 is kept.
TEST(ShaderDefinitions, PassthroughTakesTheInputVertexCount) {
    struct Case {
        InputTopology Topology;
        int32_t Vertices;
    };
    for (const Case& c : {Case{InputTopology::Points, 1}, Case{InputTopology::Lines, 2},
                          Case{InputTopology::LinesAdjacency, 2}, Case{InputTopology::Triangles, 3},
                          Case{InputTopology::TrianglesAdjacency, 3}}) {
        GraphicsOptions o;
        o.Stage = ShaderStage::Geometry;
        o.Passthrough = true;
        o.MaxOutputVertices = 100;
        o.State.Topology = c.Topology;
        EXPECT_EQ(Graphics(o).MaxOutputVertices, c.Vertices);
        o.Passthrough = false;
        EXPECT_EQ(Graphics(o).MaxOutputVertices, 100);
    }
}

// The stride is the vertex count plus one extra index per smallest primitive, with integer
// division: line strips add n / 2, triangle strips n / 3, and everything else n. So 6 line
// vertices give 6 + 3 = 9, 7 triangle vertices give 7 + 2 = 9, and the unnamed topology 0 is
// treated like points, 5 + 5 = 10.
TEST(ShaderDefinitions, GeometryIndexBufferStride) {
    struct Case {
        OutputTopology Topology;
        int32_t MaxVertices;
        int32_t Stride;
    };
    for (const Case& c : {Case{OutputTopology::LineStrip, 6, 9}, Case{OutputTopology::TriangleStrip, 6, 8},
                          Case{OutputTopology::PointList, 6, 12}, Case{OutputTopology::TriangleStrip, 7, 9},
                          Case{static_cast<OutputTopology>(0), 5, 10}, Case{OutputTopology::LineStrip, 0, 0}}) {
        GraphicsOptions o;
        o.Stage = ShaderStage::Geometry;
        o.Topology = c.Topology;
        o.MaxOutputVertices = c.MaxVertices;
        const ShaderDefinitions d = Graphics(o);
        EXPECT_EQ(d.GetGeometryOutputIndexBufferStridePerInstance(), c.Stride);
    }
}

TEST(ShaderDefinitions, UserDefinedTypes) {
    GraphicsOptions o;
    o.State.AttributeTypes[2] = AttributeType::Uscaled;
    o.State.AttributeTypes[3] = AttributeType::Sscaled;
    // The Packed flag must not affect the element type: this attribute still reads as U32.
    o.State.AttributeTypes[4] = AttributeType::Packed | AttributeType::Uint;
    // This value matches no attribute type. It does not disturb construction; the error appears
    // only when the type of location 5 is asked for.
    o.State.AttributeTypes[5] = static_cast<AttributeType>(5);
    o.ScaledAsFloat = true;
    ShaderDefinitions scaled = Graphics(o);
    EXPECT_EQ(scaled.GetUserDefinedType(2, false), Vec4(AggregateType::FP32));
    EXPECT_EQ(scaled.GetUserDefinedType(3, false), Vec4(AggregateType::FP32));
    EXPECT_EQ(scaled.GetUserDefinedType(4, false), Vec4(AggregateType::U32));
    // Scaled attributes now keep their integer form: Uscaled becomes U32 and Sscaled S32, where
    // both were FP32 before.
    o.ScaledAsFloat = false;
    ShaderDefinitions integer = Graphics(o);
    EXPECT_EQ(integer.GetUserDefinedType(2, false), Vec4(AggregateType::U32));
    EXPECT_EQ(integer.GetUserDefinedType(3, false), Vec4(AggregateType::S32));
    EXPECT_THROW(integer.GetUserDefinedType(5, false), Common::ArgumentException);
    // Valid locations for a vertex input end at 31, since the type is looked up per attribute.
    EXPECT_THROW(integer.GetUserDefinedType(32, false), Common::IndexOutOfRangeException);
    EXPECT_THROW(integer.GetUserDefinedType(-1, false), Common::IndexOutOfRangeException);

    // An indexed direction is one array, whatever the stage.
    integer.InputsIndexed = true;
    // Compared with the plain float vector 0x303, the indexed type has the extra bit 0x400 for the
    // array. The element is FP32 even though attribute 2 alone would be U32. The output query on
    // the next line is unchanged, as each direction has its own flag.
    EXPECT_EQ(integer.GetUserDefinedType(2, false), static_cast<AggregateType>(0x703));
    EXPECT_EQ(integer.GetUserDefinedType(2, true), static_cast<AggregateType>(0x303));
    integer.OutputsIndexed = true;
    // Once the direction is indexed, the location no longer picks a type, so 40 is accepted.
    EXPECT_EQ(integer.GetUserDefinedType(40, true), static_cast<AggregateType>(0x703));

    // The options still hold Uscaled for attribute 2 and ScaledAsFloat false, yet a fragment input
    // is FP32, because attribute types apply to vertex inputs only. The indexing flags were set on
    // another object and do not carry over.
    o.Stage = ShaderStage::Fragment;
    EXPECT_EQ(Graphics(o).GetUserDefinedType(2, false), Vec4(AggregateType::FP32));
}

// FragmentOutputColor is per location in both directions, while Position and ClipDistance are not.
// UserDefined is per location only until its direction becomes indexed, because the whole
// direction is then one array. Setting one flag leaves the answer for the other direction alone.
TEST(ShaderDefinitions, PerLocationVariables) {
    ShaderDefinitions d = Graphics(ShaderStage::Geometry);
    for (bool isOutput : {false, true}) {
        EXPECT_TRUE(d.HasPerLocationInputOrOutput(IoVariable::FragmentOutputColor, isOutput));
        EXPECT_FALSE(d.HasPerLocationInputOrOutput(IoVariable::Position, isOutput));
        EXPECT_FALSE(d.HasPerLocationInputOrOutput(IoVariable::ClipDistance, isOutput));
        EXPECT_TRUE(d.HasPerLocationInputOrOutput(IoVariable::UserDefined, isOutput));
    }
    d.OutputsIndexed = true;
    EXPECT_FALSE(d.HasPerLocationInputOrOutput(IoVariable::UserDefined, true));
    EXPECT_TRUE(d.HasPerLocationInputOrOutput(IoVariable::UserDefined, false));
    d.InputsIndexed = true;
    EXPECT_FALSE(d.HasPerLocationInputOrOutput(IoVariable::UserDefined, false));
}

TEST(ShaderDefinitions, FragmentOutputAndVertexAttributeTypes) {
    GraphicsOptions o;
    o.Stage = ShaderStage::Fragment;
    o.State.FragmentOutputTypes[0] = AttributeType::Sint;
    o.State.FragmentOutputTypes[7] = AttributeType::Uint | AttributeType::Packed;
    // The base type and the packing flags are read apart from each other. Attribute 1 is still
    // Sint with its flag set, and PackedRgb10A2Signed does not count as Packed.
    o.State.AttributeTypes[1] = AttributeType::Sint | AttributeType::PackedRgb10A2Signed;
    o.State.AttributeTypes[2] = AttributeType::Float | AttributeType::Packed;
    const ShaderDefinitions d = Graphics(o);
    EXPECT_EQ(d.GetFragmentOutputColorType(0), Vec4(AggregateType::S32));
    // Target 1 was not set, so this is the default state's type.
    EXPECT_EQ(d.GetFragmentOutputColorType(1), Vec4(AggregateType::FP32));
    EXPECT_EQ(d.GetFragmentOutputColorType(7), Vec4(AggregateType::U32));
    // There are eight colour targets, 0 to 7, and both ends of the range are checked.
    EXPECT_THROW(d.GetFragmentOutputColorType(8), Common::IndexOutOfRangeException);
    EXPECT_THROW(d.GetFragmentOutputColorType(-1), Common::IndexOutOfRangeException);

    EXPECT_TRUE(d.IsAttributeSint(1));
    EXPECT_FALSE(d.IsAttributePacked(1));
    EXPECT_TRUE(d.IsAttributePackedRgb10A2Signed(1));
    EXPECT_FALSE(d.IsAttributeSint(2));
    EXPECT_TRUE(d.IsAttributePacked(2));
    EXPECT_FALSE(d.IsAttributePackedRgb10A2Signed(2));
    EXPECT_THROW(d.IsAttributeSint(32), Common::IndexOutOfRangeException);
    EXPECT_THROW(d.IsAttributePacked(-1), Common::IndexOutOfRangeException);
}

TEST(ShaderDefinitions, TransformFeedbackVariableKey) {
    const ShaderDefinitions::TransformFeedbackVariable key(IoVariable::UserDefined, 3, 0);
    EXPECT_EQ(key.ToString(), "UserDefined.3.0");
    // The hash packs the variable into the low bits, the location from bit 8 and the component
    // from bit 16. Here that is 37 + 768 = 805; for Position.0.2 below it is 23 + 131072 = 131095.
    EXPECT_EQ(key.GetHashCode(), 37 | 3 << 8);
    EXPECT_EQ(ShaderDefinitions::TransformFeedbackVariable(IoVariable::Position, 0, 2).ToString(), "Position.0.2");
    EXPECT_EQ(ShaderDefinitions::TransformFeedbackVariable(IoVariable::Position, 0, 2).GetHashCode(), 23 | 2 << 16);
    EXPECT_EQ(key, ShaderDefinitions::TransformFeedbackVariable(IoVariable::UserDefined, 3, 0));
    EXPECT_NE(key, ShaderDefinitions::TransformFeedbackVariable(IoVariable::UserDefined, 3, 1));
    // A value without a name prints as its number, and a negative location prints as it is.
    EXPECT_EQ(ShaderDefinitions::TransformFeedbackVariable(static_cast<IoVariable>(99), -1, 0).ToString(), "99.-1.0");
}

// Entries 28-31 are the position, 32 + 4 L + C user attribute L component C.
std::vector<TransformFeedbackOutput> CapturedOutputs() {
    // Entries not assigned below keep their default values and count as not captured.
    std::vector<TransformFeedbackOutput> outputs(256);
    // After the captured flag come the buffer and the offset in it. Position x and y are captured
    // here, z and w are not.
    outputs[28] = {true, 0, 0, 64};
    outputs[29] = {true, 0, 4, 64};
    for (int c = 0; c < 4; c++) {
        // Entries 36 to 39 get offsets 16, 20, 24 and 28. Steps of 4 within one buffer are what
        // makes the components contiguous.
        outputs[36 + static_cast<size_t>(c)] = {true, 1, 16 + 4 * c, 32}; // attribute 1, contiguous
    }
    outputs[40] = {true, 2, 0, 16}; // attribute 2: x and z, not contiguous
    outputs[42] = {true, 2, 8, 16};
    return outputs;
}

TEST(ShaderDefinitions, TransformFeedbackComponents) {
    GraphicsOptions o;
    o.Outputs = CapturedOutputs();
    const ShaderDefinitions d = Graphics(o);
    EXPECT_TRUE(d.TransformFeedbackEnabled);
    EXPECT_TRUE(d.HasTransformFeedbackOutputs());
    // The argument selects outputs (true) or inputs (false). Before the fragment stage the
    // captured variables are outputs, and in the fragment stage they are inputs. The call without
    // an argument ignores the direction.
    EXPECT_TRUE(d.HasTransformFeedbackOutputs(true));
    EXPECT_FALSE(d.HasTransformFeedbackOutputs(false));
    for (int c = 0; c < 4; c++) {
        // The result describes the whole location, so a query from any of the four components
        // gives 4.
        EXPECT_EQ(d.GetTransformFeedbackOutputComponents(1, c), 4);
    }
    // With y missing, x and z do not form a run, and each counts as a single component.
    EXPECT_EQ(d.GetTransformFeedbackOutputComponents(2, 0), 1);
    EXPECT_EQ(d.GetTransformFeedbackOutputComponents(2, 2), 1);
    EXPECT_EQ(d.GetTransformFeedbackOutputComponents(0, 0), 1); // not captured
    // Location 60 would be entry 32 + 4 * 60 = 272, past the 256 entries.
    EXPECT_THROW(d.GetTransformFeedbackOutputComponents(60, 0), Common::IndexOutOfRangeException);

    o.Stage = ShaderStage::Fragment;
    const ShaderDefinitions fragment = Graphics(o);
    EXPECT_TRUE(fragment.HasTransformFeedbackOutputs());
    EXPECT_FALSE(fragment.HasTransformFeedbackOutputs(true));
    EXPECT_TRUE(fragment.HasTransformFeedbackOutputs(false));
}

TEST(ShaderDefinitions, TransformFeedbackVariablesByVaryingMap) {
    GraphicsOptions o;
    o.Outputs = CapturedOutputs();
    // Each bit covers four entries, starting at four times its number: bit 7 is the position at
    // 28, and bits 9 to 11 are attributes 1 to 3 at 36, 40 and 44. Attribute 3 is selected but not
    // captured, so it must add no key.
    o.VaryingMap = (1ull << 7) | (1ull << 9) | (1ull << 10) | (1ull << 11);
    const ShaderDefinitions d = Graphics(o);
    using Key = ShaderDefinitions::TransformFeedbackVariable;
    std::vector<std::string> keys;
    // The comparison below depends on order, so the map has to list its keys by rising entry.
    // Position x and y are both captured but share the key Position.0.0, which keeps offset 0 from
    // entry 28.
    for (const auto& [key, output] : d.TransformFeedbackVariables) {
        keys.push_back(key.ToString() + "@" + std::to_string(output.Offset));
    }
    // The first entry of a key wins; a run of contiguous components is one key.
    EXPECT_EQ(keys, (std::vector<std::string>{"Position.0.0@0", "UserDefined.1.0@16", "UserDefined.2.0@0",
                                              "UserDefined.2.2@8"}));
    EXPECT_EQ(d.TransformFeedbackVariables.TryGet(Key(IoVariable::UserDefined, 1, 0))->Buffer, 1);

    // A varying map past the end of the outputs.
    o.Outputs = std::vector<TransformFeedbackOutput>(16, TransformFeedbackOutput{true, 0, 0, 0});
    // Bit 10 starts at entry 40, beyond the 16 outputs given, so the constructor itself throws.
    o.VaryingMap = 1ull << 10;
    EXPECT_THROW(Graphics(o), Common::IndexOutOfRangeException);
    // No outputs: nothing is captured, whatever the map says.
    o.Outputs.reset();
    EXPECT_TRUE(Graphics(o).TransformFeedbackVariables.Empty());
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation
