// Inputs, outputs and the gl_PerVertex blocks, stage by stage.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpirvTestProgram.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/Declarations.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {
namespace {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using Testing::GraphicsOptions;
using Testing::ModuleText;
using Testing::SpirvTestProgram;
using Translation::ImapPixelType;
using Translation::PixelImap;
using Translation::TransformFeedbackOutput;
using Strings = std::vector<std::string>;

// How the block is rendered, with its members in index order. The tests put the storage class in
// front and, for arrayed blocks, the array length behind, as in "Input*" + block + "[3]".
const char* const PerVertexBlock = "struct{vec4<float>, float, float[8], float[1]}";

// The leading number is the member index within the block above. Lists are compared whole and in
// order, so Invariant has to come before the built-in of member 0.
const Strings PerVertexMembers = {
    "0 Invariant", "0 BuiltIn Position", "1 BuiltIn PointSize", "2 BuiltIn ClipDistance", "3 BuiltIn CullDistance",
};

// Sets what the stages with input primitives need and leaves the other options at their defaults;
// callers add the invocation count or the passthrough flag to the returned copy.
GraphicsOptions WithTopology(InputTopology topology) {
    GraphicsOptions options;
    options.State.Topology = topology;
    options.State.OriginUpperLeft = true;
    return options;
}

// The structure type of an output or input block variable (through any arrays).
uint32_t StructOf(const ModuleText& module, uint32_t variable) {
    // The walk goes from the variable to its pointer type, then through array types to the struct.
    // In each of these lines the first id after the equals sign is the next step: the type of the
    // variable, the pointee, or the element type that precedes the array length.
    uint32_t id = variable;
    while (true) {
        const std::string line = module.Definition(id);
        // This has to be tested before looking for an operand, or the walk would go on into the
        // type of the first member.
        if (line.find("= OpTypeStruct") != std::string::npos) {
            return id;
        }
        const std::size_t operand = line.find('%', line.find('=') + 1);
        // A type without operand ids, such as a float, ends the walk: the variable holds no
        // struct, and 0 is not a valid SPIR-V id.
        if (operand == std::string::npos) {
            return 0;
        }
        // stoul stops at the first character that is not a digit, so the remaining operands need
        // not be cut off.
        id = static_cast<uint32_t>(std::stoul(line.substr(operand + 1)));
    }
}

uint32_t Named(const ModuleText& module, const std::string& name) {
    for (const std::string& line : module.Starting("OpName %")) {
        // The space and both quotes are part of the match, so a longer name that merely ends the
        // same way is not taken.
        if (line.ends_with(" \"" + name + "\"")) {
            // "OpName %" is eight characters long, so the id starts at position 8. If several ids
            // share the name, the first one in the module is returned.
            return static_cast<uint32_t>(std::stoul(line.substr(8)));
        }
    }
    // Tests compare with 0 to show that a name is absent.
    return 0;
}

TEST(IoDeclarationsTest, VertexPositionAndPointSizeLiveInTheOutputBlock) {
    GraphicsOptions options;
    // Attributes 3 and 4 get integer types while 0 keeps the default, so the inputs below must
    // come out as int32, uint32 and float vectors.
    options.State.AttributeTypes[3] = AttributeType::Sint;
    options.State.AttributeTypes[4] = AttributeType::Uint;
    SpirvTestProgram program(ShaderStage::Vertex, options);
    program.UseIo(StorageKind::Output, IoVariable::Position);
    program.UseIo(StorageKind::Output, IoVariable::PointSize);
    program.UseIo(StorageKind::Output, IoVariable::UserDefined, 1);
    program.UseIo(StorageKind::Input, IoVariable::UserDefined, 0);
    program.UseIo(StorageKind::Input, IoVariable::UserDefined, 3);
    program.UseIo(StorageKind::Input, IoVariable::UserDefined, 4);
    program.UseIo(StorageKind::Input, IoVariable::VertexIndex);
    ModuleText module = program.Generate();

    // One output for the user attribute and the (unnamed) block, last.
    const std::vector<uint32_t> outputs = module.Variables("Output");
    // Stops the test before outputs[1] is read if the block is missing.
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(module.Describe(outputs[1]), std::string("Output*") + PerVertexBlock);
    EXPECT_EQ(module.MemberDecorations(StructOf(module, outputs[1])), PerVertexMembers);
    EXPECT_EQ(module.Decorations(StructOf(module, outputs[1])), Strings{"Block"});
    // The name belongs to the struct type and not to the variable, so the struct is what both
    // lookups must reach.
    EXPECT_EQ(Named(module, "gl_PerVertex"), StructOf(module, outputs[1]));
    EXPECT_EQ(module.Describe(module.Variable("Output", "Location 1")), "Output*vec4<float>");
    // Position and PointSize must be decorated as members of the block. The trailing space in the
    // prefix leaves OpMemberDecorate lines out, so a hit here would mean a separate variable
    // declared beside the block.
    for (const std::string& line : module.Starting("OpDecorate ")) {
        EXPECT_FALSE(line.ends_with("BuiltIn Position") || line.ends_with("BuiltIn PointSize")) << line;
    }

    // Vertex attributes take the state's attribute types.
    EXPECT_EQ(module.Describe(module.Variable("Input", "Location 0")), "Input*vec4<float>");
    EXPECT_EQ(module.Describe(module.Variable("Input", "Location 3")), "Input*vec4<int32>");
    EXPECT_EQ(module.Describe(module.Variable("Input", "Location 4")), "Input*vec4<uint32>");
    EXPECT_EQ(module.Describe(module.Variable("Input", "BuiltIn VertexIndex")), "Input*int32");
    // The output variable stays unnamed in this stage, unlike gl_in, which other tests find by its
    // name.
    EXPECT_FALSE(module.Has("OpName %" + std::to_string(outputs[1]) + " \"gl_out\""));
}

TEST(IoDeclarationsTest, IndexedAttributesAreOneArrayOfSixteenVectors) {
    SpirvTestProgram program(ShaderStage::Vertex);
    // Indexed outputs are reached with an index computed in the shader, which needs one array in
    // place of separate variables. Using attribute 0 is enough to get all sixteen, from location 0
    // on.
    program.Definitions().OutputsIndexed = true;
    program.UseIo(StorageKind::Output, IoVariable::UserDefined, 0);
    ModuleText module = program.Generate();
    EXPECT_EQ(module.Describe(module.Variable("Output", "Location 0")), "Output*vec4<float>[16]");
}

TEST(IoDeclarationsTest, ViewportMaskIsAnArrayOfOneInteger) {
    SpirvTestProgram program(ShaderStage::Vertex);
    program.UseIo(StorageKind::Output, IoVariable::ViewportMask);
    program.UseIo(StorageKind::Output, IoVariable::Layer);
    ModuleText module = program.Generate();
    // The built-in is declared as an array of masks even for a single one, whereas Layer next to
    // it is a plain integer.
    EXPECT_EQ(module.Describe(module.Variable("Output", "BuiltIn ViewportMaskNV")), "Output*int32[1]");
    EXPECT_EQ(module.Describe(module.Variable("Output", "BuiltIn Layer")), "Output*int32");
}

TEST(IoDeclarationsTest, GeometryInputsAreArraysOverTheInputVertices) {
    // The vertex count follows from the primitive: 3 for a triangle, 6 with adjacency, 1 for a
    // point. A point still gives an array, of length 1.
    for (auto [topology, vertices] : {std::pair{InputTopology::Triangles, 3}, std::pair{InputTopology::TrianglesAdjacency, 6},
                                      std::pair{InputTopology::Points, 1}}) {
        SpirvTestProgram program(ShaderStage::Geometry, WithTopology(topology));
        program.UseIo(StorageKind::Input, IoVariable::UserDefined, 2);
        program.UseIo(StorageKind::Input, IoVariable::Layer);
        program.UseIo(StorageKind::Input, IoVariable::InvocationId);
        program.UseIo(StorageKind::Output, IoVariable::UserDefined, 2);
        program.UseIo(StorageKind::Output, IoVariable::Position);
        ModuleText module = program.Generate();
        const std::string count = "[" + std::to_string(vertices) + "]";
        // The input block is expected although the program uses no built-in input from it.
        EXPECT_EQ(module.Describe(Named(module, "gl_in")), std::string("Input*") + PerVertexBlock + count);
        EXPECT_EQ(module.Describe(module.Variable("Input", "Location 2")), "Input*vec4<float>" + count);
        EXPECT_EQ(module.Describe(module.Variable("Input", "BuiltIn Layer")), "Input*int32" + count);
        // Layer is an input per vertex and so has the array, while the invocation number is one
        // value for the whole invocation.
        EXPECT_EQ(module.Describe(module.Variable("Input", "BuiltIn InvocationId")), "Input*int32");
        // Outputs are per invocation.
        EXPECT_EQ(module.Describe(module.Variable("Output", "Location 2")), "Output*vec4<float>");
        // The input and output blocks are two types.
        const std::vector<uint32_t> outputs = module.Variables("Output");
        // Both blocks render alike, so this compares their ids. The passthrough test below shows
        // why the split matters: it decorates the members of the input block.
        EXPECT_NE(StructOf(module, outputs.back()), StructOf(module, Named(module, "gl_in")));
        EXPECT_EQ(module.Describe(outputs.back()), std::string("Output*") + PerVertexBlock);
        // The capability belongs to passthrough shaders, which these are not.
        EXPECT_FALSE(module.Has("OpCapability GeometryShaderPassthroughNV"));
    }
}

TEST(IoDeclarationsTest, PassthroughGeometryMarksItsInputs) {
    GraphicsOptions options = WithTopology(InputTopology::Triangles);
    options.GpPassthrough = true;
    SpirvTestProgram program(ShaderStage::Geometry, options);
    program.UseIo(StorageKind::Input, IoVariable::Layer);
    // Bit n stands for attribute n, so this marks attribute 2, the one used below.
    program.AttributeUsage.PassthroughAttributes = 1u << 2;
    program.UseIo(StorageKind::Input, IoVariable::UserDefined, 2);
    ModuleText module = program.Generate();
    const Strings members = module.MemberDecorations(StructOf(module, Named(module, "gl_in")));
    const Strings passthrough = {"0 PassthroughNV", "1 PassthroughNV", "2 PassthroughNV", "3 PassthroughNV"};
    // The passthrough marks follow the built-in decorations, so the last four entries are the ones
    // to check. Invariant and the four built-ins come before them.
    EXPECT_EQ(Strings(members.end() - 4, members.end()), passthrough);
    // Decorations are compared in the order they were emitted, with PassthroughNV ahead of the
    // built-in.
    EXPECT_EQ(module.Decorations(module.Variable("Input", "BuiltIn Layer")),
              (Strings{"PassthroughNV", "BuiltIn Layer"}));
    // Marked once, though both rules apply to it.
    EXPECT_EQ(module.Decorations(module.Variable("Input", "Location 2")), (Strings{"PassthroughNV", "Location 2"}));
    // A passthrough shader's output count is that of its input primitive.
    const Strings modes = module.Starting("OpExecutionMode ");
    // The mode is expected as the last one of the entry point; 3 is the vertex count of the
    // triangles set above.
    EXPECT_TRUE(modes.back().ends_with(" OutputVertices 3")) << modes.back();
}

TEST(IoDeclarationsTest, TessellationControlArraysOutputsOverItsInvocations) {
    GraphicsOptions options = WithTopology(InputTopology::Triangles);
    // 4 differs from the 3 vertices of the triangle and from the input array length of 32, so a
    // count taken from the wrong place shows up.
    options.ThreadsPerInputPrimitive = 4;
    SpirvTestProgram program(ShaderStage::TessellationControl, options);
    program.UseIo(StorageKind::Input, IoVariable::UserDefined, 0);
    program.UseIo(StorageKind::Input, IoVariable::InvocationId);
    program.UseIo(StorageKind::Output, IoVariable::UserDefined, 1);
    program.UseIo(StorageKind::OutputPerPatch, IoVariable::TessellationLevelOuter);
    program.UseIo(StorageKind::OutputPerPatch, IoVariable::TessellationLevelInner);
    program.UseIo(StorageKind::OutputPerPatch, IoVariable::UserDefined, 5);
    ModuleText module = program.Generate();

    // Inputs are arrayed over 32 vertices, not over the 3 of the topology, whereas outputs take
    // the number of invocations.
    EXPECT_EQ(module.Describe(module.Variable("Input", "Location 0")), "Input*vec4<float>[32]");
    EXPECT_EQ(module.Describe(Named(module, "gl_in")), std::string("Input*") + PerVertexBlock + "[32]");
    EXPECT_EQ(module.Describe(module.Variable("Input", "BuiltIn InvocationId")), "Input*int32");
    // The per-vertex output has one element per invocation, which is the thread count of 4.
    EXPECT_EQ(module.Describe(module.Variable("Output", "Location 1")), "Output*vec4<float>[4]");

    // The four floats here are the size of the built-in itself, not the invocation count, as the
    // two floats of the inner levels show. Patch variables are shared by the invocations and get
    // no array over them.
    const uint32_t outer = module.Variable("Output", "BuiltIn TessLevelOuter");
    EXPECT_EQ(module.Describe(outer), "Output*float[4]");
    EXPECT_EQ(module.Decorations(outer), (Strings{"Patch", "BuiltIn TessLevelOuter"}));
    EXPECT_EQ(module.Describe(module.Variable("Output", "BuiltIn TessLevelInner")), "Output*float[2]");
    // Per-patch attribute 5 at location 31 - 5, clear of the user attributes.
    const uint32_t patch = module.Variable("Output", "Location 26");
    EXPECT_EQ(module.Describe(patch), "Output*vec4<float>");
    EXPECT_EQ(module.Decorations(patch), (Strings{"Patch", "Location 26"}));

    // The output block goes per invocation too, and the per-patch variables
    // come last in the interface.
    const std::vector<uint32_t> outputs = module.Variables("Output");
    // Among the declared outputs the block is the last one, although the entry point lists the
    // per-patch variables after it.
    const uint32_t block = outputs.back();
    EXPECT_EQ(module.Describe(block), std::string("Output*") + PerVertexBlock + "[4]");
    const std::string entry = module.Starting("OpEntryPoint")[0];
    // Every id is written with a leading space and percent sign, so a longer id that ends in the
    // same digits cannot match. The order is block, outer levels, inner levels, then the patch
    // attribute.
    const std::string tail = " %" + std::to_string(block) + " %" + std::to_string(outer) + " %" +
                             std::to_string(module.Variable("Output", "BuiltIn TessLevelInner")) + " %" +
                             std::to_string(patch);
    EXPECT_TRUE(entry.ends_with(tail)) << entry;
}

TEST(IoDeclarationsTest, TessellationEvaluationReadsPerPatchInputs) {
    SpirvTestProgram program(ShaderStage::TessellationEvaluation, WithTopology(InputTopology::Triangles));
    // Per-patch attribute 3 lands at location 31 - 3 = 28, the same rule as on the output side of
    // tessellation control. Both stages must agree for the values to arrive.
    program.UseIo(StorageKind::InputPerPatch, IoVariable::UserDefined, 3);
    program.UseIo(StorageKind::Input, IoVariable::TessellationCoord);
    ModuleText module = program.Generate();
    const uint32_t patch = module.Variable("Input", "Location 28");
    EXPECT_EQ(module.Describe(patch), "Input*vec4<float>");
    EXPECT_EQ(module.Decorations(patch), (Strings{"Patch", "Location 28"}));
    EXPECT_EQ(module.Describe(module.Variable("Input", "BuiltIn TessCoord")), "Input*vec3<float>");
    // Not arrayed: the output block of a stage other than tessellation control.
    EXPECT_EQ(module.Describe(module.Variables("Output").back()), std::string("Output*") + PerVertexBlock);
}

// Per-patch and user attributes share one space of locations: both at
// location 13 would make an invalid module, so the translation fails.
TEST(IoDeclarationsTest, PerPatchAndUserAttributesNeverShareALocation) {
    struct Case {
        const char* Name;
        ShaderStage Stage;
        StorageKind PerVertex;
        StorageKind PerPatch;
        // Location of the user attribute; the per-patch attribute has index 13 in every case and
        // so sits at 31 - 13 = 18.
        int32_t UserLocation;
        bool Clashes;
    };
    // Equal indices do not collide, since user attribute 13 keeps location 13 while the per-patch
    // one moves to 18. User attribute 18 does collide. Each stage is tried with the storage kinds
    // it shares with the other: outputs in control, inputs in evaluation.
    const Case cases[] = {
        {"control, same index", ShaderStage::TessellationControl, StorageKind::Output, StorageKind::OutputPerPatch,
         13, false},
        {"control, the patch's location", ShaderStage::TessellationControl, StorageKind::Output,
         StorageKind::OutputPerPatch, 18, true},
        {"evaluation, same index", ShaderStage::TessellationEvaluation, StorageKind::Input, StorageKind::InputPerPatch,
         13, false},
        {"evaluation, the patch's location", ShaderStage::TessellationEvaluation, StorageKind::Input,
         StorageKind::InputPerPatch, 18, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GraphicsOptions options = WithTopology(InputTopology::Triangles);
        // Sets the number of control invocations, which is also the array length of the outputs
        // there.
        options.ThreadsPerInputPrimitive = 3;
        SpirvTestProgram program(c.Stage, options);
        program.UseIo(c.PerVertex, IoVariable::UserDefined, c.UserLocation);
        program.UseIo(c.PerPatch, IoVariable::UserDefined, 13);
        if (!c.Clashes) {
            ModuleText module = program.Generate(); // spirv-val rejects shared locations
            // The user attribute is at 13 in these cases, so a variable at 18 can be none but the
            // per-patch one; 0 would mean that none was found.
            EXPECT_NE(module.Variable(c.PerPatch == StorageKind::OutputPerPatch ? "Output" : "Input", "Location 18"),
                      0u);
            continue;
        }
        try {
            program.Generate();
            ADD_FAILURE() << "no exception";
        } catch (const Common::InvalidOperationException& error) {
            // The message names the per-patch attribute by its index and the user attribute by its
            // location, which is why 13 and 18 appear for one clash.
            EXPECT_EQ(error.Message(), "Per-patch attribute 13 and user attribute 18 cannot share location 18.");
        }
    }
}

TEST(IoDeclarationsTest, FragmentInputsFollowTheirInterpolation) {
    GraphicsOptions options;
    options.State.OriginUpperLeft = true;
    // The four arguments are the modes of the components x to w. Only y is in use here, so the
    // mode must be taken from a component in use and not simply from the first, which is None.
    options.ImapTypes[0] = ImapPixelType(PixelImap::None, PixelImap::ScreenLinear, PixelImap::None, PixelImap::None);
    // Perspective interpolation is the default in SPIR-V, so location 1 is expected with its
    // location alone.
    options.ImapTypes[1] = ImapPixelType(PixelImap::Perspective, PixelImap::None, PixelImap::None, PixelImap::None);
    options.ImapTypes[2] = ImapPixelType(PixelImap::Constant, PixelImap::Constant, PixelImap::None, PixelImap::None);
    SpirvTestProgram program(ShaderStage::Fragment, options);
    for (int32_t location = 0; location < 3; ++location) {
        program.UseIo(StorageKind::Input, IoVariable::UserDefined, location);
    }
    program.UseIo(StorageKind::Input, IoVariable::PrimitiveId);
    program.UseIo(StorageKind::Input, IoVariable::FrontFacing);
    program.UseIo(StorageKind::Input, IoVariable::FragmentCoord);
    program.UseIo(StorageKind::Output, IoVariable::FragmentOutputDepth);
    ModuleText module = program.Generate();

    // ScreenLinear becomes NoPerspective, and Constant becomes Flat two lines down.
    EXPECT_EQ(module.Decorations(module.Variable("Input", "Location 0")), (Strings{"Location 0", "NoPerspective"}));
    EXPECT_EQ(module.Decorations(module.Variable("Input", "Location 1")), Strings{"Location 1"});
    EXPECT_EQ(module.Decorations(module.Variable("Input", "Location 2")), (Strings{"Location 2", "Flat"}));
    // Integer built-ins are flat, others are not.
    EXPECT_EQ(module.Decorations(module.Variable("Input", "BuiltIn PrimitiveId")),
              (Strings{"BuiltIn PrimitiveId", "Flat"}));
    // FrontFacing is a bool, so the rule for integers does not reach it and no Flat may appear.
    EXPECT_EQ(module.Decorations(module.Variable("Input", "BuiltIn FrontFacing")), Strings{"BuiltIn FrontFacing"});
    EXPECT_EQ(module.Describe(module.Variable("Input", "BuiltIn FrontFacing")), "Input*bool");
    EXPECT_EQ(module.Decorations(module.Variable("Input", "BuiltIn FragCoord")), Strings{"BuiltIn FragCoord"});
    const uint32_t depth = module.Variable("Output", "BuiltIn FragDepth");
    EXPECT_EQ(module.Describe(depth), "Output*float");
    EXPECT_EQ(module.Decorations(depth), Strings{"BuiltIn FragDepth"});
    // No gl_PerVertex in the fragment stage.
    EXPECT_EQ(Named(module, "gl_PerVertex"), 0u);
}

TEST(IoDeclarationsTest, FragmentColoursTakeTheOutputTypes) {
    GraphicsOptions options;
    options.State.OriginUpperLeft = true;
    // Colour 1 is a signed integer target and colour 0 keeps the default float type, so the types
    // must be looked up per output.
    options.State.FragmentOutputTypes[1] = AttributeType::Sint;
    SpirvTestProgram program(ShaderStage::Fragment, options);
    program.UseIo(StorageKind::Output, IoVariable::FragmentOutputColor, 0);
    program.UseIo(StorageKind::Output, IoVariable::FragmentOutputColor, 1);
    ModuleText module = program.Generate();
    EXPECT_EQ(module.Describe(module.Variable("Output", "Location 0")), "Output*vec4<float>");
    EXPECT_EQ(module.Describe(module.Variable("Output", "Location 1")), "Output*vec4<int32>");
}

struct DualSourceCase {
    bool Enabled;
    // The colour locations in the order the program uses them, which need not be ascending.
    std::vector<int32_t> Locations;
    // The expected decorations of each output, in the order the variables are declared.
    std::vector<Strings> Decorations;
};

class DualSourceBlendTest : public ::testing::TestWithParam<DualSourceCase> {};

TEST_P(DualSourceBlendTest, TheFirstTwoColoursShareALocation) {
    const DualSourceCase& c = GetParam();
    GraphicsOptions options;
    options.State.OriginUpperLeft = true;
    options.State.DualSourceBlendEnable = c.Enabled;
    SpirvTestProgram program(ShaderStage::Fragment, options);
    // The order of use is kept as given, because one case checks that it does not decide which
    // colour is the first source.
    for (int32_t location : c.Locations) {
        program.UseIo(StorageKind::Output, IoVariable::FragmentOutputColor, location);
    }
    ModuleText module = program.Generate();
    const std::vector<uint32_t> outputs = module.Variables("Output");
    // Ends the test on a count mismatch, so the loop cannot read past the end of the expected
    // list.
    ASSERT_EQ(outputs.size(), c.Decorations.size());
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(module.Decorations(outputs[i]), c.Decorations[i]) << i;
    }
}

// With blending from two sources, the lowest colour used and the next one share a location and
// differ by Index. For {3, 2} the lowest is 2, so colour 3, declared first, becomes Location 2
// Index 1 and colour 2 becomes Index 0. A third colour keeps its own location without Index, and
// with the feature off no output has one.
INSTANTIATE_TEST_SUITE_P(
    Fragment, DualSourceBlendTest,
    ::testing::Values(DualSourceCase{true, {0, 1}, {{"Location 0", "Index 0"}, {"Location 0", "Index 1"}}},
                      DualSourceCase{true,
                                     {0, 1, 2},
                                     {{"Location 0", "Index 0"}, {"Location 0", "Index 1"}, {"Location 2"}}},
                      // The first colour is the lowest one used.
                      DualSourceCase{true, {3, 2}, {{"Location 2", "Index 1"}, {"Location 2", "Index 0"}}},
                      DualSourceCase{false, {0, 1}, {{"Location 0"}, {"Location 1"}}}));

TEST(IoDeclarationsTest, TransformFeedbackDecoratesTheCapturedOutputs) {
    GraphicsOptions options;
    // One entry per output component: position takes 28 to 31, and component c of attribute n is
    // at 32 + 4n + c. Entries left at their default are not captured.
    std::vector<TransformFeedbackOutput> outputs(256);
    // Four consecutive components at byte offsets 0, 4, 8 and 12 of buffer 0, which has a stride
    // of 32 bytes.
    for (int32_t i = 0; i < 4; ++i) {
        outputs[static_cast<std::size_t>(28 + i)] = TransformFeedbackOutput(true, 0, 4 * i, 32);  // position
    }
    outputs[32] = TransformFeedbackOutput(true, 0, 16, 32);  // attribute 0, x
    outputs[33] = TransformFeedbackOutput(true, 0, 20, 32);  // attribute 0, y
    // Attribute 1, component z is entry 32 + 4 + 2 = 38. It goes to buffer 1 at offset 0 with a
    // stride of 4, one float per vertex.
    outputs[38] = TransformFeedbackOutput(true, 1, 0, 4);    // attribute 1, z alone
    options.TransformFeedbackOutputs = outputs;
    // One bit per group of four entries: 28 / 4 = 7 for the position, 32 / 4 = 8 for attribute 0
    // and 38 / 4 = 9 for attribute 1.
    options.TransformFeedbackVaryingMap = (1u << 7) | (1u << 8) | (1u << 9);
    SpirvTestProgram program(ShaderStage::Vertex, options);
    program.UseIo(StorageKind::Output, IoVariable::Position);
    // The last argument is the component. Using x alone is enough here, because y is captured
    // right behind it and joins the same variable.
    program.UseIo(StorageKind::Output, IoVariable::UserDefined, 0, 0);
    program.UseIo(StorageKind::Output, IoVariable::UserDefined, 1, 2);
    ModuleText module = program.Generate();

    // Captured together, x and y make one two-component output.
    const uint32_t pair = module.Variable("Output", "Location 0");
    EXPECT_EQ(module.Describe(pair), "Output*vec2<float>");
    // The offset is that of the first component. The second follows 4 bytes later, at 20, as its
    // entry demands; with a gap between the two, one variable could not describe both.
    EXPECT_EQ(module.Decorations(pair), (Strings{"Location 0", "XfbBuffer 0", "XfbStride 32", "Offset 16"}));
    // A component captured alone is a scalar with its component.
    const uint32_t single = module.Variable("Output", "Location 1");
    // Unlike the pair, which starts at x and needs no Component, a lone z has to state that it
    // begins at component 2.
    EXPECT_EQ(module.Describe(single), "Output*float");
    EXPECT_EQ(module.Decorations(single),
              (Strings{"Location 1", "Component 2", "XfbBuffer 1", "XfbStride 4", "Offset 0"}));
    // Position is captured as member 0 of the block, so its decorations are on the member. They
    // come after the built-in ones, hence the last three entries.
    const Strings members = module.MemberDecorations(StructOf(module, module.Variables("Output").back()));
    EXPECT_EQ(Strings(members.end() - 3, members.end()), (Strings{"0 XfbBuffer 0", "0 XfbStride 32", "0 Offset 0"}));
}

TEST(IoDeclarationsTest, WithoutTransformFeedbackNothingIsCaptured) {
    SpirvTestProgram program(ShaderStage::Vertex);
    // Indexed outputs are one of the forms that transform feedback could affect, so they must
    // still come out as the full array when nothing is captured.
    program.Definitions().OutputsIndexed = true;
    program.UseIo(StorageKind::Output, IoVariable::UserDefined, 0);
    program.UseIo(StorageKind::Output, IoVariable::Position);
    ModuleText module = program.Generate();
    // Searching the whole module for "Xfb" covers decorations on variables and members as well as
    // any execution mode or capability whose name contains it.
    for (const std::string& line : module.Lines) {
        EXPECT_EQ(line.find("Xfb"), std::string::npos) << line;
    }
    EXPECT_EQ(module.Describe(module.Variable("Output", "Location 0")), "Output*vec4<float>[16]");
}

TEST(IoDeclarationsTest, VariablesWithoutDeclarationAreRefused) {
    for (auto [variable, name] : {std::pair{IoVariable::FogCoord, "FogCoord"}, std::pair{IoVariable::TextureCoord, "TextureCoord"}}) {
        // The exception ends generation, so each variable needs a program of its own.
        SpirvTestProgram program(ShaderStage::Vertex);
        program.UseIo(StorageKind::Output, variable);
        try {
            program.GenerateBytes();
            ADD_FAILURE() << "no error for " << name;
        } catch (const Common::InvalidOperationException& error) {
            EXPECT_EQ(error.Message(), std::string("Unknown variable ") + name + ".");
        }
    }
}

TEST(IoDeclarationsTest, ComputeBuiltInsAreVectorsOfUnsignedIntegers) {
    // The constructor with three sizes makes a compute program with that local size, here 8 by 8
    // by 1.
    SpirvTestProgram program(8, 8, 1);
    program.UseIo(StorageKind::Input, IoVariable::ThreadId);
    program.UseIo(StorageKind::Input, IoVariable::CtaId);
    program.UseIo(StorageKind::Input, IoVariable::SubgroupEqMask);
    ModuleText module = program.Generate();
    // The shader's names differ from those of SPIR-V: ThreadId is LocalInvocationId and CtaId is
    // WorkgroupId. Both are three-component vectors, while the subgroup mask has four words.
    EXPECT_EQ(module.Describe(module.Variable("Input", "BuiltIn LocalInvocationId")), "Input*vec3<uint32>");
    EXPECT_EQ(module.Describe(module.Variable("Input", "BuiltIn WorkgroupId")), "Input*vec3<uint32>");
    EXPECT_EQ(module.Describe(module.Variable("Input", "BuiltIn SubgroupEqMask")), "Input*vec4<uint32>");
    // The block belongs to the vertex-processing stages, so a compute module must not declare it.
    EXPECT_EQ(Named(module, "gl_PerVertex"), 0u);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
