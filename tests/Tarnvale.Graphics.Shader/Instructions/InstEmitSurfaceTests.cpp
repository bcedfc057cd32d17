/*
 * Checks the IR emitted for the surface instructions: atomics, reductions, loads and stores. Four
 * tables feed one parameterized test, which sets the format the accessor reports, emits the row's
 * line in a new fixture and compares the IR text and the logged message. The two tests at the end
 * look past the text at the fixture's resources: uses of one bound image must end in a single
 * descriptor, and bindless forms must add none.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitSurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InstEmitFixture.h"
#include "Tarnvale.Graphics.Shader/TextureDescriptor.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using Testing::CaseName;
using Testing::InstEmitFixture;

// Rows are filled by position and may stop after Ir, because the later fields have defaults. A row
// that sets a format without expecting a message has to write nullptr in between, as
// ImageFormatUint does.
struct SurfaceCase {
    const char* Name;
    const char* Line;
    // Empty when the line must emit nothing, as for an invalid dimension, a zero component mask or
    // a load into RZ. An atomic into RZ still has its operation here, since it changes the image.
    const char* Ir;
    // Null means that nothing may be logged; otherwise exactly this one message is expected.
    const char* Message = nullptr;
    // The format the accessor reports for the image.
    TextureFormat AccessorFormat = TextureFormat::Unknown;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SurfaceCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const SurfaceCase& c, std::ostream* os) { *os << c.Name; }

// One suite serves the four tables, each instantiated under its own prefix. Case names such as
// NoImageType or S8 can therefore repeat across tables, but not within one.
class InstEmitSurfaceTest : public ::testing::TestWithParam<SurfaceCase> {};

// Dim selects the image type and how many registers from SrcA hold coordinates: one for 0 and 1,
// two for 2 and 3, three for 4 and 5, while 6 and 7 have no type and are reported. The 1D types 0
// and 2 are emitted as 2D with a constant 0 for y, so Mask1dArray passes x, 0 and then the layer.
TEST_P(InstEmitSurfaceTest, EmitsTheIrSequence) {
    const SurfaceCase& c = GetParam();
    InstEmitFixture fixture;
    // Has to come before Emit, because bound atomics of sizes 6 and 7 take their format from the
    // accessor while they are emitted.
    fixture.Accessor().Format = c.AccessorFormat;
    EXPECT_EQ(fixture.Emit(c.Line), c.Ir) << c.Line;
    const std::vector<std::string>& messages = fixture.Accessor().Messages;
    if (c.Message == nullptr) {
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(messages.empty()) << messages.front();
    } else {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.Message);
    }
}

// --- Atomics -----------------------------------------------------------------

const SurfaceCase AtomicCases[] = {
    // Byte-addressed 64-bit atomic on a 2D array: x is shifted arithmetically
    // by 3, the layer follows the coordinates, the operand comes last.
    {"ByteAddressed2dArray", "Suatom Dest=R1 SrcA=R2 SrcB=R5 Dim=4 ByteAddress=1 Size=2 Op=0 Handle=8",
     "%0 = Copy R2\n"
     "%1 = Copy R3\n"
     "%2 = Copy R4\n"
     "%3 = ShiftRightS32 %0, 3\n"
     "%4 = Copy R5\n"
     "%5 = ImageAtomic{Texture2D|Array, R32G32Uint, binding 0.1} %3, %1, %2, %4\n"
     "R1 = Copy %5\n"},
    // 32-bit sizes shift a byte address by 2.
    {"ByteAddressed32Bit", "Suatom Dest=R1 SrcA=R2 SrcB=R5 Dim=0 ByteAddress=1 Size=1 Op=2 Handle=8",
     "%0 = Copy R2\n"
     "%1 = ShiftRightS32 %0, 2\n"
     "%2 = Copy R5\n"
     "%3 = ImageAtomic{Texture2D, R32Sint, flags Maximum, binding 0.1} %1, 0, %2\n"
     "R1 = Copy %3\n"},
    // Compare-and-swap, bindless: handle from SrcC, compare value, new value.
    {"CasBindless", "SuatomCasB Dest=R1 SrcA=R2 SrcB=R6 SrcC=R9 Dim=3 Size=0",
     "%0 = Copy R9\n"
     "%1 = Copy R2\n"
     "%2 = Copy R3\n"
     "%3 = Copy R6\n"
     "%4 = Copy R7\n"
     "%5 = ImageAtomic{Texture2D, R32Uint, flags Bindless|CAS, binding 0.0} %0, %1, %2, %3, %4\n"
     "R1 = Copy %5\n"},
    {"CasBound3d", "SuatomCas Dest=R1 SrcA=R2 SrcB=R6 Dim=5 Size=1 Handle=3",
     "%0 = Copy R2\n"
     "%1 = Copy R3\n"
     "%2 = Copy R4\n"
     "%3 = Copy R6\n"
     "%4 = Copy R7\n"
     "%5 = ImageAtomic{Texture3D, R32Sint, flags CAS, binding 0.1} %0, %1, %2, %3, %4\n"
     "R1 = Copy %5\n"},
    // Both bindless encodings read the same fields.
    {"BindlessExchange", "SuatomB Dest=R1 SrcA=R2 SrcB=R6 SrcC=R9 Dim=1 Size=0 Op=8",
     "%0 = Copy R9\n"
     "%1 = Copy R2\n"
     "%2 = Copy R6\n"
     "%3 = ImageAtomic{TextureBuffer, R32Uint, flags Bindless|Swap, binding 0.0} %0, %1, %2\n"
     "R1 = Copy %3\n"},
    {"SecondBindlessEncoding", "SuatomB2 Dest=R1 SrcA=R2 SrcB=R6 SrcC=R9 Dim=1 Size=0 Op=7",
     "%0 = Copy R9\n"
     "%1 = Copy R2\n"
     "%2 = Copy R6\n"
     "%3 = ImageAtomic{TextureBuffer, R32Uint, flags Bindless|BitwiseXor, binding 0.0} %0, %1, %2\n"
     "R1 = Copy %3\n"},
    // Operations without a name add.
    {"UnnamedOperationAdds", "Suatom Dest=R1 SrcA=R2 SrcB=R5 Dim=1 Size=0 Op=12 Handle=8",
     "%0 = Copy R2\n"
     "%1 = Copy R5\n"
     "%2 = ImageAtomic{TextureBuffer, R32Uint, binding 0.1} %0, %1\n"
     "R1 = Copy %2\n"},
    // The old value is dropped into RZ, but the atomic still happens.
    {"DestRzKeepsTheAtomic", "Suatom Dest=RZ SrcA=R2 SrcB=R5 Dim=1 Size=0 Op=6 Handle=8",
     "%0 = Copy R2\n"
     "%1 = Copy R5\n"
     "%2 = ImageAtomic{TextureBuffer, R32Uint, flags BitwiseOr, binding 0.1} %0, %1\n"},
    // Sizes 6 and 7 take the image's format when it suits an atomic...
    {"ImageFormatUint", "Suatom Dest=R1 SrcA=R2 SrcB=R5 Dim=1 Size=6 Op=1 Handle=8",
     "%0 = Copy R2\n"
     "%1 = Copy R5\n"
     "%2 = ImageAtomic{TextureBuffer, R32Uint, flags Minimum, binding 0.1} %0, %1\n"
     "R1 = Copy %2\n",
     nullptr, TextureFormat::R32Uint},
    // ...and a signed one otherwise, which is reported.
    {"ImageFormatUnsuitable", "Suatom Dest=R1 SrcA=R2 SrcB=R5 Dim=1 Size=7 ByteAddress=1 Op=0 Handle=8",
     "%0 = Copy R2\n"
     "%1 = ShiftRightS32 %0, 3\n"
     "%2 = Copy R5\n"
     "%3 = ImageAtomic{TextureBuffer, R32Sint, binding 0.1} %1, %2\n"
     "R1 = Copy %3\n",
     "Unsupported format for texture 8: R8Unorm.", TextureFormat::R8Unorm},
    // A bindless image's format is found once its handle is known.
    {"ImageFormatBindless", "SuatomB Dest=R1 SrcA=R2 SrcB=R6 SrcC=R9 Dim=1 Size=6 Op=0",
     "%0 = Copy R9\n"
     "%1 = Copy R2\n"
     "%2 = Copy R6\n"
     "%3 = ImageAtomic{TextureBuffer, flags Bindless, binding 0.0} %0, %1, %2\n"
     "R1 = Copy %3\n"},
    {"FloatAndHalfSizes", "Suatom Dest=R1 SrcA=R2 SrcB=R5 Dim=1 Size=4 Op=0 Handle=8",
     "%0 = Copy R2\n"
     "%1 = Copy R5\n"
     "%2 = ImageAtomic{TextureBuffer, R16G16Float, binding 0.1} %0, %1\n"
     "R1 = Copy %2\n"},
    {"NoImageType", "Suatom Dest=R1 SrcA=R2 SrcB=R5 Dim=6 Size=0 Handle=8", "",
     "Invalid surface dimension \"6\"."},
};

// The operands follow one order: the handle for bindless forms, the coordinates, then the value,
// or for compare-and-swap its two values. Only x can be a byte address, and it is shifted after
// all coordinates are copied: 24 becomes 24 >> 3 = 3 for a 64-bit size and 24 >> 2 = 6 for a
// 32-bit one. The arithmetic shift keeps a negative x negative, so -8 >> 3 = -1. Addition prints
// no flag, which is why the rows with Op=0 and Op=12 show none.
INSTANTIATE_TEST_SUITE_P(Atomics, InstEmitSurfaceTest, ::testing::ValuesIn(AtomicCases), CaseName<SurfaceCase>);

// --- Reductions --------------------------------------------------------------

const SurfaceCase ReductionCases[] = {
    // The operand is the register in bits 0-7; the result is not kept.
    {"Increment1d", "Sured Dest=R4 SrcA=R2 Dim=0 Op=3 Size=1 Handle=3",
     "%0 = Copy R2\n"
     "%1 = Copy R4\n"
     "%2 = ImageAtomic{Texture2D, R32Sint, flags Increment, binding 0.1} %0, 0, %1\n"},
    {"BindlessByteAddressed", "SuredB Dest=R4 SrcA=R2 SrcC=R7 Dim=3 Op=5 Size=0 ByteAddress=1",
     "%0 = Copy R7\n"
     "%1 = Copy R2\n"
     "%2 = Copy R3\n"
     "%3 = ShiftRightS32 %1, 2\n"
     "%4 = Copy R4\n"
     "%5 = ImageAtomic{Texture2D, R32Uint, flags Bindless|BitwiseAnd, binding 0.0} %0, %3, %2, %4\n"},
    {"NoImageType", "Sured Dest=R4 SrcA=R2 Dim=7 Op=0 Size=0 Handle=3", "", "Invalid surface dimension \"7\"."},
};

// Reductions use the same ImageAtomic operation, but the register named by Dest is read as the
// operand and no copy of the result follows. In BindlessByteAddressed y is copied before x is
// shifted, so x is %3 and y is %2; with 20 in R2, x is 20 >> 2 = 5.
INSTANTIATE_TEST_SUITE_P(Reductions, InstEmitSurfaceTest, ::testing::ValuesIn(ReductionCases),
                         CaseName<SurfaceCase>);

// --- Loads -------------------------------------------------------------------

const SurfaceCase LoadCases[] = {
    // One destination per mask bit, packed from Dest; the index is the mask.
    {"MaskYw", "Suld Dest=R1 SrcA=R2 Dim=3 ComponentMask=10 Handle=4",
     "%0 = Copy R2\n"
     "%1 = Copy R3\n"
     "R1, R2 = ImageLoad{index 10, Texture2D, binding 0.1} %0, %1\n"},
    // A 1D image is read as a 2D one at y = 0.
    {"Mask1d", "Suld Dest=R1 SrcA=R2 Dim=0 ComponentMask=15 Handle=4",
     "%0 = Copy R2\n"
     "R1, R2, R3, R4 = ImageLoad{index 15, Texture2D, binding 0.1} %0, 0\n"},
    {"Mask1dArray", "Suld Dest=R1 SrcA=R2 Dim=2 ComponentMask=1 Handle=4",
     "%0 = Copy R2\n"
     "%1 = Copy R3\n"
     "R1 = ImageLoad{index 1, Texture2D|Array, binding 0.1} %0, 0, %1\n"},
    {"CoherentBindless", "SuldB Dest=R1 SrcA=R2 SrcC=R8 Dim=1 ComponentMask=3 CacheOp=1",
     "%0 = Copy R8\n"
     "%1 = Copy R2\n"
     "R1, R2 = ImageLoad{index 3, TextureBuffer, flags Bindless|Coherent, binding 0.0} %0, %1\n"},
    // Cache operations other than 1 change nothing.
    {"CacheOp2", "Suld Dest=R1 SrcA=R2 Dim=1 ComponentMask=1 CacheOp=2 Handle=4",
     "%0 = Copy R2\n"
     "R1 = ImageLoad{index 1, TextureBuffer, binding 0.1} %0\n"},
    {"DestRz", "Suld Dest=RZ SrcA=R2 Dim=3 ComponentMask=15 Handle=4", ""},
    // A load of no component emits nothing.
    {"MaskNone", "Suld Dest=R1 SrcA=R2 Dim=3 ComponentMask=0 Handle=4", ""},
    // Destinations stop at R254.
    {"DestsCutOff", "SuldD Dest=R253 SrcA=R2 Dim=1 Size=6 Handle=4",
     "%0 = Copy R2\n"
     "R253, R254 = ImageLoad{index 15, TextureBuffer, R32G32B32A32Uint, binding 0.1} %0\n"},
    // Coordinates past R255 read as 0 without a copy.
    {"CoordinatesPastRz", "Suld Dest=R1 SrcA=R254 Dim=4 ComponentMask=1 Handle=4",
     "%0 = Copy R254\n"
     "%1 = Copy 0\n"
     "R1 = ImageLoad{index 1, Texture2D|Array, binding 0.1} %0, %1, 0\n"},
    {"NoImageType", "Suld Dest=R1 SrcA=R2 Dim=6 ComponentMask=1 Handle=4", "", "Invalid surface dimension \"6\"."},
    // Sized loads: narrow sizes are extended in the first register.
    {"U8", "SuldD Dest=R1 SrcA=R2 Dim=3 Size=0 Handle=4",
     "%0 = Copy R2\n"
     "%1 = Copy R3\n"
     "R1 = ImageLoad{index 1, Texture2D, R8Uint, binding 0.1} %0, %1\n"
     "%2 = BitwiseAnd R1, 255\n"
     "R1 = Copy %2\n"},
    {"S8", "SuldD Dest=R1 SrcA=R2 Dim=3 Size=1 Handle=4",
     "%0 = Copy R2\n"
     "%1 = Copy R3\n"
     "R1 = ImageLoad{index 1, Texture2D, R8Sint, binding 0.1} %0, %1\n"
     "%2 = BitfieldExtractS32 R1, 0, 8\n"
     "R1 = Copy %2\n"},
    {"U16ByteAddressed", "SuldD Dest=R1 SrcA=R2 Dim=1 Size=2 ByteAddress=1 Handle=4",
     "%0 = Copy R2\n"
     "%1 = ShiftRightS32 %0, 1\n"
     "R1 = ImageLoad{index 1, TextureBuffer, R16Uint, binding 0.1} %1\n"
     "%2 = BitwiseAnd R1, 65535\n"
     "R1 = Copy %2\n"},
    {"S16", "SuldD Dest=R1 SrcA=R2 Dim=1 Size=3 Handle=4",
     "%0 = Copy R2\n"
     "R1 = ImageLoad{index 1, TextureBuffer, R16Sint, binding 0.1} %0\n"
     "%1 = BitfieldExtractS32 R1, 0, 16\n"
     "R1 = Copy %1\n"},
    {"B32ByteAddressed", "SuldD Dest=R1 SrcA=R2 Dim=5 Size=4 ByteAddress=1 Handle=4",
     "%0 = Copy R2\n"
     "%1 = Copy R3\n"
     "%2 = Copy R4\n"
     "%3 = ShiftRightS32 %0, 2\n"
     "R1 = ImageLoad{index 1, Texture3D, R32Uint, binding 0.1} %3, %1, %2\n"},
    {"B64BindlessCoherent", "SuldDB Dest=R4 SrcA=R2 SrcC=R9 Dim=3 Size=5 ByteAddress=1 CacheOp=1",
     "%0 = Copy R9\n"
     "%1 = Copy R2\n"
     "%2 = Copy R3\n"
     "%3 = ShiftRightS32 %1, 3\n"
     "R4, R5 = ImageLoad{index 3, Texture2D, R32G32Uint, flags Bindless|Coherent, binding 0.0} %0, %3, %2\n"},
    {"SecondB128", "SuldD Dest=R4 SrcA=R2 Dim=1 Size=7 ByteAddress=1 Handle=4",
     "%0 = Copy R2\n"
     "%1 = ShiftRightS32 %0, 4\n"
     "R4, R5, R6, R7 = ImageLoad{index 15, TextureBuffer, R32G32B32A32Uint, binding 0.1} %1\n"},
};

// ComponentMask=10 is binary 1010, so MaskYw puts y in R1 and w in R2. Sized loads derive the mask
// from the size: one component up to 32 bits, two for 64 and four for 128. A byte address is
// shifted by the log2 of the texel's bytes, such as 4 for 16 bytes. DestsCutOff keeps index 15
// although only R253 and R254 are left as destinations. Narrow loads are extended after the image
// read: a low byte of 0x80 gives 128 for U8 and -128 for S8.
INSTANTIATE_TEST_SUITE_P(Loads, InstEmitSurfaceTest, ::testing::ValuesIn(LoadCases), CaseName<SurfaceCase>);

// --- Stores ------------------------------------------------------------------

const SurfaceCase StoreCases[] = {
    // The values are consecutive registers, one per mask bit; each goes to
    // its own texel component, the components between them are 0.
    {"MaskXz", "Sust Dest=R8 SrcA=R2 Dim=3 ComponentMask=5 Handle=4",
     "%0 = Copy R2\n"
     "%1 = Copy R3\n"
     "%2 = Copy R8\n"
     "%3 = Copy R9\n"
     "ImageStore{Texture2D, binding 0.1} %0, %1, %2, 0, %3\n"},
    {"MaskW1dArray", "Sust Dest=R8 SrcA=R2 Dim=2 ComponentMask=8 Handle=4",
     "%0 = Copy R2\n"
     "%1 = Copy R3\n"
     "%2 = Copy R8\n"
     "ImageStore{Texture2D|Array, binding 0.1} %0, 0, %1, 0, 0, 0, %2\n"},
    {"MaskXyzwCoherent", "Sust Dest=R8 SrcA=R2 Dim=1 ComponentMask=15 CacheOp=1 Handle=4",
     "%0 = Copy R2\n"
     "%1 = Copy R8\n"
     "%2 = Copy R9\n"
     "%3 = Copy R10\n"
     "%4 = Copy R11\n"
     "ImageStore{TextureBuffer, flags Coherent, binding 0.1} %0, %1, %2, %3, %4\n"},
    {"MaskBindless", "SustB Dest=R8 SrcA=R2 SrcC=R12 Dim=5 ComponentMask=3",
     "%0 = Copy R12\n"
     "%1 = Copy R2\n"
     "%2 = Copy R3\n"
     "%3 = Copy R4\n"
     "%4 = Copy R8\n"
     "%5 = Copy R9\n"
     "ImageStore{Texture3D, flags Bindless, binding 0.0} %0, %1, %2, %3, %4, %5\n"},
    // A store of no component emits nothing.
    {"MaskNone", "Sust Dest=R8 SrcA=R2 Dim=3 ComponentMask=0 Handle=4", ""},
    // Values past R255 read as 0.
    {"ValuesPastRz", "Sust Dest=R254 SrcA=R2 Dim=1 ComponentMask=7 Handle=4",
     "%0 = Copy R2\n"
     "%1 = Copy R254\n"
     "%2 = Copy 0\n"
     "ImageStore{TextureBuffer, binding 0.1} %0, %1, %2, 0\n"},
    {"B128ByteAddressed3d", "SustD Dest=R8 SrcA=R2 Dim=5 Size=6 ByteAddress=1 Handle=4",
     "%0 = Copy R2\n"
     "%1 = Copy R3\n"
     "%2 = Copy R4\n"
     "%3 = ShiftRightS32 %0, 4\n"
     "%4 = Copy R8\n"
     "%5 = Copy R9\n"
     "%6 = Copy R10\n"
     "%7 = Copy R11\n"
     "ImageStore{Texture3D, R32G32B32A32Uint, binding 0.1} %3, %1, %2, %4, %5, %6, %7\n"},
    // Narrow stores write the low bits of the value: an image write may
    // clamp what is outside the format's range.
    {"U16BindlessByteAddressed", "SustDB Dest=R8 SrcA=R2 SrcC=R12 Dim=1 Size=2 ByteAddress=1 CacheOp=1",
     "%0 = Copy R12\n"
     "%1 = Copy R2\n"
     "%2 = ShiftRightS32 %1, 1\n"
     "%3 = Copy R8\n"
     "%4 = BitwiseAnd %3, 65535\n"
     "ImageStore{TextureBuffer, R16Uint, flags Bindless|Coherent, binding 0.0} %0, %2, %4\n"},
    {"S8", "SustD Dest=R8 SrcA=R2 Dim=0 Size=1 Handle=4",
     "%0 = Copy R2\n"
     "%1 = Copy R8\n"
     "%2 = BitfieldExtractS32 %1, 0, 8\n"
     "ImageStore{Texture2D, R8Sint, binding 0.1} %0, 0, %2\n"},
    {"U8", "SustD Dest=R8 SrcA=R2 Dim=1 Size=0 Handle=4",
     "%0 = Copy R2\n"
     "%1 = Copy R8\n"
     "%2 = BitwiseAnd %1, 255\n"
     "ImageStore{TextureBuffer, R8Uint, binding 0.1} %0, %2\n"},
    {"S16", "SustD Dest=R8 SrcA=R2 Dim=1 Size=3 Handle=4",
     "%0 = Copy R2\n"
     "%1 = Copy R8\n"
     "%2 = BitfieldExtractS32 %1, 0, 16\n"
     "ImageStore{TextureBuffer, R16Sint, binding 0.1} %0, %2\n"},
    {"B64", "SustD Dest=R8 SrcA=R2 Dim=4 Size=5 Handle=4",
     "%0 = Copy R2\n"
     "%1 = Copy R3\n"
     "%2 = Copy R4\n"
     "%3 = Copy R8\n"
     "%4 = Copy R9\n"
     "ImageStore{Texture2D|Array, R32G32Uint, binding 0.1} %0, %1, %2, %3, %4\n"},
    {"NoImageType", "SustD Dest=R8 SrcA=R2 Dim=7 Size=4 Handle=4", "", "Invalid surface dimension \"7\"."},
};

// Mask 5 is binary 101, so MaskXz sends R8 to x and R9 to z. The operand list ends at the highest
// mask bit, hence three values there and four in MaskW1dArray. ValuesPastRz needs three registers
// from R254 on; the second is RZ and the third lies past the register file, so both read as 0.
// Narrow values are cut before the write, where loads do it afterwards: U16 stores 0x12345 as
// 0x2345, and S8 stores 0x180 as -128.
INSTANTIATE_TEST_SUITE_P(Stores, InstEmitSurfaceTest, ::testing::ValuesIn(StoreCases), CaseName<SurfaceCase>);

// --- Declared images ---------------------------------------------------------

TEST(InstEmitSurfaceImages, LoadsStoresAndAtomicsOfOneImageShareItsBinding) {
    // The three lines share one fixture, since the descriptors are gathered across everything
    // emitted into it.
    InstEmitFixture fixture;
    fixture.Accessor().Format = TextureFormat::R32Uint;
    // The size fields of all three lines select R32Uint: Size=4 in the sized store and load,
    // Size=0 in the atomic.
    fixture.Emit("SustD Dest=R8 SrcA=R2 Dim=3 Size=4 Handle=4");
    fixture.Emit("SuldD Dest=R1 SrcA=R2 Dim=3 Size=4 CacheOp=1 Handle=4");
    fixture.Emit("Suatom Dest=R1 SrcA=R2 SrcB=R5 Dim=3 Size=0 Op=0 Handle=4");
    // Taken after the last line, so that it holds all three operations. Searching for parts of it
    // leaves temporaries and operands to the tables above.
    const std::string ir = fixture.Dump();
    EXPECT_NE(ir.find("ImageStore{Texture2D, R32Uint, binding 0.1}"), std::string::npos) << ir;
    // CacheOp=1 marks only the load; the texts of the store and the atomic must carry no flags.
    EXPECT_NE(ir.find("ImageLoad{index 1, Texture2D, R32Uint, flags Coherent, binding 0.1}"), std::string::npos)
        << ir;
    EXPECT_NE(ir.find("ImageAtomic{Texture2D, R32Uint, binding 0.1}"), std::string::npos) << ir;

    const std::vector<TextureDescriptor> images = fixture.Harness().Resources.GetImageDescriptors();
    // A second entry would mean that one of the uses was declared separately. The assertion also
    // guards the accesses to images[0].
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Binding, 1);
    EXPECT_EQ(images[0].Handle, 4);
    // The lines name no constant buffer slot for the handle, which is recorded as -1.
    EXPECT_EQ(images[0].CbufSlot, -1);
    EXPECT_EQ(images[0].Type, SamplerType::Texture2D);
    // Images are read at integer coordinates, which cannot be rescaled once
    // the image is written; the store and the coherent load are both kept.
    EXPECT_EQ(images[0].Flags, TextureUsageFlags::NeedsScaleValue | TextureUsageFlags::ResScaleUnsupported |
                                   TextureUsageFlags::ImageStore | TextureUsageFlags::ImageCoherent);
    // Surface images are kept apart from textures, so nothing may show up in this list.
    EXPECT_TRUE(fixture.Harness().Resources.GetTextureDescriptors().empty());
}

// A bindless form reads its handle from the register SrcC at run time, so there is no fixed handle
// to declare. The lines cover a load, a store and an atomic.
TEST(InstEmitSurfaceImages, BindlessFormsDeclareNoImage) {
    InstEmitFixture fixture;
    fixture.Emit("SuldB Dest=R1 SrcA=R2 SrcC=R8 Dim=1 ComponentMask=3");
    fixture.Emit("SustDB Dest=R8 SrcA=R2 SrcC=R12 Dim=1 Size=2");
    fixture.Emit("SuatomCasB Dest=R1 SrcA=R2 SrcB=R6 SrcC=R9 Dim=3 Size=0");
    EXPECT_TRUE(fixture.Harness().Resources.GetImageDescriptors().empty());
    // A line with an invalid dimension emits nothing and logs a message, so this rules out that
    // descriptors are absent for that reason.
    EXPECT_TRUE(fixture.Accessor().Messages.empty());
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
