/*
 * Checks what the emitters of MUFU, RRO, FMNMX and DMNMX put out, first as IR text and then as
 * computed values. The text suite emits each table line in a new fixture, compares the whole dump
 * and wants no accessor message. The run suite hands its rows to Testing::ExpectRun, which
 * interprets the emitted operations on given registers and compares the results bit for bit. A
 * last test feeds random words of the listed forms to their emitters.
 */
#include <gtest/gtest.h>

#include <string>

#include "InstEmitFixture.h"
#include "InstEmitRun.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using Testing::CaseName;
using Testing::InstEmitFixture;

// One assembler line and the complete IR text it must give. Temporaries are numbered in the order
// of emission, so Expected also fixes that order: an operation that is added, dropped or moved
// renumbers the lines after it and fails the row.
struct MultiFunctionCase {
    const char* Name;
    const char* Line;
    const char* Expected;
};

class MultiFunctionForms : public ::testing::TestWithParam<MultiFunctionCase> {};

TEST_P(MultiFunctionForms, EmitTheIrSequence) {
    InstEmitFixture fixture;
    EXPECT_EQ(fixture.Emit(GetParam().Line), GetParam().Expected) << GetParam().Line;
    // A MUFU operation without a name would log here, so for MUFU rows the empty list also shows
    // that a named one was reached.
    EXPECT_TRUE(fixture.Accessor().Messages.empty());
}

// The rows share one order: AbsA, NegA, the operation, the clamp of Sat to 0..1, then the copy to
// the destination. The 64h rows take and return only the high word of a double. With 0x40100000 in
// R3, Rsq64h packs 4.0, computes 1 / sqrt(4.0) = 0.5 and leaves 0x3FE00000, the high word of 0.5,
// in R1.
INSTANTIATE_TEST_SUITE_P(
    Mufu, MultiFunctionForms,
    ::testing::Values(
        MultiFunctionCase{"Cos", "Mufu R1, R2 MufuOp=0",
                          "%0 = Cosine.FP32 R2\n"
                          "R1 = Copy %0\n"},
        MultiFunctionCase{"Sin", "Mufu R1, R2 MufuOp=1",
                          "%0 = Sine.FP32 R2\n"
                          "R1 = Copy %0\n"},
        MultiFunctionCase{"Ex2", "Mufu R1, R2 MufuOp=2",
                          "%0 = ExponentB2.FP32 R2\n"
                          "R1 = Copy %0\n"},
        MultiFunctionCase{"Lg2", "Mufu R1, R2 MufuOp=3",
                          "%0 = LogarithmB2.FP32 R2\n"
                          "R1 = Copy %0\n"},
        // The reciprocal of -|x|: |x| first, then -x, then 1.0 / x.
        MultiFunctionCase{"RcpOfMinusAbs", "Mufu R1, R2 MufuOp=4 AbsA=1 NegA=1",
                          "%0 = Absolute.FP32 R2\n"
                          "%1 = Negate.FP32 %0\n"
                          "%2 = Divide.FP32 0x3f800000, %1\n"
                          "R1 = Copy %2\n"},
        MultiFunctionCase{"Rsq", "Mufu R1, R2 MufuOp=5",
                          "%0 = ReciprocalSquareRoot.FP32 R2\n"
                          "R1 = Copy %0\n"},
        // R3 is the high word of a double with a zero low word; the result is
        // the high word of 1.0 / that, clamped as a float.
        MultiFunctionCase{"Rcp64hSat", "Mufu R1, R3 MufuOp=6 Sat=1",
                          "%0 = PackDouble2x32 0, R3\n"
                          "%1 = PackDouble2x32 0, 0x3ff00000\n"
                          "%2 = Divide.FP64 %1, %0\n"
                          "%3 = UnpackDouble2x32{index 1} %2\n"
                          "%4 = Clamp.FP32 %3, 0, 0x3f800000\n"
                          "R1 = Copy %4\n"},
        MultiFunctionCase{"Rsq64h", "Mufu R1, R3 MufuOp=7",
                          "%0 = PackDouble2x32 0, R3\n"
                          "%1 = ReciprocalSquareRoot.FP64 %0\n"
                          "%2 = UnpackDouble2x32{index 1} %1\n"
                          "R1 = Copy %2\n"},
        MultiFunctionCase{"SqrtSat", "Mufu R1, R2 MufuOp=8 Sat=1",
                          "%0 = SquareRoot.FP32 R2\n"
                          "%1 = Clamp.FP32 %0, 0, 0x3f800000\n"
                          "R1 = Copy %1\n"}),
    CaseName<MultiFunctionCase>);

// No range reduction appears in the IR: the operand is handed on, changed only by its sign
// modifiers, so a MUFU after it gets the full value. The immediate 1.5 is written as its float
// bits 0x3fc00000, and the byte offset in c[1][4] becomes the word index 4 / 4 = 1 in cb1[1].
INSTANTIATE_TEST_SUITE_P(
    Rro, MultiFunctionForms,
    ::testing::Values(
        // Only the sign modifiers of B; the mode bit (bit 39) is not read.
        MultiFunctionCase{"RroR", "RroR R1, R2 AbsB=1 NegB=1 [39]=1",
                          "%0 = Absolute.FP32 R2\n"
                          "%1 = Negate.FP32 %0\n"
                          "R1 = Copy %1\n"},
        MultiFunctionCase{"RroI", "RroI R1, 1.5", "R1 = Copy 0x3fc00000\n"},
        MultiFunctionCase{"RroC", "RroC R1, c[1][4] NegB=1",
                          "%0 = Negate.FP32 cb1[1]\n"
                          "R1 = Copy %0\n"}),
    CaseName<MultiFunctionCase>);

// The predicate is the condition of a select between minimum and maximum: PT is the constant -1,
// all bits set, and !PT its complement 0. The immediate 0x3F800 is shifted left by 12 to
// 0x3F800000. As the high word of a double its exponent is 0x3F8 - 0x3FF = -7, thus 2^-7 =
// 0.0078125. A register double takes its high word from the index with bit 0 set, so R2 pairs with
// R3. WriteCC compares the selected result with zero to set Z and N.
INSTANTIATE_TEST_SUITE_P(
    MinMax, MultiFunctionForms,
    ::testing::Values(
        // PT selects the minimum; both operations are appended anyway.
        MultiFunctionCase{"FmnmxRMinimum", "FmnmxR R1, R2, R3, PT",
                          "%0 = Minimum.FP32 R2, R3\n"
                          "%1 = Maximum.FP32 R2, R3\n"
                          "%2 = ConditionalSelect -1, %0, %1\n"
                          "R1 = Copy %2\n"},
        // !PT selects the maximum; the predicate comes before the modifiers.
        MultiFunctionCase{"FmnmxRMaximumModifiers", "FmnmxR R1, R2, R3, !PT AbsA=1 NegA=1 AbsB=1 NegB=1",
                          "%0 = BitwiseNot -1\n"
                          "%1 = Absolute.FP32 R2\n"
                          "%2 = Negate.FP32 %1\n"
                          "%3 = Absolute.FP32 R3\n"
                          "%4 = Negate.FP32 %3\n"
                          "%5 = Minimum.FP32 %2, %4\n"
                          "%6 = Maximum.FP32 %2, %4\n"
                          "%7 = ConditionalSelect %0, %5, %6\n"
                          "R1 = Copy %7\n"},
        // 0x3F800 is 1.0 for FMNMX ...
        MultiFunctionCase{"FmnmxIFlags", "FmnmxI R1, R2, 0x3F800, P1 WriteCC=1",
                          "%0 = Minimum.FP32 R2, 0x3f800000\n"
                          "%1 = Maximum.FP32 R2, 0x3f800000\n"
                          "%2 = ConditionalSelect P1, %0, %1\n"
                          "R1 = Copy %2\n"
                          "%3 = CompareEqual.FP32 %2, 0\n"
                          "Z = Copy %3\n"
                          "%4 = CompareLess.FP32 %2, 0\n"
                          "N = Copy %4\n"},
        MultiFunctionCase{"FmnmxC", "FmnmxC R1, R2, c[2][8], P0",
                          "%0 = Minimum.FP32 R2, cb2[2]\n"
                          "%1 = Maximum.FP32 R2, cb2[2]\n"
                          "%2 = ConditionalSelect P0, %0, %1\n"
                          "R1 = Copy %2\n"},
        // R5 is both words of its double, since 5 | 1 = 5.
        MultiFunctionCase{"DmnmxROddRegister", "DmnmxR R0, R5, R2, PT",
                          "%0 = PackDouble2x32 R5, R5\n"
                          "%1 = PackDouble2x32 R2, R3\n"
                          "%2 = Minimum.FP64 %0, %1\n"
                          "%3 = Maximum.FP64 %0, %1\n"
                          "%4 = ConditionalSelect -1, %2, %3\n"
                          "%5 = UnpackDouble2x32 %4\n"
                          "R0 = Copy %5\n"
                          "%6 = UnpackDouble2x32{index 1} %4\n"
                          "R1 = Copy %6\n"},
        // ... but the double 0.0078125 (high word 0x3F800000) for DMNMX.
        MultiFunctionCase{"DmnmxIFlags", "DmnmxI R0, R2, 0x3F800, !P2 WriteCC=1 NegB=1",
                          "%0 = PackDouble2x32 R2, R3\n"
                          "%1 = PackDouble2x32 0, 0x3f800000\n"
                          "%2 = BitwiseNot P2\n"
                          "%3 = Negate.FP64 %1\n"
                          "%4 = Minimum.FP64 %0, %3\n"
                          "%5 = Maximum.FP64 %0, %3\n"
                          "%6 = ConditionalSelect %2, %4, %5\n"
                          "%7 = UnpackDouble2x32 %6\n"
                          "R0 = Copy %7\n"
                          "%8 = UnpackDouble2x32{index 1} %6\n"
                          "R1 = Copy %8\n"
                          "%9 = ConvertFP32ToFP64 0\n"
                          "%10 = CompareEqual.FP64 %6, %9\n"
                          "Z = Copy %10\n"
                          "%11 = CompareLess.FP64 %6, %9\n"
                          "N = Copy %11\n"},
        MultiFunctionCase{"DmnmxC", "DmnmxC R0, R2, c[1][0], P0",
                          "%0 = PackDouble2x32 R2, R3\n"
                          "%1 = PackDouble2x32 cb1[0], cb1[1]\n"
                          "%2 = Minimum.FP64 %0, %1\n"
                          "%3 = Maximum.FP64 %0, %1\n"
                          "%4 = ConditionalSelect P0, %2, %3\n"
                          "%5 = UnpackDouble2x32 %4\n"
                          "R0 = Copy %5\n"
                          "%6 = UnpackDouble2x32{index 1} %4\n"
                          "R1 = Copy %6\n"}),
    CaseName<MultiFunctionCase>);

// Operations 9-15 name nothing: the modified operand itself is written.
TEST(MultiFunction, MufuWithoutOperationLogsAndCopiesTheOperand) {
    // EmitTheIrSequence cannot hold this line, since it demands an empty message list.
    InstEmitFixture fixture;
    // Negation and clamp still apply, with no operation between them: 4.0 in R2 becomes -4.0 and
    // is clamped to 0, while -0.25 becomes 0.25 and stays.
    EXPECT_EQ(fixture.Emit("Mufu R1, R2 MufuOp=12 NegA=1 Sat=1"),
              "%0 = Negate.FP32 R2\n"
              "%1 = Clamp.FP32 %0, 0, 0x3f800000\n"
              "R1 = Copy %1\n");
    // Ends the test here if nothing was logged, as Messages[0] would then read past the end of the
    // list.
    ASSERT_EQ(fixture.Accessor().Messages.size(), 1u);
    EXPECT_EQ(fixture.Accessor().Messages[0], "Invalid MUFU operation \"12\".");
}

// What the emitted IR computes.
class MultiFunctionRuns : public ::testing::TestWithParam<Testing::RunCase> {};

// These rows depend on results only, so they still hold when the emitter reaches the same value by
// other operations. The comparison is on 32-bit words with no tolerance, so a row needs inputs
// whose result is an exact float, such as 1.0 / 4.0 = 0.25.
TEST_P(MultiFunctionRuns, Compute) {
    Testing::ExpectRun(GetParam());
}

using Testing::FloatBits;
using Testing::Gpr;
using Testing::RunCase;

// The FMNMX rows all use 1.0 and -2.0, so a swapped selection gives a different word.
// FmnmxModifiers takes |-2.0| = 2.0 first and then min(1.0, 2.0) = 1.0; without AbsB the result
// would be -2.0, as in FmnmxMinimum.
INSTANTIATE_TEST_SUITE_P(
    Values, MultiFunctionRuns,
    ::testing::Values(
        RunCase{"Rcp", "Mufu R1, R2 MufuOp=4", {{Gpr(2), FloatBits(4.0f)}}, {{Gpr(1), FloatBits(0.25f)}}},
        RunCase{"RcpOfMinusAbs", "Mufu R1, R2 MufuOp=4 AbsA=1 NegA=1", {{Gpr(2), FloatBits(2.0f)}},
                {{Gpr(1), FloatBits(-0.5f)}}},
        RunCase{"RroMinusAbs", "RroR R1, R2 AbsB=1 NegB=1", {{Gpr(2), FloatBits(3.0f)}},
                {{Gpr(1), FloatBits(-3.0f)}}},
        // PT selects the minimum, !PT the maximum.
        RunCase{"FmnmxMinimum", "FmnmxR R1, R2, R3, PT", {{Gpr(2), FloatBits(1.0f)}, {Gpr(3), FloatBits(-2.0f)}},
                {{Gpr(1), FloatBits(-2.0f)}}},
        RunCase{"FmnmxMaximum", "FmnmxR R1, R2, R3, !PT", {{Gpr(2), FloatBits(1.0f)}, {Gpr(3), FloatBits(-2.0f)}},
                {{Gpr(1), FloatBits(1.0f)}}},
        RunCase{"FmnmxModifiers", "FmnmxR R1, R2, R3, PT AbsB=1",
                {{Gpr(2), FloatBits(1.0f)}, {Gpr(3), FloatBits(-2.0f)}}, {{Gpr(1), FloatBits(1.0f)}}}),
    CaseName<RunCase>);

// Each form gets 120 random words from a seed derived from its name, so a failure repeats on the
// next run. No allowed error is passed, hence an ArgumentException from an emitter fails the test.
// Logged messages are accepted unless they contain "is not implemented", which lets random MUFU
// words with an unnamed operation through.
TEST(MultiFunction, EveryFormEmitsAnyWord) {
    Testing::ExpectFormsEmitAnyWord(
        {"Mufu", "RroR", "RroI", "RroC", "FmnmxR", "FmnmxI", "FmnmxC", "DmnmxR", "DmnmxI", "DmnmxC"});
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
