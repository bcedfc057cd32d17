/*
 * Checks the F2F, F2I, I2F and I2I conversions on two levels: the exact IR text emitted for an
 * instruction, and the register values that the emitted IR computes. For the first level,
 * ConversionCase rows in four suites run through one parameterized body, which translates a line
 * with an InstEmitFixture and compares the result. For the second, RunCase rows give registers
 * before and after, and Testing::ExpectRun does the work. Conversions that throw or log a message
 * have their own tests, because the table body accepts neither. The last test sweeps all twelve
 * forms for failures other than the one that is allowed.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitConversion.h"

#include <gtest/gtest.h>

#include <string>

#include "InstEmitFixture.h"
#include "InstEmitRun.h"
#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using Testing::CaseName;
using Testing::InstEmitFixture;

// One row of the IR text tables. Rows fill it by position and all three fields have the same type,
// so a swapped pair would still compile and show up only when the test runs. The pointers refer to
// string literals, which live as long as the program, so copying a row is cheap and leaves nothing
// dangling.
struct ConversionCase {
    // Not read by the test body; it serves CaseName, the name generator passed to the suites.
    // GoogleTest requires generated names to be unique within one instantiation and to hold only
    // letters, digits and underscores, so a new row needs a name of that form.
    const char* Name;
    // The mnemonic and operands, then Field=value pairs. A field may be left out: without ByteSel
    // the expected text extracts from bit 0, and without Sat it has no clamp. Constant operands
    // give a byte offset while the IR counts words, so c[1][8] is printed as cb1[2]. An immediate
    // may be the raw 20-bit field, as in 0x3FF80, or a float such as -2.5, which is printed as its
    // bits 0xc0200000.
    const char* Line;
    // The complete IR, one operation to a line. Temporaries are numbered in the order of emission,
    // so one added operation renumbers those after it and changes the rows that contain it.
    // Results that nobody reads count too: unpacking a binary16 source always lists both halves,
    // even though one is used. The text carries no signedness for constants, which is why the
    // unsigned maximum 0xFFFFFFFF appears as -1 in U32ToU32Sat.
    const char* Expected;
};

// Empty because TestWithParam already supplies GetParam(). The four IR text suites instantiate
// this one class under different prefixes, so a change to the body below affects F2F, F2I, I2F and
// I2I rows alike.
class ConversionForms : public ::testing::TestWithParam<ConversionCase> {};

// Comparing the whole text pins the order of the steps as well as their presence: a clamp placed
// before the rounding, or an extra copy, fails the row. The source line is added to a mismatch
// report so that the failing encoding can be seen without looking up the row.
TEST_P(ConversionForms, EmitTheIrSequence) {
    // Built inside the body so that a row starts with no operations and no messages. The expected
    // texts rely on this, since they all number their temporaries from %0.
    InstEmitFixture fixture;
    EXPECT_EQ(fixture.Emit(GetParam().Line), GetParam().Expected) << GetParam().Line;
    // A row therefore also states that its conversion is silent. An instruction that logs, such as
    // F2I to U64, cannot be put in these tables even if its IR text is right. F2I to S64 can,
    // because it logs nothing.
    EXPECT_TRUE(fixture.Accessor().Messages.empty());
}

// Float formats: 1 F16, 2 F32, 3 F64. F2F rounding: 4 nearest, 5 down, 6 up,
// 7 toward zero.
INSTANTIATE_TEST_SUITE_P(
    F2f, ConversionForms,
    ::testing::Values(
        ConversionCase{"F32Floor", "F2fR R1, R2 SrcFmt=2 DstFmt=2 RoundMode=5",
                       "%0 = Floor.FP32 R2\n"
                       "R1 = Copy %0\n"},
        ConversionCase{"F32Round", "F2fR R1, R2 SrcFmt=2 DstFmt=2 RoundMode=4",
                       "%0 = Round.FP32 R2\n"
                       "R1 = Copy %0\n"},
        ConversionCase{"F32Ceiling", "F2fR R1, R2 SrcFmt=2 DstFmt=2 RoundMode=6",
                       "%0 = Ceiling.FP32 R2\n"
                       "R1 = Copy %0\n"},
        // Modifiers first, |x| before -x; the clamp last.
        ConversionCase{"F32TruncateModifiersSat", "F2fR R1, R2 SrcFmt=2 DstFmt=2 RoundMode=7 AbsB=1 NegB=1 Sat=1",
                       "%0 = Absolute.FP32 R2\n"
                       "%1 = Negate.FP32 %0\n"
                       "%2 = Truncate.FP32 %1\n"
                       "%3 = Clamp.FP32 %2, 0, 0x3f800000\n"
                       "R1 = Copy %3\n"},
        // Rounding modes 0-3 append nothing.
        ConversionCase{"F32RoundMode1", "F2fR R1, R2 SrcFmt=2 DstFmt=2 RoundMode=1", "R1 = Copy R2\n"},
        // Between formats the rounding mode is not used.
        ConversionCase{"F64ToF32IgnoresRounding", "F2fR R1, R2 SrcFmt=3 DstFmt=2 RoundMode=7",
                       "%0 = PackDouble2x32 R2, R3\n"
                       "%1 = ConvertFP64ToFP32 %0\n"
                       "R1 = Copy %1\n"},
        ConversionCase{"F32ToF64", "F2fR R0, R2 SrcFmt=2 DstFmt=3",
                       "%0 = ConvertFP32ToFP64 R2\n"
                       "%1 = UnpackDouble2x32 %0\n"
                       "R0 = Copy %1\n"
                       "%2 = UnpackDouble2x32{index 1} %0\n"
                       "R1 = Copy %2\n"},
        // Sh reads the high half; a binary16 is single precision in the IR.
        ConversionCase{"F16HighToF32", "F2fR R1, R2 SrcFmt=1 DstFmt=2 Sh=1",
                       "%0 = UnpackHalf2x16 R2\n"
                       "%1 = UnpackHalf2x16{index 1} R2\n"
                       "R1 = Copy %1\n"},
        // A binary16 result goes to bits 0-15, zero to bits 16-31.
        ConversionCase{"F32ToF16", "F2fR R1, R2 SrcFmt=2 DstFmt=1",
                       "%0 = PackHalf2x16 R2, 0\n"
                       "R1 = Copy %0\n"},
        ConversionCase{"F16FloorAndSat", "F2fR R1, R2 SrcFmt=1 DstFmt=1 RoundMode=5 Sat=1",
                       "%0 = UnpackHalf2x16 R2\n"
                       "%1 = UnpackHalf2x16{index 1} R2\n"
                       "%2 = Floor.FP32 %0\n"
                       "%3 = Clamp.FP32 %2, 0, 0x3f800000\n"
                       "%4 = PackHalf2x16 %3, 0\n"
                       "R1 = Copy %4\n"},
        // A binary16 widens to a double through single precision ...
        ConversionCase{"F16ToF64", "F2fR R0, R2 SrcFmt=1 DstFmt=3",
                       "%0 = UnpackHalf2x16 R2\n"
                       "%1 = UnpackHalf2x16{index 1} R2\n"
                       "%2 = ConvertFP32ToFP64 %0\n"
                       "%3 = UnpackDouble2x32 %2\n"
                       "R0 = Copy %3\n"
                       "%4 = UnpackDouble2x32{index 1} %2\n"
                       "R1 = Copy %4\n"},
        // ... and a double narrows to a binary16 the same way.
        ConversionCase{"F64ToF16", "F2fR R1, R2 SrcFmt=3 DstFmt=1",
                       "%0 = PackDouble2x32 R2, R3\n"
                       "%1 = ConvertFP64ToFP32 %0\n"
                       "%2 = PackHalf2x16 %1, 0\n"
                       "R1 = Copy %2\n"},
        // A destination format without a member is written as a double, so
        // the value is made a double first.
        ConversionCase{"F32ToFormat0", "F2fR R0, R2 SrcFmt=2 DstFmt=0",
                       "%0 = ConvertFP32ToFP64 R2\n"
                       "%1 = UnpackDouble2x32 %0\n"
                       "R0 = Copy %1\n"
                       "%2 = UnpackDouble2x32{index 1} %0\n"
                       "R1 = Copy %2\n"},
        // The double immediate: the constant 0 low, Imm20 << 12 high.
        ConversionCase{"F2fIF64Round", "F2fI R0, 0x3FF80 SrcFmt=3 DstFmt=3 RoundMode=4",
                       "%0 = PackDouble2x32 0, 0x3ff80000\n"
                       "%1 = Round.FP64 %0\n"
                       "%2 = UnpackDouble2x32 %1\n"
                       "R0 = Copy %2\n"
                       "%3 = UnpackDouble2x32{index 1} %1\n"
                       "R1 = Copy %3\n"},
        ConversionCase{"F2fIF16", "F2fI R1, 0x3C003 SrcFmt=1 DstFmt=2 Sh=1",
                       "%0 = UnpackHalf2x16 0x3c003000\n"
                       "%1 = UnpackHalf2x16{index 1} 0x3c003000\n"
                       "R1 = Copy %1\n"},
        ConversionCase{"F2fCF32ToF64Sat", "F2fC R0, c[1][8] SrcFmt=2 DstFmt=3 Sat=1",
                       "%0 = ConvertFP32ToFP64 cb1[2]\n"
                       "%1 = PackDouble2x32 0, 0\n"
                       "%2 = PackDouble2x32 0, 0x3ff00000\n"
                       "%3 = Clamp.FP64 %0, %1, %2\n"
                       "%4 = UnpackDouble2x32 %3\n"
                       "R0 = Copy %4\n"
                       "%5 = UnpackDouble2x32{index 1} %3\n"
                       "R1 = Copy %5\n"},
        ConversionCase{"F2fCF64", "F2fC R0, c[1][8] SrcFmt=3 DstFmt=3 NegB=1",
                       "%0 = PackDouble2x32 cb1[2], cb1[3]\n"
                       "%1 = Negate.FP64 %0\n"
                       "%2 = UnpackDouble2x32 %1\n"
                       "R0 = Copy %2\n"
                       "%3 = UnpackDouble2x32{index 1} %1\n"
                       "R1 = Copy %3\n"},
        ConversionCase{"F2fCF16", "F2fC R1, c[1][8] SrcFmt=1 DstFmt=1",
                       "%0 = UnpackHalf2x16 cb1[2]\n"
                       "%1 = UnpackHalf2x16{index 1} cb1[2]\n"
                       "%2 = PackHalf2x16 %0, 0\n"
                       "R1 = Copy %2\n"}),
    CaseName<ConversionCase>);

// Integer formats of F2I: 1 U16, 2 U32, 3 U64, 5 S16, 6 S32, 7 S64. Rounding:
// 0 nearest, 1 down, 2 up, 3 toward zero.
INSTANTIATE_TEST_SUITE_P(
    F2i, ConversionForms,
    ::testing::Values(
        // An unsigned result takes the maximum with 0 first.
        ConversionCase{"F32ToU32", "F2iR R1, R2 SrcFmt=2 IDstFmt=2 RoundMode=0",
                       "%0 = Round.FP32 R2\n"
                       "%1 = Maximum.FP32 %0, 0\n"
                       "%2 = ConvertFP32ToU32 %1\n"
                       "R1 = Copy %2\n"},
        ConversionCase{"F32ToS32", "F2iR R1, R2 SrcFmt=2 IDstFmt=6 RoundMode=3 AbsB=1 NegB=1",
                       "%0 = Absolute.FP32 R2\n"
                       "%1 = Negate.FP32 %0\n"
                       "%2 = Truncate.FP32 %1\n"
                       "%3 = ConvertFP32ToS32 %2\n"
                       "R1 = Copy %3\n"},
        ConversionCase{"F32ToS16", "F2iR R1, R2 SrcFmt=2 IDstFmt=5 RoundMode=1",
                       "%0 = Floor.FP32 R2\n"
                       "%1 = ConvertFP32ToS32 %0\n"
                       "%2 = Clamp %1, -32768, 32767\n"
                       "R1 = Copy %2\n"},
        ConversionCase{"F32ToU16", "F2iR R1, R2 SrcFmt=2 IDstFmt=1 RoundMode=2",
                       "%0 = Ceiling.FP32 R2\n"
                       "%1 = Maximum.FP32 %0, 0\n"
                       "%2 = ConvertFP32ToU32 %1\n"
                       "%3 = ClampU32 %2, 0, 65535\n"
                       "R1 = Copy %3\n"},
        // A double's zero for the maximum is a pack of two zero words.
        ConversionCase{"F64ToU32", "F2iR R1, R2 SrcFmt=3 IDstFmt=2 RoundMode=3",
                       "%0 = PackDouble2x32 R2, R3\n"
                       "%1 = Truncate.FP64 %0\n"
                       "%2 = PackDouble2x32 0, 0\n"
                       "%3 = Maximum.FP64 %1, %2\n"
                       "%4 = ConvertFP64ToU32 %3\n"
                       "R1 = Copy %4\n"},
        // S64 converts to a signed 32-bit value in one register, without a message.
        ConversionCase{"F64ToS64", "F2iR R1, R2 SrcFmt=3 IDstFmt=7 RoundMode=0",
                       "%0 = PackDouble2x32 R2, R3\n"
                       "%1 = Round.FP64 %0\n"
                       "%2 = ConvertFP64ToS32 %1\n"
                       "R1 = Copy %2\n"},
        ConversionCase{"F16HighToS32", "F2iR R1, R2 SrcFmt=1 IDstFmt=6 RoundMode=3 Sh=1",
                       "%0 = UnpackHalf2x16 R2\n"
                       "%1 = UnpackHalf2x16{index 1} R2\n"
                       "%2 = Truncate.FP32 %1\n"
                       "%3 = ConvertFP32ToS32 %2\n"
                       "R1 = Copy %3\n"},
        // Formats 0 and 4 name nothing: unsigned, unclamped.
        ConversionCase{"F32ToFormat4", "F2iR R1, R2 SrcFmt=2 IDstFmt=4 RoundMode=3",
                       "%0 = Truncate.FP32 R2\n"
                       "%1 = Maximum.FP32 %0, 0\n"
                       "%2 = ConvertFP32ToU32 %1\n"
                       "R1 = Copy %2\n"},
        ConversionCase{"F2iI", "F2iI R1, -2.5 SrcFmt=2 IDstFmt=6 RoundMode=0",
                       "%0 = Round.FP32 0xc0200000\n"
                       "%1 = ConvertFP32ToS32 %0\n"
                       "R1 = Copy %1\n"},
        ConversionCase{"F2iC", "F2iC R1, c[2][4] SrcFmt=2 IDstFmt=6 RoundMode=3",
                       "%0 = Truncate.FP32 cb2[1]\n"
                       "%1 = ConvertFP32ToS32 %0\n"
                       "R1 = Copy %1\n"}),
    CaseName<ConversionCase>);

// Integer formats of I2F and I2I: 0 U8, 1 U16, 2 U32, 4 S8, 5 S16, 6 S32.
INSTANTIATE_TEST_SUITE_P(
    I2f, ConversionForms,
    ::testing::Values(
        ConversionCase{"S32ToF32", "I2fR R1, R2 ISrcFmt=6 DstFmt=2",
                       "%0 = ConvertS32ToFP32 R2\n"
                       "R1 = Copy %0\n"},
        ConversionCase{"U32ToF64", "I2fR R0, R2 ISrcFmt=2 DstFmt=3",
                       "%0 = ConvertU32ToFP64 R2\n"
                       "%1 = UnpackDouble2x32 %0\n"
                       "R0 = Copy %1\n"
                       "%2 = UnpackDouble2x32{index 1} %0\n"
                       "R1 = Copy %2\n"},
        // The whole register is negated before byte 2 is taken, sign-extended.
        ConversionCase{"S8Byte2Negated", "I2fR R1, R2 ISrcFmt=4 DstFmt=2 ByteSel=2 NegB=1",
                       "%0 = Negate R2\n"
                       "%1 = BitfieldExtractS32 %0, 16, 8\n"
                       "%2 = ConvertS32ToFP32 %1\n"
                       "R1 = Copy %2\n"},
        ConversionCase{"U16Byte1Absolute", "I2fR R1, R2 ISrcFmt=1 DstFmt=2 ByteSel=1 AbsB=1",
                       "%0 = Absolute R2\n"
                       "%1 = BitfieldExtractU32 %0, 8, 16\n"
                       "%2 = ConvertU32ToFP32 %1\n"
                       "R1 = Copy %2\n"},
        // A 16-bit part at byte 3 stops at bit 31.
        ConversionCase{"S16Byte3", "I2fR R1, R2 ISrcFmt=5 DstFmt=2 ByteSel=3",
                       "%0 = BitfieldExtractS32 R2, 24, 8\n"
                       "%1 = ConvertS32ToFP32 %0\n"
                       "R1 = Copy %1\n"},
        // The immediate is sign-extended from its bit 19: 0xFFFFF is -1.
        ConversionCase{"I2fIMinusOne", "I2fI R1, 0xFFFFF ISrcFmt=6 DstFmt=2",
                       "%0 = ConvertS32ToFP32 -1\n"
                       "R1 = Copy %0\n"},
        ConversionCase{"I2fCU8ToF16", "I2fC R1, c[1][4] ISrcFmt=0 DstFmt=1",
                       "%0 = BitfieldExtractU32 cb1[1], 0, 8\n"
                       "%1 = ConvertU32ToFP32 %0\n"
                       "%2 = PackHalf2x16 %1, 0\n"
                       "R1 = Copy %2\n"},
        // A destination format without a member is written as a double.
        ConversionCase{"S32ToFormat0", "I2fR R0, R2 ISrcFmt=6 DstFmt=0",
                       "%0 = ConvertS32ToFP64 R2\n"
                       "%1 = UnpackDouble2x32 %0\n"
                       "R0 = Copy %1\n"
                       "%2 = UnpackDouble2x32{index 1} %0\n"
                       "R1 = Copy %2\n"},
        // Source format 7 is signed, 3 unsigned; neither is extracted.
        ConversionCase{"Format7IsSigned", "I2fR R1, R2 ISrcFmt=7 DstFmt=2 ByteSel=1",
                       "%0 = ConvertS32ToFP32 R2\n"
                       "R1 = Copy %0\n"},
        ConversionCase{"Format3IsUnsigned", "I2fR R1, R2 ISrcFmt=3 DstFmt=2 ByteSel=1",
                       "%0 = ConvertU32ToFP32 R2\n"
                       "R1 = Copy %0\n"}),
    CaseName<ConversionCase>);

// The formats are those listed above for I2F. The part is extracted with the source's signedness
// at bit 8 * ByteSel, then come the modifiers, the clamp and the copy; I2F differs in applying its
// modifiers before the extraction. The source also picks the clamp, Clamp for signed and ClampU32
// for unsigned, and the bounds are the destination's range cut to what the source type can hold.
// S32 to U32 thus uses 0 to 0x7fffffff: an upper bound of 0xFFFFFFFF would be -1 in a signed
// comparison. Saturating to the same 32-bit format still emits a clamp, although it changes no
// value.
INSTANTIATE_TEST_SUITE_P(
    I2i, ConversionForms,
    ::testing::Values(
        // A signed source saturates to an unsigned format as a signed value:
        // negative values become 0.
        ConversionCase{"S16ToU8Sat", "I2iR R1, R2 ISrcFmt=5 IDstFmt=0 Sat=1",
                       "%0 = BitfieldExtractS32 R2, 0, 16\n"
                       "%1 = Clamp %0, 0, 255\n"
                       "R1 = Copy %1\n"},
        // Without saturation the whole sign-extended value is written.
        ConversionCase{"S16ToU8", "I2iR R1, R2 ISrcFmt=5 IDstFmt=0",
                       "%0 = BitfieldExtractS32 R2, 0, 16\n"
                       "R1 = Copy %0\n"},
        ConversionCase{"U8Byte3ToU16Sat", "I2iR R1, R2 ISrcFmt=0 IDstFmt=1 ByteSel=3 Sat=1",
                       "%0 = BitfieldExtractU32 R2, 24, 8\n"
                       "%1 = ClampU32 %0, 0, 65535\n"
                       "R1 = Copy %1\n"},
        ConversionCase{"S32ToS8Sat", "I2iR R1, R2 ISrcFmt=6 IDstFmt=4 Sat=1",
                       "%0 = Clamp R2, -128, 127\n"
                       "R1 = Copy %0\n"},
        ConversionCase{"S32ToS16Sat", "I2iR R1, R2 ISrcFmt=6 IDstFmt=5 Sat=1",
                       "%0 = Clamp R2, -32768, 32767\n"
                       "R1 = Copy %0\n"},
        ConversionCase{"U32ToU32Sat", "I2iR R1, R2 ISrcFmt=2 IDstFmt=2 Sat=1",
                       "%0 = ClampU32 R2, 0, -1\n"
                       "R1 = Copy %0\n"},
        ConversionCase{"S32ToS32Sat", "I2iR R1, R2 ISrcFmt=6 IDstFmt=6 Sat=1",
                       "%0 = Clamp R2, 0x80000000, 0x7fffffff\n"
                       "R1 = Copy %0\n"},
        // S32 to U32: negative values become 0, the rest stay.
        ConversionCase{"S32ToU32Sat", "I2iR R1, R2 ISrcFmt=6 IDstFmt=2 Sat=1",
                       "%0 = Clamp R2, 0, 0x7fffffff\n"
                       "R1 = Copy %0\n"},
        // An unsigned source saturates to a signed format as an unsigned
        // value: 0xFFFFFFFF becomes 0x7FFFFFFF.
        ConversionCase{"U32ToS32Sat", "I2iR R1, R2 ISrcFmt=2 IDstFmt=6 Sat=1",
                       "%0 = ClampU32 R2, 0, 0x7fffffff\n"
                       "R1 = Copy %0\n"},
        ConversionCase{"U16ToS8Sat", "I2iR R1, R2 ISrcFmt=1 IDstFmt=4 Sat=1",
                       "%0 = BitfieldExtractU32 R2, 0, 16\n"
                       "%1 = ClampU32 %0, 0, 127\n"
                       "R1 = Copy %1\n"},
        // |x| and -x act on the extracted part; the flags on the result.
        ConversionCase{"S8Byte1ModifiersFlags", "I2iR R1, R2 ISrcFmt=4 IDstFmt=6 ByteSel=1 AbsB=1 NegB=1 WriteCC=1",
                       "%0 = BitfieldExtractS32 R2, 8, 8\n"
                       "%1 = Absolute %0\n"
                       "%2 = Negate %1\n"
                       "R1 = Copy %2\n"
                       "%3 = CompareEqual %2, 0\n"
                       "Z = Copy %3\n"
                       "%4 = CompareLess %2, 0\n"
                       "N = Copy %4\n"},
        ConversionCase{"I2iI", "I2iI R1, 0x80000 ISrcFmt=6 IDstFmt=6", "R1 = Copy 0xfff80000\n"},
        ConversionCase{"I2iC", "I2iC R1, c[3][0] ISrcFmt=5 IDstFmt=5 ByteSel=2",
                       "%0 = BitfieldExtractS32 cb3[0], 16, 16\n"
                       "R1 = Copy %0\n"}),
    CaseName<ConversionCase>);

// A source format of 0 names no float format: the translation fails.
TEST(Conversion, FloatSourceFormatZeroIsRejected) {
    // These are the register, immediate and constant forms of F2F and F2I, the two instructions
    // here that read a float source. The destination formats are valid ones, F32 and S32, so the
    // source format is the only thing left to reject.
    for (const char* line : {"F2fR R1, R2 SrcFmt=0 DstFmt=2", "F2fI R1, 0 SrcFmt=0 DstFmt=2",
                             "F2fC R1, c[0][0] SrcFmt=0 DstFmt=2", "F2iR R1, R2 SrcFmt=0 IDstFmt=6",
                             "F2iI R1, 0 SrcFmt=0 IDstFmt=6", "F2iC R1, c[0][0] SrcFmt=0 IDstFmt=6"}) {
        // A new fixture for each line keeps the check for an empty operation list, at the end of
        // the loop body, from seeing what an earlier line left behind.
        InstEmitFixture fixture;
        // The handler keeps the exception object because its message is checked as well as its
        // type. An exception of an unrelated type is not caught here and fails the test, ending
        // the loop early.
        try {
            fixture.Emit(line);
            // Reached only when Emit returns normally. The failure is non-fatal, so the remaining
            // forms are still tried and a single run shows which of them accept the format.
            ADD_FAILURE() << line;
        } catch (const Common::ArgumentException& error) {
            // The std::string makes this a comparison of characters; two plain char pointers would
            // be compared by address. The format is reported as the number 0 because it has no
            // name to print. The same text is the one allowed failure in EveryFormEmitsAnyWord, so
            // rewording the message means changing both places.
            EXPECT_EQ(std::string(error.what()), "Invalid floating point type \"0\".") << line;
        }
        // The format has to be rejected before the first operation is appended. An emitter that
        // applied a modifier or rounding first and threw afterwards would leave part of an
        // instruction in the context and fail here.
        EXPECT_TRUE(fixture.Context().Operations.empty()) << line;
    }
}

// U64 takes the same path as U32: round, take the maximum with 0, convert to an unsigned 32-bit
// value. One register, R1, is written, so no high word is produced, and the message is the only
// sign of the narrowing. S64 narrows in a similar way but silently, as the F64ToS64 row shows.
TEST(Conversion, F2iToU64LogsAndConvertsToU32) {
    InstEmitFixture fixture;
    EXPECT_EQ(fixture.Emit("F2iR R1, R2 SrcFmt=2 IDstFmt=3 RoundMode=3"),
              "%0 = Truncate.FP32 R2\n"
              "%1 = Maximum.FP32 %0, 0\n"
              "%2 = ConvertFP32ToU32 %1\n"
              "R1 = Copy %2\n");
    // Fatal on purpose of the next line, which indexes element 0 and would read past the end of an
    // empty list. The exact count also catches a message that is logged twice.
    ASSERT_EQ(fixture.Accessor().Messages.size(), 1u);
    // Looks for the quoted format name alone, so the rest of the wording may change without
    // breaking the test. The quotes are part of the search, which means that the name must appear
    // as a complete quoted item.
    EXPECT_NE(fixture.Accessor().Messages[0].find("\"U64\""), std::string::npos);
}

// I2I with a format that names nothing writes neither the destination nor
// the flags.
TEST(Conversion, I2iWithoutFormatMemberLogsAndEmitsNothing) {
    // No field for the expected IR is needed, since both rows expect none. The message names a
    // format where it has a name and gives the bare number otherwise: source 4 is printed as S8,
    // but source 3 and destination 7 stay digits.
    struct Case {
        const char* Line;
        const char* Message;
    };
    // The first row has an unnamed source and the second an unnamed destination, so either side
    // alone must be enough to stop the instruction. WriteCC=1 is set in both so that a stray write
    // to Z or N would show in the text. I2F behaves differently: it takes source formats 3 and 7
    // as whole 32-bit values and converts them.
    for (const Case& test : {Case{"I2iR R1, R2 ISrcFmt=3 IDstFmt=6 Sat=1 WriteCC=1",
                                  "Invalid I2I conversion from \"3\" to \"S32\"."},
                             Case{"I2iR R1, R2 ISrcFmt=4 IDstFmt=7 WriteCC=1",
                                  "Invalid I2I conversion from \"S8\" to \"7\"."}}) {
        InstEmitFixture fixture;
        // An empty text means that R1 keeps its old value as well: the instruction has no effect
        // beyond the logged message, and no exception leaves Emit.
        EXPECT_EQ(fixture.Emit(test.Line), "") << test.Line;
        // Guards the index below. ASSERT_EQ returns from the whole test function, so a wrong count
        // in the first row also skips the second.
        ASSERT_EQ(fixture.Accessor().Messages.size(), 1u);
        EXPECT_EQ(fixture.Accessor().Messages[0], test.Message);
    }
}

// What the emitted conversions compute at the limits of their formats.
class ConversionRuns : public ::testing::TestWithParam<Testing::RunCase> {};

// As the rows below show, a RunCase holds a name, an instruction, the registers set beforehand and
// the registers expected afterwards. Registers are raw 32-bit words, so floats are passed through
// FloatBits and negative integers appear in two's complement, for example -5 as 0xFFFFFFFB.
TEST_P(ConversionRuns, Compute) {
    Testing::ExpectRun(GetParam());
}

using Testing::FloatBits;
using Testing::Gpr;
using Testing::RunCase;

// Positive infinity in binary32: all exponent bits set, fraction zero. As a source it makes F2I to
// U32 give 0xFFFFFFFF, and its binary16 counterpart is 0x7C00.
constexpr uint32_t Infinity = 0x7F800000u;
// A quiet NaN in binary32: all exponent bits and the top fraction bit set. It must become 0 in F2I
// to U32, unlike infinity, which goes to the maximum.
constexpr uint32_t NaN = 0x7FC00000u;

// Inputs are chosen so that a wrong step changes the result. 0xFFFFFF38 is -200 and clamps to
// -128, 0xFFFFFF80. In 0x0001F234 the set bit 16 must be dropped and bit 15 extended, giving
// 0xFFFFF234. Of the roundings of -2.5, only down gives -3; nearest gives -2 because a tie goes to
// the even number. 0xC0003C00 holds -2.0 above 1.0, so reading the wrong half shows at once. The
// top byte 0xAB is 171, or -85 when signed. 0xFFFFFFFF has no exact binary32 form and rounds up to
// 4294967296.
INSTANTIATE_TEST_SUITE_P(
    Values, ConversionRuns,
    ::testing::Values(
        // I2I with saturation reads the source with its own signedness:
        // U8 from S8 of -1 is 0, S32 from U32 of 0xFFFFFFFF is 0x7FFFFFFF.
        RunCase{"I2iU8FromS8MinusOne", "I2iR R1, R2 ISrcFmt=4 IDstFmt=0 Sat=1", {{Gpr(2), 0xFFFFFFFFu}},
                {{Gpr(1), 0u}}},
        RunCase{"I2iS32FromU32Max", "I2iR R1, R2 ISrcFmt=2 IDstFmt=6 Sat=1", {{Gpr(2), 0xFFFFFFFFu}},
                {{Gpr(1), 0x7FFFFFFFu}}},
        RunCase{"I2iU32FromS32Negative", "I2iR R1, R2 ISrcFmt=6 IDstFmt=2 Sat=1", {{Gpr(2), 0xFFFFFFFBu}},
                {{Gpr(1), 0u}}},
        RunCase{"I2iU32FromS32Max", "I2iR R1, R2 ISrcFmt=6 IDstFmt=2 Sat=1", {{Gpr(2), 0x7FFFFFFFu}},
                {{Gpr(1), 0x7FFFFFFFu}}},
        RunCase{"I2iS8FromU16Max", "I2iR R1, R2 ISrcFmt=1 IDstFmt=4 Sat=1", {{Gpr(2), 0x0000FFFFu}},
                {{Gpr(1), 127u}}},
        RunCase{"I2iU8FromS16Positive", "I2iR R1, R2 ISrcFmt=5 IDstFmt=0 Sat=1", {{Gpr(2), 0x00000123u}},
                {{Gpr(1), 255u}}},
        // Same signedness clamps to the destination's range.
        RunCase{"I2iS8FromS32Low", "I2iR R1, R2 ISrcFmt=6 IDstFmt=4 Sat=1", {{Gpr(2), 0xFFFFFF38u}},
                {{Gpr(1), 0xFFFFFF80u}}},
        RunCase{"I2iU16FromU32High", "I2iR R1, R2 ISrcFmt=2 IDstFmt=1 Sat=1", {{Gpr(2), 70000u}},
                {{Gpr(1), 65535u}}},
        // Without saturation the sign-extended 16-bit part is written whole.
        RunCase{"I2iS16Unsaturated", "I2iR R1, R2 ISrcFmt=5 IDstFmt=0", {{Gpr(2), 0x0001F234u}},
                {{Gpr(1), 0xFFFFF234u}}},
        // F2I to an unsigned format: negative values, -0.0 and NaN give 0.
        RunCase{"F2iU32Negative", "F2iR R1, R2 SrcFmt=2 IDstFmt=2 RoundMode=3", {{Gpr(2), FloatBits(-3.5f)}},
                {{Gpr(1), 0u}}},
        RunCase{"F2iU32MinusZero", "F2iR R1, R2 SrcFmt=2 IDstFmt=2 RoundMode=0", {{Gpr(2), 0x80000000u}},
                {{Gpr(1), 0u}}},
        RunCase{"F2iU32NaN", "F2iR R1, R2 SrcFmt=2 IDstFmt=2 RoundMode=0", {{Gpr(2), NaN}}, {{Gpr(1), 0u}}},
        RunCase{"F2iU32Infinity", "F2iR R1, R2 SrcFmt=2 IDstFmt=2 RoundMode=3", {{Gpr(2), Infinity}},
                {{Gpr(1), 0xFFFFFFFFu}}},
        // 16-bit formats clamp after the conversion.
        RunCase{"F2iS16High", "F2iR R1, R2 SrcFmt=2 IDstFmt=5 RoundMode=3", {{Gpr(2), FloatBits(40000.0f)}},
                {{Gpr(1), 32767u}}},
        RunCase{"F2iS16Low", "F2iR R1, R2 SrcFmt=2 IDstFmt=5 RoundMode=3", {{Gpr(2), FloatBits(-40000.0f)}},
                {{Gpr(1), 0xFFFF8000u}}},
        RunCase{"F2iU16High", "F2iR R1, R2 SrcFmt=2 IDstFmt=1 RoundMode=3", {{Gpr(2), FloatBits(1.0e6f)}},
                {{Gpr(1), 65535u}}},
        RunCase{"F2iU16Negative", "F2iR R1, R2 SrcFmt=2 IDstFmt=1 RoundMode=3", {{Gpr(2), FloatBits(-1.0f)}},
                {{Gpr(1), 0u}}},
        // The four roundings of -2.5.
        RunCase{"F2iRoundNearestEven", "F2iR R1, R2 SrcFmt=2 IDstFmt=6 RoundMode=0", {{Gpr(2), FloatBits(-2.5f)}},
                {{Gpr(1), 0xFFFFFFFEu}}},
        RunCase{"F2iRoundDown", "F2iR R1, R2 SrcFmt=2 IDstFmt=6 RoundMode=1", {{Gpr(2), FloatBits(-2.5f)}},
                {{Gpr(1), 0xFFFFFFFDu}}},
        RunCase{"F2iRoundUp", "F2iR R1, R2 SrcFmt=2 IDstFmt=6 RoundMode=2", {{Gpr(2), FloatBits(-2.5f)}},
                {{Gpr(1), 0xFFFFFFFEu}}},
        RunCase{"F2iRoundTowardZero", "F2iR R1, R2 SrcFmt=2 IDstFmt=6 RoundMode=3", {{Gpr(2), FloatBits(-2.5f)}},
                {{Gpr(1), 0xFFFFFFFEu}}},
        // The high binary16 half -2.0 as a single; 1.0 as a binary16 in bits 0-15.
        RunCase{"F2fHighHalf", "F2fR R1, R2 SrcFmt=1 DstFmt=2 Sh=1", {{Gpr(2), 0xC0003C00u}},
                {{Gpr(1), FloatBits(-2.0f)}}},
        RunCase{"F2fToHalf", "F2fR R1, R2 SrcFmt=2 DstFmt=1", {{Gpr(2), FloatBits(1.0f)}}, {{Gpr(1), 0x3C00u}}},
        RunCase{"F2fMinusZeroToHalf", "F2fR R1, R2 SrcFmt=2 DstFmt=1", {{Gpr(2), 0x80000000u}},
                {{Gpr(1), 0x8000u}}},
        RunCase{"F2fInfinityToHalf", "F2fR R1, R2 SrcFmt=2 DstFmt=1", {{Gpr(2), Infinity}}, {{Gpr(1), 0x7C00u}}},
        // Floor of 1.75, then the clamp: 1.0.
        RunCase{"F2fSaturate", "F2fR R1, R2 SrcFmt=2 DstFmt=2 RoundMode=5 Sat=1", {{Gpr(2), FloatBits(1.75f)}},
                {{Gpr(1), FloatBits(1.0f)}}},
        // I2F of a sign-extended byte and of a 16-bit part at byte 3.
        RunCase{"I2fSignedByte2", "I2fR R1, R2 ISrcFmt=4 DstFmt=2 ByteSel=2", {{Gpr(2), 0x00FF0000u}},
                {{Gpr(1), FloatBits(-1.0f)}}},
        RunCase{"I2fS16Byte3", "I2fR R1, R2 ISrcFmt=5 DstFmt=2 ByteSel=3", {{Gpr(2), 0xAB001234u}},
                {{Gpr(1), FloatBits(-85.0f)}}},
        RunCase{"I2fU32Max", "I2fR R1, R2 ISrcFmt=2 DstFmt=2", {{Gpr(2), 0xFFFFFFFFu}},
                {{Gpr(1), FloatBits(4294967296.0f)}}}),
    CaseName<RunCase>);

// Only a float source format of 0 may stop a conversion.
TEST(Conversion, EveryFormEmitsAnyWord) {
    // The first list has the register, immediate and constant forms of the four instructions, and
    // the second holds the one failure text that is tolerated. Unnamed integer formats and unnamed
    // float destinations are not on that list, so they have to be handled without an exception, as
    // the rows and the I2I test above expect. A new conversion form has to be added here by hand
    // to be covered.
    Testing::ExpectFormsEmitAnyWord({"F2fR", "F2fI", "F2fC", "F2iR", "F2iI", "F2iC", "I2fR", "I2fI", "I2fC", "I2iR",
                                     "I2iI", "I2iC"},
                                    {"Invalid floating point type \"0\"."});
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
