/*
 * Checks the bit field, bit scan, shift and integer minimum or maximum instructions twice over.
 * The first half compares the emitted IR text with tables, which pins the guards put around each
 * operation. The second half runs the same instructions on register values and compares results,
 * mostly at the edges where those guards matter: empty fields, fields past bit 31, and shift
 * amounts of 32, 64 and more. Funnel shifts are compared with a separate 64-bit computation
 * written in this code, not with listed results.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitBitfield.h"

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
using Testing::NegativeFlag;
using Testing::ZeroFlag;

// Unlike the execution tests, these entries hold no values: they fix the operations, their order
// and their operands. A change of emitted code that computes the same still has to be made here.
struct FormCase {
    const char* Name;
    const char* Line;
    const char* Expected;
};

class BitfieldForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(BitfieldForms, EmitTheIrSequence) {
    InstEmitFixture fixture;
    EXPECT_EQ(fixture.Emit(GetParam().Line), GetParam().Expected) << GetParam().Line;
    // None of these forms may log anything, so this is checked for each entry and not listed in
    // it.
    EXPECT_TRUE(fixture.Accessor().Messages.empty());
}

// The position is limited before it is subtracted from 32. Otherwise a position of 40 would make
// 32 - 40 wrap to a huge number, and the width would not be cut at all. The immediates show as
// decimals: 0x0804 prints as 2052 and means position 4, width 8; 0x0810 prints as 2064 and means
// position 16, width 8. Constant buffer offsets are in bytes but print as word indices, so c[2][4]
// becomes cb2[1].
INSTANTIATE_TEST_SUITE_P(
    BfeAndBfi, BitfieldForms,
    ::testing::Values(
        // The descriptor: position in bits 0-7, width in bits 8-15. The field
        // is cut where it runs past bit 31 (an offset of at most 32, or 31
        // when signed, and a count that ends at 32), and an empty one gives 0.
        FormCase{"BfeRUnsigned", "BfeR R1, R2, R3",
                 "%0 = BitwiseAnd R3, 255\n"
                 "%1 = BitfieldExtractU32 R3, 8, 8\n"
                 "%2 = MinimumU32 %0, 32\n"
                 "%3 = Subtract 32, %2\n"
                 "%4 = MinimumU32 %1, %3\n"
                 "%5 = BitfieldExtractU32 R2, %2, %4\n"
                 "%6 = CompareEqual %4, 0\n"
                 "%7 = ConditionalSelect %6, 0, %5\n"
                 "R1 = Copy %7\n"},
        // A is reversed before the descriptor is read.
        FormCase{"BfeISignedReversed", "BfeI R1, R2, 0x0804 Signed=1 Brev=1",
                 "%0 = BitfieldReverse R2\n"
                 "%1 = BitwiseAnd 2052, 255\n"
                 "%2 = BitfieldExtractU32 2052, 8, 8\n"
                 "%3 = MinimumU32 %1, 31\n"
                 "%4 = Subtract 32, %3\n"
                 "%5 = MinimumU32 %2, %4\n"
                 "%6 = BitfieldExtractS32 %0, %3, %5\n"
                 "%7 = CompareEqual %5, 0\n"
                 "%8 = ConditionalSelect %7, 0, %6\n"
                 "R1 = Copy %8\n"},
        FormCase{"BfeC", "BfeC R1, R2, c[1][0]",
                 "%0 = BitwiseAnd cb1[0], 255\n"
                 "%1 = BitfieldExtractU32 cb1[0], 8, 8\n"
                 "%2 = MinimumU32 %0, 32\n"
                 "%3 = Subtract 32, %2\n"
                 "%4 = MinimumU32 %1, %3\n"
                 "%5 = BitfieldExtractU32 R2, %2, %4\n"
                 "%6 = CompareEqual %4, 0\n"
                 "%7 = ConditionalSelect %6, 0, %5\n"
                 "R1 = Copy %7\n"},
        // BFI inserts A into C, cut at bit 31 like BFE; an empty field keeps C.
        FormCase{"BfiR", "BfiR R1, R2, R3, R4",
                 "%0 = BitwiseAnd R3, 255\n"
                 "%1 = BitfieldExtractU32 R3, 8, 8\n"
                 "%2 = MinimumU32 %0, 32\n"
                 "%3 = Subtract 32, %2\n"
                 "%4 = MinimumU32 %1, %3\n"
                 "%5 = BitfieldInsert R4, R2, %2, %4\n"
                 "%6 = CompareEqual %4, 0\n"
                 "%7 = ConditionalSelect %6, R4, %5\n"
                 "R1 = Copy %7\n"},
        // WriteCC of BFI I writes no flags.
        FormCase{"BfiIWriteCC", "BfiI R1, R2, 0x0810, R4 WriteCC=1",
                 "%0 = BitwiseAnd 2064, 255\n"
                 "%1 = BitfieldExtractU32 2064, 8, 8\n"
                 "%2 = MinimumU32 %0, 32\n"
                 "%3 = Subtract 32, %2\n"
                 "%4 = MinimumU32 %1, %3\n"
                 "%5 = BitfieldInsert R4, R2, %2, %4\n"
                 "%6 = CompareEqual %4, 0\n"
                 "%7 = ConditionalSelect %6, R4, %5\n"
                 "R1 = Copy %7\n"},
        FormCase{"BfiC", "BfiC R1, R2, c[2][4], R4",
                 "%0 = BitwiseAnd cb2[1], 255\n"
                 "%1 = BitfieldExtractU32 cb2[1], 8, 8\n"
                 "%2 = MinimumU32 %0, 32\n"
                 "%3 = Subtract 32, %2\n"
                 "%4 = MinimumU32 %1, %3\n"
                 "%5 = BitfieldInsert R4, R2, %2, %4\n"
                 "%6 = CompareEqual %4, 0\n"
                 "%7 = ConditionalSelect %6, R4, %5\n"
                 "R1 = Copy %7\n"},
        // RC: the descriptor is register SrcC, the base the constant buffer.
        FormCase{"BfiRc", "BfiRc R1, R2, R3, c[0][4]",
                 "%0 = BitwiseAnd R3, 255\n"
                 "%1 = BitfieldExtractU32 R3, 8, 8\n"
                 "%2 = MinimumU32 %0, 32\n"
                 "%3 = Subtract 32, %2\n"
                 "%4 = MinimumU32 %1, %3\n"
                 "%5 = BitfieldInsert cb0[1], R2, %2, %4\n"
                 "%6 = CompareEqual %4, 0\n"
                 "%7 = ConditionalSelect %6, cb0[1], %5\n"
                 "R1 = Copy %7\n"}),
    CaseName<FormCase>);

// Counting from bit 31 is done by reversing the value and finding its lowest set bit, not by 31
// minus the index, because a search that finds nothing must still give -1 and 31 - (-1) would be
// 32. In the signed form the value is XORed with its own sign copies (x >> 31), which leaves a
// positive value alone and inverts a negative one. The inversion by NegB comes before all this.
INSTANTIATE_TEST_SUITE_P(
    FloAndPopc, BitfieldForms,
    ::testing::Values(FormCase{"FloRUnsigned", "FloR R1, R3",
                               "%0 = FindMSBU32 R3\n"
                               "R1 = Copy %0\n"},
                      // WriteCC of FLO R writes no flags.
                      FormCase{"FloRSignedWriteCC", "FloR R1, R3 Signed=1 WriteCC=1",
                               "%0 = FindMSBS32 R3\n"
                               "R1 = Copy %0\n"},
                      // Sh counts from bit 31: the lowest set bit of the
                      // reversed value.
                      FormCase{"FloIShiftAmountInverted", "FloI R1, 0x10000 Sh=1 NegB=1",
                               "%0 = BitwiseNot 0x10000\n"
                               "%1 = BitfieldReverse %0\n"
                               "%2 = FindLSB %1\n"
                               "R1 = Copy %2\n"},
                      // Signed, the value is inverted first when negative, so
                      // that the highest bit unlike the sign is found.
                      FormCase{"FloIShiftAmountSigned", "FloI R1, 0x10000 Sh=1 NegB=1 Signed=1",
                               "%0 = BitwiseNot 0x10000\n"
                               "%1 = ShiftRightS32 %0, 31\n"
                               "%2 = BitwiseExclusiveOr %0, %1\n"
                               "%3 = BitfieldReverse %2\n"
                               "%4 = FindLSB %3\n"
                               "R1 = Copy %4\n"},
                      FormCase{"FloC", "FloC R1, c[1][8]",
                               "%0 = FindMSBU32 cb1[2]\n"
                               "R1 = Copy %0\n"},
                      FormCase{"PopcRInverted", "PopcR R1, R3 NegB=1",
                               "%0 = BitwiseNot R3\n"
                               "%1 = BitCount %0\n"
                               "R1 = Copy %1\n"},
                      FormCase{"PopcI", "PopcI R1, -1",
                               "%0 = BitCount -1\n"
                               "R1 = Copy %0\n"},
                      FormCase{"PopcC", "PopcC R1, c[0][0]",
                               "%0 = BitCount cb0[0]\n"
                               "R1 = Copy %0\n"}),
    CaseName<FormCase>);

// Both sides of each choice are emitted and a select picks one, so an out-of-range shift may be
// computed as long as its result is dropped. In ShfLIWide the amount 40 makes 32 - 40 wrap, but
// since 40 is at least 32 the select takes R2 << (40 - 32) instead. The closing range check,
// against 32 or 64, appears only without M, because a masked amount cannot reach the limit. The
// checks are unsigned, so a negative amount counts as a very large one.
INSTANTIATE_TEST_SUITE_P(
    Shifts, BitfieldForms,
    ::testing::Values(
        // The bits of A that cross into the high word are 0 for an amount of
        // 0 (their shift by 32 would be undefined); an amount of 32 or more
        // gives 0.
        FormCase{"ShfLRWithinWord", "ShfLR R1, R2, R3, R4",
                 "%0 = ShiftLeft R4, R3\n"
                 "%1 = Subtract 32, R3\n"
                 "%2 = ShiftRightU32 R2, %1\n"
                 "%3 = CompareEqual R3, 0\n"
                 "%4 = ConditionalSelect %3, 0, %2\n"
                 "%5 = BitwiseOr %0, %4\n"
                 "%6 = CompareLessU32 R3, 32\n"
                 "%7 = ConditionalSelect %6, %5, 0\n"
                 "R1 = Copy %7\n"},
        // 64-bit signed right shift, amount masked to 63: from 32 on, the
        // high word shifted arithmetically by the rest.
        FormCase{"ShfRRSignedWideMaskedWithFlags", "ShfRR R1, R2, R3, R4 MaxShift=3 M=1 WriteCC=1",
                 "%0 = BitwiseAnd R3, 63\n"
                 "%1 = ShiftRightU32 R2, %0\n"
                 "%2 = Subtract 32, %0\n"
                 "%3 = ShiftLeft R4, %2\n"
                 "%4 = CompareEqual %0, 0\n"
                 "%5 = ConditionalSelect %4, 0, %3\n"
                 "%6 = BitwiseOr %1, %5\n"
                 "%7 = Subtract %0, 32\n"
                 "%8 = ShiftRightS32 R4, %7\n"
                 "%9 = CompareGreaterOrEqualU32 %0, 32\n"
                 "%10 = ConditionalSelect %9, %8, %6\n"
                 "R1 = Copy %10\n"
                 "%11 = CompareEqual %10, 0\n"
                 "Z = Copy %11\n"
                 "%12 = CompareLess %10, 0\n"
                 "N = Copy %12\n"},
        // The immediate amount is six unsigned bits, below the width field.
        FormCase{"ShfLIWide", "ShfLI Dest=R1 SrcA=R2 Imm6=40 SrcC=R4 MaxShift=2",
                 "%0 = ShiftLeft R4, 40\n"
                 "%1 = Subtract 32, 40\n"
                 "%2 = ShiftRightU32 R2, %1\n"
                 "%3 = CompareEqual 40, 0\n"
                 "%4 = ConditionalSelect %3, 0, %2\n"
                 "%5 = BitwiseOr %0, %4\n"
                 "%6 = Subtract 40, 32\n"
                 "%7 = ShiftLeft R2, %6\n"
                 "%8 = CompareGreaterOrEqualU32 40, 32\n"
                 "%9 = ConditionalSelect %8, %7, %5\n"
                 "%10 = CompareLessU32 40, 64\n"
                 "%11 = ConditionalSelect %10, %9, 0\n"
                 "R1 = Copy %11\n"},
        FormCase{"ShfRIUnsignedWideMasked", "ShfRI Dest=R1 SrcA=R2 Imm6=8 SrcC=R4 MaxShift=2 M=1",
                 "%0 = BitwiseAnd 8, 63\n"
                 "%1 = ShiftRightU32 R2, %0\n"
                 "%2 = Subtract 32, %0\n"
                 "%3 = ShiftLeft R4, %2\n"
                 "%4 = CompareEqual %0, 0\n"
                 "%5 = ConditionalSelect %4, 0, %3\n"
                 "%6 = BitwiseOr %1, %5\n"
                 "%7 = Subtract %0, 32\n"
                 "%8 = ShiftRightU32 R4, %7\n"
                 "%9 = CompareGreaterOrEqualU32 %0, 32\n"
                 "%10 = ConditionalSelect %9, %8, %6\n"
                 "R1 = Copy %10\n"},
        FormCase{"ShlR", "ShlR R1, R2, R3",
                 "%0 = ShiftLeft R2, R3\n"
                 "%1 = CompareLessU32 R3, 32\n"
                 "%2 = ConditionalSelect %1, %0, 0\n"
                 "R1 = Copy %2\n"},
        FormCase{"ShlIMasked", "ShlI R1, R2, 33 M=1",
                 "%0 = BitwiseAnd 33, 31\n"
                 "%1 = ShiftLeft R2, %0\n"
                 "R1 = Copy %1\n"},
        FormCase{"ShlC", "ShlC R1, R2, c[1][4]",
                 "%0 = ShiftLeft R2, cb1[1]\n"
                 "%1 = CompareLessU32 cb1[1], 32\n"
                 "%2 = ConditionalSelect %1, %0, 0\n"
                 "R1 = Copy %2\n"},
        // Past 31 a signed shift leaves copies of the sign bit.
        FormCase{"ShrRSigned", "ShrR R1, R2, R3 Signed=1",
                 "%0 = ShiftRightS32 R2, R3\n"
                 "%1 = ShiftRightS32 R2, 31\n"
                 "%2 = CompareLessU32 R3, 32\n"
                 "%3 = ConditionalSelect %2, %0, %1\n"
                 "R1 = Copy %3\n"},
        FormCase{"ShrIReversedMasked", "ShrI R1, R2, 4 Brev=1 M=1",
                 "%0 = BitfieldReverse R2\n"
                 "%1 = BitwiseAnd 4, 31\n"
                 "%2 = ShiftRightU32 %0, %1\n"
                 "R1 = Copy %2\n"},
        FormCase{"ShrCUnsigned", "ShrC R1, R2, c[0][8]",
                 "%0 = ShiftRightU32 R2, cb0[2]\n"
                 "%1 = CompareLessU32 cb0[2], 32\n"
                 "%2 = ConditionalSelect %1, %0, 0\n"
                 "R1 = Copy %2\n"}),
    CaseName<FormCase>);

// Minimum and maximum are both computed and the predicate selects between them. PT appears as the
// constant -1, all ones, and a negated predicate goes through BitwiseNot first. Signed chooses the
// signed pair of operations, and the flags are taken from the selected value.
INSTANTIATE_TEST_SUITE_P(
    Imnmx, BitfieldForms,
    ::testing::Values(
        // The select predicate is read after A and B: true gives the minimum.
        FormCase{"ImnmxRSignedInvertedWithFlags", "ImnmxR R1, R2, R3, !P1 Signed=1 WriteCC=1",
                 "%0 = BitwiseNot P1\n"
                 "%1 = Minimum R2, R3\n"
                 "%2 = Maximum R2, R3\n"
                 "%3 = ConditionalSelect %0, %1, %2\n"
                 "R1 = Copy %3\n"
                 "%4 = CompareEqual %3, 0\n"
                 "Z = Copy %4\n"
                 "%5 = CompareLess %3, 0\n"
                 "N = Copy %5\n"},
        FormCase{"ImnmxIUnsigned", "ImnmxI R1, R2, -1, PT",
                 "%0 = MinimumU32 R2, -1\n"
                 "%1 = MaximumU32 R2, -1\n"
                 "%2 = ConditionalSelect -1, %0, %1\n"
                 "R1 = Copy %2\n"},
        FormCase{"ImnmxC", "ImnmxC R1, R2, c[1][0], P3 Signed=1",
                 "%0 = Minimum R2, cb1[0]\n"
                 "%1 = Maximum R2, cb1[0]\n"
                 "%2 = ConditionalSelect P3, %0, %1\n"
                 "R1 = Copy %2\n"}),
    CaseName<FormCase>);

// --- What the code computes -------------------------------------------------

uint32_t Run1(const std::string& line, uint32_t a, uint32_t b, uint32_t c = 0) {
    // A new machine for each call, so no register or flag carries over. The line has to read its
    // operands from R2, R3 and R4, in the order a, b, c, and write R1. Forms with an immediate
    // simply leave b unread.
    InstEmitExecution run;
    run.SetGpr(2, a);
    run.SetGpr(3, b);
    run.SetGpr(4, c);
    run.Run({line});
    return run.Gpr(1);
}

// The same cuts as in the IR tables, seen as results. The descriptor goes into R3 and the base of
// an insertion into R4, so extractions leave C at 0.
TEST(BitfieldExecution, ExtractAndInsertAtTheFieldLimits) {
    struct Case {
        const char* Line;
        uint32_t A, Descriptor, C;
        uint32_t Result;
    };
    // Descriptor 0x1018 is position 24, width 16, and only 32 - 24 = 8 bits remain: 0xA5F00F5A
    // gives 0xA5. Descriptor 0x0828 is position 40: unsigned it is limited to 32, which leaves a
    // width of 0; signed it is limited to 31, which leaves one bit, bit 31, to be spread over the
    // word. A width of 0 gives 0 even when signed and past the end, as 0x0028 shows.
    const Case cases[] = {
        // Bits 4-11; signed, bit 11 is the sign.
        {"BfeR R1, R2, R3", 0x00000AB0, 0x0804, 0, 0xAB},
        {"BfeR R1, R2, R3 Signed=1", 0x00000AB0, 0x0804, 0, 0xFFFFFFAB},
        // The whole word, from bit 0 with width 32.
        {"BfeR R1, R2, R3", 0xDEADBEEF, 0x2000, 0, 0xDEADBEEF},
        {"BfeR R1, R2, R3 Signed=1", 0xDEADBEEF, 0x2000, 0, 0xDEADBEEF},
        // The top bit alone, and as a signed one-bit field.
        {"BfeR R1, R2, R3", 0x80000000, 0x011F, 0, 1},
        {"BfeR R1, R2, R3 Signed=1", 0x80000000, 0x011F, 0, 0xFFFFFFFF},
        // A width of 0 extracts nothing.
        {"BfeR R1, R2, R3", 0xFFFFFFFF, 0x0010, 0, 0},
        {"BfeR R1, R2, R3 Signed=1", 0xFFFFFFFF, 0x0010, 0, 0},
        // Reversed first: position 0 reads A's bit 31 downwards.
        {"BfeR R1, R2, R3 Brev=1", 0xA0000000, 0x0400, 0, 0x5},
        // A field running past bit 31 holds the bits up to it; signed, bit 31
        // fills the rest. One starting past bit 31 reads nothing, or, signed,
        // fills the word with bit 31.
        {"BfeR R1, R2, R3", 0xA5F00F5A, 0x1018, 0, 0xA5},
        {"BfeR R1, R2, R3 Signed=1", 0xA5F00F5A, 0x1018, 0, 0xFFFFFFA5},
        {"BfeR R1, R2, R3", 0x80000000, 0x0828, 0, 0},
        {"BfeR R1, R2, R3 Signed=1", 0x80000000, 0x0828, 0, 0xFFFFFFFF},
        {"BfeR R1, R2, R3 Signed=1", 0x7FFFFFFF, 0xFFFF, 0, 0},
        {"BfeR R1, R2, R3 Signed=1", 0xFFFFFFFF, 0x0028, 0, 0},
        // The low 8 bits of A into bits 16-23 of C.
        {"BfiR R1, R2, R3, R4", 0x12345678, 0x0810, 0xFFFFFFFF, 0xFF78FFFF},
        // The whole word replaced; bit 31 alone; nothing for width 0.
        {"BfiR R1, R2, R3, R4", 0x12345678, 0x2000, 0xFFFFFFFF, 0x12345678},
        {"BfiR R1, R2, R3, R4", 0x00000001, 0x011F, 0x00000000, 0x80000000},
        {"BfiR R1, R2, R3, R4", 0xFFFFFFFF, 0x0005, 0x0000ABCD, 0x0000ABCD},
        // Bits past 31 are not written; a field starting past it writes none.
        {"BfiR R1, R2, R3, R4", 0x12345678, 0x1018, 0x00000000, 0x78000000},
        {"BfiR R1, R2, R3, R4", 0x12345678, 0x0828, 0x0000ABCD, 0x0000ABCD},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run1(c.Line, c.A, c.Descriptor, c.C), c.Result)
            << c.Line << " with A 0x" << std::hex << c.A << ", descriptor 0x" << c.Descriptor;
    }
}

// These instructions have one source, B, which is R3 in the lines, so the value is passed as the
// second argument of Run1 and A stays 0.
TEST(BitfieldExecution, FindLeadingOneAndPopulationCount) {
    struct Case {
        const char* Line;
        uint32_t B;
        uint32_t Result;
    };
    // For 0x80000000 signed, the XOR with the sign gives 0x7FFFFFFF, whose highest set bit is 30,
    // or 1 when counted from bit 31. For 0xFFFFFFFF it gives 0, so nothing is found. With NegB,
    // 0xFFFF0000 becomes 0x0000FFFF and the highest bit is 15.
    const Case cases[] = {
        // Nothing found gives -1, counted either way.
        {"FloR R1, R3", 0, 0xFFFFFFFF},
        {"FloR R1, R3 Sh=1", 0, 0xFFFFFFFF},
        {"FloR R1, R3", 0x00010000, 16},
        {"FloR R1, R3 Sh=1", 0x00010000, 15},
        {"FloR R1, R3", 0x80000000, 31},
        // A signed search looks for the highest bit unlike the sign.
        {"FloR R1, R3 Signed=1", 0x80000000, 30},
        // The same counted from bit 31; nothing unlike the sign gives -1.
        {"FloR R1, R3 Signed=1 Sh=1", 0x80000000, 1},
        {"FloR R1, R3 Signed=1 Sh=1", 0xFFFFFFFE, 31},
        {"FloR R1, R3 Signed=1 Sh=1", 0x00010000, 15},
        {"FloR R1, R3 Signed=1 Sh=1", 0xFFFFFFFF, 0xFFFFFFFF},
        {"FloR R1, R3 Signed=1", 0xFFFFFFFF, 0xFFFFFFFF},
        {"FloR R1, R3 NegB=1", 0xFFFF0000, 15},
        {"PopcR R1, R3", 0, 0},
        {"PopcR R1, R3 NegB=1", 0, 32},
        {"PopcR R1, R3", 0x0000F0F0, 8},
        {"PopcR R1, R3 NegB=1", 0x0000F0F0, 24},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run1(c.Line, 0, c.B), c.Result) << c.Line << " of 0x" << std::hex << c.B;
    }
}

// SHF as the instruction defines it: the high word of C:A << s or the low
// word of C:A >> s.
uint32_t ReferenceShf(bool left, int maxShift, bool mask, uint32_t a, uint32_t c, uint32_t amount) {
    // MaxShift 0 and 1 limit the amount to 32, 2 and 3 to 64. Only 3 makes a right shift signed.
    const bool wide = maxShift >= 2;
    const uint32_t s = mask ? amount & (wide ? 63u : 31u) : amount;
    // Comes before the shifts below because C++ leaves a 64-bit shift by 64 or more undefined. It
    // also gives 0 for a signed shift that far, with no copies of the sign.
    if (s >= (wide ? 64u : 32u)) {
        return 0;
    }
    // C is the high word and A the low one, whichever way the shift goes.
    const uint64_t pair = (uint64_t{c} << 32) | a;
    if (left) {
        // An amount of 0 gives C unchanged, and from 32 on only bits of A are left in the high
        // word.
        return static_cast<uint32_t>((pair << s) >> 32);
    }
    // Below 32 the result is bits s to s + 31 of the pair, which lie inside it, so the sign plays
    // no part yet.
    if (s >= 32 && maxShift == 3) {
        // Shifts in copies of the sign: C = 0x81234567 with an amount of 40 is shifted by 8 and
        // gives 0xFF812345.
        return static_cast<uint32_t>(static_cast<int32_t>(c) >> (s - 32));
    }
    return static_cast<uint32_t>(pair >> s);
}

// Goes through each combination of direction, MaxShift, mask, amount and word pair, and checks the
// flags along with the result.
TEST(BitfieldExecution, FunnelShiftByEveryKindOfAmount) {
    // Values on both sides of the limits 32 and 64, and 0, where no bits cross between the words.
    // 100 lies past both limits, but masked it becomes 4 with 31 and 36 with 63.
    const uint32_t amounts[] = {0, 1, 8, 31, 32, 33, 40, 63, 64, 100};
    // Each pair is A, then C. The first has a negative C, so signed and unsigned right shifts
    // differ; the second has a C of 1, which is shifted out completely by amounts above 32 and so
    // gives zero results for the Z flag.
    const uint32_t words[][2] = {{0x89ABCDEF, 0x81234567}, {0xFFFFFFFF, 0x00000001}};
    for (const bool left : {true, false}) {
        for (int maxShift = 0; maxShift < 4; maxShift++) {
            for (const bool mask : {false, true}) {
                for (const uint32_t amount : amounts) {
                    for (const auto& word : words) {
                        const std::string line = std::string(left ? "ShfLR" : "ShfRR") + " R1, R2, R3, R4 MaxShift=" +
                                                 std::to_string(maxShift) + (mask ? " M=1" : "") + " WriteCC=1";
                        InstEmitExecution run;
                        run.SetGpr(2, word[0]);
                        run.SetGpr(3, amount);
                        run.SetGpr(4, word[1]);
                        run.Run({line});
                        const uint32_t expected = ReferenceShf(left, maxShift, mask, word[0], word[1], amount);
                        // An assertion that ends the test: after the first mismatch the other
                        // combinations would mostly repeat it.
                        ASSERT_EQ(run.Gpr(1), expected) << line << " by " << amount << std::hex << " of 0x" << word[1]
                                                        << ":0x" << word[0];
                        // The flags must agree with the value written, also where a range check
                        // replaced it by 0.
                        ASSERT_EQ(run.Flag(ZeroFlag), expected == 0);
                        ASSERT_EQ(run.Flag(NegativeFlag), static_cast<int32_t>(expected) < 0);
                    }
                }
            }
        }
    }
}

// Six bits reach at most 63, so with MaxShift=3 the limit of 64 is never met and no mask is
// needed. The operands are given by field name here, and R3 is not read.
TEST(BitfieldExecution, FunnelShiftImmediateAmounts) {
    // The immediate forms take the amount as a constant of six bits.
    for (const uint32_t amount : {0u, 31u, 32u, 40u, 63u}) {
        for (const bool left : {true, false}) {
            const std::string line = std::string(left ? "ShfLI" : "ShfRI") + " Dest=R1 SrcA=R2 Imm6=" +
                                     std::to_string(amount) + " SrcC=R4 MaxShift=3";
            EXPECT_EQ(Run1(line, 0x89ABCDEF, 0, 0x81234567), ReferenceShf(left, 3, false, 0x89ABCDEF, 0x81234567, amount))
                << line;
        }
    }
}

TEST(BitfieldExecution, ShiftsPastTheWord) {
    struct Case {
        const char* Line;
        uint32_t A, Amount;
        uint32_t Result;
    };
    // Masking keeps the low five bits, so 32 acts as 0 and 33 as 1: 0x80000001 << 1 drops the top
    // bit and leaves 2. A signed right shift by 40 gives what a shift by 31 gives, copies of the
    // sign. With Brev the value 1 becomes 0x80000000 before it is shifted, so 31 brings it back to
    // 1.
    const Case cases[] = {
        {"ShlR R1, R2, R3", 0x80000001, 31, 0x80000000},
        // 32 and more shift everything out, unless masked to 31.
        {"ShlR R1, R2, R3", 0x80000001, 32, 0},
        {"ShlR R1, R2, R3 M=1", 0x80000001, 32, 0x80000001},
        {"ShlR R1, R2, R3 M=1", 0x80000001, 33, 0x00000002},
        {"ShrR R1, R2, R3 Signed=1", 0x80000000, 40, 0xFFFFFFFF},
        {"ShrR R1, R2, R3", 0x80000000, 40, 0},
        {"ShrR R1, R2, R3 Signed=1", 0x80000000, 31, 0xFFFFFFFF},
        {"ShrR R1, R2, R3 Signed=1 M=1", 0x80000000, 33, 0xC0000000},
        {"ShrR R1, R2, R3 Brev=1", 0x00000001, 31, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run1(c.Line, c.A, c.Amount), c.Result) << c.Line << " by " << c.Amount;
    }
    // A negative immediate amount is far above 32 unsigned.
    EXPECT_EQ(Run1("ShlI R1, R2, -1", 5, 0), 0u);
    // -1 masked with 31 is 31, and 5 << 31 keeps only the lowest bit of 5, moved to bit 31.
    EXPECT_EQ(Run1("ShlI R1, R2, -1 M=1", 5, 0), 0x80000000u);
}

TEST(BitfieldExecution, MinimumOrMaximumByPredicate) {
    struct Case {
        const char* Line;
        uint32_t A, B;
        uint32_t Result;
    };
    // One pair of words separates all four combinations: 0xFFFFFFFF is -1 and the smaller one when
    // signed, but the larger one when unsigned. Changing either the signedness or the predicate
    // alone therefore changes the result.
    const Case cases[] = {
        {"ImnmxR R1, R2, R3, PT Signed=1", 0xFFFFFFFF, 1, 0xFFFFFFFF},
        {"ImnmxR R1, R2, R3, PT", 0xFFFFFFFF, 1, 1},
        {"ImnmxR R1, R2, R3, !PT Signed=1", 0xFFFFFFFF, 1, 1},
        {"ImnmxR R1, R2, R3, !PT", 0xFFFFFFFF, 1, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run1(c.Line, c.A, c.B), c.Result) << c.Line;
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
