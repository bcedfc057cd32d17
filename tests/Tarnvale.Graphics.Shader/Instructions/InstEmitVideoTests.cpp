#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "InstEmitExecution.h"
#include "InstEmitFixture.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using Testing::CaseName;
using Testing::InstEmitExecution;
using Testing::InstEmitFixture;

struct FormCase {
    const char* Name;
    const char* Line;
    const char* Expected;
};

class VideoForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(VideoForms, EmitTheIrSequence) {
    InstEmitFixture fixture;
    EXPECT_EQ(fixture.Emit(GetParam().Line), GetParam().Expected) << GetParam().Line;
    EXPECT_TRUE(fixture.Accessor().Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Vmad, VideoForms,
    ::testing::Values(
        // Unsigned bytes: a shift (by 0 too) and a mask each; C joins the
        // 64-bit product with its carry.
        FormCase{"VmadUnsignedBytes", "Vmad R1, R2, R3, R4 ASelect=0 BSelect=1 BVideo=1",
                 "%0 = ShiftRightU32 R2, 0\n"
                 "%1 = BitwiseAnd %0, 255\n"
                 "%2 = ShiftRightU32 R3, 8\n"
                 "%3 = BitwiseAnd %2, 255\n"
                 "%4 = Multiply %1, %3\n"
                 "%5 = MultiplyHighU32 %1, %3\n"
                 "%6 = Add %4, R4\n"
                 "%7 = CompareLessU32 %6, %4\n"
                 "%8 = Negate %7\n"
                 "%9 = Add %5, %8\n"
                 "R1 = Copy %6\n"},
        FormCase{"VmadSignedParts", "Vmad R1, R2, R3, R4 ASelect=8 BSelect=13 BVideo=1",
                 "%0 = ShiftRightU32 R2, 0\n"
                 "%1 = BitfieldExtractS32 %0, 0, 8\n"
                 "%2 = ShiftRightU32 R3, 16\n"
                 "%3 = BitfieldExtractS32 %2, 0, 16\n"
                 "%4 = Multiply %1, %3\n"
                 "%5 = MultiplyHighS32 %1, %3\n"
                 "%6 = Add %4, R4\n"
                 "%7 = CompareLessU32 %6, %4\n"
                 "%8 = Negate %7\n"
                 "%9 = Add %5, %8\n"
                 "R1 = Copy %6\n"},
        // A whole unsigned word times the signed immediate (0x8001 is
        // -32767), negated as a 64-bit value, scaled by 7 and saturated as a
        // signed value.
        FormCase{"VmadMixedNegatedScaledSaturated",
                 "Vmad Dest=R1 SrcA=R2 SrcC=R4 ASelect=6 BSelect=8 Imm16=0x8001 VmadMode=2 VideoScale=1 Sat=1",
                 "%0 = Multiply R2, -32767\n"
                 "%1 = ShiftRightS32 -32767, 31\n"
                 "%2 = Multiply R2, %1\n"
                 "%3 = MultiplyHighU32 R2, -32767\n"
                 "%4 = Add %2, %3\n"
                 "%5 = BitwiseNot %0\n"
                 "%6 = BitwiseNot %4\n"
                 "%7 = Add %5, 1\n"
                 "%8 = CompareLessU32 %7, %5\n"
                 "%9 = Negate %8\n"
                 "%10 = Add %6, %9\n"
                 "%11 = Add %7, R4\n"
                 "%12 = CompareLessU32 %11, %7\n"
                 "%13 = Negate %12\n"
                 "%14 = Add %10, %13\n"
                 "%15 = ShiftRightU32 %11, 7\n"
                 "%16 = ShiftLeft %14, 25\n"
                 "%17 = BitwiseOr %15, %16\n"
                 "%18 = ShiftRightS32 %14, 7\n"
                 "%19 = ShiftRightS32 %18, 31\n"
                 "%20 = ShiftRightS32 %17, 31\n"
                 "%21 = CompareNotEqual %18, %20\n"
                 "%22 = ConditionalSelect %19, 0x80000000, 0x7fffffff\n"
                 "%23 = ConditionalSelect %21, %22, %17\n"
                 "R1 = Copy %23\n"},
        // A*B - C: C is negated first, and the high word of the widened -C
        // (all ones unless C is 0) joins the carry.
        FormCase{"VmadSubtractSaturated", "Vmad R1, R2, R3, R4 ASelect=4 BSelect=5 BVideo=1 VmadMode=1 Sat=1",
                 "%0 = ShiftRightU32 R2, 0\n"
                 "%1 = BitwiseAnd %0, 65535\n"
                 "%2 = ShiftRightU32 R3, 16\n"
                 "%3 = BitwiseAnd %2, 65535\n"
                 "%4 = Negate R4\n"
                 "%5 = Multiply %1, %3\n"
                 "%6 = MultiplyHighU32 %1, %3\n"
                 "%7 = Add %5, %4\n"
                 "%8 = CompareLessU32 %7, %5\n"
                 "%9 = Negate %8\n"
                 "%10 = Add %6, %9\n"
                 "%11 = CompareNotEqual %4, 0\n"
                 "%12 = Add %10, %11\n"
                 "%13 = ShiftRightS32 %12, 31\n"
                 "%14 = ShiftRightS32 %7, 31\n"
                 "%15 = CompareNotEqual %12, %14\n"
                 "%16 = ConditionalSelect %13, 0x80000000, 0x7fffffff\n"
                 "%17 = ConditionalSelect %15, %16, %7\n"
                 "R1 = Copy %17\n"},
        // Plus one, scaled by 15 and saturated as an unsigned value.
        FormCase{"VmadPlusOneScaledUnsignedSaturated",
                 "Vmad R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 VmadMode=3 VideoScale=2 Sat=1",
                 "%0 = Multiply R2, R3\n"
                 "%1 = MultiplyHighU32 R2, R3\n"
                 "%2 = Add %0, R4\n"
                 "%3 = CompareLessU32 %2, %0\n"
                 "%4 = Negate %3\n"
                 "%5 = Add %1, %4\n"
                 "%6 = Add %2, 1\n"
                 "%7 = CompareLessU32 %6, %2\n"
                 "%8 = Negate %7\n"
                 "%9 = Add %5, %8\n"
                 "%10 = ShiftRightU32 %6, 15\n"
                 "%11 = ShiftLeft %9, 17\n"
                 "%12 = BitwiseOr %10, %11\n"
                 "%13 = ShiftRightU32 %9, 15\n"
                 "%14 = ShiftRightS32 %13, 31\n"
                 "%15 = CompareNotEqual %13, 0\n"
                 "%16 = BitwiseNot %14\n"
                 "%17 = ConditionalSelect %15, %16, %12\n"
                 "R1 = Copy %17\n"}),
    CaseName<FormCase>);

INSTANTIATE_TEST_SUITE_P(
    Vmnmx, VideoForms,
    ::testing::Values(
        // Secondary operation 7 appends nothing more.
        FormCase{"VmnmxUnsignedMaximum", "Vmnmx R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 Mn=1 SecondaryOp=7",
                 "%0 = MaximumU32 R2, R3\n"
                 "R1 = Copy %0\n"},
        // A signed result saturates to a non-negative one for an unsigned
        // destination; then r goes into C's high half.
        FormCase{"VmnmxSignedMinimumSaturatedMerged", "Vmnmx R1, R2, R3, R4 ASelect=12 BSelect=12 BVideo=1 Sat=1 SecondaryOp=0",
                 "%0 = ShiftRightU32 R2, 0\n"
                 "%1 = BitfieldExtractS32 %0, 0, 16\n"
                 "%2 = ShiftRightU32 R3, 0\n"
                 "%3 = BitfieldExtractS32 %2, 0, 16\n"
                 "%4 = Minimum %1, %3\n"
                 "%5 = Maximum %4, 0\n"
                 "%6 = BitfieldInsert R4, %5, 16, 16\n"
                 "R1 = Copy %6\n"},
        // One signed and one unsigned operand: a negative signed value is the
        // minimum, otherwise the two compare unsigned.
        FormCase{"VmnmxMixedMinimumThenSignedMinimum",
                 "Vmnmx R1, R2, R3, R4 ASelect=14 BSelect=6 BVideo=1 SecondaryOp=5 DFormat=1",
                 "%0 = CompareLess R2, 0\n"
                 "%1 = MinimumU32 R2, R3\n"
                 "%2 = ConditionalSelect %0, R2, %1\n"
                 "%3 = Minimum %2, R4\n"
                 "R1 = Copy %3\n"},
        // The maximum of mixed operands counts as unsigned: a signed
        // destination saturates it below 2^31.
        FormCase{"VmnmxMixedMaximumSaturatedAccumulated",
                 "Vmnmx R1, R2, R3, R4 ASelect=0 BSelect=8 BVideo=1 Mn=1 Sat=1 DFormat=1 SecondaryOp=4",
                 "%0 = ShiftRightU32 R2, 0\n"
                 "%1 = BitwiseAnd %0, 255\n"
                 "%2 = ShiftRightU32 R3, 0\n"
                 "%3 = BitfieldExtractS32 %2, 0, 8\n"
                 "%4 = CompareLess %3, 0\n"
                 "%5 = MaximumU32 %3, %1\n"
                 "%6 = ConditionalSelect %4, %1, %5\n"
                 "%7 = MinimumU32 %6, 0x7fffffff\n"
                 "%8 = Add %7, R4\n"
                 "R1 = Copy %8\n"},
        // The immediate: zero-extended without the sign bit of BSelect.
        FormCase{"VmnmxImmediate", "Vmnmx Dest=R1 SrcA=R2 SrcC=R4 ASelect=6 BSelect=0 Imm16=0x8001 SecondaryOp=6",
                 "%0 = MinimumU32 R2, 32769\n"
                 "%1 = MaximumU32 %0, R4\n"
                 "R1 = Copy %1\n"}),
    CaseName<FormCase>);

// Positional operands: DestPred, DestPredInv, SrcA, SrcB, SrcPred.
INSTANTIATE_TEST_SUITE_P(
    Vsetp, VideoForms,
    ::testing::Values(
        // The comparison and its negation, each combined with the second
        // predicate, computed and then written in that order.
        FormCase{"VsetpUnsignedBytes", "Vsetp P1, P2, R2, R3, P3 ASelect=0 BSelect=1 BVideo=1 VComp=1 BoolOp=0",
                 "%0 = ShiftRightU32 R2, 0\n"
                 "%1 = BitwiseAnd %0, 255\n"
                 "%2 = ShiftRightU32 R3, 8\n"
                 "%3 = BitwiseAnd %2, 255\n"
                 "%4 = CompareLessU32 %1, %3\n"
                 "%5 = BitwiseNot %4\n"
                 "%6 = BitwiseAnd %4, P3\n"
                 "%7 = BitwiseAnd %5, P3\n"
                 "P1 = Copy %6\n"
                 "P2 = Copy %7\n"},
        // A signed byte and an unsigned half both fit in 32 signed bits:
        // compared signed. VComp 6 (Ge) takes bit 47 as its bit 2.
        FormCase{"VsetpMixedPartsSigned", "Vsetp P1, P2, R2, R3, PT ASelect=8 BSelect=4 BVideo=1 VComp=6 BoolOp=1",
                 "%0 = ShiftRightU32 R2, 0\n"
                 "%1 = BitfieldExtractS32 %0, 0, 8\n"
                 "%2 = ShiftRightU32 R3, 0\n"
                 "%3 = BitwiseAnd %2, 65535\n"
                 "%4 = CompareGreaterOrEqual %1, %3\n"
                 "%5 = BitwiseNot %4\n"
                 "%6 = BitwiseOr %4, -1\n"
                 "%7 = BitwiseOr %5, -1\n"
                 "P1 = Copy %6\n"
                 "P2 = Copy %7\n"},
        // A signed word against an unsigned byte is not compared: false.
        FormCase{"VsetpSignedWordAgainstUnsignedByte",
                 "Vsetp P1, P2, R2, R3, !P4 ASelect=14 BSelect=0 BVideo=1 VComp=1 BoolOp=2",
                 "%0 = ShiftRightU32 R3, 0\n"
                 "%1 = BitwiseAnd %0, 255\n"
                 "%2 = BitwiseNot 0\n"
                 "%3 = BitwiseNot P4\n"
                 "%4 = BitwiseExclusiveOr 0, %3\n"
                 "%5 = BitwiseExclusiveOr %2, %3\n"
                 "P1 = Copy %4\n"
                 "P2 = Copy %5\n"},
        // BoolOp 3 ignores the second predicate.
        FormCase{"VsetpWithoutSecondPredicate", "Vsetp P1, P2, R2, R3, P5 ASelect=6 BSelect=6 BVideo=1 VComp=4 BoolOp=3",
                 "%0 = CompareGreaterU32 R2, R3\n"
                 "%1 = BitwiseNot %0\n"
                 "P1 = Copy %0\n"
                 "P2 = Copy %1\n"},
        // The signed immediate against a signed half.
        FormCase{"VsetpImmediate",
                 "Vsetp DestPred=P1 DestPredInv=PT SrcA=R2 SrcPred=PT ASelect=12 BSelect=8 Imm16=0x8001 VComp=2",
                 "%0 = ShiftRightU32 R2, 0\n"
                 "%1 = BitfieldExtractS32 %0, 0, 16\n"
                 "%2 = CompareEqual %1, -32767\n"
                 "%3 = BitwiseNot %2\n"
                 "%4 = BitwiseAnd %2, -1\n"
                 "%5 = BitwiseAnd %3, -1\n"
                 "P1 = Copy %4\n"}),
    CaseName<FormCase>);

// --- What the code computes -------------------------------------------------

struct RunCase {
    const char* Line;
    uint32_t A, B, C;
    uint32_t Result;
};

void ExpectResults(std::initializer_list<RunCase> cases) {
    for (const RunCase& c : cases) {
        InstEmitExecution run;
        run.SetGpr(2, c.A);
        run.SetGpr(3, c.B);
        run.SetGpr(4, c.C);
        run.Run({c.Line});
        EXPECT_EQ(run.Gpr(1), c.Result) << c.Line << std::hex << " with 0x" << c.A << ", 0x" << c.B << ", 0x" << c.C;
    }
}

TEST(VideoExecution, MultiplyAdd) {
    ExpectResults({
        {"Vmad R1, R2, R3, R4 ASelect=0 BSelect=0 BVideo=1", 200, 200, 0, 40000},
        // Bytes 1 and 3 of the registers.
        {"Vmad R1, R2, R3, R4 ASelect=1 BSelect=3 BVideo=1", 0x0000C800, 0x02000000, 5, 405},
        // Signed 32-bit selectors: 2^32 does not fit, the most positive value.
        {"Vmad R1, R2, R3, R4 ASelect=14 BSelect=14 BVideo=1 Sat=1", 0x40000000, 4, 0, 0x7FFFFFFF},
        {"Vmad R1, R2, R3, R4 ASelect=14 BSelect=14 BVideo=1 Sat=1", 0xC0000000, 4, 0, 0x80000000},
        // A signed word makes the result signed: -2 fits.
        {"Vmad R1, R2, R3, R4 ASelect=14 BSelect=6 BVideo=1 Sat=1", 0xFFFFFFFF, 2, 0, 0xFFFFFFFE},
        // Without one the result is unsigned: too large saturates to all
        // ones, negative (a signed byte times a word) to 0.
        {"Vmad R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 Sat=1", 0x40000000, 4, 0, 0xFFFFFFFF},
        {"Vmad R1, R2, R3, R4 ASelect=8 BSelect=6 BVideo=1 Sat=1", 0xFF, 2, 0, 0},
        // The carry of the plus one goes to the discarded high word ...
        {"Vmad R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 VmadMode=3", 0xFFFFFFFE, 1, 1, 0},
        // ... unless the scale shifts it in.
        {"Vmad R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 VmadMode=3 VideoScale=1", 0xFFFFFFFE, 1, 1, 0x2000000},
        // 0x1_0000_0000 scaled by 7.
        {"Vmad R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 VideoScale=1", 0x10000, 0x10000, 0, 0x2000000},
        // -(A*B) + C.
        {"Vmad R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 VmadMode=2 Sat=1", 10, 3, 20, 0xFFFFFFF6},
        {"Vmad R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 VmadMode=2 Sat=1", 10, 3, 50, 20},
        // The signed immediate: 2 × -32767.
        {"Vmad Dest=R1 SrcA=R2 SrcC=R4 ASelect=0 BSelect=8 Imm16=0x8001", 2, 0, 0, 0xFFFF0002},
        {"Vmad Dest=R1 SrcA=R2 SrcC=R4 ASelect=0 BSelect=0 Imm16=0x8001", 2, 0, 0, 65538},
    });
}

// A*B - C with unsigned parts is a signed result: it saturates and scales as
// the signed difference.
TEST(VideoExecution, MultiplySubtractIsTheSignedDifference) {
    ExpectResults({
        {"Vmad R1, R2, R3, R4 ASelect=0 BSelect=0 BVideo=1 VmadMode=1", 5, 2, 3, 7},
        {"Vmad R1, R2, R3, R4 ASelect=0 BSelect=0 BVideo=1 VmadMode=1 Sat=1", 5, 2, 3, 7},
        {"Vmad R1, R2, R3, R4 ASelect=0 BSelect=0 BVideo=1 VmadMode=1 Sat=1", 1, 3, 10, 0xFFFFFFF9},
        {"Vmad R1, R2, R3, R4 ASelect=0 BSelect=0 BVideo=1 VmadMode=1 VideoScale=1", 1, 3, 10, 0xFFFFFFFF},
        {"Vmad R1, R2, R3, R4 ASelect=0 BSelect=0 BVideo=1 VmadMode=1 Sat=1", 4, 4, 0, 16},
        // Far below the signed range: the most negative value.
        {"Vmad R1, R2, R3, R4 ASelect=0 BSelect=0 BVideo=1 VmadMode=1 Sat=1", 0, 0, 0xFFFFFFFF, 0x80000000},
    });
}

// The immediate's bits 8-10 fill the low bits of BSelect; they never make the
// immediate a 32-bit part, so only the sign bit of BSelect counts.
TEST(VideoExecution, ImmediateIsNeverAWord) {
    ExpectResults({
        // Unsigned word × +1536: unsigned saturation to all ones.
        {"Vmad Dest=R1 SrcA=R2 SrcC=R4 ASelect=6 BSelect=14 Imm16=0x0600 Sat=1", 0x80000000, 0, 0, 0xFFFFFFFF},
    });
}

TEST(VideoExecution, MinimumMaximumAndSecondaryOperation) {
    ExpectResults({
        // A signed minimum saturated to 0 for an unsigned destination.
        {"Vmnmx R1, R2, R3, R4 ASelect=8 BSelect=8 BVideo=1 Sat=1 SecondaryOp=7", 0xFB, 3, 0, 0},
        {"Vmnmx R1, R2, R3, R4 ASelect=8 BSelect=8 BVideo=1 SecondaryOp=7", 0xFB, 3, 0, 0xFFFFFFFB},
        {"Vmnmx R1, R2, R3, R4 ASelect=8 BSelect=8 BVideo=1 Mn=1 SecondaryOp=7", 0xFB, 3, 0, 3},
        // Mixed signedness compares the values the operands stand for.
        {"Vmnmx R1, R2, R3, R4 ASelect=8 BSelect=6 BVideo=1 SecondaryOp=7", 0xFB, 0xFFFFFFFF, 0, 0xFFFFFFFB},
        {"Vmnmx R1, R2, R3, R4 ASelect=8 BSelect=6 BVideo=1 Mn=1 SecondaryOp=7", 0xFB, 0xFFFFFFFF, 0, 0xFFFFFFFF},
        {"Vmnmx R1, R2, R3, R4 ASelect=14 BSelect=6 BVideo=1 SecondaryOp=7", 7, 0x80000000, 0, 7},
        {"Vmnmx R1, R2, R3, R4 ASelect=14 BSelect=6 BVideo=1 Mn=1 SecondaryOp=7", 7, 0x80000000, 0, 0x80000000},
        {"Vmnmx R1, R2, R3, R4 ASelect=6 BSelect=14 BVideo=1 Mn=1 SecondaryOp=7", 5, 0xFFFFFFFF, 0, 5},
        // An unsigned maximum saturated below 2^31 for a signed destination.
        {"Vmnmx R1, R2, R3, R4 ASelect=14 BSelect=6 BVideo=1 Mn=1 Sat=1 DFormat=1 SecondaryOp=7", 7, 0x80000000,
         0, 0x7FFFFFFF},
        // The secondary operations with C.
        {"Vmnmx R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 SecondaryOp=0", 0x1234, 0xFFFF, 0xAAAAAAAA, 0x1234AAAA},
        {"Vmnmx R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 SecondaryOp=1", 0x1234, 0xFFFF, 0xAAAAAAAA, 0xAAAA1234},
        {"Vmnmx R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 SecondaryOp=2", 0x1234, 0xFFFF, 0xAAAAAAAA, 0xAAAAAA34},
        {"Vmnmx R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 SecondaryOp=3", 0x1234, 0xFFFF, 0xAAAAAAAA, 0xAA34AAAA},
        {"Vmnmx R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 SecondaryOp=4", 0x1234, 0xFFFF, 0x10, 0x1244},
        {"Vmnmx R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 SecondaryOp=5", 5, 9, 0xFFFFFFFF, 5},
        {"Vmnmx R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 SecondaryOp=5 DFormat=1", 5, 9, 0xFFFFFFFF, 0xFFFFFFFF},
        {"Vmnmx R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 SecondaryOp=6", 5, 9, 0xFFFFFFFF, 0xFFFFFFFF},
        {"Vmnmx R1, R2, R3, R4 ASelect=6 BSelect=6 BVideo=1 SecondaryOp=6 DFormat=1", 5, 9, 0xFFFFFFFF, 5},
    });
}

TEST(VideoExecution, SetPredicates) {
    struct Case {
        const char* Line;
        uint32_t A, B;
        bool Second;
        bool First, Inverse;
    };
    const Case cases[] = {
        // Unsigned bytes: 0x80 > 0x7F.
        {"Vsetp P1, P2, R2, R3, P3 ASelect=0 BSelect=0 BVideo=1 VComp=4 BoolOp=0", 0x80, 0x7F, true, true, false},
        // Signed bytes: -128 < 127.
        {"Vsetp P1, P2, R2, R3, P3 ASelect=8 BSelect=8 BVideo=1 VComp=4 BoolOp=0", 0x80, 0x7F, true, false, true},
        // A signed byte against an unsigned half, compared as integers.
        {"Vsetp P1, P2, R2, R3, P3 ASelect=8 BSelect=4 BVideo=1 VComp=1 BoolOp=0", 0xFF, 0xFFFF, true, true, false},
        // A signed word against an unsigned byte: the comparison is false,
        // so the inverse receives true combined with the second predicate.
        {"Vsetp P1, P2, R2, R3, P3 ASelect=14 BSelect=0 BVideo=1 VComp=1 BoolOp=0", 0xFFFFFFFF, 5, true, false, true},
        {"Vsetp P1, P2, R2, R3, P3 ASelect=14 BSelect=0 BVideo=1 VComp=1 BoolOp=1", 0xFFFFFFFF, 5, false, false, true},
        // Xor with the second predicate.
        {"Vsetp P1, P2, R2, R3, P3 ASelect=6 BSelect=6 BVideo=1 VComp=2 BoolOp=2", 7, 7, true, false, true},
    };
    for (const Case& c : cases) {
        InstEmitExecution run;
        run.SetGpr(2, c.A);
        run.SetGpr(3, c.B);
        run.SetPredicate(3, c.Second);
        run.Run({c.Line});
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(run.Predicate(1), c.First);
        EXPECT_EQ(run.Predicate(2), c.Inverse);
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
