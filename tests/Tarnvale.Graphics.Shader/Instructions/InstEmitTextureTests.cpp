/*
 * Checks the IR text and the texture bindings produced by the full-length texture instructions
 * TEX, TLD, TLD4, TMML, TXD and TXQ, each with its bindless form. Tables of cases drive one
 * parameterized test that emits a line in its own fixture, compares listing and messages, and then
 * reads back which texture the resource manager declared. Two further tests stand apart: one
 * converts texture dimensions, valid and invalid, to sampler types, the other emits several lines
 * into a single fixture to see that a handle keeps its binding. Descriptors are read after
 * emission, because emitting is what declares them.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitTexture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "InstEmitFixture.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/TextureDescriptor.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using Testing::CaseName;
using Testing::InstEmitFixture;

// One instruction with everything it may leave behind: IR, messages and a declared texture. The
// tables fill the fields by position, so a case that needs DeclaredType has to write {} for the
// two before it when they are empty. Most bindless cases stop after Expected, as the defaults
// already say that nothing is declared.
struct TextureCase {
    // Has to differ from the other names of its table only. DestinationRzEmitsNothing recurs under
    // Tex, Tld4 and Txq without a clash, because the prefix is part of the full test name.
    const char* Name;
    // Tex, Tld, Tld4 and Txd lines have PT between the destination and the two sources, Tmml lines
    // do not, and Txq lines have one source. TEX reads run B as handle (bindless only), level or
    // bias, packed offsets, reference: BindlessOffsetsAndDepthCompare takes them from R6, R7, R8
    // and R9. TXD differs in that its handle and its offsets come from run A. Adding a field to a
    // line can therefore move the registers of the operands behind it.
    const char* Line;
    // For TextureSample the index is a mask of components: ComponentMask=5 keeps x and z and
    // writes R0 and R1. For Lod and TextureQuerySize it is the number of a single component, so
    // index 3 in a size query is not x with y. An index of 0 is not printed. Sources follow a
    // fixed order that is not the register order: handle, coordinates, layer, reference, level,
    // offsets, then the bias or the gather component, with absent parts skipped. Derivatives stand
    // between the layer and the offsets.
    const char* Expected;
    // Only the two unsupported TXQ queries fill this. The text holds the name of the query where
    // it has one, TexSamplerFilter for 16, and otherwise the bare number, as for 3.
    std::vector<std::string> Messages = {};
    // What the accessor reports for a handle; Texture2D for the others.
    std::map<int32_t, SamplerType> SamplerTypes = {};
    // The type the resource manager declared for the one bound texture, when
    // the instruction binds one.
    SamplerType DeclaredType = SamplerType::None;
};

// Has to share a namespace with TextureCase for GoogleTest to find it. Printing the name alone
// keeps failures short, where the default would dump the bytes of the structure.
void PrintTo(const TextureCase& c, std::ostream* os) { *os << c.Name; }

// Instantiated once per instruction, with the bound form and its bindless one sharing a table. The
// suite holds no state of its own; what a case touches lives in the fixture made in the test body.
class TextureForms : public ::testing::TestWithParam<TextureCase> {};

// A destination of RZ is the shortest path through this: the listing is empty, no message comes
// and no texture is declared, so the emitter gives up before it binds anything.
// TextureTypeWithoutZ is the opposite: no query is emitted, yet a texture is declared, so binding
// does not depend on a component having a value. In such a query a component without a value still
// uses up its register: bindless mask 5 writes z to R1, not R0.
TEST_P(TextureForms, EmitTheIrSequence) {
    const TextureCase& c = GetParam();
    // Sharing this between cases would let earlier textures take binding 1 and break both the
    // listings and the descriptor checks below.
    InstEmitFixture fixture;
    // TLD and TXQ cases turn on this. TLD with Dim=0 becomes a buffer fetch for a handle reported
    // as TextureBuffer, but only at level zero: Texture1DLevel reports the same type and still
    // gets a promoted 2D fetch. BindlessTextureBuffer reports Texture1D for handle 0 to show that
    // a bindless fetch does not follow that answer.
    fixture.Accessor().SamplerTypes = c.SamplerTypes;
    // Some listings hold packed or constant values that are easy to break. In RunPastRz run B
    // starts at RZ: its first read is Copy 0 for the handle, while the level and the reference lie
    // past register 255 and become a bare 0. In ArrayWithOffsets a packed register of 0x000F0003
    // would give layer 3 and an x offset of -1, the nibble being signed. In the TMML cases a level
    // of 2.5 would become the integer 640, a fixed-point value with eight fraction bits.
    EXPECT_EQ(fixture.Emit(c.Line), c.Expected) << c.Line;
    // An empty list asserts silence, which matters for cases such as MultisampleArrayLevelIgnored,
    // where a field is ignored rather than reported.
    EXPECT_EQ(fixture.Accessor().Messages, c.Messages);
    // Only bound forms leave a descriptor. A bindless instruction prints binding 0.0 and names its
    // texture by the handle operand instead.
    const std::vector<TextureDescriptor> textures = fixture.Harness().Resources.GetTextureDescriptors();
    // None stands for no declaration at all, not for a texture of unknown type. Since it is also
    // the default, a bound case that forgets its DeclaredType fails here instead of passing
    // unchecked.
    if (c.DeclaredType == SamplerType::None) {
        // Reached by the unsupported queries too: their level is read, but the handle is not
        // bound.
        EXPECT_TRUE(textures.empty());
    } else {
        // ASSERT rather than EXPECT, because the lines below index the first element, which is
        // undefined on an empty vector. A count above one would mean that one instruction declared
        // two textures.
        ASSERT_EQ(textures.size(), 1u);
        // The declared type is the one that is sampled, after promotion: a line with Dim=0
        // declares Texture2D unless it is a buffer fetch. Flags count too, so Dc=1 adds Shadow and
        // Ms=1 adds Multisample. For TXQ it is the type the accessor gave.
        EXPECT_EQ(textures[0].Type, c.DeclaredType);
        // The same number that the listing prints after the dot in binding 0.1, so the IR and the
        // declaration are seen to agree.
        EXPECT_EQ(textures[0].Binding, 1);
    }
}

// Short name for the plain type that many cases declare. Combined types are written out, so the
// tables show at once which cases add Array, Shadow or Multisample.
constexpr SamplerType Tex2D = SamplerType::Texture2D;

// --- TEX and TEXB --------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Tex, TextureForms,
    ::testing::Values(
        // Run A: layer, x, y; run B: level, reference. The layer follows the
        // coordinates, the reference the layer, the level the reference.
        TextureCase{"Array2dDepthCompareLevel", "Tex R0, PT, R2, R6 Dim=3 ComponentMask=1 Handle=5 Dc=1 LodMode=3",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Copy R4\n"
                    "%3 = Copy R6\n"
                    "%4 = Copy R7\n"
                    "R0 = TextureSample{index 1, Texture2D|Array|Shadow, flags LodLevel, binding 0.1} %1, %2, %0, %4, %3\n",
                    {},
                    {},
                    SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow},
        // Level modes 4 and 5 have no level, but still take a run-B register.
        TextureCase{"LodModeFourTakesARegister", "Tex R0, PT, R2, R6 Dim=2 ComponentMask=3 Handle=5 Dc=1 LodMode=4",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Copy R6\n"
                    "%3 = Copy R7\n"
                    "R0, R1 = TextureSample{index 3, Texture2D|Shadow, binding 0.1} %0, %1, %3\n",
                    {},
                    {},
                    SamplerType::Texture2D | SamplerType::Shadow},
        // A 1D texture is sampled as 2D with y = 0; all four components.
        TextureCase{"Texture1DPromoted", "Tex R0, PT, R2, RZ Dim=0 ComponentMask=15 Handle=5 LodMode=0",
                    "%0 = Copy R2\n"
                    "R0, R1, R2, R3 = TextureSample{index 15, Texture2D, binding 0.1} %0, 0\n",
                    {},
                    {},
                    Tex2D},
        // Level zero is the constant 0.
        TextureCase{"ArrayCubeLevelZero", "Tex R0, PT, R2, RZ Dim=7 ComponentMask=8 Handle=5 LodMode=1",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Copy R4\n"
                    "%3 = Copy R5\n"
                    "R0 = TextureSample{index 8, TextureCube|Array, flags LodLevel, binding 0.1} %1, %2, %3, %0, 0\n",
                    {},
                    {},
                    SamplerType::TextureCube | SamplerType::Array},
        // Run B: bias, then the packed offsets; the offsets stand before the
        // bias among the sources, as signed 4-bit fields.
        TextureCase{"OffsetsAndBias", "Tex R0, PT, R2, R6 Dim=2 ComponentMask=5 Handle=5 Aoffi=1 LodMode=2",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Copy R6\n"
                    "%3 = Copy R7\n"
                    "%4 = BitfieldExtractS32 %3, 0, 4\n"
                    "%5 = BitfieldExtractS32 %3, 4, 4\n"
                    "R0, R1 = TextureSample{index 5, Texture2D, flags LodBias|Offset, binding 0.1} %0, %1, %4, %5, %2\n",
                    {},
                    {},
                    Tex2D},
        // A promoted 1D offset gets its y offset 0.
        TextureCase{"Texture1DOffset", "Tex R0, PT, R2, R6 Dim=0 ComponentMask=1 Handle=5 Aoffi=1 LodMode=7",
                    "%0 = Copy R2\n"
                    "%1 = Copy R6\n"
                    "%2 = Copy R7\n"
                    "%3 = BitfieldExtractS32 %2, 0, 4\n"
                    "R0 = TextureSample{index 1, Texture2D, flags LodLevel|Offset, binding 0.1} %0, 0, %1, %3, 0\n",
                    {},
                    {},
                    Tex2D},
        // The 3D offsets are the three nibbles from bit 0.
        TextureCase{"Texture3DOffsets", "Tex R0, PT, R2, R6 Dim=4 ComponentMask=1 Handle=5 Aoffi=1 LodMode=0",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Copy R4\n"
                    "%3 = Copy R6\n"
                    "%4 = BitfieldExtractS32 %3, 0, 4\n"
                    "%5 = BitfieldExtractS32 %3, 4, 4\n"
                    "%6 = BitfieldExtractS32 %3, 8, 4\n"
                    "R0 = TextureSample{index 1, Texture3D, flags Offset, binding 0.1} %0, %1, %2, %4, %5, %6\n",
                    {},
                    {},
                    SamplerType::Texture3D},
        // The results stop at R254.
        TextureCase{"DestinationsStopAtR254", "Tex R253, PT, R2, RZ Dim=2 ComponentMask=15 Handle=5 LodMode=0",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "R253, R254 = TextureSample{index 15, Texture2D, binding 0.1} %0, %1\n",
                    {},
                    {},
                    Tex2D},
        TextureCase{"DestinationRzEmitsNothing", "Tex RZ, PT, R2, R6 Dim=2 ComponentMask=15 Handle=5 LodMode=3", ""},
        // Bindless: the handle leads run B and the sources; nothing is bound.
        TextureCase{"BindlessLevel", "TexB R0, PT, R2, R6 Dim=2 ComponentMask=3 LodMode=3",
                    "%0 = Copy R6\n"
                    "%1 = Copy R2\n"
                    "%2 = Copy R3\n"
                    "%3 = Copy R7\n"
                    "R0, R1 = TextureSample{index 3, Texture2D, flags Bindless|LodLevel, binding 0.0} %0, %1, %2, %3\n"},
        // A run that passes RZ reads 0 without any copy.
        TextureCase{"RunPastRz", "TexB R0, PT, R254, RZ Dim=2 ComponentMask=1 LodMode=3 Dc=1",
                    "%0 = Copy 0\n"
                    "%1 = Copy R254\n"
                    "%2 = Copy 0\n"
                    "R0 = TextureSample{index 1, Texture2D|Shadow, flags Bindless|LodLevel, binding 0.0} %0, %1, %2, 0, 0\n"},
        TextureCase{"BindlessOffsetsAndDepthCompare", "TexB R0, PT, R2, R6 Dim=2 ComponentMask=1 Aoffib=1 Dc=1 LodMode=6",
                    "%0 = Copy R6\n"
                    "%1 = Copy R2\n"
                    "%2 = Copy R3\n"
                    "%3 = Copy R7\n"
                    "%4 = Copy R8\n"
                    "%5 = Copy R9\n"
                    "%6 = BitfieldExtractS32 %4, 0, 4\n"
                    "%7 = BitfieldExtractS32 %4, 4, 4\n"
                    "R0 = TextureSample{index 1, Texture2D|Shadow, flags Bindless|LodBias|Offset, binding 0.0} %0, %1, %2, "
                    "%5, %6, %7, %3\n"}),
    CaseName<TextureCase>);

// --- TLD and TLDB --------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Tld, TextureForms,
    ::testing::Values(
        // A level-zero 1D fetch of what the accessor calls a buffer.
        TextureCase{"TextureBuffer", "Tld R0, PT, R2, R6 Dim=0 ComponentMask=15 Handle=7",
                    "%0 = Copy R2\n"
                    "R0, R1, R2, R3 = TextureSample{index 15, TextureBuffer, flags IntCoords, binding 0.1} %0\n",
                    {},
                    {{7, SamplerType::TextureBuffer}},
                    SamplerType::TextureBuffer},
        // With an explicit level it is a 1D fetch, promoted.
        TextureCase{"Texture1DLevel", "Tld R0, PT, R2, R6 Dim=0 ComponentMask=1 Handle=7 Lod=1",
                    "%0 = Copy R2\n"
                    "%1 = Copy R6\n"
                    "R0 = TextureSample{index 1, Texture2D, flags IntCoords|LodLevel, binding 0.1} %0, 0, %1\n",
                    {},
                    {{7, SamplerType::TextureBuffer}},
                    Tex2D},
        // Not a buffer by the accessor: level zero of a promoted 1D texture.
        TextureCase{"Texture1DLevelZero", "Tld R0, PT, R2, R6 Dim=0 ComponentMask=1 Handle=7",
                    "%0 = Copy R2\n"
                    "R0 = TextureSample{index 1, Texture2D, flags IntCoords|LodLevel, binding 0.1} %0, 0, 0\n",
                    {},
                    {},
                    Tex2D},
        // Bindless 1D level zero is always a buffer (the handle is unknown).
        TextureCase{"BindlessTextureBuffer", "TldB R0, PT, R2, R6 Dim=0 ComponentMask=1",
                    "%0 = Copy R6\n"
                    "%1 = Copy R2\n"
                    "R0 = TextureSample{index 1, TextureBuffer, flags Bindless|IntCoords, binding 0.0} %0, %1\n",
                    {},
                    {{0, SamplerType::Texture1D}}},
        // The sample index stands where a level would, before the offsets;
        // run B has the offsets first.
        TextureCase{"MultisampleWithOffsets", "Tld R0, PT, R2, R6 Dim=2 ComponentMask=1 Handle=7 Ms=1 Toff=1",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Copy R6\n"
                    "%3 = Copy R7\n"
                    "%4 = BitfieldExtractS32 %2, 0, 4\n"
                    "%5 = BitfieldExtractS32 %2, 4, 4\n"
                    "R0 = TextureSample{index 1, Texture2D|Multisample, flags IntCoords|Offset, binding 0.1} %0, %1, %3, "
                    "%4, %5\n",
                    {},
                    {},
                    SamplerType::Texture2D | SamplerType::Multisample},
        // A multisample fetch has no level, even with Lod set; the level
        // register is still taken.
        TextureCase{"MultisampleArrayLevelIgnored", "Tld R0, PT, R2, R6 Dim=3 ComponentMask=3 Handle=7 Ms=1 Lod=1",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Copy R4\n"
                    "%3 = Copy R6\n"
                    "%4 = Copy R7\n"
                    "R0, R1 = TextureSample{index 3, Texture2D|Array|Multisample, flags IntCoords, binding 0.1} %1, %2, "
                    "%0, %4\n",
                    {},
                    {},
                    SamplerType::Texture2D | SamplerType::Array | SamplerType::Multisample},
        TextureCase{"BindlessLevelAndOffsets", "TldB R0, PT, R2, R6 Dim=2 ComponentMask=1 Lod=1 Toff=1",
                    "%0 = Copy R6\n"
                    "%1 = Copy R2\n"
                    "%2 = Copy R3\n"
                    "%3 = Copy R7\n"
                    "%4 = Copy R8\n"
                    "%5 = BitfieldExtractS32 %4, 0, 4\n"
                    "%6 = BitfieldExtractS32 %4, 4, 4\n"
                    "R0 = TextureSample{index 1, Texture2D, flags Bindless|IntCoords|LodLevel|Offset, binding 0.0} %0, %1, "
                    "%2, %3, %5, %6\n"}),
    CaseName<TextureCase>);

// --- TLD4 and TLD4B ------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Tld4, TextureForms,
    ::testing::Values(
        // Four offset pairs: signed 6-bit fields, bytes 0-3 of the first
        // register, then of the second; the component comes last.
        TextureCase{"FourOffsets", "Tld4 R0, PT, R2, R6 Dim=2 ComponentMask=15 Handle=3 OffsetMode=2 GatherComponent=1",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Copy R6\n"
                    "%3 = Copy R7\n"
                    "%4 = BitfieldExtractS32 %2, 0, 6\n"
                    "%5 = BitfieldExtractS32 %2, 8, 6\n"
                    "%6 = BitfieldExtractS32 %2, 16, 6\n"
                    "%7 = BitfieldExtractS32 %2, 24, 6\n"
                    "%8 = BitfieldExtractS32 %3, 0, 6\n"
                    "%9 = BitfieldExtractS32 %3, 8, 6\n"
                    "%10 = BitfieldExtractS32 %3, 16, 6\n"
                    "%11 = BitfieldExtractS32 %3, 24, 6\n"
                    "R0, R1, R2, R3 = TextureSample{index 15, Texture2D, flags Gather|Offsets, binding 0.1} %0, %1, %4, %5, "
                    "%6, %7, %8, %9, %10, %11, 1\n",
                    {},
                    {},
                    Tex2D},
        // A depth-compare gather has no component source.
        TextureCase{"DepthCompare", "Tld4 R0, PT, R2, R6 Dim=2 ComponentMask=15 Handle=3 Dc=1 GatherComponent=3",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Copy R6\n"
                    "R0, R1, R2, R3 = TextureSample{index 15, Texture2D|Shadow, flags Gather, binding 0.1} %0, %1, %2\n",
                    {},
                    {},
                    SamplerType::Texture2D | SamplerType::Shadow},
        // One offset pair, offsets before the reference in run B.
        TextureCase{"ArrayOffsetAndDepthCompare", "Tld4 R0, PT, R2, R6 Dim=3 ComponentMask=1 Handle=3 OffsetMode=1 Dc=1",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Copy R4\n"
                    "%3 = Copy R6\n"
                    "%4 = Copy R7\n"
                    "%5 = BitfieldExtractS32 %3, 0, 6\n"
                    "%6 = BitfieldExtractS32 %3, 8, 6\n"
                    "R0 = TextureSample{index 1, Texture2D|Array|Shadow, flags Gather|Offset, binding 0.1} %1, %2, %0, %4, "
                    "%5, %6\n",
                    {},
                    {},
                    SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow},
        // Offset mode 3 is no offset.
        TextureCase{"OffsetModeThree", "Tld4 R0, PT, R2, R6 Dim=6 ComponentMask=1 Handle=3 OffsetMode=3 GatherComponent=2",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Copy R4\n"
                    "R0 = TextureSample{index 1, TextureCube, flags Gather, binding 0.1} %0, %1, %2, 2\n",
                    {},
                    {},
                    SamplerType::TextureCube},
        // Each offset of a promoted 1D gather is followed by its y offset 0,
        // so that every texel's offset pair is (x, 0).
        TextureCase{"Texture1DFourOffsets", "Tld4 R0, PT, R2, R6 Dim=0 ComponentMask=1 Handle=3 OffsetMode=2",
                    "%0 = Copy R2\n"
                    "%1 = Copy R6\n"
                    "%2 = Copy R7\n"
                    "%3 = BitfieldExtractS32 %1, 0, 6\n"
                    "%4 = BitfieldExtractS32 %1, 8, 6\n"
                    "%5 = BitfieldExtractS32 %1, 16, 6\n"
                    "%6 = BitfieldExtractS32 %1, 24, 6\n"
                    "R0 = TextureSample{index 1, Texture2D, flags Gather|Offsets, binding 0.1} %0, 0, %3, 0, %4, 0, %5, 0, "
                    "%6, 0, 0\n",
                    {},
                    {},
                    Tex2D},
        TextureCase{"BindlessOffset", "Tld4B R0, PT, R2, R6 Dim=2 ComponentMask=3 OffsetMode=1 GatherComponent=2",
                    "%0 = Copy R6\n"
                    "%1 = Copy R2\n"
                    "%2 = Copy R3\n"
                    "%3 = Copy R7\n"
                    "%4 = BitfieldExtractS32 %3, 0, 6\n"
                    "%5 = BitfieldExtractS32 %3, 8, 6\n"
                    "R0, R1 = TextureSample{index 3, Texture2D, flags Bindless|Gather|Offset, binding 0.0} %0, %1, %2, %4, "
                    "%5, 2\n"},
        TextureCase{"DestinationRzEmitsNothing", "Tld4 RZ, PT, R2, R6 Dim=2 ComponentMask=15 Handle=3", ""}),
    CaseName<TextureCase>);

// --- TMML and TMMLB ------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Tmml, TextureForms,
    ::testing::Values(
        // x is component 1 of the query, y component 0, both times 256.0
        // (0x43800000) as integers; z has no value.
        TextureCase{"ThreeComponents", "Tmml R0, R2, R6 Dim=2 ComponentMask=7 Handle=4",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Lod{index 1, Texture2D, binding 0.1} %0, %1\n"
                    "%3 = Multiply.FP32 %2, 0x43800000\n"
                    "%4 = ConvertFP32ToS32 %3\n"
                    "R0 = Copy %4\n"
                    "%5 = Lod{Texture2D, binding 0.1} %0, %1\n"
                    "%6 = Multiply.FP32 %5, 0x43800000\n"
                    "%7 = ConvertFP32ToS32 %6\n"
                    "R1 = Copy %7\n"
                    "// Unsupported component z or w found\n"
                    "R2 = Copy 0\n",
                    {},
                    {},
                    Tex2D},
        // y alone goes to Dest.
        TextureCase{"ArrayY", "Tmml R0, R2, R6 Dim=3 ComponentMask=2 Handle=4",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Copy R4\n"
                    "%3 = Lod{Texture2D|Array, binding 0.1} %1, %2, %0\n"
                    "%4 = Multiply.FP32 %3, 0x43800000\n"
                    "%5 = ConvertFP32ToS32 %4\n"
                    "R0 = Copy %5\n",
                    {},
                    {},
                    SamplerType::Texture2D | SamplerType::Array},
        // The handle comes from run B, before run A's layer.
        TextureCase{"BindlessArray1d", "TmmlB R0, R2, R6 Dim=1 ComponentMask=1",
                    "%0 = Copy R6\n"
                    "%1 = Copy R2\n"
                    "%2 = Copy R3\n"
                    "%3 = Lod{index 1, Texture2D|Array, flags Bindless, binding 0.0} %0, %2, 0, %1\n"
                    "%4 = Multiply.FP32 %3, 0x43800000\n"
                    "%5 = ConvertFP32ToS32 %4\n"
                    "R0 = Copy %5\n"},
        TextureCase{"DestinationsStopAtR254", "Tmml R254, R2, R6 Dim=2 ComponentMask=3 Handle=4",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Lod{index 1, Texture2D, binding 0.1} %0, %1\n"
                    "%3 = Multiply.FP32 %2, 0x43800000\n"
                    "%4 = ConvertFP32ToS32 %3\n"
                    "R254 = Copy %4\n",
                    {},
                    {},
                    Tex2D}),
    CaseName<TextureCase>);

// --- TXD and TXDB --------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Txd, TextureForms,
    ::testing::Values(
        // Run A: x, y, then the layer (low half) and offsets (from bit 16) in
        // one register; run B: the x derivatives, then the y derivatives.
        TextureCase{"ArrayWithOffsets", "Txd R0, PT, R2, R6 Dim=3 ComponentMask=15 Handle=9 Toff=1",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Copy R4\n"
                    "%3 = BitwiseAnd %2, 65535\n"
                    "%4 = Copy R6\n"
                    "%5 = Copy R7\n"
                    "%6 = Copy R8\n"
                    "%7 = Copy R9\n"
                    "%8 = BitfieldExtractS32 %2, 16, 4\n"
                    "%9 = BitfieldExtractS32 %2, 20, 4\n"
                    "R0, R1, R2, R3 = TextureSample{index 15, Texture2D|Array, flags Derivatives|Offset, binding 0.1} %0, "
                    "%1, %3, %4, %5, %6, %7, %8, %9\n",
                    {},
                    {},
                    SamplerType::Texture2D | SamplerType::Array},
        // A promoted 1D derivative is followed by its y derivative 0.
        TextureCase{"Texture1D", "Txd R0, PT, R2, R6 Dim=0 ComponentMask=1 Handle=9",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Copy R6\n"
                    "%3 = Copy R7\n"
                    "R0 = TextureSample{index 1, Texture2D, flags Derivatives, binding 0.1} %0, 0, %2, 0, %3, 0\n",
                    {},
                    {},
                    Tex2D},
        // The bindless handle leads run A, not run B.
        TextureCase{"BindlessHandleFromRunA", "TxdB R0, PT, R2, R6 Dim=2 ComponentMask=1",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = Copy R4\n"
                    "%3 = Copy R5\n"
                    "%4 = Copy R6\n"
                    "%5 = Copy R7\n"
                    "%6 = Copy R8\n"
                    "%7 = Copy R9\n"
                    "R0 = TextureSample{index 1, Texture2D, flags Bindless|Derivatives, binding 0.0} %0, %1, %2, %4, %5, "
                    "%6, %7\n"}),
    CaseName<TextureCase>);

// --- TXQ and TXQB --------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Txq, TextureForms,
    ::testing::Values(
        // One size query per wanted component (3: the level count), in turn
        // into R0 onwards; the type is the accessor's.
        TextureCase{"Dimensions", "Txq R0, R2 Handle=6 Query=1 ComponentMask=11",
                    "%0 = Copy R2\n"
                    "%1 = TextureQuerySize{Texture3D, binding 0.1} %0\n"
                    "R0 = Copy %1\n"
                    "%2 = TextureQuerySize{index 1, Texture3D, binding 0.1} %0\n"
                    "R1 = Copy %2\n"
                    "%3 = TextureQuerySize{index 3, Texture3D, binding 0.1} %0\n"
                    "R2 = Copy %3\n",
                    {},
                    {{6, SamplerType::Texture3D}},
                    SamplerType::Texture3D},
        // Only z has a value, the sample count; x and y keep their registers.
        TextureCase{"TextureTypeSamples", "Txq R0, R2 Handle=6 Query=2 ComponentMask=7",
                    "%0 = Copy R2\n"
                    "%1 = TextureQuerySamples{Texture2D|Multisample, binding 0.1} %0\n"
                    "R2 = Copy %1\n",
                    {},
                    {{6, SamplerType::Texture2D | SamplerType::Multisample}},
                    SamplerType::Texture2D | SamplerType::Multisample},
        TextureCase{"TextureTypeWithoutZ", "Txq R0, R2 Handle=6 Query=2 ComponentMask=11", "%0 = Copy R2\n", {}, {},
                    Tex2D},
        // Bindless: handle, then level from run A; depth wanted means 3D.
        TextureCase{"BindlessDepth", "TxqB R0, R2 Query=1 ComponentMask=4",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = TextureQuerySize{index 2, Texture3D, flags Bindless, binding 0.0} %0, %1\n"
                    "R0 = Copy %2\n"},
        TextureCase{"BindlessWidth", "TxqB R0, R2 Query=1 ComponentMask=1",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = TextureQuerySize{Texture2D, flags Bindless, binding 0.0} %0, %1\n"
                    "R0 = Copy %2\n"},
        TextureCase{"BindlessSamples", "TxqB R0, R2 Query=2 ComponentMask=5",
                    "%0 = Copy R2\n"
                    "%1 = Copy R3\n"
                    "%2 = TextureQuerySamples{Texture2D|Multisample, flags Bindless, binding 0.0} %0, %1\n"
                    "R1 = Copy %2\n"},
        // Other queries are reported after the level is read; no register
        // is written.
        TextureCase{"SamplerQueryUnsupported", "Txq R0, R2 Handle=6 Query=16 ComponentMask=15", "%0 = Copy R2\n",
                    {"Invalid or unsupported query type \"TexSamplerFilter\"."}},
        TextureCase{"UnnamedQueryUnsupported", "Txq R0, R2 Handle=6 Query=3 ComponentMask=15", "%0 = Copy R2\n",
                    {"Invalid or unsupported query type \"3\"."}},
        TextureCase{"DestinationRzEmitsNothing", "Txq RZ, R2 Handle=6 Query=1 ComponentMask=15", ""}),
    CaseName<TextureCase>);

// Covers the conversion by itself, without emitting anything. Dimension 0 yields Texture1D here:
// the promotion to 2D seen in the tables above is not part of this conversion.
TEST(TextureSamplerTypes, EveryDimensionHasItsType) {
    // Indexed by the dimension value, so the order of the entries matters. Each shape takes two
    // neighbours, plain at the even value and with Array at the odd one: 3 halves to shape 1,
    // which is 2D, and its low bit adds Array. An array of 3D textures, at 5, is converted like
    // the others, without an error.
    const SamplerType expected[] = {
        SamplerType::Texture1D,   SamplerType::Texture1D | SamplerType::Array,
        SamplerType::Texture2D,   SamplerType::Texture2D | SamplerType::Array,
        SamplerType::Texture3D,   SamplerType::Texture3D | SamplerType::Array,
        SamplerType::TextureCube, SamplerType::TextureCube | SamplerType::Array,
    };
    // Eight values fill the table exactly; a larger bound would read past its end.
    for (int32_t dim = 0; dim < 8; ++dim) {
        EXPECT_EQ(InstEmit::ConvertSamplerType(static_cast<Decoders::TexDim>(dim)), expected[dim]) << dim;
    }
    // Written out by hand because EXPECT_THROW would check the type but not the text. An exception
    // of another type passes the handler and is reported by GoogleTest as a failure.
    try {
        // 8 is the first value past the table, so this pins the upper edge of the valid range. The
        // result is dropped, as the call is expected not to return.
        InstEmit::ConvertSamplerType(static_cast<Decoders::TexDim>(8));
        // Reached only when the call returned. Without it, a conversion that accepted 8 would skip
        // the handler and the test would pass.
        FAIL() << "no exception";
    } catch (const Common::ArgumentException& error) {
        // Compares the characters, as what() returns a pointer and EXPECT_EQ would compare
        // addresses.
        EXPECT_STREQ(error.what(), "Invalid texture dimensions \"8\".");
    }
}

// Two instructions on one handle share its texture.
TEST(TextureBindings, OneHandleIsBoundOnce) {
    // Kept for all three lines, unlike in the tables: the bindings to be compared live in its
    // resource manager and must outlast a single Emit.
    InstEmitFixture fixture;
    // First use of handle 5, which takes binding 1. The listings returned by these calls are
    // dropped, since only the bindings matter here.
    fixture.Emit("Tex R0, PT, R2, RZ Dim=2 ComponentMask=1 Handle=5 LodMode=0");
    // A gather instead of a sample, with the same handle and dimension. Both come to plain
    // Texture2D, so the existing texture has to be found although the instruction differs.
    fixture.Emit("Tld4 R4, PT, R2, RZ Dim=2 ComponentMask=1 Handle=5");
    // Same dimension again, so the handle alone makes this a new texture. Coming last, it also
    // shows that the repeated handle 5 did not use up a binding.
    fixture.Emit("Tex R8, PT, R2, RZ Dim=2 ComponentMask=1 Handle=6 LodMode=0");
    const std::vector<TextureDescriptor> textures = fixture.Harness().Resources.GetTextureDescriptors();
    // Has to be an ASSERT, as both elements are indexed below. A third descriptor would mean that
    // the gather declared its own texture.
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0].Handle, 5);
    EXPECT_EQ(textures[0].Binding, 1);
    EXPECT_EQ(textures[1].Handle, 6);
    // 2 and not 3: numbers are handed out per texture rather than per instruction.
    EXPECT_EQ(textures[1].Binding, 2);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
