/*
 * Checks the tables that map attribute byte offsets to shader variables, and the IR that attribute
 * loads and stores produce from them. The first tests query the tables and helper predicates
 * directly: entry lookup, stage masks, element counts, output locations and host support. The
 * access tests then go through the whole path, from a stage and an offset to the emitted
 * operations. For each access case a fixture is built, optionally adjusted, given one load or
 * store, and then compared by its IR dump and its logged messages. A refused access emits nothing
 * and leaves one message.
 */
#include "Tarnvale.Graphics.Shader/Instructions/AttributeMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "InstEmitFixture.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "support/Maxwell/FakeGpuAccessor.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using IntermediateRepresentation::IoVariable;
using Translation::ShaderDefinitions;

constexpr AggregateType FP32 = AggregateType::FP32;
// An aggregate type combines an element type with shape flags, so these compare equal to a table
// entry only if both parts match.
constexpr AggregateType Vec2 = FP32 | AggregateType::Vector2;
constexpr AggregateType Vec4 = FP32 | AggregateType::Vector4;

// Builds definitions that differ only in their stage; the remaining arguments are fixed, with a
// default graphics state and a zeroed pixel input map. Tests that need another setting change the
// returned object.
ShaderDefinitions Graphics(ShaderStage stage) {
    const std::array<Translation::ImapPixelType, Translation::InputAttributeCount> imap{};
    return ShaderDefinitions(stage, GpuGraphicsState(), false, 1, OutputTopology::PointList, 0, imap, 0, false, false,
                             true, 0, std::nullopt);
}

TEST(AttributeMap, TableSizes) {
    // The table has one entry per 4-byte word, not per variable. By the offsets tested below: 8
    // words from 0x060 to 0x07C, 128 user words, 16 for colours, 8 for clip distances, 2 for the
    // point coordinate, 1 for fog, 2 for the tessellation coordinate, 2 for the instance and
    // vertex ids, 4 for the texture coordinate, 1 for the viewport mask and 1 for front facing,
    // 173 in total.
    EXPECT_EQ(AttributeMap::Attributes().Count(), 173);
    // The per-patch user run stops at 0x200: 122 of its words.
    EXPECT_EQ(AttributeMap::PerPatchAttributes().Count(), 4 + 2 + 122);
}

struct OffsetCase {
    int32_t Offset;
    IoVariable Variable; // Invalid: no entry
    // The offset of the variable's first word. Offset 0x07C has base 0x070, so it is word (0x07C -
    // 0x070) / 4 = 3 of Position.
    int32_t Base;
    AggregateType Type;
    // One bit per stage, at the position of the stage's number. 0x20 is bit 5, the fragment stage,
    // and 0x02 is bit 1, the vertex stage.
    uint8_t Inputs;
    // Same bit layout as Inputs. 0x1E covers stages 1 to 4, and 0x1A is the same set without bit
    // 2, tessellation control.
    uint8_t Outputs;
};

// Prints the offset in hexadecimal to match the table. The row with -4 shows as 0xfffffffc, since
// the stream formats a negative int as its unsigned bit pattern.
void PrintTo(const OffsetCase& c, std::ostream* out) { *out << "0x" << std::hex << c.Offset; }

class AttributeOffsets : public testing::TestWithParam<OffsetCase> {};

TEST_P(AttributeOffsets, NameTheirVariable) {
    const OffsetCase& c = GetParam();
    const AttributeEntry* entry = AttributeMap::Attributes().Find(c.Offset);
    // For a gap, an unaligned offset or one outside the table, Find must return null, and the
    // other columns of the row are not looked at.
    if (c.Variable == IoVariable::Invalid) {
        EXPECT_EQ(entry, nullptr);
        return;
    }
    // ASSERT leaves the test here on null, before the checks below dereference the entry.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->IoVariable, c.Variable);
    EXPECT_EQ(entry->BaseOffset, c.Base);
    EXPECT_EQ(entry->Type, c.Type);
    EXPECT_EQ(entry->InputMask, c.Inputs);
    EXPECT_EQ(entry->OutputMask, c.Outputs);
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, AttributeOffsets,
    testing::Values(OffsetCase{0x05C, IoVariable::Invalid, 0, {}, 0, 0},
                    OffsetCase{0x060, IoVariable::PrimitiveId, 0x060, AggregateType::S32, 0x3C, 0x10},
                    // A tessellation control shader writes no layer or viewport.
                    OffsetCase{0x064, IoVariable::Layer, 0x064, AggregateType::S32, 0x20, 0x1A},
                    OffsetCase{0x068, IoVariable::ViewportIndex, 0x068, AggregateType::S32, 0x20, 0x1A},
                    OffsetCase{0x06C, IoVariable::PointSize, 0x06C, FP32, 0x00, 0x1E},
                    OffsetCase{0x07C, IoVariable::Position, 0x070, Vec4, 0x3C, 0x1E},
                    OffsetCase{0x080, IoVariable::UserDefined, 0x080, Vec4, 0x3E, 0x1E},
                    OffsetCase{0x27C, IoVariable::UserDefined, 0x080, Vec4, 0x3E, 0x1E},
                    // Fixed-function colours, clip distances, fog and texture coordinates.
                    OffsetCase{0x280, IoVariable::FrontColorDiffuse, 0x280, Vec4, 0x3C, 0x1E},
                    OffsetCase{0x29C, IoVariable::FrontColorSpecular, 0x290, Vec4, 0x3C, 0x1E},
                    OffsetCase{0x2A4, IoVariable::BackColorDiffuse, 0x2A0, Vec4, 0x3C, 0x1E},
                    OffsetCase{0x2BC, IoVariable::BackColorSpecular, 0x2B0, Vec4, 0x3C, 0x1E},
                    OffsetCase{0x2C0, IoVariable::ClipDistance, 0x2C0, FP32 | AggregateType::Array, 0x3C, 0x1E},
                    OffsetCase{0x2DC, IoVariable::ClipDistance, 0x2C0, FP32 | AggregateType::Array, 0x3C, 0x1E},
                    OffsetCase{0x2E4, IoVariable::PointCoord, 0x2E0, Vec2, 0x20, 0x00},
                    OffsetCase{0x2E8, IoVariable::FogCoord, 0x2E8, FP32, 0x3C, 0x1E},
                    OffsetCase{0x2EC, IoVariable::Invalid, 0, {}, 0, 0},
                    OffsetCase{0x2F4, IoVariable::TessellationCoord, 0x2F0, Vec2, 0x08, 0x00},
                    OffsetCase{0x2F8, IoVariable::InstanceId, 0x2F8, AggregateType::S32, 0x02, 0x00},
                    OffsetCase{0x2FC, IoVariable::VertexId, 0x2FC, AggregateType::S32, 0x02, 0x00},
                    OffsetCase{0x30C, IoVariable::TextureCoord, 0x300, Vec4, 0x3C, 0x1E},
                    OffsetCase{0x310, IoVariable::Invalid, 0, {}, 0, 0}, // second texture coordinate
                    OffsetCase{0x39C, IoVariable::Invalid, 0, {}, 0, 0},
                    OffsetCase{0x3A0, IoVariable::ViewportMask, 0x3A0, AggregateType::S32 | AggregateType::Array, 0x20,
                               0x1A},
                    OffsetCase{0x3A4, IoVariable::Invalid, 0, {}, 0, 0},
                    OffsetCase{0x3FC, IoVariable::FrontFacing, 0x3FC, AggregateType::Bool, 0x20, 0x00},
                    OffsetCase{0x400, IoVariable::Invalid, 0, {}, 0, 0},
                    OffsetCase{0x082, IoVariable::Invalid, 0, {}, 0, 0}, // not word-aligned
                    OffsetCase{-4, IoVariable::Invalid, 0, {}, 0, 0}));

TEST(AttributeMap, PerPatchSpace) {
    // Per-patch offsets are a separate space that starts again at 0. The outer levels take words
    // 0x000 to 0x00C, the inner ones 0x010 and 0x014, and user data runs from 0x018 up to 0x200,
    // which is 0x1E8 / 4 = 122 words.
    const AttributeTable& map = AttributeMap::PerPatchAttributes();
    EXPECT_EQ(map.Find(0x00C)->IoVariable, IoVariable::TessellationLevelOuter);
    EXPECT_EQ(map.Find(0x014)->IoVariable, IoVariable::TessellationLevelInner);
    EXPECT_EQ(map.Find(0x014)->Type, Vec2);
    const AttributeEntry* last = map.Find(0x1F8);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->IoVariable, IoVariable::UserDefined);
    // User locations count from 0x018 here, not from 0x080 as in the per-vertex table, so the base
    // has to be subtracted before dividing by 16.
    EXPECT_EQ(last->BaseOffset, 0x018);
    EXPECT_EQ((0x1F8 - last->BaseOffset) / 16, 30); // location 30, component 0
    EXPECT_EQ((0x1F8 - last->BaseOffset) / 4 % 4, 0);
    EXPECT_NE(map.Find(0x1FC), nullptr);
    EXPECT_EQ(map.Find(0x200), nullptr);
    // Bit 3 as input and bit 2 as output: the control stage writes per-patch user data and the
    // evaluation stage reads it.
    EXPECT_EQ(map.Find(0x018)->InputMask, 0x08);
    EXPECT_EQ(map.Find(0x018)->OutputMask, 0x04);
}

// GetIoVariable looks up outputs only. An offset whose entry lacks the stage's output bit gives
// Invalid, even if the stage can read it, as with VertexId at 0x2FC in a vertex shader.
TEST(AttributeMap, GetIoVariable) {
    struct Case {
        ShaderStage Stage;
        int32_t Offset;
        // When set, all user outputs form one variable and the location stays 0. Otherwise the
        // location is the distance from 0x080 divided by 16: 0x27C is 0x1FC = 508 bytes in, so
        // location 31.
        bool OutputsIndexed;
        IoVariable Variable;
        int32_t Location;
    };
    const Case cases[] = {
        {ShaderStage::Vertex, 0x2FC, false, IoVariable::Invalid, 0},   // no output stages
        {ShaderStage::Vertex, 0x090, false, IoVariable::UserDefined, 1},
        {ShaderStage::Vertex, 0x09C, false, IoVariable::UserDefined, 1},
        {ShaderStage::Vertex, 0x27C, false, IoVariable::UserDefined, 31},
        {ShaderStage::Vertex, 0x090, true, IoVariable::UserDefined, 0},  // one indexed array
        {ShaderStage::Vertex, 0x074, false, IoVariable::Position, 0},
        {ShaderStage::Geometry, 0x060, false, IoVariable::PrimitiveId, 0},
        {ShaderStage::Vertex, 0x060, false, IoVariable::Invalid, 0},
        {ShaderStage::TessellationEvaluation, 0x2C8, false, IoVariable::ClipDistance, 0},
        {ShaderStage::Fragment, 0x090, false, IoVariable::Invalid, 0},  // fragment shaders have no such outputs
        {ShaderStage::Fragment, 0x070, false, IoVariable::Invalid, 0},
        {ShaderStage::Vertex, 0x310, false, IoVariable::Invalid, 0},
        {ShaderStage::Vertex, 0x3A0, false, IoVariable::ViewportMask, 0},
        {ShaderStage::TessellationControl, 0x064, false, IoVariable::Invalid, 0},
        {ShaderStage::TessellationEvaluation, 0x064, false, IoVariable::Layer, 0},
        {static_cast<ShaderStage>(9), 0x090, false, IoVariable::Invalid, 0}, // no such stage
    };
    for (const Case& c : cases) {
        ShaderDefinitions d = Graphics(c.Stage);
        d.OutputsIndexed = c.OutputsIndexed;
        // Starts at -1, a value no row expects, to prove that the call writes the location even
        // when it returns Invalid.
        int32_t location = -1;
        EXPECT_EQ(AttributeMap::GetIoVariable(d, c.Offset, location), c.Variable) << std::hex << c.Offset;
        EXPECT_EQ(location, c.Location) << std::hex << c.Offset;
    }
    int32_t location = -1;
    // Definitions made with the three-number constructor have no user output either, and the
    // location is still reset to 0.
    EXPECT_EQ(AttributeMap::GetIoVariable(ShaderDefinitions(1, 1, 1), 0x090, location), IoVariable::Invalid);
    EXPECT_EQ(location, 0);
}

// Counts the components of one element. The Array flag adds nothing: a scalar array counts 1 and
// an array of four-component vectors counts 4.
TEST(AttributeMap, ElementCounts) {
    EXPECT_EQ(AttributeMap::GetElementCount(FP32), 1);
    EXPECT_EQ(AttributeMap::GetElementCount(Vec2), 2);
    EXPECT_EQ(AttributeMap::GetElementCount(AggregateType::S32 | AggregateType::Vector3), 3);
    EXPECT_EQ(AttributeMap::GetElementCount(Vec4), 4);
    EXPECT_EQ(AttributeMap::GetElementCount(FP32 | AggregateType::Array), 1);
    EXPECT_EQ(AttributeMap::GetElementCount(Vec4 | AggregateType::Array), 4);
}

TEST(AttributeMap, PrimitiveVertexInputs) {
    // Runs through the stage numbers 0 to 6, so a stage that wrongly gains or loses the vertex
    // index is caught. With the second argument true, no stage has one.
    for (int s = 0; s <= 6; s++) {
        const auto stage = static_cast<ShaderStage>(s);
        const bool expected = stage == ShaderStage::TessellationControl ||
                              stage == ShaderStage::TessellationEvaluation || stage == ShaderStage::Geometry;
        EXPECT_EQ(AttributeMap::HasPrimitiveVertex(stage, false), expected) << s;
        EXPECT_FALSE(AttributeMap::HasPrimitiveVertex(stage, true)) << s;
    }
}

// Host limits depend on both variable and stage. Without viewport index support in vertex stages,
// vertex and tessellation evaluation are refused while geometry and fragment still pass; a missing
// viewport mask is refused in geometry and fragment alike. Layer passes with both switches off.
TEST(AttributeMap, HostSupport) {
    TestSupport::Maxwell::FakeGpuAccessor accessor;
    accessor.ViewportIndexInVertexStages = false;
    accessor.ViewportMaskSupport = false;
    EXPECT_FALSE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Vertex, IoVariable::ViewportIndex));
    EXPECT_FALSE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::TessellationEvaluation, IoVariable::ViewportIndex));
    EXPECT_TRUE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Geometry, IoVariable::ViewportIndex));
    EXPECT_TRUE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Fragment, IoVariable::ViewportIndex));
    EXPECT_FALSE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Geometry, IoVariable::ViewportMask));
    EXPECT_FALSE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Fragment, IoVariable::ViewportMask));
    EXPECT_TRUE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Vertex, IoVariable::Layer));
    // The same accessor is switched over, so the answers below show that support is asked for on
    // each call rather than remembered.
    accessor.ViewportIndexInVertexStages = true;
    accessor.ViewportMaskSupport = true;
    EXPECT_TRUE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Vertex, IoVariable::ViewportIndex));
    EXPECT_TRUE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Vertex, IoVariable::ViewportMask));
}

// A mask has eight bits, so stage 7 is the last that fits. Stages 8 and 200 must be rejected even
// with every bit set, and before any shift, because shifting a 32-bit value by 200 is undefined in
// C++.
TEST(AttributeMap, StageMasksIgnoreStagesTheyCannotHold) {
    EXPECT_TRUE(AttributeMap::HasStage(0x20, ShaderStage::Fragment));
    EXPECT_FALSE(AttributeMap::HasStage(0x20, ShaderStage::Vertex));
    EXPECT_TRUE(AttributeMap::HasStage(0x80, static_cast<ShaderStage>(7)));
    EXPECT_FALSE(AttributeMap::HasStage(0xFF, static_cast<ShaderStage>(8)));
    EXPECT_FALSE(AttributeMap::HasStage(0xFF, static_cast<ShaderStage>(200)));
}


// --- Attribute loads and stores -------------------------------------------

struct AccessCase {
    const char* Name;
    ShaderStage Stage;
    // A load (with the argument a0 as vertex index when HasVertex) or a store
    // of the argument a1.
    bool Store;
    int32_t Offset;
    // Read for loads only; the store call takes no such argument.
    bool IsOutput;
    bool IsPerPatch;
    bool HasVertex;
    // The exact IR dump. Operands are the variable number, then its indices, then for a store the
    // value. It stays blank when the access is refused.
    const char* Expected;
    // The accessor's complete log in order. Accepted accesses expect an empty list, so a stray
    // warning fails the case too.
    std::vector<std::string> Messages;
    // Changes the fixture before the access is generated, for instance to turn off a host feature.
    // May be left unset.
    std::function<void(Testing::InstEmitFixture&)> Prepare;
};

class AttributeAccesses : public ::testing::TestWithParam<AccessCase> {};

TEST_P(AttributeAccesses, EmitTheLoadOrStore) {
    const AccessCase& c = GetParam();
    // A fresh fixture for each case keeps operations, messages and changed settings from leaking
    // into the next.
    Testing::InstEmitFixture fixture(Testing::StageSetup(c.Stage));
    // Calling an empty std::function throws std::bad_function_call, so cases without a preparation
    // have to skip the call.
    if (c.Prepare) {
        c.Prepare(fixture);
    }
    Common::Arena& arena = fixture.Context().Arena();
    if (c.Store) {
        // A store is given no vertex index. For a tessellation control output that is not per
        // patch, the generator loads the invocation id itself and uses it as the index.
        AttributeMap::GenerateAttributeStore(fixture.Context(), c.Offset, c.IsPerPatch,
                                             IntermediateRepresentation::OperandHelper::Argument(arena, 1));
    } else {
        // Null stands for a load without a vertex index.
        IntermediateRepresentation::Operand* vertex =
            c.HasVertex ? IntermediateRepresentation::OperandHelper::Argument(arena, 0) : nullptr;
        IntermediateRepresentation::Operand* value =
            AttributeMap::GenerateAttributeLoad(fixture.Context(), vertex, c.Offset, c.IsOutput, c.IsPerPatch);
        // An empty operation list is how a refused load is recognised, since the call still
        // returns an operand that its caller can use.
        if (fixture.Context().Operations.empty()) {
            // A refused load reads the constant 0.
            EXPECT_EQ(value->Type, IntermediateRepresentation::OperandType::Constant);
            EXPECT_EQ(value->Value, 0);
        } else {
            // The attribute load comes last: a tessellation control output first loads the
            // invocation into %0, and the value returned is %1.
            EXPECT_EQ(value, fixture.Context().Operations.back()->Dest());
        }
    }
    EXPECT_EQ(fixture.Dump(), c.Expected);
    EXPECT_EQ(fixture.Accessor().Messages, c.Messages);
}

// An input load with no vertex index. As an example of the expected text, 0x0A8 lies 0x28 = 40
// bytes past 0x080, so location 40 / 16 = 2 and component 8 / 4 = 2, and with a vertex added the
// operands read "37, 2, a0, 2".
AccessCase Load(const char* name, ShaderStage stage, int32_t offset, const char* expected,
                std::vector<std::string> messages = {}) {
    // The values are positional and must follow the field order of AccessCase. Several
    // neighbouring fields are bool, so a swap would still compile.
    return {name, stage, false, offset, false, false, false, expected, std::move(messages), {}};
}

// Takes the per-patch flag as a parameter, whereas loads get it from the PerPatch wrapper.
AccessCase Store(const char* name, ShaderStage stage, int32_t offset, bool perPatch, const char* expected,
                 std::vector<std::string> messages = {}) {
    return {name, stage, true, offset, true, perPatch, false, expected, std::move(messages), {}};
}

// Like the wrappers below, takes the case by value and returns the changed copy, so wrappers can
// be nested around Load or Store in the table.
AccessCase WithVertex(AccessCase c) {
    c.HasVertex = true;
    return c;
}

// Makes a load read back an output of its own stage, which changes the storage in the dump from
// Input to Output.
AccessCase AsOutput(AccessCase c) {
    c.IsOutput = true;
    return c;
}

// Switches the lookup to the per-patch table, so the same number means something else: 0x1F8
// becomes location 30, component 0.
AccessCase PerPatch(AccessCase c) {
    c.IsPerPatch = true;
    return c;
}

// Attaches the preparation step. The function is moved into the case and runs only when the test
// body executes, not while the table is built.
AccessCase Preparing(AccessCase c, std::function<void(Testing::InstEmitFixture&)> prepare) {
    c.Prepare = std::move(prepare);
    return c;
}

constexpr ShaderStage Fragment = ShaderStage::Fragment;
constexpr ShaderStage Geometry = ShaderStage::Geometry;
constexpr ShaderStage TessControl = ShaderStage::TessellationControl;
constexpr ShaderStage TessEvaluation = ShaderStage::TessellationEvaluation;
constexpr ShaderStage Vertex = ShaderStage::Vertex;

// UserDefined is 37, Position 23, FragmentCoord 9, ClipDistance 5,
// InvocationId 18, TessellationLevelOuter 33.
INSTANTIATE_TEST_SUITE_P(
    Accesses, AttributeAccesses,
    ::testing::Values(
        // One variable per location: location and component.
        Load("UserComponent", Fragment, 0x84, "%0 = Load{Input} 37, 0, 1\n"),
        Load("UserLocation", Fragment, 0x90, "%0 = Load{Input} 37, 1, 0\n"),
        // A fragment shader reads the position as its fragment coordinate.
        Load("FragmentCoordW", Fragment, 0x7C, "%0 = Load{Input} 9, 3\n"),
        Load("SecondTextureCoordinate", Fragment, 0x310, "", {"Attribute offset 0x310 is not valid."}),
        Load("UnalignedOffset", Fragment, 0x82, "", {"Attribute offset 0x82 is not valid."}),
        Load("NegativeOffset", Fragment, -4, "", {"Attribute offset 0xFFFFFFFC is not valid."}),
        Load("PointSizeIsNoInput", Vertex, 0x06C, "",
             {"Attribute offset 0x6C (PointSize) is not valid for stage Vertex."}),
        Store("InstanceIdIsNoOutput", Vertex, 0x2F8, false, "",
              {"Attribute offset 0x2F8 (InstanceId) is not valid for stage Vertex."}),
        // A per-vertex vector takes the vertex after its location; an array
        // takes it first.
        WithVertex(Load("GeometryUserInput", Geometry, 0x0A8, "%0 = Load{Input} 37, 2, a0, 2\n")),
        WithVertex(Load("GeometryClipDistance", Geometry, 0x2C4, "%0 = Load{Input} 5, a0, 1\n")),
        WithVertex(Load("GeometryPosition", Geometry, 0x074, "%0 = Load{Input} 23, a0, 1\n")),
        // Tessellation control outputs are per output vertex: the invocation.
        Store("TessControlPosition", TessControl, 0x070, false,
              "%0 = Load{Input} 18\n"
              "Store{Output} 23, %0, 0, a1\n"),
        Store("TessControlPerPatch", TessControl, 0x000, true, "Store{OutputPerPatch} 33, 0, a1\n"),
        AsOutput(Load("TessControlReadsItsOutput", TessControl, 0x094,
                      "%0 = Load{Input} 18\n"
                      "%1 = Load{Output} 37, 1, %0, 1\n")),
        // The last per-patch location has its x and y words only.
        PerPatch(Load("PerPatchLastLocation", TessEvaluation, 0x1F8, "%0 = Load{InputPerPatch} 37, 30, 0\n")),
        PerPatch(Load("PerPatchEnd", TessEvaluation, 0x200, "", {"Attribute offset 0x200 is not valid."})),
        Store("PerPatchNotForTheEvaluationStage", TessEvaluation, 0x010, true, "",
              {"Attribute offset 0x10 (TessellationLevelInner) is not valid for stage TessellationEvaluation."}),
        Preparing(Store("ViewportIndexUnsupported", Vertex, 0x068, false, "",
                        {"Attribute offset 0x68 (ViewportIndex) is not supported by the host for stage Vertex."}),
                  [](Testing::InstEmitFixture& f) { f.Accessor().ViewportIndexInVertexStages = false; }),
        Store("ViewportIndexOfGeometry", Geometry, 0x068, false, "Store{Output} 40, a1\n"),
        // Indexed outputs are one array of vectors.
        Preparing(Store("IndexedOutputs", Vertex, 0x094, false, "Store{Output} 37, 1, 1, a1\n"),
                  [](Testing::InstEmitFixture& f) { f.Definitions().OutputsIndexed = true; })),
    Testing::CaseName<AccessCase>);

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
