#include "Tarnvale.Graphics.Shader/Instructions/InstEmitIntegerArithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "InstEmitExecution.h"
#include "InstEmitFixture.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using Testing::CarryFlag;
using Testing::CaseName;
using Testing::InstEmitExecution;
using Testing::InstEmitFixture;
using Testing::NegativeFlag;
using Testing::OverflowFlag;
using Testing::ZeroFlag;

struct FormCase {
    const char* Name;
    const char* Line;
    const char* Expected;
    // What the accessor's log receives; empty for nothing.
    const char* Message = "";
};

class IntegerArithmeticForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(IntegerArithmeticForms, EmitTheIrSequence) {
    InstEmitFixture fixture;
    EXPECT_EQ(fixture.Emit(GetParam().Line), GetParam().Expected) << GetParam().Line;
    const std::string message = GetParam().Message;
    EXPECT_EQ(fixture.Accessor().Messages,
              message.empty() ? std::vector<std::string>{} : std::vector<std::string>{message});
}

// The four flag writes of an addition r = a + b without carry in, as
// SetIaddFlags appends them from local n on.
INSTANTIATE_TEST_SUITE_P(
    Iadd, IntegerArithmeticForms,
    ::testing::Values(
        FormCase{"IaddR", "IaddR R1, R2, R3",
                 "%0 = Add R2, R3\n"
                 "R1 = Copy %0\n"},
        // Mode 1 negates B, here the sign-extended immediate; the flags are
        // taken from the sum with the negated B, C before V before Z and N,
        // all before the destination.
        FormCase{"IaddINegBWithFlags", "IaddI R1, R2, -4 AvgMode=1 WriteCC=1",
                 "%0 = Negate -4\n"
                 "%1 = Add R2, %0\n"
                 "%2 = CompareLessU32 %1, R2\n"
                 "C = Copy %2\n"
                 "%3 = BitwiseExclusiveOr %1, R2\n"
                 "%4 = BitwiseExclusiveOr R2, %0\n"
                 "%5 = BitwiseNot %4\n"
                 "%6 = BitwiseAnd %3, %5\n"
                 "%7 = CompareLess %6, 0\n"
                 "V = Copy %7\n"
                 "%8 = CompareEqual %1, 0\n"
                 "Z = Copy %8\n"
                 "%9 = CompareLess %1, 0\n"
                 "N = Copy %9\n"
                 "R1 = Copy %1\n"},
        // Mode 2 negates A. With X the carry flag is added, the carry out
        // also counts a sum equal to A, and Z keeps the old Z ANDed in.
        FormCase{"IaddCNegAExtendedWithFlags", "IaddC R1, R2, c[1][0x10] AvgMode=2 X=1 WriteCC=1",
                 "%0 = Negate R2\n"
                 "%1 = Add %0, cb1[4]\n"
                 "%2 = BitwiseAnd C, 1\n"
                 "%3 = Add %1, %2\n"
                 "%4 = CompareEqual %3, %0\n"
                 "%5 = CompareLessU32 %3, %0\n"
                 "%6 = BitwiseAnd %4, C\n"
                 "%7 = BitwiseOr %6, %5\n"
                 "C = Copy %7\n"
                 "%8 = BitwiseExclusiveOr %3, %0\n"
                 "%9 = BitwiseExclusiveOr %0, cb1[4]\n"
                 "%10 = BitwiseNot %9\n"
                 "%11 = BitwiseAnd %8, %10\n"
                 "%12 = CompareLess %11, 0\n"
                 "V = Copy %12\n"
                 "%13 = CompareEqual %3, 0\n"
                 "%14 = BitwiseAnd %13, Z\n"
                 "Z = Copy %14\n"
                 "%15 = CompareLess %3, 0\n"
                 "N = Copy %15\n"
                 "R1 = Copy %3\n"},
        // Mode 3 negates nothing; the 32I fields sit higher up.
        FormCase{"Iadd32iExtended", "Iadd32i R1, R2, 0x12345678 AvgMode=3 X=1",
                 "%0 = Add R2, 0x12345678\n"
                 "%1 = BitwiseAnd C, 1\n"
                 "%2 = Add %0, %1\n"
                 "R1 = Copy %2\n"},
        FormCase{"Iadd32iWriteCC", "Iadd32i R1, R2, 1 WriteCC=1",
                 "%0 = Add R2, 1\n"
                 "%1 = CompareLessU32 %0, R2\n"
                 "C = Copy %1\n"
                 "%2 = BitwiseExclusiveOr %0, R2\n"
                 "%3 = BitwiseExclusiveOr R2, 1\n"
                 "%4 = BitwiseNot %3\n"
                 "%5 = BitwiseAnd %2, %4\n"
                 "%6 = CompareLess %5, 0\n"
                 "V = Copy %6\n"
                 "%7 = CompareEqual %0, 0\n"
                 "Z = Copy %7\n"
                 "%8 = CompareLess %0, 0\n"
                 "N = Copy %8\n"
                 "R1 = Copy %0\n"},
        // RZ reads as 0 and a write to it is dropped.
        FormCase{"IaddIntoRZ", "IaddR RZ, R2, RZ", "%0 = Add R2, 0\n"}),
    CaseName<FormCase>);

INSTANTIATE_TEST_SUITE_P(
    Iadd3, IntegerArithmeticForms,
    ::testing::Values(
        // Each operand is cut to its part and then negated; the partial sum
        // is shifted before C is added.
        FormCase{"Iadd3RPartsAndLeftShift", "Iadd3R R1, R2, R3, R4 PartA=1 PartB=2 PartC=1 NegB=1 Lrs=2",
                 "%0 = BitwiseAnd R2, 65535\n"
                 "%1 = ShiftRightU32 R3, 16\n"
                 "%2 = Negate %1\n"
                 "%3 = BitwiseAnd R4, 65535\n"
                 "%4 = Add %0, %2\n"
                 "%5 = ShiftLeft %4, 16\n"
                 "%6 = Add %5, %3\n"
                 "R1 = Copy %6\n"},
        // Part 3 names no part: reported, and the whole register is added.
        FormCase{"Iadd3RInvalidPart", "Iadd3R R1, R2, R3, R4 PartB=3 Lrs=1 NegA=1 NegC=1",
                 "%0 = Negate R2\n"
                 "%1 = Negate R4\n"
                 "%2 = Add %0, R3\n"
                 "%3 = ShiftRightU32 %2, 16\n"
                 "%4 = Add %3, %1\n"
                 "R1 = Copy %4\n",
                 "Iadd3 has invalid component selection 3."},
        // The immediate (sign-extended) takes the bits of the shift and the
        // parts: whole registers, no shift.
        FormCase{"Iadd3I", "Iadd3I R1, R2, 0x80000, R4 NegB=1",
                 "%0 = Negate 0xfff80000\n"
                 "%1 = Add R2, %0\n"
                 "%2 = Add %1, R4\n"
                 "R1 = Copy %2\n"},
        FormCase{"Iadd3C", "Iadd3C R1, R2, c[2][8], R4",
                 "%0 = Add R2, cb2[2]\n"
                 "%1 = Add %0, R4\n"
                 "R1 = Copy %1\n"}),
    CaseName<FormCase>);

INSTANTIATE_TEST_SUITE_P(
    ImadAndImul, IntegerArithmeticForms,
    ::testing::Values(
        FormCase{"ImadRLow", "ImadR R1, R2, R3, R4",
                 "%0 = Multiply R2, R3\n"
                 "%1 = Add %0, R4\n"
                 "R1 = Copy %1\n"},
        // Mode 2 negates B before the multiplication.
        FormCase{"ImadIHighSignedNegatedProduct", "ImadI R1, R2, 7, R4 Hilo=1 ASigned=1 BSigned=1 AvgMode=2",
                 "%0 = Negate 7\n"
                 "%1 = MultiplyHighS32 R2, %0\n"
                 "%2 = Add %1, R4\n"
                 "R1 = Copy %2\n"},
        // An addend of RZ adds nothing.
        FormCase{"ImadCHighUnsignedWithoutAddend", "ImadC R1, R2, c[0][4], RZ Hilo=1",
                 "%0 = MultiplyHighU32 R2, cb0[1]\n"
                 "R1 = Copy %0\n"},
        // RC: B is register SrcC, the addend the constant buffer; one signed
        // factor corrects the unsigned high word.
        FormCase{"ImadRcHighASignedNegatedAddend", "ImadRc R1, R2, R3, c[1][0] Hilo=1 ASigned=1 AvgMode=1",
                 "%0 = Negate cb1[0]\n"
                 "%1 = MultiplyHighU32 R2, R3\n"
                 "%2 = ShiftRightS32 R2, 31\n"
                 "%3 = Multiply R3, %2\n"
                 "%4 = Add %1, %3\n"
                 "%5 = Add %4, %0\n"
                 "R1 = Copy %5\n"},
        // A negated zero addend is still added.
        FormCase{"ImadRNegatedZeroAddend", "ImadR R1, R2, R3, RZ AvgMode=1",
                 "%0 = Negate 0\n"
                 "%1 = Multiply R2, R3\n"
                 "%2 = Add %1, %0\n"
                 "R1 = Copy %2\n"},
        // IMAD32I adds the old value of its own destination.
        FormCase{"Imad32iHighBSigned", "Imad32i R5, R2, 0x10000 Hilo=1 BSigned=1",
                 "%0 = MultiplyHighU32 R2, 0x10000\n"
                 "%1 = ShiftRightS32 0x10000, 31\n"
                 "%2 = Multiply R2, %1\n"
                 "%3 = Add %0, %2\n"
                 "%4 = Add %3, R5\n"
                 "R5 = Copy %4\n"},
        // IMUL never adds.
        FormCase{"ImulR", "ImulR R1, R2, R3",
                 "%0 = Multiply R2, R3\n"
                 "R1 = Copy %0\n"},
        FormCase{"ImulIHighUnsigned", "ImulI R1, R2, -1 Hilo=1",
                 "%0 = MultiplyHighU32 R2, -1\n"
                 "R1 = Copy %0\n"},
        FormCase{"ImulCHighSigned", "ImulC R1, R2, c[3][0x20] Hilo=1 ASigned=1 BSigned=1",
                 "%0 = MultiplyHighS32 R2, cb3[8]\n"
                 "R1 = Copy %0\n"},
        FormCase{"Imul32iHighBSigned", "Imul32i R1, R2, 0x80000000 Hilo=1 BSigned=1",
                 "%0 = MultiplyHighU32 R2, 0x80000000\n"
                 "%1 = ShiftRightS32 0x80000000, 31\n"
                 "%2 = Multiply R2, %1\n"
                 "%3 = Add %0, %2\n"
                 "R1 = Copy %3\n"}),
    CaseName<FormCase>);

INSTANTIATE_TEST_SUITE_P(
    IscaddAndLea, IntegerArithmeticForms,
    ::testing::Values(
        // Mode 2 negates the shifted A; the flags see the negated value.
        FormCase{"IscaddRNegAWithFlags", "IscaddR R1, R2, R3 ShiftAmount=4 AvgMode=2 WriteCC=1",
                 "%0 = ShiftLeft R2, 4\n"
                 "%1 = Negate %0\n"
                 "%2 = Add %1, R3\n"
                 "%3 = CompareLessU32 %2, %1\n"
                 "C = Copy %3\n"
                 "%4 = BitwiseExclusiveOr %2, %1\n"
                 "%5 = BitwiseExclusiveOr %1, R3\n"
                 "%6 = BitwiseNot %5\n"
                 "%7 = BitwiseAnd %4, %6\n"
                 "%8 = CompareLess %7, 0\n"
                 "V = Copy %8\n"
                 "%9 = CompareEqual %2, 0\n"
                 "Z = Copy %9\n"
                 "%10 = CompareLess %2, 0\n"
                 "N = Copy %10\n"
                 "R1 = Copy %2\n"},
        FormCase{"IscaddINegB", "IscaddI R1, R2, 100 ShiftAmount=2 AvgMode=1",
                 "%0 = ShiftLeft R2, 2\n"
                 "%1 = Negate 100\n"
                 "%2 = Add %0, %1\n"
                 "R1 = Copy %2\n"},
        FormCase{"IscaddC", "IscaddC R1, R2, c[1][4] ShiftAmount=31",
                 "%0 = ShiftLeft R2, 31\n"
                 "%1 = Add %0, cb1[1]\n"
                 "R1 = Copy %1\n"},
        // The 32I form has no mode; its shift sits at bits 53-57.
        FormCase{"Iscadd32i", "Iscadd32i R1, R2, 0x1000 ShiftAmount=31",
                 "%0 = ShiftLeft R2, 31\n"
                 "%1 = Add %0, 4096\n"
                 "R1 = Copy %1\n"},
        // LEA's predicate destination is never written.
        FormCase{"LeaRNegA", "LeaR R1, P2, R2, R3 NegA=1 ShiftAmount=3",
                 "%0 = ShiftLeft R2, 3\n"
                 "%1 = Negate %0\n"
                 "%2 = Add %1, R3\n"
                 "R1 = Copy %2\n"},
        FormCase{"LeaI", "LeaI R1, PT, R2, -16 ShiftAmount=2",
                 "%0 = ShiftLeft R2, 2\n"
                 "%1 = Add %0, -16\n"
                 "R1 = Copy %1\n"},
        FormCase{"LeaC", "LeaC R1, PT, R2, c[0][0] ShiftAmount=1",
                 "%0 = ShiftLeft R2, 1\n"
                 "%1 = Add %0, cb0[0]\n"
                 "R1 = Copy %1\n"},
        // With a shift of 0 nothing of A reaches the high word: C + B.
        FormCase{"LeaHiRShiftZero", "LeaHiR R1, PT, R2, R3, R4",
                 "%0 = ShiftLeft R2, 0\n"
                 "%1 = ShiftLeft R4, 0\n"
                 "%2 = BitwiseOr 0, %1\n"
                 "%3 = Add %2, R3\n"
                 "R1 = Copy %3\n"},
        // The negation is that of the 64-bit value C:A << 5: ~high plus the
        // carry of ~low + 1.
        FormCase{"LeaHiCNegA", "LeaHiC R1, PT, R2, c[1][8], R4 ShiftAmount=5 NegA=1",
                 "%0 = ShiftLeft R2, 5\n"
                 "%1 = ShiftRightU32 R2, 27\n"
                 "%2 = ShiftLeft R4, 5\n"
                 "%3 = BitwiseOr %1, %2\n"
                 "%4 = BitwiseNot %0\n"
                 "%5 = BitwiseNot %3\n"
                 "%6 = Add %4, 1\n"
                 "%7 = CompareLessU32 %6, %4\n"
                 "%8 = Negate %7\n"
                 "%9 = Add %5, %8\n"
                 "%10 = Add %9, cb1[2]\n"
                 "R1 = Copy %10\n"}),
    CaseName<FormCase>);

INSTANTIATE_TEST_SUITE_P(
    Xmad, IntegerArithmeticForms,
    ::testing::Values(
        FormCase{"XmadRLowHalves", "XmadR R1, R2, R3, R4",
                 "%0 = BitwiseAnd R2, 65535\n"
                 "%1 = BitwiseAnd R3, 65535\n"
                 "%2 = Multiply %0, %1\n"
                 "%3 = Add %2, R4\n"
                 "R1 = Copy %3\n"},
        // Cbcc and the merge take B as read, all 32 bits, while the product
        // uses its sign-extended low half.
        FormCase{"XmadRSignedShiftedMergedCbcc", "XmadR R1, R2, R3, R4 HiloA=1 ASigned=1 BSigned=1 Psl=1 Mrg=1 Mode=4",
                 "%0 = ShiftRightS32 R2, 16\n"
                 "%1 = BitfieldExtractS32 R3, 0, 16\n"
                 "%2 = Multiply %0, %1\n"
                 "%3 = ShiftLeft %2, 16\n"
                 "%4 = ShiftLeft R3, 16\n"
                 "%5 = Add R4, %4\n"
                 "%6 = Add %3, %5\n"
                 "%7 = BitwiseAnd %6, 65535\n"
                 "%8 = ShiftLeft R3, 16\n"
                 "%9 = BitwiseOr %7, %8\n"
                 "R1 = Copy %9\n"},
        // Csfu subtracts 0x10000 for each negative extended factor; the flags
        // are those of product + addend + carry.
        FormCase{"XmadRCsfuExtendedWithFlags", "XmadR R1, R2, R3, R4 HiloB=1 Mode=3 X=1 WriteCC=1",
                 "%0 = BitwiseAnd R2, 65535\n"
                 "%1 = ShiftRightU32 R3, 16\n"
                 "%2 = Multiply %0, %1\n"
                 "%3 = ShiftRightU32 %0, 31\n"
                 "%4 = ShiftLeft %3, 16\n"
                 "%5 = ShiftRightU32 %1, 31\n"
                 "%6 = ShiftLeft %5, 16\n"
                 "%7 = Add %4, %6\n"
                 "%8 = Subtract R4, %7\n"
                 "%9 = Add %2, %8\n"
                 "%10 = BitwiseAnd C, 1\n"
                 "%11 = Add %9, %10\n"
                 "%12 = CompareEqual %11, %2\n"
                 "%13 = CompareLessU32 %11, %2\n"
                 "%14 = BitwiseAnd %12, C\n"
                 "%15 = BitwiseOr %14, %13\n"
                 "C = Copy %15\n"
                 "%16 = BitwiseExclusiveOr %11, %2\n"
                 "%17 = BitwiseExclusiveOr %2, %8\n"
                 "%18 = BitwiseNot %17\n"
                 "%19 = BitwiseAnd %16, %18\n"
                 "%20 = CompareLess %19, 0\n"
                 "V = Copy %20\n"
                 "%21 = CompareEqual %11, 0\n"
                 "%22 = BitwiseAnd %21, Z\n"
                 "Z = Copy %22\n"
                 "%23 = CompareLess %11, 0\n"
                 "N = Copy %23\n"
                 "R1 = Copy %11\n"},
        // Modes 5-7 are reported; the product stays, nothing is written.
        FormCase{"XmadRInvalidMode", "XmadR R1, R2, R3, R4 Mode=6 WriteCC=1",
                 "%0 = BitwiseAnd R2, 65535\n"
                 "%1 = BitwiseAnd R3, 65535\n"
                 "%2 = Multiply %0, %1\n",
                 "Invalid XMAD mode \"6\"."},
        // The immediate is bits 20-35, zero-extended: bit 56 (set here by the
        // immediate's bit 19) plays no part.
        FormCase{"XmadIClo", "XmadI R1, R2, 0x88001, R4 Mode=1",
                 "%0 = BitwiseAnd R2, 65535\n"
                 "%1 = BitwiseAnd 32769, 65535\n"
                 "%2 = Multiply %0, %1\n"
                 "%3 = BitwiseAnd R4, 65535\n"
                 "%4 = Add %2, %3\n"
                 "R1 = Copy %4\n"},
        FormCase{"XmadCChiHighBShifted", "XmadC R1, R2, c[1][4], R4 Mode=2 HiloB=1 Psl=1",
                 "%0 = BitwiseAnd R2, 65535\n"
                 "%1 = ShiftRightU32 cb1[1], 16\n"
                 "%2 = Multiply %0, %1\n"
                 "%3 = ShiftLeft %2, 16\n"
                 "%4 = ShiftRightU32 R4, 16\n"
                 "%5 = Add %3, %4\n"
                 "R1 = Copy %5\n"},
        FormCase{"XmadCMerge", "XmadC R1, R2, c[1][4], R4 Mrg=1 X=1",
                 "%0 = BitwiseAnd R2, 65535\n"
                 "%1 = BitwiseAnd cb1[1], 65535\n"
                 "%2 = Multiply %0, %1\n"
                 "%3 = Add %2, R4\n"
                 "%4 = BitwiseAnd C, 1\n"
                 "%5 = Add %3, %4\n"
                 "%6 = BitwiseAnd %5, 65535\n"
                 "%7 = ShiftLeft cb1[1], 16\n"
                 "%8 = BitwiseOr %6, %7\n"
                 "R1 = Copy %8\n"},
        // RC: B is register SrcC and the addend the constant buffer; its
        // two-bit mode always names a mode.
        FormCase{"XmadRcCsfu", "XmadRc R1, R2, R3, c[2][0] Mode=3 ASigned=1",
                 "%0 = BitfieldExtractS32 R2, 0, 16\n"
                 "%1 = BitwiseAnd R3, 65535\n"
                 "%2 = Multiply %0, %1\n"
                 "%3 = ShiftRightU32 %0, 31\n"
                 "%4 = ShiftLeft %3, 16\n"
                 "%5 = ShiftRightU32 %1, 31\n"
                 "%6 = ShiftLeft %5, 16\n"
                 "%7 = Add %4, %6\n"
                 "%8 = Subtract cb2[0], %7\n"
                 "%9 = Add %2, %8\n"
                 "R1 = Copy %9\n"}),
    CaseName<FormCase>);

// --- What the code computes -------------------------------------------------

uint32_t Low(uint64_t value) {
    return static_cast<uint32_t>(value);
}

uint32_t High(uint64_t value) {
    return static_cast<uint32_t>(value >> 32);
}

TEST(IntegerArithmeticExecution, AddWithCarryAcrossSixtyFourBits) {
    const uint64_t pairs[][2] = {
        {0x00000001FFFFFFFFull, 0x0000000200000001ull}, // the low words carry
        {0x0000000012345678ull, 0x0000000087654321ull}, // no carry
        {0xFFFFFFFFFFFFFFFFull, 0x0000000000000001ull}, // wraps to 0
        {0x7FFFFFFFFFFFFFFFull, 0x0000000000000001ull}, // signed overflow of the high word
    };
    for (const auto& pair : pairs) {
        InstEmitExecution run;
        run.SetGpr(2, Low(pair[0]));
        run.SetGpr(3, High(pair[0]));
        run.SetGpr(4, Low(pair[1]));
        run.SetGpr(5, High(pair[1]));
        run.Run({"IaddR R0, R2, R4 WriteCC=1", "IaddR R1, R3, R5 X=1 WriteCC=1"});
        const uint64_t sum = pair[0] + pair[1];
        SCOPED_TRACE(testing::Message() << std::hex << pair[0] << " + " << pair[1]);
        EXPECT_EQ(run.Gpr(0), Low(sum));
        EXPECT_EQ(run.Gpr(1), High(sum));
        // Z holds for the whole 64-bit value; C is the carry out of it.
        EXPECT_EQ(run.Flag(ZeroFlag), sum == 0);
        EXPECT_EQ(run.Flag(NegativeFlag), static_cast<int64_t>(sum) < 0);
        EXPECT_EQ(run.Flag(CarryFlag), sum < pair[0]);
        EXPECT_EQ(run.Flag(OverflowFlag), pair[0] == 0x7FFFFFFFFFFFFFFFull);
    }
}

TEST(IntegerArithmeticExecution, FlagsOfOneAddition) {
    struct Case {
        uint32_t A;
        uint32_t B;
        const char* Line;
        uint32_t Result;
        bool Z, N, C, V;
    };
    const Case cases[] = {
        // Signed overflow into the sign bit.
        {0x7FFFFFFF, 1, "IaddR R1, R2, R3 WriteCC=1", 0x80000000, false, true, false, true},
        // The unsigned carry out.
        {0xFFFFFFFF, 2, "IaddR R1, R2, R3 WriteCC=1", 1, false, false, true, false},
        // A - A is 0; C is set because 0 is below A as an unsigned value.
        {5, 5, "IaddR R1, R2, R3 AvgMode=1 WriteCC=1", 0, true, false, true, false},
        // ... unless A is 0 itself.
        {0, 0, "IaddR R1, R2, R3 AvgMode=1 WriteCC=1", 0, true, false, false, false},
        // Mode 3 is a plain addition.
        {3, 4, "IaddR R1, R2, R3 AvgMode=3 WriteCC=1", 7, false, false, false, false},
        // ISCADD's flags come from (A << shift) + B.
        {0x40000000, 0x40000000, "IscaddR R1, R2, R3 ShiftAmount=1 WriteCC=1", 0xC0000000, false, true, false,
         false},
    };
    for (const Case& c : cases) {
        InstEmitExecution run;
        run.SetGpr(2, c.A);
        run.SetGpr(3, c.B);
        run.Run({c.Line});
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(run.Gpr(1), c.Result);
        EXPECT_EQ(run.Flag(ZeroFlag), c.Z);
        EXPECT_EQ(run.Flag(NegativeFlag), c.N);
        EXPECT_EQ(run.Flag(CarryFlag), c.C);
        EXPECT_EQ(run.Flag(OverflowFlag), c.V);
    }
}

TEST(IntegerArithmeticExecution, ExtendedAddAddsTheCarryAndKeepsZ) {
    for (const bool carry : {false, true}) {
        for (const bool zero : {false, true}) {
            InstEmitExecution run;
            run.SetGpr(2, 0xFFFFFFFF);
            run.SetGpr(3, 0);
            run.SetFlag(CarryFlag, carry);
            run.SetFlag(ZeroFlag, zero);
            run.Run({"IaddR R1, R2, R3 X=1 WriteCC=1"});
            SCOPED_TRACE(testing::Message() << "C=" << carry << " Z=" << zero);
            EXPECT_EQ(run.Gpr(1), carry ? 0u : 0xFFFFFFFFu);
            EXPECT_EQ(run.Flag(ZeroFlag), carry && zero);
            EXPECT_EQ(run.Flag(CarryFlag), carry);
        }
    }
}

TEST(IntegerArithmeticExecution, HighWordOfEverySignednessOfMultiply) {
    const uint32_t values[] = {0, 1, 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x12345678, 0xDEADBEEF};
    for (const bool aSigned : {false, true}) {
        for (const bool bSigned : {false, true}) {
            for (const uint32_t a : values) {
                for (const uint32_t b : values) {
                    const int64_t wideA = aSigned ? int64_t{static_cast<int32_t>(a)} : int64_t{a};
                    const int64_t wideB = bSigned ? int64_t{static_cast<int32_t>(b)} : int64_t{b};
                    // The exact product of two 32-bit values fits in 64 bits
                    // as an unsigned value's bit pattern.
                    const uint64_t product = static_cast<uint64_t>(wideA) * static_cast<uint64_t>(wideB);
                    InstEmitExecution run;
                    run.SetGpr(2, a);
                    run.SetGpr(3, b);
                    const std::string line = std::string("ImadR R1, R2, R3, RZ Hilo=1") + (aSigned ? " ASigned=1" : "") +
                                             (bSigned ? " BSigned=1" : "");
                    run.Run({line});
                    ASSERT_EQ(run.Gpr(1), High(product)) << line << " with " << std::hex << a << ", " << b;
                }
            }
        }
    }
}

TEST(IntegerArithmeticExecution, MultiplyAddAndImad32iAccumulate) {
    InstEmitExecution run;
    run.SetGpr(2, 0xFFFFFFFF);
    run.SetGpr(3, 2);
    run.SetGpr(4, 10);
    run.SetGpr(5, 100);
    // A signed -1 times unsigned 2: the high word of -2.
    run.Run({"ImadR R1, R2, R3, R4 Hilo=1 ASigned=1 AvgMode=0", "ImadR R6, R3, R4, R5 AvgMode=1",
             "Imad32i R5, R3, 7"});
    EXPECT_EQ(run.Gpr(1), 0xFFFFFFFFu + 10u);
    EXPECT_EQ(run.Gpr(6), 2u * 10u - 100u);
    EXPECT_EQ(run.Gpr(5), 100u + 14u);
}

TEST(IntegerArithmeticExecution, XmadSequenceFormsThe32BitProduct) {
    const uint32_t pairs[][2] = {{0x12345678, 0x9ABCDEF0}, {0xFFFFFFFF, 0xFFFFFFFF}, {0x0000FFFF, 0x00010001},
                                 {0x80000000, 3},          {7, 0},                   {0xDEADBEEF, 0xCAFEBABE}};
    for (const auto& pair : pairs) {
        InstEmitExecution run;
        run.SetGpr(2, pair[0]);
        run.SetGpr(3, pair[1]);
        run.Run({
            // a.lo × b.lo
            "XmadR R0, R2, R3, RZ",
            // a.lo × b.hi, merged with b.lo above it
            "XmadR R1, R2, R3, RZ HiloB=1 Mrg=1",
            // (a.hi × b.lo) << 16 plus the first product plus the second
            // product's low half << 16
            "XmadR R0, R2, R1, R0 HiloA=1 HiloB=1 Psl=1 Mode=4",
        });
        EXPECT_EQ(run.Gpr(0), pair[0] * pair[1]) << std::hex << pair[0] << " * " << pair[1];
    }
}

TEST(IntegerArithmeticExecution, XmadSignedHalvesAndCsfu) {
    struct Case {
        const char* Line;
        uint32_t A, B, C;
        uint32_t Result;
    };
    const Case cases[] = {
        // -2 × 3 from the signed low halves.
        {"XmadR R1, R2, R3, R4 ASigned=1 BSigned=1", 0x0000FFFE, 0x00000003, 0, 0xFFFFFFFA},
        // The signed high half of A.
        {"XmadR R1, R2, R3, R4 HiloA=1 ASigned=1", 0xFFFF0000, 0x00000005, 1, 0xFFFFFFFC},
        // Csfu takes 0x10000 off C for the negative factor.
        {"XmadR R1, R2, R3, R4 ASigned=1 Mode=3", 0x0000FFFF, 0x00000001, 0x00020000, 0x0000FFFF},
        // Chi adds the high half of C, Clo its low half.
        {"XmadR R1, R2, R3, R4 Mode=2", 2, 3, 0x00070001, 13},
        {"XmadR R1, R2, R3, R4 Mode=1", 2, 3, 0x00070001, 7},
        // The merge keeps the low half and puts B's low half above it.
        {"XmadR R1, R2, R3, R4 Mrg=1", 0x00000100, 0xABCD0003, 0, 0x00030300},
    };
    for (const Case& c : cases) {
        InstEmitExecution run;
        run.SetGpr(2, c.A);
        run.SetGpr(3, c.B);
        run.SetGpr(4, c.C);
        run.Run({c.Line});
        EXPECT_EQ(run.Gpr(1), c.Result) << c.Line;
    }
}

TEST(IntegerArithmeticExecution, LeaHiIsTheHighWordOfTheShiftedPair) {
    const uint64_t pairs[] = {0x0000000180000001ull, 0xFFFFFFFF00000000ull, 0x123456789ABCDEF0ull, 0};
    for (const uint64_t value : pairs) {
        for (const int shift : {0, 1, 5, 31}) {
            for (const bool negate : {false, true}) {
                InstEmitExecution run;
                run.SetGpr(2, Low(value));
                run.SetGpr(4, High(value));
                run.SetGpr(3, 1000);
                const std::string line = "LeaHiR R1, PT, R2, R3, R4 ShiftAmount=" + std::to_string(shift) +
                                         (negate ? " NegA=1" : "");
                run.Run({line});
                const uint64_t shifted = value << shift;
                const uint64_t operand = negate ? 0 - shifted : shifted;
                EXPECT_EQ(run.Gpr(1), High(operand) + 1000u) << line << " of " << std::hex << value;
            }
        }
    }
}

TEST(IntegerArithmeticExecution, Iadd3PartsShiftAndNegation) {
    InstEmitExecution run;
    run.SetGpr(2, 0x00050003);
    run.SetGpr(3, 0x00070001);
    run.SetGpr(4, 0x00000010);
    // (A.h1 + B.h0) << 16, then - C.
    run.Run({"Iadd3R R1, R2, R3, R4 PartA=2 PartB=1 Lrs=2 NegC=1"});
    EXPECT_EQ(run.Gpr(1), ((5u + 1u) << 16) - 0x10u);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
