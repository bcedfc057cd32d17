/*
 * Builds small shader programs, runs the SPIR-V generator on them and compares the disassembled
 * module with expected lines: capabilities, extensions, execution modes, the entry point's
 * interface, function layout and error messages. A test first fills in the options, host support,
 * I/O and statements of a SpirvTestProgram and only then generates, because the module follows
 * from that state. Expected lists are mostly compared whole and in order, so an extra, missing or
 * moved instruction fails as well as a wrong one. Parameterised tests cover the stage,
 * tessellation and geometry tables, and the last tests check that one build does not influence the
 * next.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/SpirvGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SpirvTestProgram.h"
#include "Tarnvale.Common/Exceptions.h"
#include "support/TestSupport.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using StructuredIr::AstBlockType;
using StructuredIr::HelperFunctionsMask;
using Testing::GraphicsOptions;
using Testing::ModuleText;
using Testing::SpirvTestProgram;

// The order matters: tests compare this list element by element with the module's capability
// lines, so a capability added to every module must be put here at the position where it is
// emitted.
const std::vector<std::string> AlwaysDeclared = {
    "OpCapability Shader",          "OpCapability GroupNonUniformBallot", "OpCapability GroupNonUniformShuffle",
    "OpCapability GroupNonUniformVote", "OpCapability ImageBuffer",       "OpCapability ImageGatherExtended",
    "OpCapability ImageQuery",      "OpCapability SampledBuffer",
};

// Takes the lines by value, so the shared AlwaysDeclared list is not changed, and appends the
// additions at the end, where the generator is expected to emit them.
std::vector<std::string> With(std::vector<std::string> lines, std::initializer_list<std::string> more) {
    lines.insert(lines.end(), more);
    return lines;
}

// The execution modes without the function id: "LocalSize 8 4 2".
std::vector<std::string> Modes(const ModuleText& module) {
    std::vector<std::string> modes;
    for (const std::string& line : module.Starting("OpExecutionMode ")) {
        // The search starts behind the 16 characters of the prefix, so it finds the space after
        // the id. In "OpExecutionMode %4 LocalSize 8 4 2" that is position 18, and the text from
        // 19 on is "LocalSize 8 4 2".
        const std::size_t afterId = line.find(' ', std::string("OpExecutionMode ").size());
        modes.push_back(line.substr(afterId + 1));
    }
    return modes;
}

// Common starting point for the graphics tests. It is returned by value, so a test can change its
// own copy freely.
GraphicsOptions Triangles() {
    GraphicsOptions options;
    options.State.Topology = InputTopology::Triangles;
    options.State.OriginUpperLeft = true;
    return options;
}

TEST(SpirvGeneratorTest, ComputeHasTheCommonCapabilitiesAndItsWorkgroupSize) {
    SpirvTestProgram program(8, 4, 2);
    ModuleText module = program.Generate();
    // Float64 comes after the common capabilities without any change to the host here; the next
    // test switches the support off.
    EXPECT_EQ(module.Starting("OpCapability"), With(AlwaysDeclared, {"OpCapability Float64"}));
    EXPECT_TRUE(module.Starting("OpExtension").empty());
    EXPECT_TRUE(module.Has("OpMemoryModel Logical GLSL450"));
    EXPECT_EQ(Modes(module), std::vector<std::string>{"LocalSize 8 4 2"});
    const std::vector<std::string> entry = module.Starting("OpEntryPoint");
    // A fatal assertion, because the lines below index the first element.
    ASSERT_EQ(entry.size(), 1u);
    EXPECT_TRUE(entry[0].starts_with("OpEntryPoint GLCompute ")) << entry[0];
    // Ending right after the name also shows that no interface variable is listed, as this program
    // uses no I/O.
    EXPECT_TRUE(entry[0].ends_with(" \"main\"")) << entry[0];
    // Written as SPIR-V 1.3.
    ASSERT_GE(module.Bytes.size(), 8u);
    // Bytes 4 to 7 are the version word, after the magic number. Read lowest byte first, 0x00,
    // 0x03 and 0x01 combine to 0x10300, that is major 1, minor 3.
    EXPECT_EQ(module.Bytes[4] | module.Bytes[5] << 8 | module.Bytes[6] << 16, 0x10300);
}

TEST(SpirvGeneratorTest, Float64OnlyWhenTheHostHasIt) {
    SpirvTestProgram program(1, 1, 1);
    program.Host.SupportsShaderFloat64 = false;
    EXPECT_EQ(program.Generate().Starting("OpCapability"), AlwaysDeclared);
}

// Stage-specific capabilities and extensions, after the common ones.
struct StageCase {
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits and underscores.
    const char* Name;
    ShaderStage Stage;
    std::vector<std::pair<StorageKind, IoVariable>> Io;
    bool Passthrough;
    // Written without the "OpCapability " prefix and without the common ones; the test adds both.
    // The order is the order of emission.
    std::vector<std::string> Capabilities;
    std::vector<std::string> Extensions;
};

class StageCapabilitiesTest : public ::testing::TestWithParam<StageCase> {};

TEST_P(StageCapabilitiesTest, FollowTheStageAndTheVariablesUsed) {
    const StageCase& c = GetParam();
    GraphicsOptions options = Triangles();
    // Tessellation control and geometry refuse a count outside 1 to 32, and this one setup serves
    // all stages.
    options.ThreadsPerInputPrimitive = 3;
    options.GpPassthrough = c.Passthrough;
    SpirvTestProgram program(c.Stage, options);
    // Without this, Float64 would join the list and every row would have to name it.
    program.Host.SupportsShaderFloat64 = false;
    for (const auto& [kind, variable] : c.Io) {
        program.UseIo(kind, variable);
    }
    ModuleText module = program.Generate();
    std::vector<std::string> expected = AlwaysDeclared;
    for (const std::string& capability : c.Capabilities) {
        expected.push_back("OpCapability " + capability);
    }
    // Comparing the whole list also catches a capability that the stage should not declare, which
    // a search for the expected names would miss.
    EXPECT_EQ(module.Starting("OpCapability"), expected);
    std::vector<std::string> extensions;
    for (const std::string& extension : c.Extensions) {
        extensions.push_back("OpExtension \"" + extension + "\"");
    }
    EXPECT_EQ(module.Starting("OpExtension"), extensions);
}

// The same variable can need different things depending on stage and direction. Layer written by a
// vertex or tessellation evaluation shader takes ShaderViewportIndexLayerEXT and its extension,
// while written by a geometry shader or read by a fragment shader it takes Geometry. VertexLayer
// writes two variables that need the same capability and extension and expects each of them once,
// so declaring them per variable would fail.
INSTANTIATE_TEST_SUITE_P(
    Stages, StageCapabilitiesTest,
    ::testing::Values(
        StageCase{"Vertex", ShaderStage::Vertex, {}, false, {"DrawParameters"}, {}},
        // Layer and viewport index outputs before the geometry stage need the extension.
        StageCase{"VertexLayer",
                  ShaderStage::Vertex,
                  {{StorageKind::Output, IoVariable::Layer}, {StorageKind::Output, IoVariable::ViewportIndex}},
                  false,
                  {"DrawParameters", "ShaderViewportIndexLayerEXT"},
                  {"SPV_EXT_shader_viewport_index_layer"}},
        StageCase{"VertexViewportMask",
                  ShaderStage::Vertex,
                  {{StorageKind::Output, IoVariable::ViewportMask}},
                  false,
                  {"DrawParameters", "ShaderViewportMaskNV"},
                  {"SPV_NV_viewport_array2"}},
        StageCase{"TessellationEvaluationLayer",
                  ShaderStage::TessellationEvaluation,
                  {{StorageKind::Output, IoVariable::Layer}},
                  false,
                  {"Tessellation", "ShaderViewportIndexLayerEXT"},
                  {"SPV_EXT_shader_viewport_index_layer"}},
        StageCase{"TessellationControl", ShaderStage::TessellationControl, {}, false, {"Tessellation"}, {}},
        // A geometry shader writes the layer under its own capability.
        StageCase{"GeometryLayer",
                  ShaderStage::Geometry,
                  {{StorageKind::Output, IoVariable::Layer}},
                  false,
                  {"Geometry"},
                  {}},
        StageCase{"GeometryViewportIndex",
                  ShaderStage::Geometry,
                  {{StorageKind::Output, IoVariable::ViewportIndex}},
                  false,
                  {"Geometry", "MultiViewport"},
                  {}},
        StageCase{"GeometryPassthrough",
                  ShaderStage::Geometry,
                  {},
                  true,
                  {"Geometry", "GeometryShaderPassthroughNV"},
                  {"SPV_NV_geometry_shader_passthrough"}},
        // No interlock where the shader does not use it, even on a host that has it.
        StageCase{"Fragment", ShaderStage::Fragment, {}, false, {}, {}},
        StageCase{"FragmentPrimitiveId",
                  ShaderStage::Fragment,
                  {{StorageKind::Input, IoVariable::PrimitiveId}},
                  false,
                  {"Geometry"},
                  {}},
        StageCase{"FragmentViewportMask",
                  ShaderStage::Fragment,
                  {{StorageKind::Input, IoVariable::ViewportMask}},
                  false,
                  {"ShaderViewportMaskNV"},
                  {"SPV_NV_viewport_array2"}},
        StageCase{"FragmentLayerAndViewport",
                  ShaderStage::Fragment,
                  {{StorageKind::Input, IoVariable::Layer}, {StorageKind::Input, IoVariable::ViewportIndex}},
                  false,
                  {"Geometry", "MultiViewport"},
                  {}}),
    [](const ::testing::TestParamInfo<StageCase>& param) { return param.param.Name; });

TEST(SpirvGeneratorTest, FragmentModesFollowTheStateAndTheOutputs) {
    GraphicsOptions options;
    options.State.OriginUpperLeft = true;
    options.State.EarlyFragmentTests = true;
    SpirvTestProgram program(ShaderStage::Fragment, options);
    program.UseIo(StorageKind::Output, IoVariable::FragmentOutputDepth);
    // The helper mask, not an I/O variable, is what marks the shader as using the interlock.
    program.Info.HelperFunctionsMask = HelperFunctionsMask::FSI;
    ModuleText interlocked = program.Generate();
    // Each mode has its own cause: the origin, the depth output, the early test state and the
    // interlock helper, in that order.
    EXPECT_EQ(Modes(interlocked), (std::vector<std::string>{"OriginUpperLeft", "DepthReplacing", "EarlyFragmentTests",
                                                             "PixelInterlockOrderedEXT"}));
    // The shader uses the interlock, so it declares it.
    const std::vector<std::string> capabilities = interlocked.Starting("OpCapability");
    // Searched for rather than compared as a list, because the common capabilities are not the
    // subject here.
    EXPECT_NE(std::find(capabilities.begin(), capabilities.end(), "OpCapability FragmentShaderPixelInterlockEXT"),
              capabilities.end());
    EXPECT_EQ(interlocked.Starting("OpExtension"),
              std::vector<std::string>{"OpExtension \"SPV_EXT_fragment_shader_interlock\""});

    // Only colours: no depth replacing; no interlock without the host's support.
    SpirvTestProgram colours(ShaderStage::Fragment, Triangles());
    colours.UseIo(StorageKind::Output, IoVariable::FragmentOutputColor, 0);
    colours.Info.HelperFunctionsMask = HelperFunctionsMask::FSI;
    // The helper mask still asks for the interlock, so only the host's missing support can keep
    // the mode and the extension out.
    colours.Host.SupportsFragmentShaderInterlock = false;
    ModuleText module = colours.Generate();
    EXPECT_EQ(Modes(module), std::vector<std::string>{"OriginUpperLeft"});
    EXPECT_TRUE(module.Starting("OpExtension").empty());
}

// Header counts that become array lengths and execution modes: within what
// every device takes they make valid modules, outside it the job fails.
TEST(SpirvGeneratorTest, HeaderCountsOutsideTheDeviceLimitsAreRefused) {
    // One row of header counts. Threads and MaxOutputVertices are copied into the options, and
    // Refusal is the exact message expected when the generator rejects them.
    struct Case {
        const char* Name;
        ShaderStage Stage;
        int32_t Threads;
        int32_t MaxOutputVertices;
        const char* Refusal; // empty: valid
    };
    // Each range is tested on both sides of its limits: 1 and 32 output vertices pass for
    // tessellation control, 0 and 33 fail. Its valid rows leave MaxOutputVertices at 0, so that
    // count must not be checked in this stage. For geometry, Threads is the number of invocations
    // and MaxOutputVertices the number of output vertices, and each is put out of range while the
    // other is valid, so the message shows which check fired.
    const Case cases[] = {
        {"one output vertex", ShaderStage::TessellationControl, 1, 0, ""},
        {"32 output vertices", ShaderStage::TessellationControl, 32, 0, ""},
        {"no output vertex", ShaderStage::TessellationControl, 0, 0,
         "The output vertices of a tessellation control shader must be 1 to 32; the program header gives 0."},
        {"33 output vertices", ShaderStage::TessellationControl, 33, 0,
         "The output vertices of a tessellation control shader must be 1 to 32; the program header gives 33."},
        {"geometry at the limits", ShaderStage::Geometry, 32, 256, ""},
        {"no invocation", ShaderStage::Geometry, 0, 3,
         "The invocations of a geometry shader must be 1 to 32; the program header gives 0."},
        {"no output vertex of a geometry shader", ShaderStage::Geometry, 1, 0,
         "The output vertices of a geometry shader must be 1 to 256; the program header gives 0."},
        {"257 output vertices", ShaderStage::Geometry, 1, 257,
         "The output vertices of a geometry shader must be 1 to 256; the program header gives 257."},
    };
    for (const Case& c : cases) {
        // Adds the row's name to any failure reported inside the loop body.
        SCOPED_TRACE(c.Name);
        GraphicsOptions options = Triangles();
        options.ThreadsPerInputPrimitive = c.Threads;
        options.MaxOutputVertices = c.MaxOutputVertices;
        SpirvTestProgram program(c.Stage, options);
        if (std::string(c.Refusal).empty()) {
            program.Generate(); // through spirv-val
            continue;
        }
        try {
            program.Generate();
            // Reached only when generation accepted the counts, which must fail the row instead of
            // passing in silence.
            ADD_FAILURE() << "no exception";
        } catch (const Common::InvalidOperationException& error) {
            EXPECT_EQ(error.Message(), c.Refusal);
        }
    }
}

TEST(SpirvGeneratorTest, TheOriginIsUpperLeftUnderVulkanWhateverTheState) {
    GraphicsOptions options;
    options.State.OriginUpperLeft = false;
    // The state asks for the lower left origin, so an upper left result can only come from the
    // target API.
    SpirvTestProgram vulkan(ShaderStage::Fragment, options);
    EXPECT_EQ(Modes(vulkan.Generate()), std::vector<std::string>{"OriginUpperLeft"});

    // OpenGL keeps the state's origin (the module is not one for Vulkan).
    SpirvTestProgram openGl(ShaderStage::Fragment, options);
    openGl.TargetApi = TargetApi::OpenGL;
    ModuleText module = Testing::Disassemble(openGl.GenerateBytes());
    EXPECT_EQ(Modes(module), std::vector<std::string>{"OriginLowerLeft"});
}

// Tessellation state and target API, with the full list of modes they must give in order: patch
// type, spacing, winding.
struct TessellationCase {
    TessPatchType PatchType;
    TessSpacing Spacing;
    bool Clockwise;
    TargetApi Api;
    std::vector<std::string> Modes;
};

class TessellationModesTest : public ::testing::TestWithParam<TessellationCase> {};

TEST_P(TessellationModesTest, FollowTheState) {
    const TessellationCase& c = GetParam();
    GraphicsOptions options = Triangles();
    options.State.TessellationPatchType = c.PatchType;
    options.State.TessellationSpacing = c.Spacing;
    options.State.TessellationClockwise = c.Clockwise;
    SpirvTestProgram program(ShaderStage::TessellationEvaluation, options);
    program.TargetApi = c.Api;
    EXPECT_EQ(Modes(program.Generate()), c.Modes);
}

// The winding depends on two inputs. Clockwise false gives VertexOrderCw under Vulkan but
// VertexOrderCcw under OpenGL, and true gives the reverse in both. In the last row neither the
// patch type nor the spacing is known, so both are left out and only the winding remains.
INSTANTIATE_TEST_SUITE_P(
    TessellationEvaluation, TessellationModesTest,
    ::testing::Values(
        // Vulkan's flipped y turns the state's winding around.
        TessellationCase{TessPatchType::Triangles, TessSpacing::EqualSpacing, false, TargetApi::Vulkan,
                         {"Triangles", "SpacingEqual", "VertexOrderCw"}},
        TessellationCase{TessPatchType::Triangles, TessSpacing::EqualSpacing, true, TargetApi::Vulkan,
                         {"Triangles", "SpacingEqual", "VertexOrderCcw"}},
        TessellationCase{TessPatchType::Quads, TessSpacing::FractionalEvenSpacing, false, TargetApi::OpenGL,
                         {"Quads", "SpacingFractionalEven", "VertexOrderCcw"}},
        TessellationCase{TessPatchType::Isolines, TessSpacing::FractionalOddSpacing, true, TargetApi::OpenGL,
                         {"Isolines", "SpacingFractionalOdd", "VertexOrderCw"}},
        // Values outside the enumerations give no mode and no error.
        TessellationCase{static_cast<TessPatchType>(5), static_cast<TessSpacing>(3), false, TargetApi::Vulkan,
                         {"VertexOrderCw"}}));

// In this stage the thread count of the header becomes the output vertex count: 4 gives
// "OutputVertices 4". In a geometry shader the same field gives the invocations instead.
TEST(SpirvGeneratorTest, TessellationControlDeclaresItsOutputVertices) {
    GraphicsOptions options = Triangles();
    options.ThreadsPerInputPrimitive = 4;
    SpirvTestProgram program(ShaderStage::TessellationControl, options);
    EXPECT_EQ(Modes(program.Generate()), std::vector<std::string>{"OutputVertices 4"});
}

struct GeometryCase {
    InputTopology Input;
    OutputTopology Output;
    std::vector<std::string> Modes;
};

class GeometryModesTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryModesTest, FollowTheTopologies) {
    const GeometryCase& c = GetParam();
    GraphicsOptions options;
    options.State.Topology = c.Input;
    options.Topology = c.Output;
    // The two counts differ so that swapping them would show: 2 must appear as Invocations and 6
    // as OutputVertices.
    options.ThreadsPerInputPrimitive = 2;
    options.MaxOutputVertices = 6;
    SpirvTestProgram program(ShaderStage::Geometry, options);
    EXPECT_EQ(Modes(program.Generate()), c.Modes);
}

// The modes come in a fixed order: input primitive, invocations, output primitive, output
// vertices. SPIR-V names the triangle input mode plain "Triangles", the same one tessellation
// uses, so that row has no "Input" prefix.
INSTANTIATE_TEST_SUITE_P(
    Geometry, GeometryModesTest,
    ::testing::Values(GeometryCase{InputTopology::Points, OutputTopology::PointList,
                                   {"InputPoints", "Invocations 2", "OutputPoints", "OutputVertices 6"}},
                      GeometryCase{InputTopology::Lines, OutputTopology::LineStrip,
                                   {"InputLines", "Invocations 2", "OutputLineStrip", "OutputVertices 6"}},
                      GeometryCase{InputTopology::LinesAdjacency, OutputTopology::LineStrip,
                                   {"InputLinesAdjacency", "Invocations 2", "OutputLineStrip", "OutputVertices 6"}},
                      GeometryCase{InputTopology::Triangles, OutputTopology::TriangleStrip,
                                   {"Triangles", "Invocations 2", "OutputTriangleStrip", "OutputVertices 6"}},
                      GeometryCase{InputTopology::TrianglesAdjacency, OutputTopology::TriangleStrip,
                                   {"InputTrianglesAdjacency", "Invocations 2", "OutputTriangleStrip",
                                    "OutputVertices 6"}}));

// Runs a generation that must fail and compares the exact message. Only the given exception type
// is caught, so an error of another type escapes to the test framework and fails the test. The
// type must offer Message().
template <typename Exception>
void ExpectFailure(SpirvTestProgram& program, const std::string& message) {
    try {
        program.GenerateBytes();
        ADD_FAILURE() << "no error, expected " << message;
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), message);
    }
}

TEST(SpirvGeneratorTest, UnknownTopologiesAndStagesFail) {
    GraphicsOptions badOutput;
    // A value cast from an integer without a name is shown in the message as its number, here "2".
    badOutput.Topology = static_cast<OutputTopology>(2);
    SpirvTestProgram geometry(ShaderStage::Geometry, badOutput);
    ExpectFailure<Common::InvalidOperationException>(geometry, "Invalid output topology \"2\".");

    GraphicsOptions badInput;
    badInput.State.Topology = static_cast<InputTopology>(7);
    SpirvTestProgram geometryInput(ShaderStage::Geometry, badInput);
    ExpectFailure<Common::InvalidOperationException>(geometryInput, "Invalid input topology \"7\".");

    // Count is a named enumerator but no real stage, so the message shows its name, while the
    // unnamed 9 below is shown as a number. Bad stages raise ArgumentException, bad topologies
    // InvalidOperationException.
    SpirvTestProgram count(ShaderStage::Count);
    ExpectFailure<Common::ArgumentException>(count, "Invalid shader stage \"Count\".");
    SpirvTestProgram unnamed(static_cast<ShaderStage>(9));
    ExpectFailure<Common::ArgumentException>(unnamed, "Invalid shader stage \"9\".");
}

TEST(SpirvGeneratorTest, TransformFeedbackAddsItsCapabilityAndMode) {
    GraphicsOptions options;
    // Setting this option is enough: the program uses no output variable, and the capability and
    // the mode are still expected.
    options.TransformFeedbackOutputs.emplace(256);
    SpirvTestProgram program(ShaderStage::Vertex, options);
    ModuleText module = program.Generate();
    EXPECT_TRUE(module.Has("OpCapability TransformFeedback"));
    EXPECT_EQ(Modes(module), std::vector<std::string>{"Xfb"});

    // Not in the fragment stage, which comes after the vertex pipeline.
    SpirvTestProgram fragment(ShaderStage::Fragment, options);
    // The options are the same as for the vertex program, so the stage alone makes the difference.
    ModuleText fragmentModule = fragment.Generate();
    EXPECT_FALSE(fragmentModule.Has("OpCapability TransformFeedback"));
    EXPECT_EQ(Modes(fragmentModule), std::vector<std::string>{"OriginUpperLeft"});
}

TEST(SpirvGeneratorTest, SwizzleAddDeclaresTheLaneIdInput) {
    SpirvTestProgram program(1, 1, 1);
    program.Info.HelperFunctionsMask = HelperFunctionsMask::SwizzleAdd;
    ModuleText module = program.Generate();
    // The test never calls UseIo, so the definition can only have been added to the program's own
    // Info during generation.
    EXPECT_TRUE(program.Info.IoDefinitions.Contains(
        StructuredIr::IoDefinition(StorageKind::Input, IoVariable::SubgroupLaneId)));
    const uint32_t lane = module.Variable("Input", "BuiltIn SubgroupLocalInvocationId");
    const std::vector<std::string> entry = module.Starting("OpEntryPoint");
    ASSERT_EQ(entry.size(), 1u);
    // The lane id directly follows the name and ends the line, so it is the only interface
    // variable. An input missing from this list would make the module invalid.
    EXPECT_TRUE(entry[0].ends_with("\"main\" %" + std::to_string(lane))) << entry[0];
}

TEST(SpirvGeneratorTest, TheEntryPointListsInputsThenOutputs) {
    SpirvTestProgram program(ShaderStage::Fragment, Triangles());
    // The output is registered before both inputs on purpose: a generator that listed variables in
    // order of registration would put it first and fail the comparison below.
    program.UseIo(StorageKind::Output, IoVariable::FragmentOutputColor, 0);
    program.UseIo(StorageKind::Input, IoVariable::FragmentCoord);
    program.UseIo(StorageKind::Input, IoVariable::UserDefined, 1);
    ModuleText module = program.Generate();
    const uint32_t color = module.Variable("Output", "Location 0");
    const uint32_t coord = module.Variable("Input", "BuiltIn FragCoord");
    const uint32_t user = module.Variable("Input", "Location 1");
    const std::vector<std::string> entry = module.Starting("OpEntryPoint");
    ASSERT_EQ(entry.size(), 1u);
    // Matching the end of the line fixes the order and also rules out further variables. With ids
    // 20, 21 and 22 for coord, user and color, it would be "main" %20 %21 %22.
    EXPECT_TRUE(entry[0].ends_with("\"main\" %" + std::to_string(coord) + " %" + std::to_string(user) + " %" +
                                   std::to_string(color)))
        << entry[0];
}

TEST(SpirvGeneratorTest, FunctionsAreDeclaredAfterTheResourcesAndFunctionZeroIsTheEntryPoint) {
    SpirvTestProgram program(4, 1, 1);
    program.UseIo(StorageKind::Input, IoVariable::ThreadId);
    // A helper with an S32 result, one S32 in argument and one FP32 out argument. Arguments are
    // numbered through both lists, ins first, so the in argument is 0 and the out argument is 1.
    // The program's own body is function 0, which makes this function 1.
    StructuredIr::StructuredFunction& helper =
        program.AddFunction(AggregateType::S32, {AggregateType::S32}, {AggregateType::FP32});
    // Writing the out argument is what produces the Store in the shape checked at the end.
    program.Assign(helper.MainBlock, program.Argument(1, AggregateType::FP32), program.Constant(0));
    program.Statement(helper.MainBlock, Instruction::Return, {program.Argument(0, AggregateType::S32)});
    ModuleText module = program.Generate();

    const std::vector<std::string> functions = module.Starting("%");
    std::vector<uint32_t> functionIds;
    uint32_t lastDeclaration = 0;
    for (const std::string& line : functions) {
        if (line.find("= OpFunction ") != std::string::npos) {
            // Collected in the order of the text, so the first entry is the function that stands
            // first in the module.
            functionIds.push_back(ModuleText::DefinedId(line));
        } else if (line.find("= OpVariable ") != std::string::npos && functionIds.empty()) {
            // Only variables seen before the first function count. Those inside function bodies
            // are locals and say nothing about the module's resources.
            lastDeclaration = ModuleText::DefinedId(line);
        }
    }
    ASSERT_EQ(functionIds.size(), 2u);
    // Compares ids, not positions in the text: the entry function must get its id after the last
    // module-level variable, and the helper after the entry function.
    EXPECT_GT(functionIds[0], lastDeclaration);
    EXPECT_LT(functionIds[0], functionIds[1]);
    const std::vector<std::string> entry = module.Starting("OpEntryPoint");
    ASSERT_EQ(entry.size(), 1u);
    // The space and percent sign before the id and the quoted name after it make the match exact,
    // so id 12 cannot be found within 123.
    EXPECT_NE(entry[0].find(" %" + std::to_string(functionIds[0]) + " \"main\""), std::string::npos) << entry[0];
    // Execution modes belong to the entry point, so the helper must not add any.
    EXPECT_EQ(module.Starting("OpExecutionMode").size(), 1u);

    // Every argument, in or out, is a Function-class pointer parameter.
    std::vector<std::string> parameters;
    for (const std::string& line : module.Function(1)) {
        const std::size_t at = line.find("= OpFunctionParameter %");
        if (at != std::string::npos) {
            // What follows the opcode is the id of the parameter's type, which Describe turns into
            // readable text such as "Function*float".
            const std::string type = line.substr(at + std::string("= OpFunctionParameter %").size());
            parameters.push_back(module.Describe(static_cast<uint32_t>(std::stoul(type))));
        }
    }
    EXPECT_EQ(parameters, (std::vector<std::string>{"Function*int32", "Function*float"}));
    EXPECT_EQ(module.Shape(1), "L0: | Store | ReturnValue");
}

TEST(SpirvGeneratorTest, AFunctionWithAResultReturnsAnUndefinedOneAtItsEnd) {
    SpirvTestProgram program(1, 1, 1);
    StructuredIr::StructuredFunction& helper = program.AddFunction(AggregateType::S32);
    // A comment is the helper's only statement, so its body has no return of its own and the
    // generator has to close the block, because every SPIR-V block must end in a terminator.
    program.Comment(helper.MainBlock, "nothing returned");
    ModuleText module = program.Generate();
    const std::vector<std::string> body = module.Function(1);
    ASSERT_GE(body.size(), 2u);
    // The last line of a function is OpFunctionEnd, so the return is the one before it. The size
    // check above keeps this index in range.
    EXPECT_TRUE(body[body.size() - 2].starts_with("OpReturnValue %")) << module.Text();
    EXPECT_EQ(module.Shape(1), "L0: | ReturnValue");
    // The main function has no result, so the return added at its end carries no value.
    EXPECT_EQ(module.Shape(0), "L0: | Return");
}

TEST(SpirvGeneratorTest, ABareReturnInAFunctionWithAResultReturnsAnUndefinedOne) {
    SpirvTestProgram program(1, 1, 1);
    StructuredIr::StructuredFunction& helper = program.AddFunction(AggregateType::FP32);
    // The return has no operand although the function declares an FP32 result; a plain OpReturn
    // would not be valid in such a function.
    program.Statement(helper.MainBlock, Instruction::Return);
    EXPECT_EQ(program.Generate().Shape(1), "L0: | ReturnValue");

    // A value returned from a function without result is refused.
    SpirvTestProgram wrong(1, 1, 1);
    // The reverse case, placed in the main function, which the message calls "fun0".
    wrong.Statement(wrong.Body(), Instruction::Return, {wrong.Constant(1)});
    ExpectFailure<Common::InvalidOperationException>(wrong,
                                                     "Function \"fun0\" returns no value, but a return in it gives one.");
}

TEST(SpirvGeneratorTest, ModulesBuiltOneAfterTheOtherAreIdentical) {
    // Each call creates its own program, so the two builds have nothing in common but what
    // outlives a program. An input, an output and a local give the module several kinds of
    // declarations whose order or ids could vary.
    auto build = [] {
        SpirvTestProgram program(ShaderStage::Geometry, Triangles());
        program.UseIo(StorageKind::Input, IoVariable::UserDefined, 2);
        program.UseIo(StorageKind::Output, IoVariable::Layer);
        auto* local = program.Local(AggregateType::FP32);
        program.Assign(program.Body(), local, program.Constant(0x3F800000));
        return program.GenerateBytes();
    };
    const std::vector<uint8_t> first = build();
    const std::vector<uint8_t> second = build();
    EXPECT_EQ(first, second);
    // Equal bytes alone would also be the result of two equally broken modules, so one of them is
    // validated as well.
    EXPECT_EQ(TestSupport::ValidateSpirv(std::span<const uint8_t>(first)), "");
}

TEST(SpirvGeneratorTest, AFailedBuildLeavesTheNextOneIntact) {
    SpirvTestProgram failing(1, 1, 1);
    // A Copy statement without operands is not implemented by the generator, so the build throws
    // after it has begun.
    failing.Statement(failing.Body(), Instruction::Copy);
    EXPECT_THROW(failing.GenerateBytes(), Common::NotImplementedException);

    SpirvTestProgram program(2, 2, 2);
    ModuleText module = program.Generate();
    // The next program must show only its own workgroup size, with nothing carried over from the
    // abandoned build.
    EXPECT_EQ(Modes(module), std::vector<std::string>{"LocalSize 2 2 2"});
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
