/*
 * Checks the declarations written around the function bodies of generated GLSL: version and
 * extension lines, buffers, textures and images, stage layouts, inputs and outputs, transform
 * feedback and helper functions. Most tests fill in a TestProgram, call Generate and search the
 * text for exact lines, and several then pass that text to Compile, whose empty result means that
 * it was accepted. The others call Declarations with a CodeGenContext of their own or read the
 * embedded helper sources. Target and host settings are read on each Generate, so one program can
 * be printed several times under different settings.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/Declarations.h"

#include <gtest/gtest.h>

#include "GlslTestProgram.h"
#include "Tarnvale.Common/EmbeddedResources.h"
#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {
namespace {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using StructuredIr::BufferDefinition;
using StructuredIr::HelperFunctionsMask;
using StructuredIr::MemoryDefinition;
using StructuredIr::StructureField;
using StructuredIr::StructureType;
using Testing::Compile;
using Testing::Generate;
using Testing::TestProgram;
using T = AggregateType;

// Pins the end of a line but not its start: the needle is followed by a line break, while other
// text may stand before it. Callers that care about the start include the indentation. Lines ended
// by a bare \n, as inside the helper sources, are not found.
bool Has(const std::string& text, const std::string& line) { return text.find(line + "\r\n") != std::string::npos; }

TEST(GlslDeclarations, WritesTheHeaderForEachApi) {
    // The first size is printed in hexadecimal, 300 as 0x12C, while the two sizes of 1 stay
    // decimal.
    TestProgram program(300, 1, 1);
    // One structure serves both buffers. The last number of a field is its array length: the array
    // field with length 0 is printed unsized, as data[].
    const StructureType* fields = program.Arena.New<StructureType>(
        std::initializer_list<StructureField>{{T::FP32 | T::Vector4, "v", 1}, {T::U32 | T::Array, "data", 0}});
    program.Properties.AddOrUpdateConstantBuffer(BufferDefinition{0, 0, 1, "support_buffer", fields});
    program.Properties.AddOrUpdateStorageBuffer(BufferDefinition{1, 0, 2, "sb", fields});
    program.Properties.AddSharedMemory(MemoryDefinition{"shared_memory", T::U32 | T::Array, 64});
    // The three textures cover the array lengths: 0 prints empty brackets, 1 prints none and 300
    // prints [0x12C]. The flag set on the third one makes it a texture3D without a sampler, where
    // the others are combined sampler2D.
    program.Properties.AddOrUpdateTexture(TextureDefinition{0, 3, 0, false, "tex_a", SamplerType::Texture2D});
    program.Properties.AddOrUpdateTexture(TextureDefinition{0, 4, 1, false, "tex_b", SamplerType::Texture2D});
    program.Properties.AddOrUpdateTexture(TextureDefinition{0, 5, 300, true, "tex_c", SamplerType::Texture3D});
    // The format shows up twice in the expected line, as the r32ui qualifier and as the u in
    // uimage2D. The usage flag adds coherent, and the length 4 is printed in decimal.
    program.Properties.AddOrUpdateImage(
        TextureDefinition{0, 6, 4, false, "img", SamplerType::Texture2D, TextureFormat::R32Uint,
                          TextureUsageFlags::ImageCoherent});
    program.Properties.AddOrUpdateImage(TextureDefinition{0, 7, 1, false, "img_any", SamplerType::Texture1D});

    const std::string vulkan = Generate(program);
    EXPECT_TRUE(vulkan.starts_with("#version 460 core\r\n#extension GL_ARB_gpu_shader_int64 : enable\r\n"
                                   "#extension GL_ARB_shader_ballot : enable\r\n"));
    EXPECT_TRUE(Has(vulkan, "#extension GL_EXT_texture_shadow_lod : enable"));
    EXPECT_TRUE(Has(vulkan, "#extension GL_ARB_compute_shader : enable"));
    EXPECT_TRUE(Has(vulkan, "layout (set = 0, binding = 1, std140) uniform _support_buffer"));
    EXPECT_TRUE(Has(vulkan, "    precise vec4 v;"));
    EXPECT_TRUE(Has(vulkan, "    uint data[];"));
    EXPECT_TRUE(Has(vulkan, "} support_buffer;"));
    EXPECT_TRUE(Has(vulkan, "layout (set = 0, binding = 2, std430) buffer _sb"));
    EXPECT_TRUE(Has(vulkan, "shared uint shared_memory[64];"));
    EXPECT_TRUE(Has(vulkan, "layout (binding = 3, set = 0) uniform sampler2D tex_a[];"));
    EXPECT_TRUE(Has(vulkan, "layout (binding = 4, set = 0) uniform sampler2D tex_b;"));
    EXPECT_TRUE(Has(vulkan, "layout (binding = 5, set = 0) uniform texture3D tex_c[0x12C];"));
    EXPECT_TRUE(Has(vulkan, "layout (binding = 6, set = 0, r32ui) uniform coherent uimage2D img[4];"));
    // Formatless and never read: writeonly, which needs no format.
    EXPECT_TRUE(Has(vulkan, "layout (binding = 7, set = 0) uniform writeonly image1D img_any;"));
    EXPECT_TRUE(Has(vulkan, "layout (local_size_x = 0x12C, local_size_y = 1, local_size_z = 1) in;"));
    // The program uses no user input, so none may be declared.
    EXPECT_EQ(vulkan.find("in_attr"), std::string::npos);

    // The same resources printed for OpenGL: the version drops to 450 and the descriptor set
    // disappears from the layouts, while the bindings stay. Without ballot support on the host,
    // the KHR subgroup extensions take the place of the ARB one.
    program.TargetApi = TargetApi::OpenGL;
    program.Host.SupportsShaderBallot = false;
    const std::string opengl = Generate(program);
    EXPECT_TRUE(opengl.starts_with("#version 450 core\r\n"));
    EXPECT_TRUE(Has(opengl, "#extension GL_KHR_shader_subgroup_basic : enable"));
    EXPECT_TRUE(Has(opengl, "#extension GL_KHR_shader_subgroup_shuffle : enable"));
    EXPECT_FALSE(Has(opengl, "#extension GL_ARB_shader_ballot : enable"));
    EXPECT_EQ(opengl.find("set = "), std::string::npos);
    EXPECT_TRUE(Has(opengl, "layout (binding = 1, std140) uniform _support_buffer"));

    // The four spaces in the needle matter. In "    precise vec4 v;" only one space stands before
    // vec4, so the line with the qualifier would not match.
    program.Host.ReducedPrecision = true;
    EXPECT_TRUE(Has(Generate(program), "    vec4 v;"));
}

// One row of the stage test: the settings to generate with, the lines that must appear and the
// lines that must not. Name becomes part of the test's name, so it must be unique among the rows
// and hold only letters, digits and underscores.
struct StageCase {
    const char* Name;
    ShaderStage Stage;
    bool Clockwise;
    TargetApi Api;
    std::vector<std::string> Lines;
    std::vector<std::string> Absent;
};

// GoogleTest prints a parameter through this operator when it reports a test; without it the
// report would show the raw bytes of the row.
std::ostream& operator<<(std::ostream& out, const StageCase& c) { return out << c.Name; }

class GlslStageLayout : public testing::TestWithParam<StageCase> {};

TEST_P(GlslStageLayout, WritesTheStageExtensionsAndLayout) {
    // All rows share these options apart from the winding, and each stage prints only what applies
    // to it. The geometry row, for instance, shows the thread count as invocations = 3 and the
    // topology as triangles.
    Spirv::Testing::GraphicsOptions options;
    options.State.TessellationClockwise = GetParam().Clockwise;
    options.State.TessellationPatchType = TessPatchType::Triangles;
    options.State.Topology = InputTopology::Triangles;
    options.ThreadsPerInputPrimitive = 3;
    TestProgram program(GetParam().Stage, options);
    program.TargetApi = GetParam().Api;
    const std::string text = Generate(program);
    for (const std::string& line : GetParam().Lines) {
        // The whole text is added to the failure message, because a missing line alone does not
        // show what was printed in its place.
        EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
    }
    for (const std::string& line : GetParam().Absent) {
        EXPECT_FALSE(Has(text, line)) << line << "\n" << text;
    }
    // Finding the expected lines does not prove that the whole is valid GLSL, so each row is also
    // compiled for its own stage and API.
    EXPECT_EQ(Compile(text, GetParam().Stage, GetParam().Api), "");
}

// Expected in the vertex row and ruled out for fragment, geometry and tessellation control. The
// two evaluation rows say nothing about it.
const std::string DrawParameters = "#extension GL_ARB_shader_draw_parameters : enable";
// Expected for vertex and geometry, and ruled out for fragment.
const std::string LayerArray = "#extension GL_ARB_shader_viewport_layer_array : enable";

// The two evaluation rows have the same clockwise state but expect opposite words, ccw for Vulkan
// and cw for OpenGL. Vulkan by default puts the origin of the tessellation domain at the upper
// left and OpenGL at the lower left, which reverses the winding. The function at the end turns
// each row's name into the test suffix.
INSTANTIATE_TEST_SUITE_P(
    Stages, GlslStageLayout,
    testing::Values(
        StageCase{"Vertex", ShaderStage::Vertex, false, TargetApi::Vulkan, {DrawParameters, LayerArray}, {}},
        StageCase{"Fragment", ShaderStage::Fragment, false, TargetApi::OpenGL,
                  {"#extension GL_ARB_fragment_shader_interlock : enable"}, {DrawParameters, LayerArray}},
        StageCase{"Geometry", ShaderStage::Geometry, false, TargetApi::OpenGL,
                  {LayerArray, "layout (invocations = 3, triangles) in;",
                   "layout (triangle_strip, max_vertices = 3) out;"},
                  {DrawParameters}},
        StageCase{"TessControl", ShaderStage::TessellationControl, false, TargetApi::Vulkan,
                  {"layout (vertices = 3) out;"}, {DrawParameters}},
        StageCase{"TessEvalClockwiseVulkan", ShaderStage::TessellationEvaluation, true, TargetApi::Vulkan,
                  {"layout (triangles, equal_spacing, ccw) in;"}, {}},
        StageCase{"TessEvalClockwiseOpenGL", ShaderStage::TessellationEvaluation, true, TargetApi::OpenGL,
                  {"layout (triangles, equal_spacing, cw) in;"}, {}}),
    [](const testing::TestParamInfo<StageCase>& row) { return std::string(row.param.Name); });

TEST(GlslDeclarations, DeclaresUserAttributesAndDualSourceOutputs) {
    Spirv::Testing::GraphicsOptions options;
    // With dual-source blending, colour outputs 0 and 1 are the two sources of one target, so both
    // are declared at location 0 and told apart by index 0 and 1. Output 2 keeps its own location
    // and gets no index.
    options.State.DualSourceBlendEnable = true;
    TestProgram program(ShaderStage::Fragment, options);
    // The outputs are registered as 2, 0, 1, so the dual-source pair must be recognised by
    // location and not by the order of use.
    program.UseIo(StorageKind::Output, IoVariable::FragmentOutputColor, 2);
    program.UseIo(StorageKind::Output, IoVariable::FragmentOutputColor, 0);
    program.UseIo(StorageKind::Output, IoVariable::FragmentOutputColor, 1);
    program.UseIo(StorageKind::Input, IoVariable::UserDefined, 1);
    const std::string text = Generate(program);
    EXPECT_TRUE(Has(text, "layout (location = 1) in vec4 in_attr1;"));
    EXPECT_TRUE(Has(text, "layout (location = 0, index = 0) out vec4 out_attr0;"));
    EXPECT_TRUE(Has(text, "layout (location = 0, index = 1) out vec4 out_attr1;"));
    EXPECT_TRUE(Has(text, "layout (location = 2) out vec4 out_attr2;"));
    EXPECT_EQ(Compile(text, ShaderStage::Fragment, TargetApi::OpenGL), "");
}

TEST(GlslDeclarations, AppendsTheHelpersInTheirOrderWithTheSubgroupNames) {
    TestProgram program(1, 1, 1);
    // The flags are enough to bring in the helpers, as this program has no operation that calls
    // them. The mask keeps no order, so the order checked below is the generator's own:
    // MultiplyHighS32, MultiplyHighU32, SwizzleAdd.
    program.Info.HelperFunctionsMask = HelperFunctionsMask::SwizzleAdd | HelperFunctionsMask::MultiplyHighU32 |
                                       HelperFunctionsMask::MultiplyHighS32;
    std::string text = Generate(program);
    // Inside a helper the lines end in \n as in its source, while the generator ends its own lines
    // in \r\n. The searches therefore spell out their line breaks instead of using Has.
    const std::size_t s32 = text.find("int Helper_MultiplyHighS32(int x, int y)\n{\n    int msb;\n");
    const std::size_t u32 = text.find("uint Helper_MultiplyHighU32(uint x, uint y)\n");
    // The invocation's name depends on the host: this is the ARB ballot one, and the second half
    // of the test expects gl_SubgroupInvocationID. The trailing \r\n\r\n shows that the generator
    // closes the block of helpers with an empty line.
    const std::size_t swizzle = text.find(
        "    int lutIdx = (mask >> (int(gl_SubGroupInvocationARB & 3u) * 2)) & 3;\n"
        "    return x * xLut[lutIdx] + y * yLut[lutIdx];\n}\r\n\r\n");
    // These must stop the test on failure: npos is the largest size_t, so a helper that was not
    // found could still pass one of the order checks below.
    ASSERT_NE(s32, std::string::npos) << text;
    ASSERT_NE(u32, std::string::npos) << text;
    ASSERT_NE(swizzle, std::string::npos) << text;
    EXPECT_LT(s32, u32);
    EXPECT_LT(u32, swizzle);
    EXPECT_EQ(Compile(text, ShaderStage::Compute, TargetApi::Vulkan), "");

    program.Host.SupportsShaderBallot = false;
    text = Generate(program);
    EXPECT_NE(text.find("int(gl_SubgroupInvocationID & 3u)"), std::string::npos);
    EXPECT_EQ(Compile(text, ShaderStage::Compute, TargetApi::OpenGL), "");
}

// Float minimum and maximum call helpers that give the number of a NaN and
// a number; integer ones stay plain. Both precisions compile for both APIs.
TEST(GlslDeclarations, FloatMinimumAndMaximumCallTheirHelpers) {
    using IntermediateRepresentation::Instruction;
    TestProgram program(1, 1, 1);
    // The mask brings in the helper bodies, and the operations below only print calls to them.
    // Both are needed for the text to compile.
    program.Info.HelperFunctionsMask = HelperFunctionsMask::MinMaxF32 | HelperFunctionsMask::MinMaxF64;
    // Locals are numbered as they are created, so x, d and a print as temp_0, temp_1 and temp_2,
    // and the destinations created below as temp_3 to temp_7.
    StructuredIr::AstOperand* x = program.Local(T::FP32);
    StructuredIr::AstOperand* d = program.Local(T::FP64);
    StructuredIr::AstOperand* a = program.Local(T::S32);
    // The constant's bits are a float NaN, which GLSL cannot write as a decimal literal, so the
    // expected line rebuilds it from its bits with intBitsToFloat.
    program.Assign(program.Body(), program.Local(T::FP32),
                   program.Op(Instruction::Minimum | Instruction::FP32, {x, program.Constant(0x7FC00000)}));
    program.Assign(program.Body(), program.Local(T::FP32), program.Op(Instruction::Maximum | Instruction::FP32, {x, x}));
    program.Assign(program.Body(), program.Local(T::FP64), program.Op(Instruction::Minimum | Instruction::FP64, {d, d}));
    program.Assign(program.Body(), program.Local(T::FP64), program.Op(Instruction::Maximum | Instruction::FP64, {d, d}));
    // Without a float flag this is an integer minimum, which needs no helper because integers have
    // no NaN.
    program.Assign(program.Body(), program.Local(T::S32), program.Op(Instruction::Minimum, {a, a}));
    std::string text = Generate(program);
    // With x a NaN and y = 2 the first test gives y, so 2; with the two swapped the second test
    // gives x. When both are NaN the result is NaN. One source file holds minimum and maximum,
    // hence the \n\n between them and the \r\n\r\n only after the second.
    EXPECT_NE(text.find("float Helper_MinimumF32(float x, float y)\n{\n"
                        "    return isnan(x) ? y : isnan(y) ? x : min(x, y);\n}\n\n"
                        "float Helper_MaximumF32(float x, float y)\n{\n"
                        "    return isnan(x) ? y : isnan(y) ? x : max(x, y);\n}\r\n\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("double Helper_MinimumF64(double x, double y)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("double Helper_MaximumF64(double x, double y)\n"), std::string::npos) << text;
    std::vector<std::string> body = Testing::MainBody(text);
    // The assignments are the last five lines of main, after the declarations of the locals. They
    // are indexed from the end, and without this check a shorter body would make the unsigned
    // index wrap round.
    ASSERT_GE(body.size(), 5u);
    EXPECT_EQ(body[body.size() - 5], "    temp_3 = Helper_MinimumF32(temp_0, intBitsToFloat(0x7FC00000));");
    EXPECT_EQ(body[body.size() - 4], "    temp_4 = Helper_MaximumF32(temp_0, temp_0);");
    EXPECT_EQ(body[body.size() - 3], "    temp_5 = Helper_MinimumF64(temp_1, temp_1);");
    EXPECT_EQ(body[body.size() - 2], "    temp_6 = Helper_MaximumF64(temp_1, temp_1);");
    EXPECT_EQ(body[body.size() - 1], "    temp_7 = min(temp_2, temp_2);");
    EXPECT_EQ(Compile(text, ShaderStage::Compute, TargetApi::Vulkan), "");
    EXPECT_EQ(Compile(text, ShaderStage::Compute, TargetApi::OpenGL), "");
}

TEST(GlslDeclarations, AMissingHelperSourceIsAnError) {
    TestProgram program(1, 1, 1);
    CodeGenParameters parameters = program.Parameters();
    CodeGenContext context(program.Info, parameters);
    try {
        // Called directly, because the path names a helper that does not exist and so cannot be
        // reached through the mask.
        Declarations::AppendHelperFunction(context, "Tarnvale.Graphics.Shader/CodeGen/Glsl/HelperFunctions/None.glsl");
        FAIL() << "no exception";
    } catch (const Common::InvalidOperationException& error) {
        // The message has to name the path, so that a helper left out of the build can be
        // identified from the error.
        EXPECT_NE(std::string(error.what()).find("HelperFunctions/None.glsl"), std::string::npos) << error.what();
    }
    // The failed call must not leave half a helper behind: the context was new, so its text is
    // still empty.
    EXPECT_EQ(context.Text, "");
}

TEST(GlslDeclarations, TheHelperSourcesAreBuiltIn) {
    // Makes the module's helper sources known to the lookup, so it has to come before the reads.
    RegisterEmbeddedResources();
    std::optional<std::string> source =
        Common::EmbeddedResources::ReadAllText("Tarnvale.Graphics.Shader/CodeGen/Glsl/HelperFunctions/SwizzleAdd.glsl");
    ASSERT_TRUE(source.has_value());
    // The exact byte counts here and below catch a changed or truncated source and also converted
    // line endings. An intended edit of a helper has to update its number.
    EXPECT_EQ(source->size(), 259u);
    EXPECT_EQ(Common::EmbeddedResources::ReadAllText("Tarnvale.Graphics.Shader/CodeGen/Glsl/HelperFunctions/"
                                                     "MultiplyHighS32.glsl")->size(),
              120u);
    EXPECT_EQ(Common::EmbeddedResources::ReadAllText("Tarnvale.Graphics.Shader/CodeGen/Glsl/HelperFunctions/"
                                                     "MultiplyHighU32.glsl")->size(),
              125u);
    // Only presence is checked for these two. What they contain is compared in the test of float
    // minimum and maximum.
    EXPECT_TRUE(
        Common::EmbeddedResources::ReadAllText("Tarnvale.Graphics.Shader/CodeGen/Glsl/HelperFunctions/MinMaxF32.glsl"));
    EXPECT_TRUE(
        Common::EmbeddedResources::ReadAllText("Tarnvale.Graphics.Shader/CodeGen/Glsl/HelperFunctions/MinMaxF64.glsl"));
    // A path without a module, or naming no loaded module, is looked up whole
    // in the common helpers, which carry none.
    EXPECT_FALSE(Common::EmbeddedResources::ReadAllText("SwizzleAdd.glsl").has_value());
    EXPECT_FALSE(Common::EmbeddedResources::ReadAllText("Nowhere/CodeGen/Glsl/HelperFunctions/SwizzleAdd.glsl"));
}

TEST(GlslDeclarations, TypeNames) {
    TestProgram program(1, 1, 1);
    CodeGenParameters parameters = program.Parameters();
    CodeGenContext context(program.Info, parameters);
    // Float types get the precise qualifier by default, and the last argument turns it off.
    // Integer, Bool and FP64 types are printed without it in either case shown here.
    EXPECT_EQ(Declarations::GetVarTypeName(context, T::FP32 | T::Vector3), "precise vec3");
    EXPECT_EQ(Declarations::GetVarTypeName(context, T::FP32, false), "float");
    EXPECT_EQ(Declarations::GetVarTypeName(context, T::U32 | T::Vector4), "uvec4");
    EXPECT_EQ(Declarations::GetVarTypeName(context, T::Bool | T::Vector2), "bvec2");
    EXPECT_EQ(Declarations::GetVarTypeName(context, T::FP64), "double");
    EXPECT_EQ(Declarations::GetVarTypeName(context, T::Void), "void");
    try {
        // An array has no type name of its own, so the array bit is refused instead of being
        // dropped. The message lists the flags by name with the array bit first.
        Declarations::GetVarTypeName(context, T::S32 | T::Array);
        FAIL() << "no exception";
    } catch (const Common::ArgumentException& error) {
        EXPECT_STREQ(error.what(), "Invalid variable type \"Array | S32\".");
    }
    // Void is accepted alone, as a return type needs it, but not with a component count.
    EXPECT_THROW(Declarations::GetVarTypeName(context, T::Void | T::Vector2), Common::ArgumentException);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {
namespace {

// Position and user output 1 captured whole into buffer 0 (stride 32), user
// output 2 by its component 1 alone.
TEST(GlslDeclarations, DeclaresTransformFeedbackOutputs) {
    Spirv::Testing::GraphicsOptions options;
    // There is one entry per output component, at index 4 * varying + component. Position is
    // varying 7, so its entries start at 28; user output 1 is varying 9 and starts at 36. An entry
    // holds whether it is captured, then the buffer, the byte offset and the stride.
    std::vector<Translation::TransformFeedbackOutput> outputs(128);
    for (int32_t c = 0; c < 4; ++c) {
        outputs[static_cast<std::size_t>(28 + c)] = {true, 0, 4 * c, 32};
        // User output 1 follows the 16 bytes of the position: component 3 lands at 16 + 12 = 28,
        // the last four bytes of the 32-byte stride.
        outputs[static_cast<std::size_t>(36 + c)] = {true, 0, 16 + 4 * c, 32};
    }
    // Component 1 of user output 2, as 41 = 4 * 10 + 1. It goes to buffer 1 alone, hence offset 0
    // and a stride of 4.
    outputs[41] = {true, 1, 0, 4};
    options.TransformFeedbackOutputs = outputs;
    // One bit per captured varying, which must agree with the entries above: 7 for the position, 9
    // and 10 for user outputs 1 and 2.
    options.TransformFeedbackVaryingMap = (1ull << 7) | (1ull << 9) | (1ull << 10);
    TestProgram program(ShaderStage::Vertex, options);
    program.UseIo(StorageKind::Output, IoVariable::UserDefined, 1);
    program.UseIo(StorageKind::Output, IoVariable::UserDefined, 2, 1);
    const std::string text = Generate(program);
    // All four components are captured next to each other, so one vec4 is declared with the offset
    // of its first component.
    EXPECT_TRUE(Has(text, "layout (location = 1, xfb_buffer = 0, xfb_offset = 16, xfb_stride = 32) out vec4 out_attr1;"))
        << text;
    // An output captured by a single component becomes a float of its own, with the component in
    // the layout and as a suffix of the name.
    EXPECT_TRUE(
        Has(text, "layout (location = 2, component = 1, xfb_buffer = 1, xfb_offset = 0, xfb_stride = 4) out float "
                  "out_attr2_y;"))
        << text;
    // The position is built in and cannot be declared like a user output, so its capture is
    // written on a redeclared gl_PerVertex block. The needle spans several lines and therefore
    // carries its own \r\n.
    EXPECT_TRUE(Has(text, "layout (xfb_buffer = 0, xfb_offset = 0, xfb_stride = 32) out gl_PerVertex\r\n{\r\n"
                          "    vec4 gl_Position;\r\n};"))
        << text;
    EXPECT_EQ(Compile(text, ShaderStage::Vertex, TargetApi::OpenGL), "");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl
