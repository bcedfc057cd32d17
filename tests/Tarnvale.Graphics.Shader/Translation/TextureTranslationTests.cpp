// Shaders that sample, fetch, gather and query textures and that load, store
// and combine storage images, assembled and translated the whole way to
// SPIR-V: emission, passes, structuring and the image generators. Every
// module passes spirv-val; a form the generator cannot express fails the
// translation with an error that names the instruction.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/SpirvTestProgram.h"
#include "Tarnvale.Graphics.Shader/Translation/Translator.h"
#include "support/Maxwell/FakeGpuAccessor.h"
#include "support/Maxwell/GraphicsHeader.h"
#include "support/Maxwell/MaxwellAssembler.h"
#include "support/TestSupport.h"

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

namespace Asm = TestSupport::Maxwell;

// One row of the translation tables below. The rows fill the members by position, so a new member
// belongs at the end with a default, or all rows must change with it. A row that lists Opcodes but
// needs no sampler types passes {} for the latter, and RefusedShader names only the first three
// members.
struct ShaderCase {
    const char* Name;
    // Told apart only as compute or not: it decides the kind of program MakeAccessor builds and
    // the flags Translate passes, and the two must agree.
    ShaderStage Stage;
    // Fragment shaders write R0-R3 to their first colour output; compute
    // shaders keep what they compute through image stores.
    const char* Code;
    // What the accessor reports for a texture handle; Texture2D for the others.
    std::map<int32_t, SamplerType> SamplerTypes = {};
    // Instructions the module must hold.
    std::vector<const char*> Opcodes = {};
    // The format the accessor reports for every image.
    TextureFormat Format = TextureFormat::Unknown;
};

// Googletest finds this function by argument-dependent lookup when it prints a parameter; without
// it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const ShaderCase& c, std::ostream* os) { *os << c.Name; }

// Decodes the program the accessor holds, from address 0, and translates it to SPIR-V for Vulkan.
// The accessor must already have the case's code, sampler types and format. Exceptions are left to
// the caller, which RefusedShader depends on.
ShaderProgram Translate(const ShaderCase& c, Asm::FakeGpuAccessor& accessor) {
    const bool isCompute = c.Stage == ShaderStage::Compute;
    // The compute flag has to match what the accessor holds: MakeAccessor gives a compute case
    // bare code, while the code of other stages comes with a graphics header.
    const TranslationOptions options(TargetLanguage::Spirv, TargetApi::Vulkan,
                                     isCompute ? TranslationFlags::Compute : TranslationFlags::None);
    TranslatorContext context = Translator::DecodeShader(0, accessor, options);
    return context.Translate(/*vertexAsCompute=*/false);
}

// Assembles the case and builds its accessor inside the caller's optional. The two kinds of
// program need different constructors, and emplace runs the right one in storage that the test
// keeps, so that messages collected during translation can still be read afterwards.
void MakeAccessor(const ShaderCase& c, std::optional<Asm::FakeGpuAccessor>& accessor) {
    Asm::Program code = Asm::Assemble(c.Code);
    if (c.Stage == ShaderStage::Compute) {
        // There is no header and so no output map here, which is why the code of each compute row
        // ends, before its Exit, in a store or in a reduction that itself changes an image.
        accessor.emplace(code);
    } else {
        Asm::GraphicsHeaderOptions header;
        header.Stage = c.Stage;
        // Four bits, one for each of R0 to R3. With them set, the registers that a texture
        // instruction fills are outputs of the fragment shader, so its result has a reader.
        header.OmapTarget = 0xF;
        accessor.emplace(header, code);
    }
    // Set after emplace, which constructs a fresh accessor, and before Translate, which needs the
    // types. The keys are the Handle numbers in the code: {7, TextureBuffer} in TldBuffer goes
    // with its Handle=7.
    accessor->SamplerTypes = c.SamplerTypes;
    // Only SuatomImageFormatAndBindlessCas sets something other than Unknown, because there an
    // atomic takes the image's own format and atomics are generated for R32Uint or R32Sint images
    // only.
    accessor->Format = c.Format;
}

class TranslatedShader : public ::testing::TestWithParam<ShaderCase> {};

// Checks a module in three ways: the validator must accept it, the listed instructions must occur
// in its disassembly, and the accessor must have received no messages. These checks are
// expectations, so one run reports all that is wrong with a case.
TEST_P(TranslatedShader, IsAValidModule) {
    const ShaderCase& c = GetParam();
    std::optional<Asm::FakeGpuAccessor> accessor;
    MakeAccessor(c, accessor);
    ShaderProgram program = Translate(c, *accessor);
    // Fatal, unlike the checks below, because validation and disassembly both dereference this
    // optional.
    ASSERT_TRUE(program.BinaryCode.has_value());
    // The validator answers with its error text, empty for a valid module, so a failure prints the
    // reason.
    EXPECT_EQ(TestSupport::ValidateSpirv(std::span<const uint8_t>(*program.BinaryCode)), "");
    const CodeGen::Spirv::Testing::ModuleText module =
        CodeGen::Spirv::Testing::Disassemble(std::span<const uint8_t>(*program.BinaryCode));
    // Presence is all that is checked, neither order nor count. Each entry is searched for in
    // whole lines of the disassembly, so operand words such as ConstOffsets or Lod|ConstOffset can
    // be listed beside opcodes.
    for (const char* opcode : c.Opcodes) {
        bool found = false;
        for (const std::string& line : module.Lines) {
            // The added space ends the word, so that a name does not match a longer one that
            // starts with it: "Lod|ConstOffset " is not found in a line with "Lod|ConstOffsets ".
            // It also means that an entry must be followed by something on its line; a word that
            // ends the line is not found.
            found = found || line.find(std::string(opcode) + " ") != std::string::npos;
        }
        EXPECT_TRUE(found) << opcode << " missing in\n" << module.Text();
    }
    // A message counts as a failure even when the module is valid, because translation can report
    // a problem and still go on to produce code.
    for (const std::string& message : accessor->Messages) {
        ADD_FAILURE() << message;
    }
}

constexpr ShaderStage Fragment = ShaderStage::Fragment;
constexpr ShaderStage Compute = ShaderStage::Compute;

// Most rows load coordinates from R2 up and further arguments from R6 up out of a constant buffer,
// so their values are unknown when translating and cannot be folded. The stage decides the opcode
// too: LodMode=0 gives an implicit-level sample in Tex2D but an explicit one in
// Tex3DOffsetsInCompute, where there are no implicit derivatives. The last two rows hold the same
// two texture instructions in both orders, since the declaration must not depend on which use of
// handle 5 comes first. Row names become test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Textures, TranslatedShader,
    ::testing::Values(
        ShaderCase{"Tex2D", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\n"
                   "Tex R0, PT, R2, RZ Dim=2 ComponentMask=15 Handle=5 LodMode=0\nExit",
                   {}, {"OpImageSampleImplicitLod"}},
        ShaderCase{"TexArrayDepthLevel", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R4, c[1][0x18]\nMovC R6, c[1][0x1c]\n"
                   "MovC R7, c[1][0x20]\n"
                   "Tex R0, PT, R2, R6 Dim=3 ComponentMask=1 Handle=5 Dc=1 LodMode=3\nExit",
                   {}, {"OpImageSampleDrefExplicitLod", "OpConvertSToF"}},
        // Offsets from registers become coordinate arithmetic at the level's size.
        ShaderCase{"TexRegisterOffsetsAndBias", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R6, c[1][0x18]\nMovC R7, c[1][0x1c]\n"
                   "Tex R0, PT, R2, R6 Dim=2 ComponentMask=5 Handle=5 Aoffi=1 LodMode=2\nExit",
                   {}, {"OpImageQueryLod", "OpImageQuerySizeLod", "OpImageSampleImplicitLod"}},
        ShaderCase{"Tex3DOffsetsInCompute", Compute,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R4, c[1][0x18]\nMovC R6, c[1][0x1c]\n"
                   "Tex R0, PT, R2, R6 Dim=4 ComponentMask=1 Handle=5 Aoffi=1 LodMode=0\n"
                   "MovC R8, c[1][0x20]\nMovC R9, c[1][0x24]\n"
                   "SustD Dest=R0 SrcA=R8 Dim=3 Size=4 Handle=4\nExit",
                   {{5, SamplerType::Texture3D}}, {"OpImageSampleExplicitLod", "OpImageWrite"}},
        ShaderCase{"TexCubeArrayLevelZero", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R4, c[1][0x18]\nMovC R5, c[1][0x1c]\n"
                   "Tex R0, PT, R2, RZ Dim=7 ComponentMask=8 Handle=5 LodMode=1\nExit",
                   {{5, SamplerType::TextureCube | SamplerType::Array}}, {"OpImageSampleExplicitLod"}},
        ShaderCase{"Tex1DPromoted", Fragment,
                   "MovC R2, c[1][0x10]\nTex R0, PT, R2, RZ Dim=0 ComponentMask=15 Handle=5 LodMode=0\nExit",
                   {{5, SamplerType::Texture1D}}, {"OpImageSampleImplicitLod"}},
        ShaderCase{"TldBuffer", Fragment,
                   "MovC R2, c[1][0x10]\nTld R0, PT, R2, R6 Dim=0 ComponentMask=15 Handle=7\nExit",
                   {{7, SamplerType::TextureBuffer}}, {"OpImageFetch"}},
        ShaderCase{"Tld2DLevel", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R6, c[1][0x18]\n"
                   "Tld R0, PT, R2, R6 Dim=2 ComponentMask=15 Handle=7 Lod=1\nExit",
                   {}, {"OpImageFetch", "OpFunctionCall"}},
        ShaderCase{"TldMultisampleOffsets", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R6, c[1][0x18]\nMovC R7, c[1][0x1c]\n"
                   "Tld R0, PT, R2, R6 Dim=2 ComponentMask=1 Handle=7 Ms=1 Toff=1\nExit",
                   {{7, SamplerType::Texture2D | SamplerType::Multisample}}, {"OpImageFetch"}},
        ShaderCase{"Tld4Component", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\n"
                   "Tld4 R0, PT, R2, RZ Dim=2 ComponentMask=15 Handle=3 GatherComponent=2\nExit",
                   {}, {"OpImageGather"}},
        ShaderCase{"Tld4FourRegisterOffsets", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R6, c[1][0x18]\nMovC R7, c[1][0x1c]\n"
                   "Tld4 R0, PT, R2, R6 Dim=2 ComponentMask=15 Handle=3 OffsetMode=2 GatherComponent=1\nExit",
                   {}, {"OpImageGather", "OpImageQuerySizeLod"}},
        ShaderCase{"Tld4DepthCompareArrayOffset", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R4, c[1][0x18]\nMovC R6, c[1][0x1c]\n"
                   "MovC R7, c[1][0x20]\n"
                   "Tld4 R0, PT, R2, R6 Dim=3 ComponentMask=1 Handle=3 OffsetMode=1 Dc=1\nExit",
                   {}, {"OpImageDrefGather"}},
        // Offsets known when translating stay immediate operands of the
        // image instruction: four pairs for the gather, one for the sample.
        ShaderCase{"Tld4ConstantOffsets", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMov32i R6, 0x3f01ff02\nMov32i R7, 0x0102fe03\n"
                   "Tld4 R0, PT, R2, R6 Dim=2 ComponentMask=15 Handle=3 OffsetMode=2 GatherComponent=3\nExit",
                   {}, {"OpImageGather", "ConstOffsets"}},
        ShaderCase{"TexConstantOffsetWithLevel", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R6, c[1][0x18]\nMov32i R7, 0x000000f1\n"
                   "Tex R0, PT, R2, R6 Dim=2 ComponentMask=15 Handle=5 Aoffi=1 LodMode=3\nExit",
                   {}, {"OpImageSampleExplicitLod", "Lod|ConstOffset"}},
        ShaderCase{"Tld4Cube", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R4, c[1][0x18]\n"
                   "Tld4 R0, PT, R2, R6 Dim=6 ComponentMask=1 Handle=3 OffsetMode=3 GatherComponent=2\nExit",
                   {{3, SamplerType::TextureCube}}, {"OpImageGather"}},
        ShaderCase{"Txd2D", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R6, c[1][0x18]\nMovC R7, c[1][0x1c]\n"
                   "MovC R8, c[1][0x20]\nMovC R9, c[1][0x24]\n"
                   "Txd R0, PT, R2, R6 Dim=2 ComponentMask=15 Handle=9\nExit",
                   {}, {"OpImageSampleExplicitLod"}},
        ShaderCase{"Tmml2D", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nTmml R0, R2, RZ Dim=2 ComponentMask=3 Handle=9\nExit",
                   {}, {"OpImageQueryLod"}},
        ShaderCase{"TxqDimensions", Fragment, "MovC R2, c[1][0x10]\nTxq R0, R2 Handle=6 Query=1 ComponentMask=11\nExit",
                   {}, {"OpImageQuerySizeLod", "OpImageQueryLevels"}},
        ShaderCase{"TxqSamples", Fragment, "MovC R2, c[1][0x10]\nTxq R0, R2 Handle=6 Query=2 ComponentMask=7\nExit",
                   {{6, SamplerType::Texture2D | SamplerType::Multisample}}, {"OpImageQuerySamples"}},
        // A handle read from a constant buffer is bound like a handle field.
        ShaderCase{"TexBindlessFromConstantBuffer", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R6, c[3][0x40]\n"
                   "TexB R0, PT, R2, R6 Dim=2 ComponentMask=15 LodMode=0\nExit",
                   {}, {"OpImageSampleImplicitLod"}},
        // A handle read from an input indexes 32-entry arrays of textures and
        // samplers, joined at the sample.
        ShaderCase{"TexBindlessFromInput", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nAld R6, RZ Imm11=0x80\n"
                   "TexB R0, PT, R2, R6 Dim=2 ComponentMask=15 LodMode=0\nExit",
                   {}, {"OpSampledImage", "OpImageSampleImplicitLod"}},
        ShaderCase{"TexsHalves", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\n"
                   "TexsF16 R0, R8, R2, R6 Handle=5 Target=1 MaskIndex=0\nExit",
                   {}, {"OpImageSampleImplicitLod"}},
        ShaderCase{"TexsArrayDepthCompare", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R6, c[1][0x18]\nMovC R7, c[1][0x1c]\n"
                   "Texs R0, R8, R2, R6 Handle=5 Target=9 MaskIndex=0\nExit",
                   {}, {"OpImageSampleDrefExplicitLod"}},
        ShaderCase{"TexsCubeLevel", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R6, c[1][0x18]\nMovC R7, c[1][0x1c]\n"
                   "Texs R0, R8, R2, R6 Handle=5 Target=13 MaskIndex=3\nExit",
                   {{5, SamplerType::TextureCube}}, {"OpImageSampleExplicitLod"}},
        ShaderCase{"TldsMultisample", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R6, c[1][0x18]\n"
                   "Tlds R0, RZ, R2, R6 Handle=5 Target=6 MaskIndex=0\nExit",
                   {{5, SamplerType::Texture2D | SamplerType::Multisample}}, {"OpImageFetch"}},
        ShaderCase{"TldsOffsets", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R6, c[1][0x18]\n"
                   "Tlds R0, RZ, R2, R6 Handle=5 Target=4 MaskIndex=0\nExit",
                   {}, {"OpImageFetch"}},
        ShaderCase{"Tld4sDepthCompareOffset", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R6, c[1][0x18]\nMovC R7, c[1][0x1c]\n"
                   "Tld4s R0, R8, R2, R6 Handle=5 Dc=1 Aoffi=1\nExit",
                   {}, {"OpImageDrefGather"}},
        // A size query names the texture by a type without the depth-compare
        // and array bits; the texture stays declared as sampled.
        ShaderCase{"DepthArraySampleThenSize", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R4, c[1][0x18]\nMovC R6, c[1][0x1c]\n"
                   "MovC R7, c[1][0x20]\n"
                   "Tex R0, PT, R2, R6 Dim=3 ComponentMask=1 Handle=5 Dc=1 LodMode=3\n"
                   "Txq R1, R2 Handle=5 Query=1 ComponentMask=1\nExit",
                   {}, {"OpImageSampleDrefExplicitLod"}},
        ShaderCase{"SizeThenDepthArraySample", Fragment,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R4, c[1][0x18]\nMovC R6, c[1][0x1c]\n"
                   "MovC R7, c[1][0x20]\n"
                   "Txq R1, R2 Handle=5 Query=1 ComponentMask=1\n"
                   "Tex R0, PT, R2, R6 Dim=3 ComponentMask=1 Handle=5 Dc=1 LodMode=3\nExit",
                   {}, {"OpImageSampleDrefExplicitLod"}}),
    [](const ::testing::TestParamInfo<ShaderCase>& testInfo) { return std::string(testInfo.param.Name); });

// A row that stores a loaded or atomic result uses another handle for the store, which keeps the
// two images apart. In SuldMasks the masks 8, 6 and 11 have one, two and three bits set, so the
// loads start at R4, R5 and R7 and fill R4 to R9 without overlap. SuredIncrement reads its limit
// from a constant buffer and needs the loop, while SuatomDecrementToAllOnes gets its limit from
// Mov32i, known when translating, and becomes a single atomic. In SurfaceRegisterEdges, R253
// leaves just two registers before RZ.
INSTANTIATE_TEST_SUITE_P(
    Surfaces, TranslatedShader,
    ::testing::Values(
        ShaderCase{"SuldSust2D", Compute,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\n"
                   "Suld Dest=R4 SrcA=R2 Dim=3 ComponentMask=15 Handle=4\n"
                   "Sust Dest=R4 SrcA=R2 Dim=3 ComponentMask=15 Handle=5\nExit",
                   {}, {"OpImageRead", "OpImageWrite"}},
        ShaderCase{"SuldDSustD1D", Compute,
                   "MovC R2, c[1][0x10]\n"
                   "SuldD Dest=R4 SrcA=R2 Dim=0 Size=2 Handle=4\n"
                   "SustD Dest=R4 SrcA=R2 Dim=0 Size=2 Handle=5\nExit",
                   {}, {"OpImageRead", "OpImageWrite"}},
        ShaderCase{"SuldDSustDBuffer", Compute,
                   "MovC R2, c[1][0x10]\n"
                   "SuldD Dest=R4 SrcA=R2 Dim=1 Size=4 Handle=4\n"
                   "SustD Dest=R4 SrcA=R2 Dim=1 Size=4 Handle=5\nExit",
                   {}, {"OpImageRead", "OpImageWrite"}},
        ShaderCase{"Sust2DArrayAnd3D", Compute,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R4, c[1][0x18]\n"
                   "SustD Dest=R8 SrcA=R2 Dim=4 Size=4 Handle=4\n"
                   "SustD Dest=R8 SrcA=R2 Dim=5 Size=4 Handle=5\nExit",
                   {}, {"OpImageWrite"}},
        ShaderCase{"SuatomAdd", Compute,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R5, c[1][0x18]\n"
                   "Suatom Dest=R1 SrcA=R2 SrcB=R5 Dim=3 Size=0 Op=0 Handle=4\n"
                   "SustD Dest=R1 SrcA=R2 Dim=3 Size=4 Handle=5\nExit",
                   {}, {"OpAtomicIAdd"}},
        ShaderCase{"SuatomCas", Compute,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R6, c[1][0x18]\nMovC R7, c[1][0x1c]\n"
                   "SuatomCas Dest=R1 SrcA=R2 SrcB=R6 Dim=3 Size=0 Handle=4\n"
                   "SustD Dest=R1 SrcA=R2 Dim=3 Size=4 Handle=5\nExit",
                   {}, {"OpAtomicCompareExchange"}},
        // An increment up to a limit read at run time retries a
        // compare-and-swap; up to all ones it is a plain increment.
        ShaderCase{"SuredIncrement", Compute,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R0, c[1][0x18]\n"
                   "Sured Dest=R0 SrcA=R2 Dim=3 Size=0 Op=3 Handle=4\nExit",
                   {}, {"OpLoopMerge", "OpAtomicCompareExchange"}},
        ShaderCase{"SuatomDecrementToAllOnes", Compute,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMov32i R5, 0xffffffff\n"
                   "Suatom Dest=R1 SrcA=R2 SrcB=R5 Dim=3 Size=0 Op=4 Handle=4\n"
                   "SustD Dest=R1 SrcA=R2 Dim=3 Size=4 Handle=5\nExit",
                   {}, {"OpAtomicIDecrement"}},
        ShaderCase{"SuldBindlessFromConstantBuffer", Compute,
                   "MovC R2, c[1][0x10]\nMovC R8, c[3][0x40]\n"
                   "SuldB Dest=R4 SrcA=R2 SrcC=R8 Dim=0 ComponentMask=3\n"
                   "SustD Dest=R4 SrcA=R2 Dim=0 Size=3 Handle=5\nExit",
                   {}, {"OpImageRead", "OpImageWrite"}},
        // Masks of one component (extracted) and of several (shuffled), and
        // a store of two components with a gap between them.
        ShaderCase{"SuldMasks", Compute,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\n"
                   "Suld Dest=R4 SrcA=R2 Dim=3 ComponentMask=8 Handle=4\n"
                   "Suld Dest=R5 SrcA=R2 Dim=3 ComponentMask=6 CacheOp=1 Handle=4\n"
                   "Suld Dest=R7 SrcA=R2 Dim=3 ComponentMask=11 Handle=4\n"
                   "Sust Dest=R4 SrcA=R2 Dim=3 ComponentMask=15 Handle=5\n"
                   "Sust Dest=R8 SrcA=R2 Dim=3 ComponentMask=9 CacheOp=1 Handle=5\nExit",
                   {}, {"OpImageRead", "OpVectorShuffle", "OpCompositeExtract", "OpImageWrite"}},
        ShaderCase{"SuldDNarrowSizes", Compute,
                   "MovC R2, c[1][0x10]\n"
                   "SuldD Dest=R4 SrcA=R2 Dim=1 Size=1 ByteAddress=1 Handle=4\n"
                   "SuldD Dest=R5 SrcA=R2 Dim=1 Size=2 Handle=6\n"
                   "SuldD Dest=R6 SrcA=R2 Dim=1 Size=6 ByteAddress=1 Handle=8\n"
                   "SustD Dest=R4 SrcA=R2 Dim=1 Size=6 Handle=10\nExit",
                   {}, {"OpImageRead", "OpBitFieldSExtract", "OpImageWrite"}},
        // The image's own format (here R32Uint) for the sizes that take it,
        // and a bindless compare-and-swap.
        ShaderCase{"SuatomImageFormatAndBindlessCas", Compute,
                   "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R6, c[1][0x18]\nMovC R7, c[1][0x1c]\n"
                   "MovC R9, c[3][0x40]\n"
                   "Suatom Dest=R1 SrcA=R2 SrcB=R6 Dim=3 Size=6 Op=2 Handle=4\n"
                   "SuatomCasB Dest=R10 SrcA=R2 SrcB=R6 SrcC=R9 Dim=3 Size=1\n"
                   "SustD Dest=R1 SrcA=R2 Dim=3 Size=5 Handle=5\nExit",
                   {}, {"OpAtomicUMax", "OpAtomicCompareExchange"}, TextureFormat::R32Uint},
        // Destinations cut off at R254, coordinates read past RZ as 0, and an
        // atomic whose old value goes to RZ.
        ShaderCase{"SurfaceRegisterEdges", Compute,
                   "MovC R254, c[1][0x10]\nMovC R2, c[1][0x14]\n"
                   "SuldD Dest=R253 SrcA=R2 Dim=1 Size=6 Handle=4\n"
                   "Suatom Dest=RZ SrcA=R254 SrcB=R253 Dim=4 Size=0 Op=6 Handle=6\n"
                   "SustD Dest=R253 SrcA=R2 Dim=1 Size=5 Handle=8\nExit",
                   {}, {"OpImageRead", "OpAtomicOr", "OpImageWrite"}}),
    [](const ::testing::TestParamInfo<ShaderCase>& testInfo) { return std::string(testInfo.param.Name); });

// A program that must be turned down. Message is the whole expected error text and not a part of
// it, so rewording an error in the generator means editing the rows.
struct RefusedCase {
    const char* Name;
    ShaderStage Stage;
    const char* Code;
    const char* Message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.Name; }

// A fixture of its own, because a parameterised fixture is tied to one parameter type.
class RefusedShader : public ::testing::TestWithParam<RefusedCase> {};

// Passes only if translation throws InvalidOperationException with exactly the expected text. An
// exception of another type is not caught here and makes googletest fail the test.
TEST_P(RefusedShader, FailsNamingTheInstruction) {
    const RefusedCase& refused = GetParam();
    // Rebuilt as a ShaderCase so that MakeAccessor and Translate serve both kinds of case. The
    // members not named take their defaults: texture handles are reported as Texture2D and the
    // format as Unknown.
    const ShaderCase c{refused.Name, refused.Stage, refused.Code};
    std::optional<Asm::FakeGpuAccessor> accessor;
    // Kept outside the try block, so an error from the assembler or the accessor cannot pass for a
    // refusal by the translator.
    MakeAccessor(c, accessor);
    try {
        Translate(c, *accessor);
        // Reached only if Translate returned; without this line a program that is wrongly accepted
        // would pass the test.
        ADD_FAILURE() << "no error";
    } catch (const Common::InvalidOperationException& error) {
        // The comparison covers the operation named at the start, Lod or ImageAtomic, as well as
        // the reason after it.
        EXPECT_EQ(error.Message(), refused.Message);
    }
}

// The first row runs the kind of query that Tmml2D gets through in a fragment shader, so the stage
// alone is the reason for the refusal; its result is stored to give it a reader. The other rows
// differ from accepted ones such as SuatomAdd and SuredIncrement in Size: 0 is translated there,
// while 2, 3 and 4 lead to the formats R32G32Uint, R32Float and R16G16Float quoted in the
// messages.
INSTANTIATE_TEST_SUITE_P(
    Refused, RefusedShader,
    ::testing::Values(
        RefusedCase{"TmmlInCompute", Compute,
                    "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nTmml R0, R2, RZ Dim=2 ComponentMask=1 Handle=9\n"
                    "SustD Dest=R0 SrcA=R2 Dim=3 Size=4 Handle=5\nExit",
                    "Cannot generate Lod: the level of detail is known only to fragment shaders."},
        RefusedCase{"SixtyFourBitSurfaceAtomic", Compute,
                    "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R6, c[1][0x18]\n"
                    "Suatom Dest=R1 SrcA=R2 SrcB=R6 Dim=3 Size=2 Op=0 Handle=4\n"
                    "SustD Dest=R1 SrcA=R2 Dim=3 Size=4 Handle=5\nExit",
                    "Cannot generate ImageAtomic: atomics need an image of format \"R32Uint\" or \"R32Sint\", not "
                    "\"R32G32Uint\"."},
        RefusedCase{"FloatSurfaceAtomic", Compute,
                    "MovC R2, c[1][0x10]\nMovC R3, c[1][0x14]\nMovC R6, c[1][0x18]\n"
                    "Suatom Dest=R1 SrcA=R2 SrcB=R6 Dim=3 Size=3 Op=0 Handle=4\n"
                    "SustD Dest=R1 SrcA=R2 Dim=3 Size=4 Handle=5\nExit",
                    "Cannot generate ImageAtomic: atomics need an image of format \"R32Uint\" or \"R32Sint\", not "
                    "\"R32Float\"."},
        RefusedCase{"HalfPairSurfaceReduction", Compute,
                    "MovC R2, c[1][0x10]\nMovC R6, c[1][0x18]\n"
                    "Sured Dest=R6 SrcA=R2 Dim=1 Size=4 Op=0 Handle=4\nExit",
                    "Cannot generate ImageAtomic: atomics need an image of format \"R32Uint\" or \"R32Sint\", not "
                    "\"R16G16Float\"."}),
    [](const ::testing::TestParamInfo<RefusedCase>& testInfo) { return std::string(testInfo.param.Name); });

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation
