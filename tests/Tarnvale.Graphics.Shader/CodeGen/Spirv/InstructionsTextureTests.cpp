// Texture sampling, fetches, gathers and queries, and storage image loads,
// stores and atomics: the image instruction each operation becomes, read back
// with its operands described, the capabilities the module declares for it,
// and the forms that are refused with an error instead of an invalid module.
// Every module that is generated passes spirv-val.

#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>
#include <string>
#include <vector>

#include "InstructionTestSupport.h"
#include "SpirvTestProgram.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstTextureOperation.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::TextureFlags;
using StructuredIr::AstOperand;
using StructuredIr::AstTextureOperation;
using StructuredIr::IAstNode;
using Testing::ModuleText;
using Testing::Op;
using Testing::Ops;
using Testing::SpirvTestProgram;
using Strings = std::vector<std::string>;

constexpr AggregateType F32 = AggregateType::FP32;
constexpr AggregateType S32 = AggregateType::S32;
constexpr AggregateType U32 = AggregateType::U32;

// Arr, MS and Shadow are flags added to a base shape with bitwise or, and they change which
// sources an operation reads: T2D takes two coordinates, T2D | Arr a layer after them, and T2D |
// Arr | Shadow a depth reference after the layer.
constexpr SamplerType T1D = SamplerType::Texture1D;
constexpr SamplerType TBuffer = SamplerType::TextureBuffer;
constexpr SamplerType T2D = SamplerType::Texture2D;
constexpr SamplerType T3D = SamplerType::Texture3D;
constexpr SamplerType TCube = SamplerType::TextureCube;
constexpr SamplerType Arr = SamplerType::Array;
constexpr SamplerType MS = SamplerType::Multisample;
constexpr SamplerType Shadow = SamplerType::Shadow;

constexpr TextureFlags NoFlags = TextureFlags::None;

// A source of a test operation: a float or integer constant, or a local of
// a type (a value the generator cannot see through).
struct Src {
    // Tells Nodes which of the fields below counts. A Src is plain data and not an arena node
    // because the parameter tables are built before there is a SpirvTestProgram to own nodes;
    // Nodes turns them into nodes inside the running test.
    enum class Kind { Float, Int, Local } What;
    float FloatValue = 0.0f;
    int32_t IntValue = 0;
    AggregateType LocalType = AggregateType::Invalid;
};
Src F(float value) { return Src{Src::Kind::Float, value, 0, AggregateType::Invalid}; }
Src I(int32_t value) { return Src{Src::Kind::Int, 0.0f, value, AggregateType::Invalid}; }
// A local has to be read at run time, so it appears as OpLoad in the rendered operands where a
// constant appears as its number. Tests use it to show that a value really passes through a
// conversion, and to provoke the refusal of an offset that is not constant.
Src L(AggregateType type) { return Src{Src::Kind::Local, 0.0f, 0, type}; }

// A program with texture and image helpers.
class Resources {
public:
    explicit Resources(SpirvTestProgram& owner) : program(owner) {}

    // An arrayLength above 1 makes the first source of an operation the array index, ahead of the
    // coordinates. With separate set, the texture is declared without a sampler, and a sampling
    // operation must name a sampler binding too.
    void Texture(int32_t binding, SamplerType type, int32_t arrayLength = 1, bool separate = false) {
        program.Properties.AddOrUpdateTexture(TextureDefinition{0, binding, arrayLength, separate,
                                                                "tex" + std::to_string(binding), type,
                                                                TextureFormat::Unknown, TextureUsageFlags::None});
    }
    // A sampler alone goes into the same table as the textures and is told apart by
    // SamplerType::None.
    void Sampler(int32_t binding, int32_t arrayLength = 1) {
        program.Properties.AddOrUpdateTexture(TextureDefinition{0, binding, arrayLength, false,
                                                                "smp" + std::to_string(binding), SamplerType::None,
                                                                TextureFormat::Unknown, TextureUsageFlags::None});
    }
    // Images are registered apart from textures, and their format matters: it settles the
    // component type of reads and atomics, and Unknown makes the module declare capabilities for
    // access without format. The tests that write to an image pass ImageStore.
    void Image(int32_t binding, SamplerType type, TextureFormat format,
               TextureUsageFlags flags = TextureUsageFlags::None, int32_t arrayLength = 1) {
        program.Properties.AddOrUpdateImage(TextureDefinition{0, binding, arrayLength, false,
                                                              "img" + std::to_string(binding), type, format, flags});
    }

    // Nodes come out in the order of the sources, since position alone gives a source its meaning.
    // A float goes in by bit pattern, so 0.5f is the constant 0x3F000000. A Local entry makes a
    // new local, so two L(F32) are two separate variables.
    std::vector<IAstNode*> Nodes(const std::vector<Src>& sources) {
        std::vector<IAstNode*> nodes;
        for (const Src& source : sources) {
            switch (source.What) {
            case Src::Kind::Float:
                nodes.push_back(program.Constant(std::bit_cast<int32_t>(source.FloatValue)));
                break;
            case Src::Kind::Int:
                nodes.push_back(program.Constant(source.IntValue));
                break;
            case Src::Kind::Local:
                nodes.push_back(program.Local(source.LocalType));
                break;
            }
        }
        return nodes;
    }

    // The texture is looked up in set 0. A samplerBinding of -1 makes the sampler's set -1 as
    // well, which stands for no separate sampler. What index means depends on the instruction: a
    // component mask for samples and image loads (0b0011 keeps the first two), a component number
    // for queries (2 is the third part of a size).
    AstTextureOperation* Operation(Instruction inst, SamplerType type, TextureFlags flags, int32_t binding,
                                   int32_t index, const std::vector<Src>& sources,
                                   TextureFormat format = TextureFormat::Unknown, int32_t samplerBinding = -1) {
        const std::vector<IAstNode*> nodes = Nodes(sources);
        return program.Arena.New<AstTextureOperation>(program.Arena, inst, type, format, flags, 0, binding,
                                                      samplerBinding < 0 ? -1 : 0, samplerBinding, index, nodes);
    }
    // The operation's value assigned to a new local of the type.
    AstTextureOperation* Assign(AggregateType type, AstTextureOperation* operation) {
        // Until it is assigned the operation is a loose node outside the body. The caller picks
        // the local's type to fit the mask, for instance F32 for mask 1 and a vector of two for
        // 0b0011.
        program.Assign(program.Body(), program.Local(type), operation);
        return operation;
    }
    AstTextureOperation* Statement(AstTextureOperation* operation) {
        // For image stores, which give no value that could be assigned.
        program.Body()->AddLast(operation);
        return operation;
    }

    // The message of the InvalidOperationException that generating raises.
    std::string Failure() {
        // The operation is checked while generating and not when it is built, so a refusal
        // surfaces here. An operation accepted by mistake returns "no error", which then fails the
        // comparison with the expected message.
        try {
            program.GenerateBytes();
        } catch (const Common::InvalidOperationException& error) {
            return error.Message();
        }
        return "no error";
    }

    SpirvTestProgram& program;
};

int CapabilityCount(const ModuleText& module, const std::string& name) {
    // A count instead of a yes or no: a capability declared twice shows up as 2 where the tests
    // expect 1.
    return module.Count("OpCapability " + name);
}

// ---- Sampling, fetches and gathers -------------------------------------------------------

struct SampleCase {
    // Becomes part of the GoogleTest name, so it must be unique in the table and consist of
    // letters, digits and underscores.
    const char* Name;
    ShaderStage Stage;
    SamplerType Type;
    TextureFlags Flags;
    // The order is fixed: coordinates, array layer, depth reference, then a level, sample index or
    // gradients, then texel offsets, then a bias, and a gather's component at the end. Gradients
    // in 2D are four values, x and y of the first derivative before those of the second. A row
    // with its sources in another order still builds, but tests something else.
    std::vector<Src> Sources;
    // The image instruction, rendered.
    const char* Expected;
    // The mask of wanted components.
    int32_t Index = 0xF;
};

// SPIR-V lists optional image operands by rising mask bit: Bias, Lod, Grad, ConstOffset,
// ConstOffsets, Sample. The sources have another order, so the generator must rearrange them.
// Fragment2DBiasOffset gives offsets 1 and 0 before the bias 0.5, yet the instruction reads
// Bias|ConstOffset 0.5 and then the offset pair.
class SampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleTest, EmitsTheImageInstructionWithItsOperandsInMaskOrder) {
    const SampleCase& test = GetParam();
    // A compute program is built from three integers, the other stages from the stage alone. Both
    // arms make a temporary, so the program is constructed in place without a copy.
    SpirvTestProgram program = test.Stage == ShaderStage::Compute ? SpirvTestProgram(1, 1, 1)
                                                                  : SpirvTestProgram(test.Stage);
    Resources r(program);
    r.Texture(1, test.Type);
    AstTextureOperation* operation =
        r.Operation(Instruction::TextureSample, test.Type, test.Flags, 1, test.Index, test.Sources);
    // A depth comparison gives a single float whatever the mask, but a gather with a reference
    // still gives four results, one per texel. So Fragment2DShadow is assigned to an F32 local and
    // Gather2DShadowReadsNoComponent to a vector of four.
    const bool isScalar = HasFlag(test.Type, Shadow) && !HasFlag(test.Flags, TextureFlags::Gather);
    r.Assign(isScalar ? F32 : operation->GetVectorType(F32), operation);
    ModuleText module = program.Generate();
    // Looking up the expected opcode tests the choice of instruction together with its operands.
    // The module text is printed on failure because the rendering shows just an opcode where an
    // operand is itself a result.
    const std::string expected = test.Expected;
    EXPECT_EQ(Op(module, expected.substr(0, expected.find(' '))), expected) << module.Text();
}

// OpLoad in the texts is the loaded sampled image and OpSelect the coordinate after its NaN test;
// a fetch shows OpImage and its bare integer coordinate. The sources of
// FetchMultisampleArrayOffsetNeverLevel are coordinates 1 and 2, layer 0, sample 3 and offset 1,
// -1. Its LodLevel flag is set, but no level is taken from the sources, and the sample ends up
// behind the offset.
INSTANTIATE_TEST_SUITE_P(
    Samples, SampleTest,
    ::testing::Values(
        SampleCase{"Fragment2DImplicit", ShaderStage::Fragment, T2D, NoFlags, {F(0.25f), F(0.75f)},
                   "OpImageSampleImplicitLod vec4<float> OpLoad OpSelect None"},
        SampleCase{"Fragment2DBias", ShaderStage::Fragment, T2D, TextureFlags::LodBias, {F(0.25f), F(0.75f), F(0.5f)},
                   "OpImageSampleImplicitLod vec4<float> OpLoad OpSelect Bias 0.5"},
        // Outside fragment shaders there is no implicit level: level 0, or the bias.
        SampleCase{"Compute2DWithoutLevel", ShaderStage::Compute, T2D, NoFlags, {F(0.25f), F(0.75f)},
                   "OpImageSampleExplicitLod vec4<float> OpLoad OpSelect Lod 0"},
        SampleCase{"Vertex2DBiasBecomesLevel", ShaderStage::Vertex, T2D, TextureFlags::LodBias,
                   {F(0.25f), F(0.75f), F(1.5f)}, "OpImageSampleExplicitLod vec4<float> OpLoad OpSelect Lod 1.5"},
        SampleCase{"Compute2DLevel", ShaderStage::Compute, T2D, TextureFlags::LodLevel, {F(0.25f), F(0.75f), F(2.0f)},
                   "OpImageSampleExplicitLod vec4<float> OpLoad OpSelect Lod 2"},
        SampleCase{"Fragment2DGradients", ShaderStage::Fragment, T2D, TextureFlags::Derivatives,
                   {F(0.25f), F(0.75f), F(1.0f), F(2.0f), F(3.0f), F(4.0f)},
                   "OpImageSampleExplicitLod vec4<float> OpLoad OpSelect Grad OpCompositeConstruct OpCompositeConstruct"},
        SampleCase{"Fragment1DScalarCoordinate", ShaderStage::Fragment, T1D, NoFlags, {F(0.5f)},
                   "OpImageSampleImplicitLod vec4<float> OpLoad OpSelect None"},
        SampleCase{"Fragment3DOffset", ShaderStage::Fragment, T3D, TextureFlags::Offset,
                   {F(0.1f), F(0.2f), F(0.3f), I(1), I(-2), I(3)},
                   "OpImageSampleImplicitLod vec4<float> OpLoad OpSelect ConstOffset OpConstantComposite"},
        SampleCase{"Fragment1DOffsetIsScalar", ShaderStage::Fragment, T1D, TextureFlags::Offset, {F(0.5f), I(-1)},
                   "OpImageSampleImplicitLod vec4<float> OpLoad OpSelect ConstOffset -1"},
        SampleCase{"ComputeCubeArrayLevelAndBiasFree", ShaderStage::Compute, TCube | Arr, TextureFlags::LodLevel,
                   {F(0.1f), F(0.2f), F(0.3f), I(2), F(1.0f)},
                   "OpImageSampleExplicitLod vec4<float> OpLoad OpSelect Lod 1"},
        SampleCase{"Fragment2DLevelGradOrder", ShaderStage::Fragment, T2D, TextureFlags::LodLevel | TextureFlags::Offset,
                   {F(0.25f), F(0.75f), F(3.0f), I(1), I(1)},
                   "OpImageSampleExplicitLod vec4<float> OpLoad OpSelect Lod|ConstOffset 3 OpConstantComposite"},
        SampleCase{"Fragment2DGradOffset", ShaderStage::Fragment, T2D, TextureFlags::Derivatives | TextureFlags::Offset,
                   {F(0.25f), F(0.75f), F(1.0f), F(2.0f), F(3.0f), F(4.0f), I(-1), I(2)},
                   "OpImageSampleExplicitLod vec4<float> OpLoad OpSelect Grad|ConstOffset OpCompositeConstruct "
                   "OpCompositeConstruct OpConstantComposite"},
        SampleCase{"Fragment2DBiasOffset", ShaderStage::Fragment, T2D, TextureFlags::LodBias | TextureFlags::Offset,
                   {F(0.25f), F(0.75f), I(1), I(0), F(0.5f)},
                   "OpImageSampleImplicitLod vec4<float> OpLoad OpSelect Bias|ConstOffset 0.5 OpConstantComposite"},
        SampleCase{"Fragment2DShadow", ShaderStage::Fragment, T2D | Shadow, NoFlags, {F(0.25f), F(0.75f), F(0.5f)},
                   "OpImageSampleDrefImplicitLod float OpLoad OpSelect 0.5 None"},
        SampleCase{"Fragment2DArrayShadowQuantized", ShaderStage::Fragment, T2D | Arr | Shadow, NoFlags,
                   {F(0.25f), F(0.75f), I(3), F(0.5f)}, "OpImageSampleDrefImplicitLod float OpLoad OpSelect OpFMul None"},
        SampleCase{"Fragment2DShadowGradients", ShaderStage::Fragment, T2D | Shadow, TextureFlags::Derivatives,
                   {F(0.25f), F(0.75f), F(0.5f), F(1.0f), F(2.0f), F(3.0f), F(4.0f)},
                   "OpImageSampleDrefExplicitLod float OpLoad OpSelect 0.5 Grad OpCompositeConstruct OpCompositeConstruct"},
        SampleCase{"ComputeCubeShadowLevel", ShaderStage::Compute, TCube | Shadow, TextureFlags::LodLevel,
                   {F(0.1f), F(0.2f), F(0.3f), F(0.5f), F(1.0f)},
                   "OpImageSampleDrefExplicitLod float OpLoad OpSelect 0.5 Lod 1"},
        SampleCase{"Vertex2DShadowWithoutLevel", ShaderStage::Vertex, T2D | Shadow, NoFlags,
                   {F(0.25f), F(0.75f), F(0.5f)}, "OpImageSampleDrefExplicitLod float OpLoad OpSelect 0.5 Lod 0"},
        // Fetches: integer coordinates, no NaN test, the image of the sampled image.
        SampleCase{"Fetch2DArrayLevel", ShaderStage::Compute, T2D | Arr, TextureFlags::IntCoords | TextureFlags::LodLevel,
                   {I(4), I(5), I(1), I(3)}, "OpImageFetch vec4<float> OpImage OpCompositeConstruct Lod 3"},
        SampleCase{"Fetch1DLevelOffset", ShaderStage::Compute, T1D,
                   TextureFlags::IntCoords | TextureFlags::LodLevel | TextureFlags::Offset, {I(4), I(0), I(1)},
                   "OpImageFetch vec4<float> OpImage 4 Lod|ConstOffset 0 1"},
        SampleCase{"Fetch3D", ShaderStage::Fragment, T3D, TextureFlags::IntCoords, {I(1), I(2), I(3)},
                   "OpImageFetch vec4<float> OpImage OpCompositeConstruct None"},
        // A buffer has one level: its level source is read but is no operand.
        SampleCase{"FetchBufferDropsTheLevel", ShaderStage::Compute, TBuffer,
                   TextureFlags::IntCoords | TextureFlags::LodLevel, {I(7), I(0)}, "OpImageFetch vec4<float> OpImage 7 None"},
        // The sample index stands where a level would, before the offsets.
        SampleCase{"FetchMultisample", ShaderStage::Compute, T2D | MS, TextureFlags::IntCoords, {I(1), I(2), I(3)},
                   "OpImageFetch vec4<float> OpImage OpCompositeConstruct Sample 3"},
        SampleCase{"FetchMultisampleArrayOffsetNeverLevel", ShaderStage::Compute, T2D | MS | Arr,
                   TextureFlags::IntCoords | TextureFlags::LodLevel | TextureFlags::Offset,
                   {I(1), I(2), I(0), I(3), I(1), I(-1)},
                   "OpImageFetch vec4<float> OpImage OpCompositeConstruct ConstOffset|Sample OpConstantComposite 3"},
        // Gathers.
        SampleCase{"Gather2DComponentLast", ShaderStage::Fragment, T2D, TextureFlags::Gather,
                   {F(0.25f), F(0.75f), I(2)}, "OpImageGather vec4<float> OpLoad OpSelect 2 None"},
        SampleCase{"GatherInComputeKeepsNoLevel", ShaderStage::Compute, T2D | Arr, TextureFlags::Gather,
                   {F(0.25f), F(0.75f), I(1), I(3)}, "OpImageGather vec4<float> OpLoad OpSelect 3 None"},
        SampleCase{"Gather2DShadowReadsNoComponent", ShaderStage::Fragment, T2D | Shadow, TextureFlags::Gather,
                   {F(0.25f), F(0.75f), F(0.5f)}, "OpImageDrefGather vec4<float> OpLoad OpSelect 0.5 None"},
        SampleCase{"Gather2DOffset", ShaderStage::Fragment, T2D, TextureFlags::Gather | TextureFlags::Offset,
                   {F(0.25f), F(0.75f), I(1), I(-1), I(0)},
                   "OpImageGather vec4<float> OpLoad OpSelect 0 ConstOffset OpConstantComposite"},
        SampleCase{"Gather2DFourOffsets", ShaderStage::Fragment, T2D, TextureFlags::Gather | TextureFlags::Offsets,
                   {F(0.25f), F(0.75f), I(0), I(0), I(1), I(0), I(0), I(1), I(1), I(1), I(3)},
                   "OpImageGather vec4<float> OpLoad OpSelect 3 ConstOffsets OpConstantComposite"},
        SampleCase{"GatherCubeArray", ShaderStage::Fragment, TCube | Arr, TextureFlags::Gather,
                   {F(0.1f), F(0.2f), F(0.3f), I(1), I(0)}, "OpImageGather vec4<float> OpLoad OpSelect 0 None"}),
    [](const ::testing::TestParamInfo<SampleCase>& testInfo) { return std::string(testInfo.param.Name); });

TEST(TextureGeneratorTest, ACoordinateThatIsNanSamplesAtZero) {
    SpirvTestProgram program(ShaderStage::Fragment);
    Resources r(program);
    r.Texture(1, T2D);
    r.Assign(F32 | AggregateType::Vector4,
             r.Operation(Instruction::TextureSample, T2D, NoFlags, 1, 0xF, {L(F32), L(F32)}));
    ModuleText module = program.Generate();
    // The NaN test works on both coordinates at once and gives one bool per component, so a NaN in
    // x is replaced by zero while y keeps its value.
    EXPECT_EQ(Op(module, "OpIsNan"), "OpIsNan vec2<bool> OpCompositeConstruct");
    // The raw line is needed besides the rendering, because the rendering shows the replacement
    // merely as OpConstantComposite. The id in the raw line leads to what that composite holds.
    const std::vector<std::string> select = Testing::RawOps(module, "OpSelect");
    ASSERT_EQ(select.size(), 1u);
    EXPECT_EQ(Testing::Render(module, select[0]), "OpSelect vec2<float> OpIsNan OpConstantComposite OpCompositeConstruct");
    // The zero is a constant pair of 0.0.
    const std::vector<std::string> words = [&] {
        // Splits the line at spaces. The space appended to it pushes out the last word, which
        // would otherwise stay in word and be lost.
        std::vector<std::string> split;
        std::string word;
        for (char c : select[0] + " ") {
            if (c == ' ') {
                split.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        return split;
    }();
    // The seven words are the result id, the equals sign, OpSelect, the result type, the
    // condition, the value if true and the value if false.
    ASSERT_EQ(words.size(), 7u);
    // Word 5 is the value chosen where the coordinate is NaN. The leading % is cut off so that the
    // rest parses as a number.
    const std::string zero = module.Definition(static_cast<uint32_t>(std::stoul(words[5].substr(1))));
    EXPECT_EQ(Testing::Render(module, zero), "OpConstantComposite vec2<float> 0 0");
}

TEST(TextureGeneratorTest, AnArrayLayerIsReadAsAnIntegerAndConvertedForSampling) {
    SpirvTestProgram program(ShaderStage::Fragment);
    Resources r(program);
    r.Texture(1, T2D | Arr);
    // The layer comes from an integer local, while sampling needs float coordinates. It must be
    // converted by value: layer 3 has to become 3.0, and a bitcast would turn it into a number
    // close to zero. The converted layer is the third component behind 0.25 and 0.75.
    r.Assign(F32 | AggregateType::Vector4,
             r.Operation(Instruction::TextureSample, T2D | Arr, NoFlags, 1, 0xF, {F(0.25f), F(0.75f), L(S32)}));
    ModuleText module = program.Generate();
    EXPECT_EQ(Op(module, "OpConvertSToF"), "OpConvertSToF float OpLoad");
    EXPECT_EQ(Op(module, "OpCompositeConstruct"), "OpCompositeConstruct vec3<float> 0.25 0.75 OpConvertSToF");
}

TEST(TextureGeneratorTest, AnArrayShadowReferenceIsQuantizedToSixteenBits) {
    SpirvTestProgram program(ShaderStage::Fragment);
    Resources r(program);
    r.Texture(1, T2D | Arr | Shadow);
    r.Assign(F32, r.Operation(Instruction::TextureSample, T2D | Arr | Shadow, NoFlags, 1, 1,
                              {F(0.25f), F(0.75f), I(0), L(F32)}));
    ModuleText module = program.Generate();
    // The reference is clamped to 0..1, multiplied by 65535, raised by 0.5, floored and multiplied
    // by 1/65535, which is 1.52590219e-05. A reference of 0.5 gives 32767.5, then 32768 after
    // adding and flooring, and about 0.5000076 in the end. The clamp comes first, so 2.0 counts as
    // 1.0 and ends at step 65535.
    EXPECT_EQ(Ops(module, "OpExtInst"), (Strings{"OpExtInst float OpExtInstImport FClamp OpLoad 0 1",
                                                 "OpExtInst float OpExtInstImport Floor OpFAdd"}));
    // The two multiplications are told apart by their constants: the first scales the clamped
    // value up, the second scales the floored one back down.
    EXPECT_EQ(Ops(module, "OpFMul"), (Strings{"OpFMul float OpExtInst 65535", "OpFMul float OpExtInst 1.52590219e-05"}));
    EXPECT_EQ(Op(module, "OpFAdd"), "OpFAdd float OpFMul 0.5");
}

TEST(TextureGeneratorTest, FourOffsetsAreAConstantArrayOfFourPairs) {
    SpirvTestProgram program(ShaderStage::Fragment);
    Resources r(program);
    r.Texture(1, T2D);
    // Behind the two coordinates stand eight offset values, read as the pairs (0,0), (1,0), (0,1)
    // and (1,1), and last the component 3. Each pair becomes a constant of its own inside the
    // array.
    r.Assign(F32 | AggregateType::Vector4,
             r.Operation(Instruction::TextureSample, T2D, TextureFlags::Gather | TextureFlags::Offsets, 1, 0xF,
                         {F(0.25f), F(0.75f), I(0), I(0), I(1), I(0), I(0), I(1), I(1), I(1), I(3)}));
    ModuleText module = program.Generate();
    const std::vector<std::string> gather = Testing::RawOps(module, "OpImageGather");
    ASSERT_EQ(gather.size(), 1u);
    // The offsets array is the last operand of the gather, so the digits behind the last % are its
    // id. The size check above keeps gather[0] from being read when no gather was generated.
    const std::string last = gather[0].substr(gather[0].rfind('%') + 1);
    const std::string array = module.Definition(static_cast<uint32_t>(std::stoul(last)));
    EXPECT_EQ(Testing::Render(module, array),
              "OpConstantComposite vec2<int32>[4] OpConstantComposite OpConstantComposite OpConstantComposite "
              "OpConstantComposite");
    // SPIR-V requires this capability for the ConstOffsets operand.
    EXPECT_EQ(CapabilityCount(module, "ImageGatherExtended"), 1);
}

struct SwizzleCase {
    // Bit n keeps component n: 0b1010 keeps components 1 and 3, so the result has two components
    // and the shuffle lists 1 3. A mask with one bit gives a scalar, taken out by an extraction:
    // 0b0100 extracts component 2.
    int32_t Mask;
    AggregateType Type;
    const char* Expected;
};

class SwizzleTest : public ::testing::TestWithParam<SwizzleCase> {};

TEST_P(SwizzleTest, KeepsTheComponentsOfTheMask) {
    SpirvTestProgram program(ShaderStage::Fragment);
    Resources r(program);
    r.Texture(1, T2D);
    AstTextureOperation* operation =
        r.Operation(Instruction::TextureSample, T2D, NoFlags, 1, GetParam().Mask, {F(0.25f), F(0.75f)});
    // Tested before the type is used, since the local receiving the value must have as many
    // components as the mask has bits.
    EXPECT_EQ(operation->GetVectorType(F32), GetParam().Type);
    r.Assign(GetParam().Type, operation);
    ModuleText module = program.Generate();
    const std::string expected = GetParam().Expected;
    EXPECT_EQ(Op(module, expected.substr(0, expected.find(' '))), expected);
}

// OpVectorShuffle takes two vectors, so the sample's result is named twice; the indices 0 to 3
// fall in the first of them. The full mask gets a shuffle as well, with 0 1 2 3, while a single
// component gets OpCompositeExtract because a shuffle cannot give a scalar.
INSTANTIATE_TEST_SUITE_P(
    Masks, SwizzleTest,
    ::testing::Values(
        SwizzleCase{0b1010, F32 | AggregateType::Vector2,
                    "OpVectorShuffle vec2<float> OpImageSampleImplicitLod OpImageSampleImplicitLod 1 3"},
        SwizzleCase{0b0111, F32 | AggregateType::Vector3,
                    "OpVectorShuffle vec3<float> OpImageSampleImplicitLod OpImageSampleImplicitLod 0 1 2"},
        SwizzleCase{0b1111, F32 | AggregateType::Vector4,
                    "OpVectorShuffle vec4<float> OpImageSampleImplicitLod OpImageSampleImplicitLod 0 1 2 3"},
        SwizzleCase{0b0100, F32, "OpCompositeExtract float OpImageSampleImplicitLod 2"}));

TEST(TextureGeneratorTest, ATextureArrayIsIndexedByTheFirstSource) {
    SpirvTestProgram program(ShaderStage::Fragment);
    Resources r(program);
    r.Texture(1, T2D, 4);
    // The local is the array index and 0.25 and 0.75 are the coordinates behind it. Without the
    // index the coordinates would move one place forward. Mask 1 keeps the first component, which
    // is why an F32 local takes the value.
    r.Assign(F32, r.Operation(Instruction::TextureSample, T2D, NoFlags, 1, 1, {L(S32), F(0.25f), F(0.75f)}));
    ModuleText module = program.Generate();
    // The image type reads: sampled type, dimension, depth, arrayed, multisampled, sampled and
    // format. Arrayed is 0 here: the [4] is an array of four textures, not the layers of one.
    // Sampled is 1 for use with a sampler, where the storage images further down have 2.
    EXPECT_EQ(Op(module, "OpAccessChain"), "OpAccessChain UniformConstant*sampled image{float, 2D, 0, 0, 0, 1, Unknown} "
                                           "UniformConstant*sampled image{float, 2D, 0, 0, 0, 1, Unknown}[4] OpLoad");
    // Without non-uniform indexing on the host nothing is marked.
    EXPECT_EQ(module.Count("OpExtension \"SPV_EXT_descriptor_indexing\""), 0);
    // Makes sure that there are decorations to look through; with none, the loop below would pass
    // without testing anything.
    EXPECT_TRUE(module.Starting("OpDecorate").size() > 0);
    for (const std::string& line : module.Starting("OpDecorate")) {
        EXPECT_EQ(line.find("NonUniform"), std::string::npos) << line;
    }
}

TEST(TextureGeneratorTest, ASeparateTextureIsJoinedWithItsSamplerAfterBothIndexes) {
    SpirvTestProgram program(ShaderStage::Fragment);
    Resources r(program);
    r.Texture(1, T2D, 32, /*separate=*/true);
    r.Sampler(33, 32);
    // Both indices are locals, so they read back as OpLoad and show that the chains index at run
    // time.
    AstOperand* textureIndex = program.Local(S32);
    AstOperand* samplerIndex = program.Local(S32);
    // The numbers are set 0, binding 1 for the texture, then set 0, binding 33 for the sampler,
    // then the full mask. Two indices lead the sources, the texture's first and the sampler's
    // second, and the coordinates follow. If the sampler index were left out, the first coordinate
    // would be taken for it.
    auto* operation = program.Arena.New<AstTextureOperation>(
        program.Arena, Instruction::TextureSample, T2D, TextureFormat::Unknown, NoFlags, 0, 1, 0, 33, 0xF,
        std::vector<IAstNode*>{textureIndex, samplerIndex, program.Constant(0), program.Constant(0)});
    r.Assign(F32 | AggregateType::Vector4, operation);
    ModuleText module = program.Generate();
    // The texture has the type image and the sampler a type of its own, so there are two arrays
    // and two chains. The loaded results are joined by OpSampledImage just before sampling.
    EXPECT_EQ(Ops(module, "OpAccessChain"),
              (Strings{"OpAccessChain UniformConstant*image{float, 2D, 0, 0, 0, 1, Unknown} "
                       "UniformConstant*image{float, 2D, 0, 0, 0, 1, Unknown}[32] OpLoad",
                       "OpAccessChain UniformConstant*sampler UniformConstant*sampler[32] OpLoad"}));
    EXPECT_EQ(Op(module, "OpSampledImage"), "OpSampledImage sampled image{float, 2D, 0, 0, 0, 1, Unknown} OpLoad OpLoad");
}

TEST(TextureGeneratorTest, AHostWithNonUniformIndexingMarksEveryArrayAccessAndDeclaresItOnce) {
    SpirvTestProgram program(ShaderStage::Fragment);
    // The host's abilities are read while generating, so this must be set before Generate.
    program.Host.SupportsNonUniformIndexing = true;
    Resources r(program);
    r.Texture(1, T2D, 4);
    r.Image(2, T2D, TextureFormat::R32Float, TextureUsageFlags::None, 4);
    // One access to a texture array and one to an image array, both indexed by a local. Each kind
    // needs its own indexing capability, while the extension and ShaderNonUniform serve both and
    // must still be declared once.
    r.Assign(F32, r.Operation(Instruction::TextureSample, T2D, NoFlags, 1, 1, {L(S32), F(0.25f), F(0.75f)}));
    r.Assign(F32, r.Operation(Instruction::ImageLoad, T2D, NoFlags, 2, 1, {L(S32), I(1), I(2)},
                              TextureFormat::R32Float));
    ModuleText module = program.Generate();
    EXPECT_EQ(module.Count("OpExtension \"SPV_EXT_descriptor_indexing\""), 1);
    EXPECT_EQ(CapabilityCount(module, "ShaderNonUniform"), 1);
    EXPECT_EQ(CapabilityCount(module, "SampledImageArrayNonUniformIndexing"), 1);
    EXPECT_EQ(CapabilityCount(module, "StorageImageArrayNonUniformIndexing"), 1);
    // Two accesses with two marked results apiece, the chain and the value loaded through it, make
    // 4. A count of 2 would mean that just one of these was decorated.
    int marked = 0;
    for (const std::string& line : module.Starting("OpDecorate")) {
        if (line.ends_with(" NonUniform")) {
            ++marked;
        }
    }
    // Both access chains and both loaded resources.
    EXPECT_EQ(marked, 4);
}

// ---- Queries -----------------------------------------------------------------------------

struct QueryCase {
    const char* Name;
    Instruction Inst;
    SamplerType Type;
    // A component number here, not a mask. For a size, 0 is the width, 1 the height and 2 the
    // depth or the number of layers, while 3 asks for the number of mipmap levels and becomes an
    // instruction of its own. For Lod it picks one of the two results.
    int32_t Index;
    std::vector<Src> Sources;
    // The query, then the extraction when there is one.
    Strings Expected;
};

class QueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryTest, QueriesTheImageOfTheSampledImage) {
    const QueryCase& test = GetParam();
    SpirvTestProgram program(ShaderStage::Fragment);
    Resources r(program);
    r.Texture(1, test.Type);
    // A query does not know the texture's type; the declared one counts.
    const SamplerType operationType = test.Inst == Instruction::TextureQuerySize ? T2D : test.Type;
    // A level of detail is a float; sizes, level counts and sample counts are integers.
    r.Assign(test.Inst == Instruction::Lod ? F32 : S32,
             r.Operation(test.Inst, operationType, NoFlags, 1, test.Index, test.Sources));
    ModuleText module = program.Generate();
    // Results are gathered opcode by opcode, not in module order, with the extraction last, so the
    // expected lists follow that order. Going through the other query opcodes as well makes a
    // wrong or additional query appear in the list.
    Strings found;
    for (const char* opcode : {"OpImageQuerySizeLod", "OpImageQuerySize", "OpImageQueryLevels",
                                      "OpImageQuerySamples", "OpImageQueryLod", "OpCompositeExtract"}) {
        for (const std::string& line : Ops(module, opcode)) {
            found.push_back(line);
        }
    }
    EXPECT_EQ(found, test.Expected);
    // The queries need ImageQuery, and one declaration must do.
    EXPECT_EQ(CapabilityCount(module, "ImageQuery"), 1);
}

// Shapes with mipmaps use OpImageQuerySizeLod with the level source, while buffer and multisample
// textures have a single level and use OpImageQuerySize, even when a level source is given. A 1D
// size is already a scalar and needs no extraction. LodOfACubeArrayTakesNoLayer gives the layer 1
// as fourth source, but the layer does not affect the level and is left out of the coordinate.
INSTANTIATE_TEST_SUITE_P(
    Queries, QueryTest,
    ::testing::Values(
        QueryCase{"CubeArrayLayers", Instruction::TextureQuerySize, TCube | Arr, 2, {I(0)},
                  {"OpImageQuerySizeLod vec3<int32> OpImage 0", "OpCompositeExtract int32 OpImageQuerySizeLod 2"}},
        QueryCase{"Texture3DDepthAtLevel", Instruction::TextureQuerySize, T3D, 2, {L(S32)},
                  {"OpImageQuerySizeLod vec3<int32> OpImage OpLoad", "OpCompositeExtract int32 OpImageQuerySizeLod 2"}},
        QueryCase{"Texture1DWidthIsScalar", Instruction::TextureQuerySize, T1D, 0, {I(1)},
                  {"OpImageQuerySizeLod int32 OpImage 1"}},
        QueryCase{"BufferWithoutLevel", Instruction::TextureQuerySize, TBuffer, 0, {I(0)},
                  {"OpImageQuerySize int32 OpImage"}},
        QueryCase{"MultisampleWithoutLevel", Instruction::TextureQuerySize, T2D | MS, 1, {},
                  {"OpImageQuerySize vec2<int32> OpImage", "OpCompositeExtract int32 OpImageQuerySize 1"}},
        QueryCase{"Levels", Instruction::TextureQuerySize, T2D | Arr, 3, {I(0)}, {"OpImageQueryLevels int32 OpImage"}},
        QueryCase{"Samples", Instruction::TextureQuerySamples, T2D | MS, 0, {}, {"OpImageQuerySamples int32 OpImage"}},
        QueryCase{"LodOfACubeArrayTakesNoLayer", Instruction::Lod, TCube | Arr, 1, {F(0.1f), F(0.2f), F(0.3f), I(1)},
                  {"OpImageQueryLod vec2<float> OpLoad OpCompositeConstruct",
                   "OpCompositeExtract float OpImageQueryLod 1"}},
        QueryCase{"LodOf1D", Instruction::Lod, T1D, 0, {F(0.5f)},
                  {"OpImageQueryLod vec2<float> OpLoad 0.5", "OpCompositeExtract float OpImageQueryLod 0"}}),
    [](const ::testing::TestParamInfo<QueryCase>& testInfo) { return std::string(testInfo.param.Name); });

// ---- Storage images ----------------------------------------------------------------------

TEST(ImageGeneratorTest, ALoadReadsFourComponentsOfTheFormatsTypeAndKeepsTheMask) {
    SpirvTestProgram program(1, 1, 1);
    Resources r(program);
    r.Image(1, T2D, TextureFormat::R32G32Uint);
    // Mask 0b0011 keeps the first two components. The read itself still gives four of them, as
    // uint32 because the format is R32G32Uint, and the shuffle 0 1 cuts them down to the two that
    // the local holds.
    r.Assign(U32 | AggregateType::Vector2, r.Operation(Instruction::ImageLoad, T2D, NoFlags, 1, 0b0011,
                                                       {I(3), I(4)}, TextureFormat::R32G32Uint));
    ModuleText module = program.Generate();
    EXPECT_EQ(Op(module, "OpImageRead"), "OpImageRead vec4<uint32> OpLoad OpCompositeConstruct None");
    EXPECT_EQ(Op(module, "OpVectorShuffle"), "OpVectorShuffle vec2<uint32> OpImageRead OpImageRead 0 1");
    // The format is known, so the capability for reading without format must stay out of the
    // module.
    EXPECT_EQ(CapabilityCount(module, "StorageImageReadWithoutFormat"), 0);
}

struct ImageShapeCase {
    const char* Name;
    SamplerType Type;
    std::vector<Src> Coordinates;
    // How the coordinate reads back: a single coordinate is passed as a scalar and shows its
    // number, while two or more are first joined and show OpCompositeConstruct.
    const char* Coordinate;
    // A capability the image needs, or empty.
    const char* Capability;
};

class ImageShapeTest : public ::testing::TestWithParam<ImageShapeCase> {};

TEST_P(ImageShapeTest, LoadsAndStoresAtIntegerCoordinates) {
    const ImageShapeCase& test = GetParam();
    SpirvTestProgram program(1, 1, 1);
    Resources r(program);
    r.Image(1, test.Type, TextureFormat::R32Sint, TextureUsageFlags::ImageStore);
    r.Assign(S32, r.Operation(Instruction::ImageLoad, test.Type, NoFlags, 1, 1, test.Coordinates,
                              TextureFormat::R32Sint));
    // A store takes the same coordinates as the load with the value behind them. Image1D has the
    // sources 5 and -7: 5 is where to write and -7 what to write.
    std::vector<Src> storeSources = test.Coordinates;
    storeSources.push_back(I(-7));
    r.Statement(r.Operation(Instruction::ImageStore, test.Type, NoFlags, 1, 0, storeSources, TextureFormat::R32Sint));
    ModuleText module = program.Generate();
    // No image operands: the mask is None.
    EXPECT_EQ(Op(module, "OpImageRead"), "OpImageRead vec4<int32> OpLoad " + std::string(test.Coordinate) + " None");
    // The written value is a composite even for the one-component format, because the single -7 is
    // widened to a vector of four.
    EXPECT_EQ(Op(module, "OpImageWrite"),
              "OpImageWrite OpLoad " + std::string(test.Coordinate) + " OpCompositeConstruct None");
    // An empty text means that the shape, such as a plain 2D image, needs no capability of its
    // own, so nothing is counted.
    if (*test.Capability != '\0') {
        EXPECT_EQ(CapabilityCount(module, test.Capability), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ImageShapeTest,
    ::testing::Values(ImageShapeCase{"Image1D", T1D, {I(5)}, "5", "Image1D"},
                      ImageShapeCase{"Image1DArray", T1D | Arr, {I(5), I(1)}, "OpCompositeConstruct", "Image1D"},
                      ImageShapeCase{"Buffer", TBuffer, {I(9)}, "9", "ImageBuffer"},
                      ImageShapeCase{"Image2D", T2D, {I(1), I(2)}, "OpCompositeConstruct", ""},
                      ImageShapeCase{"Image2DArray", T2D | Arr, {I(1), I(2), I(3)}, "OpCompositeConstruct", ""},
                      ImageShapeCase{"Image3D", T3D, {I(1), I(2), I(3)}, "OpCompositeConstruct", ""}),
    [](const ::testing::TestParamInfo<ImageShapeCase>& testInfo) { return std::string(testInfo.param.Name); });

TEST(ImageGeneratorTest, AStoreFillsTheComponentsItLeavesOutWithZero) {
    SpirvTestProgram program(1, 1, 1);
    Resources r(program);
    r.Image(1, T2D, TextureFormat::R16G16B16A16Uint, TextureUsageFlags::ImageStore);
    // Sources 1 and 2 are the coordinates; the local and 6 are the values for the first two
    // components. The format has four, so the written vector is completed to the loaded local, 6,
    // 0, 0.
    r.Statement(r.Operation(Instruction::ImageStore, T2D, NoFlags, 1, 0, {I(1), I(2), L(U32), I(6)},
                            TextureFormat::R16G16B16A16Uint));
    ModuleText module = program.Generate();
    EXPECT_EQ(Ops(module, "OpCompositeConstruct"),
              (Strings{"OpCompositeConstruct vec2<int32> 1 2", "OpCompositeConstruct vec4<uint32> OpLoad 6 0 0"}));
}

TEST(ImageGeneratorTest, ImagesOfUnknownFormatDeclareReadingAndWritingWithoutFormatOnce) {
    SpirvTestProgram program(1, 1, 1);
    Resources r(program);
    // Two images of unknown format, both read and the first one written as well. Two reads must
    // still lead to one declaration of the read capability, and the single store brings the write
    // capability.
    r.Image(1, T2D, TextureFormat::Unknown, TextureUsageFlags::ImageStore);
    r.Image(2, T2D, TextureFormat::Unknown);
    r.Assign(F32, r.Operation(Instruction::ImageLoad, T2D, NoFlags, 1, 1, {I(1), I(2)}));
    r.Assign(F32, r.Operation(Instruction::ImageLoad, T2D, NoFlags, 2, 2, {I(1), I(2)}));
    r.Statement(r.Operation(Instruction::ImageStore, T2D, NoFlags, 1, 0, {I(1), I(2), F(1.0f)}));
    ModuleText module = program.Generate();
    EXPECT_EQ(CapabilityCount(module, "StorageImageReadWithoutFormat"), 1);
    EXPECT_EQ(CapabilityCount(module, "StorageImageWriteWithoutFormat"), 1);
    EXPECT_EQ(Ops(module, "OpImageRead"), (Strings{"OpImageRead vec4<float> OpLoad OpCompositeConstruct None",
                                                   "OpImageRead vec4<float> OpLoad OpCompositeConstruct None"}));
}

struct AtomicCase {
    // The kind of atomic travels in the flags of the texture operation; the instruction is
    // ImageAtomic in each row.
    TextureFlags Operation;
    TextureFormat Format;
    // The atomic on the texel pointer, value 5.
    const char* Expected;
};

class ImageAtomicTest : public ::testing::TestWithParam<AtomicCase> {};

TEST_P(ImageAtomicTest, WorksOnATexelPointerOfTheFormatsType) {
    const AtomicCase& test = GetParam();
    SpirvTestProgram program(1, 1, 1);
    Resources r(program);
    r.Image(1, T2D, test.Format);
    // The format settles the type of the result, and with it the type of the local: int32 for
    // R32Sint, otherwise uint32.
    const AggregateType type = test.Format == TextureFormat::R32Sint ? S32 : U32;
    // Coordinates 1 and 2, then the value 5. The value is given to increment and decrement as
    // well, which must leave it out of their instruction.
    r.Assign(type, r.Operation(Instruction::ImageAtomic, T2D, test.Operation, 1, 0, {I(1), I(2), I(5)}, test.Format));
    ModuleText module = program.Generate();
    const std::string elementType = type == S32 ? "int32" : "uint32";
    // The pointer is made from the image variable itself, not from a loaded image, and has the
    // storage class Image. The final 0 is the sample index, which SPIR-V wants to be zero for an
    // image that is not multisampled.
    EXPECT_EQ(Op(module, "OpImageTexelPointer"),
              "OpImageTexelPointer Image*" + elementType + " UniformConstant*image{" + elementType + ", 2D, 0, 0, 0, 2, " +
                  (type == S32 ? "R32i" : "R32ui") + "} OpCompositeConstruct 0");
    const std::string expected = test.Expected;
    EXPECT_EQ(Op(module, expected.substr(0, expected.find(' '))), expected);
}

// Minimum and maximum take their sign from the format: R32Sint gives OpAtomicSMin and R32Uint
// OpAtomicUMin for the same flag. The numbers 1 0 behind the pointer are device scope and no
// memory ordering, as for atomics on buffers.
INSTANTIATE_TEST_SUITE_P(
    Atomics, ImageAtomicTest,
    ::testing::Values(
        AtomicCase{TextureFlags::Add, TextureFormat::R32Uint, "OpAtomicIAdd uint32 OpImageTexelPointer 1 0 5"},
        AtomicCase{TextureFlags::Minimum, TextureFormat::R32Sint, "OpAtomicSMin int32 OpImageTexelPointer 1 0 5"},
        AtomicCase{TextureFlags::Minimum, TextureFormat::R32Uint, "OpAtomicUMin uint32 OpImageTexelPointer 1 0 5"},
        AtomicCase{TextureFlags::Maximum, TextureFormat::R32Sint, "OpAtomicSMax int32 OpImageTexelPointer 1 0 5"},
        AtomicCase{TextureFlags::Maximum, TextureFormat::R32Uint, "OpAtomicUMax uint32 OpImageTexelPointer 1 0 5"},
        // Increment and decrement take no value.
        AtomicCase{TextureFlags::Increment, TextureFormat::R32Uint, "OpAtomicIIncrement uint32 OpImageTexelPointer 1 0"},
        AtomicCase{TextureFlags::Decrement, TextureFormat::R32Sint, "OpAtomicIDecrement int32 OpImageTexelPointer 1 0"},
        AtomicCase{TextureFlags::BitwiseAnd, TextureFormat::R32Uint, "OpAtomicAnd uint32 OpImageTexelPointer 1 0 5"},
        AtomicCase{TextureFlags::BitwiseOr, TextureFormat::R32Sint, "OpAtomicOr int32 OpImageTexelPointer 1 0 5"},
        AtomicCase{TextureFlags::BitwiseXor, TextureFormat::R32Uint, "OpAtomicXor uint32 OpImageTexelPointer 1 0 5"},
        AtomicCase{TextureFlags::Swap, TextureFormat::R32Uint, "OpAtomicExchange uint32 OpImageTexelPointer 1 0 5"},
        // An operation number without a name adds.
        AtomicCase{static_cast<TextureFlags>(0xC0000), TextureFormat::R32Sint,
                   "OpAtomicIAdd int32 OpImageTexelPointer 1 0 5"}),
    [](const ::testing::TestParamInfo<AtomicCase>& testInfo) {
        // Minimum and maximum occur with both formats, so the flag name alone would give duplicate
        // test names, which GoogleTest does not accept. The format name behind the underscore
        // keeps them apart.
        return IntermediateRepresentation::TextureFlagsNames(testInfo.param.Operation) + "_" +
               std::string(TextureFormatName(testInfo.param.Format));
    });

TEST(ImageGeneratorTest, CompareAndSwapTakesTheComparatorFirst) {
    SpirvTestProgram program(1, 1, 1);
    Resources r(program);
    r.Image(1, T1D | Arr, TextureFormat::R32Uint, TextureUsageFlags::None, 2);
    // The sources are array index 1, coordinate 6, layer 0, comparator 10 and new value 20. The
    // index goes into the chain, 6 and 0 form the texel coordinate, and the last two change places
    // in the instruction, which lists the new value first.
    r.Assign(U32, r.Operation(Instruction::ImageAtomic, T1D | Arr, TextureFlags::CAS, 1, 0,
                              {I(1), I(6), I(0), I(10), I(20)}, TextureFormat::R32Uint));
    ModuleText module = program.Generate();
    // The image array's element, then the texel.
    EXPECT_EQ(Op(module, "OpAccessChain"), "OpAccessChain UniformConstant*image{uint32, 1D, 0, 1, 0, 2, R32ui} "
                                           "UniformConstant*image{uint32, 1D, 0, 1, 0, 2, R32ui}[2] 1");
    EXPECT_EQ(Op(module, "OpImageTexelPointer"), "OpImageTexelPointer Image*uint32 OpAccessChain OpCompositeConstruct 0");
    EXPECT_EQ(Op(module, "OpAtomicCompareExchange"),
              "OpAtomicCompareExchange uint32 OpImageTexelPointer 1 0 0 20 10");
}

// ---- Refusals ----------------------------------------------------------------------------

struct RefusalCase {
    const char* Name;
    ShaderStage Stage;
    Instruction Inst;
    // The declared type, and the operation's.
    SamplerType Declared;
    SamplerType Type;
    TextureFlags Flags;
    std::vector<Src> Sources;
    const char* Message;
    // The last three fields have defaults, so a row on a plain texture can stop at the message. A
    // row that sets IsImage must write out the index and the format before it, as the initializers
    // go by position.
    int32_t Index = 0xF;
    TextureFormat Format = TextureFormat::Unknown;
    bool IsImage = false;
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, FailsNamingTheInstruction) {
    const RefusalCase& test = GetParam();
    SpirvTestProgram program = test.Stage == ShaderStage::Compute ? SpirvTestProgram(1, 1, 1)
                                                                  : SpirvTestProgram(test.Stage);
    Resources r(program);
    // Binding 1 is registered with the declared type, while the operation below uses Type. The two
    // differ just in the rows about a mismatch, such as StoreOfOtherShape, declared as T2D and
    // used as T3D.
    if (test.IsImage) {
        r.Image(1, test.Declared, test.Format);
    } else {
        r.Texture(1, test.Declared);
    }
    AstTextureOperation* operation =
        r.Operation(test.Inst, test.Type, test.Flags, 1, test.Index, test.Sources, test.Format);
    // A store gives no value and stands as a statement. The others are assigned to an F32 local,
    // even a query that would give an integer, because generation has to stop with the error
    // before a module comes out.
    if (test.Inst == Instruction::ImageStore) {
        r.Statement(operation);
    } else {
        r.Assign(F32, operation);
    }
    EXPECT_EQ(r.Failure(), test.Message);
}

// Apart from the fault in question the sources are mostly complete, so that another refusal does
// not come first: CubeOffset has its three coordinates and three offsets, FourOffsetsWithoutGather
// two coordinates and eight offset values. In TypeOtherThanDeclared the combination T2D | Arr has
// no name of its own, so the message prints its number, 259.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(
        RefusalCase{"CubeOffset", ShaderStage::Fragment, Instruction::TextureSample, TCube, TCube, TextureFlags::Offset,
                    {F(0), F(0), F(0), I(1), I(1), I(1)},
                    "Cannot generate TextureSample: a cube texture takes no texel offset."},
        RefusalCase{"RegisterOffset", ShaderStage::Fragment, Instruction::TextureSample, T2D, T2D, TextureFlags::Offset,
                    {F(0), F(0), L(S32), I(1)}, "Cannot generate TextureSample: its texel offset is not a constant."},
        RefusalCase{"FourOffsetsWithoutGather", ShaderStage::Fragment, Instruction::TextureSample, T2D, T2D,
                    TextureFlags::Offsets, {F(0), F(0), I(0), I(0), I(0), I(0), I(0), I(0), I(0), I(0)},
                    "Cannot generate TextureSample: four texel offsets are taken only by a gather of a 2D texture."},
        RefusalCase{"SampledBuffer", ShaderStage::Fragment, Instruction::TextureSample, TBuffer, TBuffer, NoFlags,
                    {F(0)}, "Cannot generate TextureSample: a buffer texture is only fetched, never sampled."},
        RefusalCase{"SampledMultisample", ShaderStage::Fragment, Instruction::TextureSample, T2D | MS, T2D | MS,
                    NoFlags, {F(0), F(0), I(0)},
                    "Cannot generate TextureSample: a multisample texture is only fetched, never sampled."},
        RefusalCase{"CubeFetch", ShaderStage::Fragment, Instruction::TextureSample, TCube, TCube,
                    TextureFlags::IntCoords, {I(0), I(0), I(0)},
                    "Cannot generate TextureSample: a cube texture has no texel fetch."},
        RefusalCase{"Gather3D", ShaderStage::Fragment, Instruction::TextureSample, T3D, T3D, TextureFlags::Gather,
                    {F(0), F(0), F(0), I(0)}, "Cannot generate TextureSample: only 2D and cube textures are gathered."},
        RefusalCase{"GatherWithLevel", ShaderStage::Fragment, Instruction::TextureSample, T2D, T2D,
                    TextureFlags::Gather | TextureFlags::LodLevel, {F(0), F(0), F(0), I(0)},
                    "Cannot generate TextureSample: a gather takes no level of detail, bias or derivatives."},
        RefusalCase{"GatherComponentOutOfRange", ShaderStage::Fragment, Instruction::TextureSample, T2D, T2D,
                    TextureFlags::Gather, {F(0), F(0), I(4)},
                    "Cannot generate TextureSample: gather component 4 is none of the four components."},
        RefusalCase{"BiasWithLevel", ShaderStage::Fragment, Instruction::TextureSample, T2D, T2D,
                    TextureFlags::LodBias | TextureFlags::LodLevel, {F(0), F(0), F(0), F(0)},
                    "Cannot generate TextureSample: a bias cannot join an explicit level of detail or derivatives."},
        RefusalCase{"Shadow3D", ShaderStage::Fragment, Instruction::TextureSample, T3D | Shadow, T3D | Shadow, NoFlags,
                    {F(0), F(0), F(0), F(0)}, "Cannot generate TextureSample: a 3D texture has no depth comparison."},
        RefusalCase{"TypeOtherThanDeclared", ShaderStage::Fragment, Instruction::TextureSample, T2D, T2D | Arr,
                    NoFlags, {F(0), F(0), I(0)},
                    "Cannot generate TextureSample: it uses the texture as \"259\", declared as \"Texture2D\"."},
        RefusalCase{"TooFewSources", ShaderStage::Fragment, Instruction::TextureSample, T2D, T2D, NoFlags, {F(0)},
                    "Cannot generate TextureSample: it has too few sources."},
        RefusalCase{"UnresolvedHandle", ShaderStage::Fragment, Instruction::TextureSample, T2D, T2D,
                    TextureFlags::Bindless, {I(0), F(0), F(0)},
                    "Cannot generate TextureSample: its texture handle was never resolved to a binding."},
        RefusalCase{"MaskWithoutComponent", ShaderStage::Fragment, Instruction::TextureSample, T2D, T2D, NoFlags,
                    {F(0), F(0)}, "Component mask 0 selects none of the four components of a texel.", 0},
        RefusalCase{"LodOutsideFragment", ShaderStage::Compute, Instruction::Lod, T2D, T2D, NoFlags, {F(0), F(0)},
                    "Cannot generate Lod: the level of detail is known only to fragment shaders.", 0},
        RefusalCase{"SizeComponentOutside", ShaderStage::Fragment, Instruction::TextureQuerySize, T2D, T2D, NoFlags,
                    {I(0)}, "Cannot generate TextureQuerySize: component 2 is outside the size of a \"Texture2D\" texture.",
                    2},
        RefusalCase{"LevelsOfABuffer", ShaderStage::Fragment, Instruction::TextureQuerySize, TBuffer, TBuffer,
                    NoFlags, {I(0)}, "Cannot generate TextureQuerySize: a buffer or multisample texture has no mipmap levels.",
                    3},
        RefusalCase{"SamplesOfASingleSampledTexture", ShaderStage::Fragment, Instruction::TextureQuerySamples, T2D,
                    T2D, NoFlags, {},
                    "Cannot generate TextureQuerySamples: only a multisample 2D texture has a sample count, not "
                    "\"Texture2D\".",
                    0},
        RefusalCase{"AtomicWithoutFormat", ShaderStage::Compute, Instruction::ImageAtomic, T2D, T2D, NoFlags,
                    {I(0), I(0), I(1)},
                    "Cannot generate ImageAtomic: atomics need an image of format \"R32Uint\" or \"R32Sint\", not "
                    "\"Unknown\".",
                    0, TextureFormat::Unknown, true},
        RefusalCase{"AtomicOnFloats", ShaderStage::Compute, Instruction::ImageAtomic, T2D, T2D, NoFlags,
                    {I(0), I(0), I(1)},
                    "Cannot generate ImageAtomic: atomics need an image of format \"R32Uint\" or \"R32Sint\", not "
                    "\"R32Float\".",
                    0, TextureFormat::R32Float, true},
        RefusalCase{"LoadOfMultisampleImage", ShaderStage::Compute, Instruction::ImageLoad, T2D | MS, T2D | MS,
                    NoFlags, {I(0), I(0)},
                    "Cannot generate ImageLoad: a multisample image is read and written only with a sample index.", 1,
                    TextureFormat::R32Float, true},
        RefusalCase{"StoreOfOtherShape", ShaderStage::Compute, Instruction::ImageStore, T2D, T3D, NoFlags,
                    {I(0), I(0), I(0), F(1)},
                    "Cannot generate ImageStore: it uses the image as \"Texture3D\", declared as \"Texture2D\".", 0,
                    TextureFormat::R32Float, true}),
    [](const ::testing::TestParamInfo<RefusalCase>& testInfo) { return std::string(testInfo.param.Name); });

TEST(TextureGeneratorTest, AnOperationOnAnUndeclaredTextureFails) {
    SpirvTestProgram program(ShaderStage::Fragment);
    Resources r(program);
    // No texture is registered, so the lookup at binding 5 fails. The set 0 in the message comes
    // from Operation, which uses that set throughout.
    r.Assign(F32, r.Operation(Instruction::TextureSample, T2D, NoFlags, 5, 1, {F(0), F(0)}));
    EXPECT_EQ(r.Failure(), "Cannot generate TextureSample: no texture is declared at set 0, binding 5.");
}

TEST(TextureGeneratorTest, ATextureInstructionWithoutBindingFails) {
    SpirvTestProgram program(ShaderStage::Fragment);
    Resources r(program);
    // This node does not come from Resources::Operation, so it is no AstTextureOperation and has
    // no set, binding or mask to look at. The FP32 flag joined to the instruction does not show up
    // in the message, which names TextureSample alone.
    program.Assign(program.Body(), program.Local(F32),
                   program.Op(Instruction::TextureSample | Instruction::FP32, {program.Constant(1)}));
    EXPECT_EQ(r.Failure(), "Cannot generate TextureSample: the operation carries no texture or image binding.");
}

TEST(TextureGeneratorTest, ASeparateTextureWithoutSamplerFails) {
    SpirvTestProgram program(ShaderStage::Fragment);
    Resources r(program);
    r.Texture(1, T2D, 1, /*separate=*/true);
    // The samplerBinding stays at -1, so no sampler is named, and the texture was declared as
    // separate and brings none along. With one of the two supplied there would be something to
    // sample with.
    r.Assign(F32, r.Operation(Instruction::TextureSample, T2D, NoFlags, 1, 1, {F(0), F(0)}));
    EXPECT_EQ(r.Failure(),
              "Cannot generate TextureSample: its texture is declared without sampler and none is named.");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
