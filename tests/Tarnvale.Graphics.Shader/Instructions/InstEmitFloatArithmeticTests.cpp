/*
 * Checks the IR emitted for floating-point add, multiply and fused multiply-add, and the values
 * some of those sequences compute. Rows of instruction text and expected IR feed one parameterised
 * test, which assembles a line, decodes it, runs its emitter and compares the whole dump. A second
 * set of rows gives register values before and after the instruction instead of IR. Two standalone
 * tests cover multiply scaling that the rows leave out: a scale with no factor, and a
 * double-precision scale reached by calling the emitter directly. IR tests start from their own
 * fixture, so temporaries count from %0 in each.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitFloatArithmetic.h"

#include <gtest/gtest.h>

#include <string>

#include "InstEmitFixture.h"
#include "InstEmitRun.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitOperands.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using IntermediateRepresentation::Operand;
using Testing::CaseName;
using Testing::InstEmitFixture;

// One row of the IR tables. It holds bare pointers, which is fine for string literals because they
// outlive the copies the test framework makes of the row; text built at run time would dangle.
struct ArithmeticCase {
    // Becomes the last part of the test's name through CaseName, so within one table it has to be
    // unique and limited to characters the framework accepts in a name, which rules out spaces and
    // dashes.
    const char* Name;
    // Assembler text for one instruction. Modifiers follow the operands as Field=value, and a bit
    // range such as [41..43]=5 sets raw bits. An immediate may be a number or the raw field: for
    // FaddI, 1.0 and 0x3F800 mean the same 20 bits.
    const char* Line;
    // The full dump, one operation per line with a newline after the last. Temporaries are
    // numbered in the order they are produced, and a copy to a register or flag takes no number,
    // so one additional or missing temporary shifts the numbers after it. Constants are printed as
    // raw bits: 0x3f800000 is 1.0f, while zero is a plain 0.
    const char* Expected;
};

// Empty because a row is all the state a case needs. Having one class lets the single and double
// tables share a single test body, and their prefixes keep the generated names apart.
class FloatArithmeticForms : public ::testing::TestWithParam<ArithmeticCase> {};

// Runs once per row of both tables. Adding a row is enough to cover another modifier combination,
// as long as the instruction is expected to log nothing.
TEST_P(FloatArithmeticForms, EmitTheIrSequence) {
    // Built anew for each row: Emit returns everything emitted so far, so a shared fixture would
    // put earlier rows' operations ahead of this one's and move its numbering.
    InstEmitFixture fixture;
    // The left side is a std::string, so this compares text and not pointers. Equality of the
    // whole dump also pins operation order and rejects superfluous operations. The line is added
    // to the failure output because the dump alone doesn't tell which modifiers were set.
    EXPECT_EQ(fixture.Emit(GetParam().Line), GetParam().Expected) << GetParam().Line;
    // A valid encoding must leave the log empty. Matching IR isn't enough, since an emitter can
    // log a message and still carry on with a fallback, as the multiply does for scale 7.
    EXPECT_TRUE(fixture.Accessor().Messages.empty());
}

// Scale codes 1, 2 and 3 divide by 2, 4 and 8, while 4, 5 and 6 multiply by 8, 4 and 2; code 0
// emits no scaling multiply at all, as FmulR shows. Constant buffer operands are written with byte
// offsets but dumped as word indices, so c[3][0x20] becomes cb3[8], since 0x20 / 4 = 8. With Sat
// and WriteCC together, the flags test the clamped value: in FaddRAllModifiers both comparisons
// read %4, not the raw sum %3. Negating B for NegA is enough, since A * -B equals -A * B.
INSTANTIATE_TEST_SUITE_P(
    Single, FloatArithmeticForms,
    ::testing::Values(
        ArithmeticCase{"FaddR", "FaddR R1, R2, R3",
                       "%0 = Add.FP32 R2, R3\n"
                       "R1 = Copy %0\n"},
        // Absolute value before negation: -|A| + B.
        ArithmeticCase{"FaddRAbsNegA", "FaddR R1, R2, R3 AbsA=1 NegA=1",
                       "%0 = Absolute.FP32 R2\n"
                       "%1 = Negate.FP32 %0\n"
                       "%2 = Add.FP32 %1, R3\n"
                       "R1 = Copy %2\n"},
        // B's modifiers after A's, the clamp after the sum, the flags last.
        ArithmeticCase{"FaddRAllModifiers", "FaddR R1, R2, R3 AbsA=1 AbsB=1 NegB=1 Sat=1 WriteCC=1",
                       "%0 = Absolute.FP32 R2\n"
                       "%1 = Absolute.FP32 R3\n"
                       "%2 = Negate.FP32 %1\n"
                       "%3 = Add.FP32 %0, %2\n"
                       "%4 = Clamp.FP32 %3, 0, 0x3f800000\n"
                       "R1 = Copy %4\n"
                       "%5 = CompareEqual.FP32 %4, 0\n"
                       "Z = Copy %5\n"
                       "%6 = CompareLess.FP32 %4, 0\n"
                       "N = Copy %6\n"},
        // The immediate is the top 20 bits of the float: 0x3F800 is 1.0 ...
        ArithmeticCase{"FaddIOne", "FaddI R1, R2, 0x3F800",
                       "%0 = Add.FP32 R2, 0x3f800000\n"
                       "R1 = Copy %0\n"},
        // ... and bit 56 (the immediate's bit 19) is the sign.
        ArithmeticCase{"FaddIMinusOne", "FaddI R1, R2, -1.0",
                       "%0 = Add.FP32 R2, 0xbf800000\n"
                       "R1 = Copy %0\n"},
        ArithmeticCase{"FaddC", "FaddC R1, R2, c[3][0x20] NegB=1",
                       "%0 = Negate.FP32 cb3[8]\n"
                       "%1 = Add.FP32 R2, %0\n"
                       "R1 = Copy %1\n"},
        ArithmeticCase{"Fadd32iModifiers", "Fadd32i R1, R2, 2.5 AbsA=1 NegA=1 AbsB=1 NegB=1 WriteCC=1",
                       "%0 = Absolute.FP32 R2\n"
                       "%1 = Negate.FP32 %0\n"
                       "%2 = Absolute.FP32 0x40200000\n"
                       "%3 = Negate.FP32 %2\n"
                       "%4 = Add.FP32 %1, %3\n"
                       "R1 = Copy %4\n"
                       "%5 = CompareEqual.FP32 %4, 0\n"
                       "Z = Copy %5\n"
                       "%6 = CompareLess.FP32 %4, 0\n"
                       "N = Copy %6\n"},
        // Bit 50 is an immediate bit of FADD32I, not a saturation.
        ArithmeticCase{"Fadd32iHasNoSaturation", "Fadd32i R1, R2, 0x40000000",
                       "%0 = Add.FP32 R2, 0x40000000\n"
                       "R1 = Copy %0\n"},
        // A write to RZ keeps the arithmetic and drops the copy.
        ArithmeticCase{"FaddToRZ", "FaddR RZ, R2, R3",
                       "%0 = Add.FP32 R2, R3\n"},
        ArithmeticCase{"FfmaR", "FfmaR R1, R2, R3, R4",
                       "%0 = FusedMultiplyAdd.FP32 R2, R3, R4\n"
                       "R1 = Copy %0\n"},
        // NegA negates B, not A; then C; the clamp follows the multiply-add.
        ArithmeticCase{"FfmaRNegations", "FfmaR R1, R2, R3, R4 NegA=1 NegC=1 Sat=1",
                       "%0 = Negate.FP32 R3\n"
                       "%1 = Negate.FP32 R4\n"
                       "%2 = FusedMultiplyAdd.FP32 R2, %0, %1\n"
                       "%3 = Clamp.FP32 %2, 0, 0x3f800000\n"
                       "R1 = Copy %3\n"},
        ArithmeticCase{"FfmaI", "FfmaI R1, R2, 0.5, R4",
                       "%0 = FusedMultiplyAdd.FP32 R2, 0x3f000000, R4\n"
                       "R1 = Copy %0\n"},
        ArithmeticCase{"FfmaC", "FfmaC R1, R2, c[1][4], R4 WriteCC=1",
                       "%0 = FusedMultiplyAdd.FP32 R2, cb1[1], R4\n"
                       "R1 = Copy %0\n"
                       "%1 = CompareEqual.FP32 %0, 0\n"
                       "Z = Copy %1\n"
                       "%2 = CompareLess.FP32 %0, 0\n"
                       "N = Copy %2\n"},
        // RC: the second factor is register SrcC, the addend the constant buffer.
        ArithmeticCase{"FfmaRc", "FfmaRc R1, R2, R5, c[2][8]",
                       "%0 = FusedMultiplyAdd.FP32 R2, R5, cb2[2]\n"
                       "R1 = Copy %0\n"},
        // 32I adds the destination's old value.
        ArithmeticCase{"Ffma32iAddsTheDestination", "Ffma32i R1, R2, 3.0 NegC=1 Sat=1",
                       "%0 = Negate.FP32 R1\n"
                       "%1 = FusedMultiplyAdd.FP32 R2, 0x40400000, %0\n"
                       "%2 = Clamp.FP32 %1, 0, 0x3f800000\n"
                       "R1 = Copy %2\n"},
        ArithmeticCase{"Ffma32iNegA", "Ffma32i R1, R2, 3.0 NegA=1 WriteCC=1",
                       "%0 = Negate.FP32 0x40400000\n"
                       "%1 = FusedMultiplyAdd.FP32 R2, %0, R1\n"
                       "R1 = Copy %1\n"
                       "%2 = CompareEqual.FP32 %1, 0\n"
                       "Z = Copy %2\n"
                       "%3 = CompareLess.FP32 %1, 0\n"
                       "N = Copy %3\n"},
        ArithmeticCase{"FmulR", "FmulR R1, R2, R3",
                       "%0 = Multiply.FP32 R2, R3\n"
                       "R1 = Copy %0\n"},
        // The scale multiplies A first: (A * 4.0) * B, two roundings.
        ArithmeticCase{"FmulRScaleM4", "FmulR R1, R2, R3 Scale=5",
                       "%0 = Multiply.FP32 R2, 0x40800000\n"
                       "%1 = Multiply.FP32 %0, R3\n"
                       "R1 = Copy %1\n"},
        // B is negated before the scaling of A.
        ArithmeticCase{"FmulINegScaleD2Sat", "FmulI R1, R2, 2.0 NegA=1 Scale=1 Sat=1",
                       "%0 = Negate.FP32 0x40000000\n"
                       "%1 = Multiply.FP32 R2, 0x3f000000\n"
                       "%2 = Multiply.FP32 %1, %0\n"
                       "%3 = Clamp.FP32 %2, 0, 0x3f800000\n"
                       "R1 = Copy %3\n"},
        ArithmeticCase{"FmulCScaleD8", "FmulC R1, R2, c[0][0] Scale=3",
                       "%0 = Multiply.FP32 R2, 0x3e000000\n"
                       "%1 = Multiply.FP32 %0, cb0[0]\n"
                       "R1 = Copy %1\n"},
        ArithmeticCase{"FmulScaleD4", "FmulR R1, R2, R3 Scale=2",
                       "%0 = Multiply.FP32 R2, 0x3e800000\n"
                       "%1 = Multiply.FP32 %0, R3\n"
                       "R1 = Copy %1\n"},
        ArithmeticCase{"FmulScaleM8", "FmulR R1, R2, R3 Scale=4",
                       "%0 = Multiply.FP32 R2, 0x41000000\n"
                       "%1 = Multiply.FP32 %0, R3\n"
                       "R1 = Copy %1\n"},
        ArithmeticCase{"FmulScaleM2", "FmulR R1, R2, R3 Scale=6 WriteCC=1",
                       "%0 = Multiply.FP32 R2, 0x40000000\n"
                       "%1 = Multiply.FP32 %0, R3\n"
                       "R1 = Copy %1\n"
                       "%2 = CompareEqual.FP32 %1, 0\n"
                       "Z = Copy %2\n"
                       "%3 = CompareLess.FP32 %1, 0\n"
                       "N = Copy %3\n"},
        ArithmeticCase{"Fmul32iSat", "Fmul32i R1, R2, 0.25 Sat=1",
                       "%0 = Multiply.FP32 R2, 0x3e800000\n"
                       "%1 = Clamp.FP32 %0, 0, 0x3f800000\n"
                       "R1 = Copy %1\n"}),
    CaseName<ArithmeticCase>);

// A double occupies registers n and n | 1, so R4 pairs with R5 and R6 with R7. All operands are
// packed before any modifier is applied, which is why DfmaR has three packs ahead of its first
// Negate. A 20-bit immediate fills only the top of the high word: 2.0 gives 0x40000000 with a low
// word of 0. For buffers the byte offset is divided by 4 first, so c[1][0x10] reads words 4 and 5.
// With RZ as destination both unpacks stay and only the two copies disappear.
INSTANTIATE_TEST_SUITE_P(
    Double, FloatArithmeticForms,
    ::testing::Values(
        // R4 is the low word, R5 the high word; the result goes to R0 and R1.
        ArithmeticCase{"DaddR", "DaddR R0, R4, R6",
                       "%0 = PackDouble2x32 R4, R5\n"
                       "%1 = PackDouble2x32 R6, R7\n"
                       "%2 = Add.FP64 %0, %1\n"
                       "%3 = UnpackDouble2x32 %2\n"
                       "R0 = Copy %3\n"
                       "%4 = UnpackDouble2x32{index 1} %2\n"
                       "R1 = Copy %4\n"},
        // An odd register is its own pair: 5 | 1 = 5, and both halves of the
        // result go to R5, the high word last.
        ArithmeticCase{"DaddROddRegisters", "DaddR R5, R5, R3",
                       "%0 = PackDouble2x32 R5, R5\n"
                       "%1 = PackDouble2x32 R3, R3\n"
                       "%2 = Add.FP64 %0, %1\n"
                       "%3 = UnpackDouble2x32 %2\n"
                       "R5 = Copy %3\n"
                       "%4 = UnpackDouble2x32{index 1} %2\n"
                       "R5 = Copy %4\n"},
        // 0x3FF00 is the double 1.0: high word 0x3FF00000, low word 0.
        ArithmeticCase{"DaddIModifiers", "DaddI R0, R2, 0x3FF00 AbsA=1 NegA=1 AbsB=1 NegB=1",
                       "%0 = PackDouble2x32 R2, R3\n"
                       "%1 = PackDouble2x32 0, 0x3ff00000\n"
                       "%2 = Absolute.FP64 %0\n"
                       "%3 = Negate.FP64 %2\n"
                       "%4 = Absolute.FP64 %1\n"
                       "%5 = Negate.FP64 %4\n"
                       "%6 = Add.FP64 %3, %5\n"
                       "%7 = UnpackDouble2x32 %6\n"
                       "R0 = Copy %7\n"
                       "%8 = UnpackDouble2x32{index 1} %6\n"
                       "R1 = Copy %8\n"},
        // Words CbufOffset and CbufOffset + 1; the flags compare with 0.0 made double.
        ArithmeticCase{"DaddCWriteCC", "DaddC R0, R2, c[1][0x10] WriteCC=1",
                       "%0 = PackDouble2x32 R2, R3\n"
                       "%1 = PackDouble2x32 cb1[4], cb1[5]\n"
                       "%2 = Add.FP64 %0, %1\n"
                       "%3 = UnpackDouble2x32 %2\n"
                       "R0 = Copy %3\n"
                       "%4 = UnpackDouble2x32{index 1} %2\n"
                       "R1 = Copy %4\n"
                       "%5 = ConvertFP32ToFP64 0\n"
                       "%6 = CompareEqual.FP64 %2, %5\n"
                       "Z = Copy %6\n"
                       "%7 = CompareLess.FP64 %2, %5\n"
                       "N = Copy %7\n"},
        ArithmeticCase{"DfmaR", "DfmaR R0, R2, R4, R6 NegA=1 NegC=1",
                       "%0 = PackDouble2x32 R2, R3\n"
                       "%1 = PackDouble2x32 R4, R5\n"
                       "%2 = PackDouble2x32 R6, R7\n"
                       "%3 = Negate.FP64 %1\n"
                       "%4 = Negate.FP64 %2\n"
                       "%5 = FusedMultiplyAdd.FP64 %0, %3, %4\n"
                       "%6 = UnpackDouble2x32 %5\n"
                       "R0 = Copy %6\n"
                       "%7 = UnpackDouble2x32{index 1} %5\n"
                       "R1 = Copy %7\n"},
        ArithmeticCase{"DfmaI", "DfmaI R0, R2, 2.0, R6",
                       "%0 = PackDouble2x32 R2, R3\n"
                       "%1 = PackDouble2x32 0, 0x40000000\n"
                       "%2 = PackDouble2x32 R6, R7\n"
                       "%3 = FusedMultiplyAdd.FP64 %0, %1, %2\n"
                       "%4 = UnpackDouble2x32 %3\n"
                       "R0 = Copy %4\n"
                       "%5 = UnpackDouble2x32{index 1} %3\n"
                       "R1 = Copy %5\n"},
        ArithmeticCase{"DfmaC", "DfmaC R0, R2, c[2][0], R6",
                       "%0 = PackDouble2x32 R2, R3\n"
                       "%1 = PackDouble2x32 cb2[0], cb2[1]\n"
                       "%2 = PackDouble2x32 R6, R7\n"
                       "%3 = FusedMultiplyAdd.FP64 %0, %1, %2\n"
                       "%4 = UnpackDouble2x32 %3\n"
                       "R0 = Copy %4\n"
                       "%5 = UnpackDouble2x32{index 1} %3\n"
                       "R1 = Copy %5\n"},
        // RC: the second factor is the pair SrcC, the addend the buffer pair.
        ArithmeticCase{"DfmaRc", "DfmaRc R0, R2, R8, c[2][8]",
                       "%0 = PackDouble2x32 R2, R3\n"
                       "%1 = PackDouble2x32 R8, R9\n"
                       "%2 = PackDouble2x32 cb2[2], cb2[3]\n"
                       "%3 = FusedMultiplyAdd.FP64 %0, %1, %2\n"
                       "%4 = UnpackDouble2x32 %3\n"
                       "R0 = Copy %4\n"
                       "%5 = UnpackDouble2x32{index 1} %3\n"
                       "R1 = Copy %5\n"},
        ArithmeticCase{"DmulRNegA", "DmulR R0, R2, R4 NegA=1",
                       "%0 = PackDouble2x32 R2, R3\n"
                       "%1 = PackDouble2x32 R4, R5\n"
                       "%2 = Negate.FP64 %1\n"
                       "%3 = Multiply.FP64 %0, %2\n"
                       "%4 = UnpackDouble2x32 %3\n"
                       "R0 = Copy %4\n"
                       "%5 = UnpackDouble2x32{index 1} %3\n"
                       "R1 = Copy %5\n"},
        ArithmeticCase{"DmulI", "DmulI R0, R2, 0.5",
                       "%0 = PackDouble2x32 R2, R3\n"
                       "%1 = PackDouble2x32 0, 0x3fe00000\n"
                       "%2 = Multiply.FP64 %0, %1\n"
                       "%3 = UnpackDouble2x32 %2\n"
                       "R0 = Copy %3\n"
                       "%4 = UnpackDouble2x32{index 1} %2\n"
                       "R1 = Copy %4\n"},
        // DMUL has no scale: bits 41-43 are not read.
        ArithmeticCase{"DmulCIgnoresScaleBits", "DmulC RZ, R2, c[1][8] [41..43]=5",
                       "%0 = PackDouble2x32 R2, R3\n"
                       "%1 = PackDouble2x32 cb1[2], cb1[3]\n"
                       "%2 = Multiply.FP64 %0, %1\n"
                       "%3 = UnpackDouble2x32 %2\n"
                       "%4 = UnpackDouble2x32{index 1} %2\n"}),
    CaseName<ArithmeticCase>);

// Scale 7 names no factor: the multiply goes on by 1.0 after a message, once
// per instruction.
TEST(FloatArithmetic, FmulWithoutScaleFactorLogsAndMultipliesByOne) {
    // This case can't be a table row, because the shared test body demands an empty log.
    InstEmitFixture fixture;
    // The multiply by 0x3f800000, which is 1.0f, is still emitted. That differs from scale 0,
    // where the product is a single Multiply, so the fallback is visible in the IR and not only in
    // the log.
    EXPECT_EQ(fixture.Emit("FmulR R1, R2, R3 Scale=7"),
              "%0 = Multiply.FP32 R2, 0x3f800000\n"
              "%1 = Multiply.FP32 %0, R3\n"
              "R1 = Copy %1\n");
    // Has to be an ASSERT: it ends the test on a wrong count, and the next line would otherwise
    // index an empty vector. The exact count also catches a message logged twice for one
    // instruction.
    ASSERT_EQ(fixture.Accessor().Messages.size(), 1u);
    // The text quotes the scale as its number, 7, so the log shows which encoding was met.
    EXPECT_EQ(fixture.Accessor().Messages[0], "Invalid FP multiply scale \"7\".");
}

// The double-precision multiply converts the factor before using it.
TEST(FloatArithmetic, DoubleMultiplyConvertsTheScaleFactor) {
    // EmitFmul is called directly because DMUL ignores the scale bits, so none of the assembled
    // double multiplies in the tables can reach the scaling step.
    InstEmitFixture fixture;
    // These are single register operands, not packed pairs, so the dump shows R2 and R4 going
    // straight into FP64 multiplies. That suits a check of the IR's shape; the sequence isn't
    // meant to be run for a value.
    Operand* a = InstEmitOperands::Gpr(fixture.Context(), 2);
    Operand* b = InstEmitOperands::Gpr(fixture.Context(), 4);
    // The destination, scale and modifiers are passed as arguments here instead of coming from an
    // instruction word. Destination 0 stands for the pair R0 and R1, since the result is a double.
    InstEmit::EmitFmul(fixture.Context(), IntermediateRepresentation::Instruction::FP64, Decoders::MultiplyScale::M2,
                       a, b, 0, /*negate=*/false, /*saturate=*/true, /*writeCC=*/false);
    // Dump is read directly since Emit was not used. The factor 2.0 starts as the single
    // 0x40000000 and must be widened, because an FP64 multiply can't take single-precision bits.
    // The clamp bounds take another route: 0.0 and 1.0 are packed from word pairs, with 0x3ff00000
    // as the high word of 1.0. Clamping comes before the unpacks, so both halves written to R0 and
    // R1 belong to the saturated result.
    EXPECT_EQ(fixture.Dump(),
              "%0 = ConvertFP32ToFP64 0x40000000\n"
              "%1 = Multiply.FP64 R2, %0\n"
              "%2 = Multiply.FP64 %1, R4\n"
              "%3 = PackDouble2x32 0, 0\n"
              "%4 = PackDouble2x32 0, 0x3ff00000\n"
              "%5 = Clamp.FP64 %2, %3, %4\n"
              "%6 = UnpackDouble2x32 %5\n"
              "R0 = Copy %6\n"
              "%7 = UnpackDouble2x32{index 1} %5\n"
              "R1 = Copy %7\n");
}

// What the emitted IR computes.
class FloatArithmeticRuns : public ::testing::TestWithParam<Testing::RunCase> {};

// Complements the IR comparison: a sequence can match its expected text and still have its
// operands or signs wrong for the arithmetic, which a computed value reveals.
TEST_P(FloatArithmeticRuns, Compute) {
    // The row carries the instruction together with its starting and expected state, so the body
    // needs no setup of its own.
    Testing::ExpectRun(GetParam());
}

using Testing::FloatBits;
using Testing::Gpr;
using Testing::RunCase;

// In each row the first list is the state before the instruction and the second the state expected
// after it. Floats are given as bit patterns, and a flag is 0 or 0xFFFFFFFF, not 0 or 1. Ffma32i
// has to seed R1 too, as it is both addend and destination: 2 * 3 + 0.5 = 6.5. FmulScaleD8 scales
// first, 4 * 0.125 = 0.5, then 0.5 * 2 = 1. The inputs are chosen so that intermediate results are
// exact in single precision, which keeps rounding out of the expected bits.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatArithmeticRuns,
    ::testing::Values(
        // -|-3| + 1 = -2.
        RunCase{"FaddMinusAbs", "FaddR R1, R2, R3 AbsA=1 NegA=1",
                {{Gpr(2), FloatBits(-3.0f)}, {Gpr(3), FloatBits(1.0f)}},
                {{Gpr(1), FloatBits(-2.0f)}}},
        // 0.75 + 0.5 saturates to 1.0; -0.75 + 0.5 to 0.0.
        RunCase{"FaddSaturatesHigh", "FaddR R1, R2, R3 Sat=1",
                {{Gpr(2), FloatBits(0.75f)}, {Gpr(3), FloatBits(0.5f)}},
                {{Gpr(1), FloatBits(1.0f)}}},
        RunCase{"FaddSaturatesLow", "FaddR R1, R2, R3 Sat=1",
                {{Gpr(2), FloatBits(-0.75f)}, {Gpr(3), FloatBits(0.5f)}},
                {{Gpr(1), FloatBits(0.0f)}}},
        // The flags of a negative result: Z clear, N set.
        RunCase{"FaddFlags", "FaddI R1, R2, -1.0 WriteCC=1",
                {{Gpr(2), FloatBits(0.5f)}},
                {{Gpr(1), FloatBits(-0.5f)}, {Testing::Flag(0), 0u}, {Testing::Flag(1), 0xFFFFFFFFu}}},
        // 2 * -3 + -(1) = -7.
        RunCase{"FfmaNegations", "FfmaR R1, R2, R3, R4 NegA=1 NegC=1",
                {{Gpr(2), FloatBits(2.0f)}, {Gpr(3), FloatBits(3.0f)}, {Gpr(4), FloatBits(1.0f)}},
                {{Gpr(1), FloatBits(-7.0f)}}},
        RunCase{"Ffma32iAddsTheDestination", "Ffma32i R1, R2, 3.0",
                {{Gpr(1), FloatBits(0.5f)}, {Gpr(2), FloatBits(2.0f)}},
                {{Gpr(1), FloatBits(6.5f)}}},
        // (1.5 * 4) * -2 = -12.
        RunCase{"FmulScaleM4Negated", "FmulR R1, R2, R3 Scale=5 NegA=1",
                {{Gpr(2), FloatBits(1.5f)}, {Gpr(3), FloatBits(2.0f)}},
                {{Gpr(1), FloatBits(-12.0f)}}},
        RunCase{"FmulScaleD8", "FmulI R1, R2, 2.0 Scale=3",
                {{Gpr(2), FloatBits(4.0f)}},
                {{Gpr(1), FloatBits(1.0f)}}}),
    CaseName<RunCase>);

// Covers the forms as a group, where the tables above pick particular encodings of them.
TEST(FloatArithmetic, EveryFormEmitsAnyWord) {
    // The list is kept by hand, so a new form isn't covered here until its name is added. It has
    // the 13 single and 10 double forms that also appear in the IR tables. The 32i forms exist
    // only on the single side of the list, and the Rc forms only for fused multiply-add, which is
    // the operation with a third operand to swap with the buffer.
    Testing::ExpectFormsEmitAnyWord({"FaddR", "FaddI", "FaddC", "Fadd32i", "FfmaR", "FfmaI", "FfmaC", "FfmaRc",
                                     "Ffma32i", "FmulR", "FmulI", "FmulC", "Fmul32i", "DaddR", "DaddI", "DaddC",
                                     "DfmaR", "DfmaI", "DfmaC", "DfmaRc", "DmulR", "DmulI", "DmulC"});
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
