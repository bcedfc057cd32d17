#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHalfArithmetic.h"

#include <gtest/gtest.h>

#include <string>

#include "InstEmitFixture.h"
#include "InstEmitRun.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using Testing::CaseName;
using Testing::InstEmitFixture;

struct HalfCase {
    const char* Name;
    const char* Line;
    const char* Expected;
};

class HalfArithmeticForms : public ::testing::TestWithParam<HalfCase> {};

TEST_P(HalfArithmeticForms, EmitTheIrSequence) {
    InstEmitFixture fixture;
    EXPECT_EQ(fixture.Emit(GetParam().Line), GetParam().Expected) << GetParam().Line;
    EXPECT_TRUE(fixture.Accessor().Messages.empty());
}

// Swizzles: 0 F16, 1 F32, 2 H0H0, 3 H1H1. Output formats: 0 F16, 1 F32,
// 2 MrgH0, 3 MrgH1.
INSTANTIATE_TEST_SUITE_P(
    AddAndMultiply, HalfArithmeticForms,
    ::testing::Values(
        HalfCase{"Hadd2R", "Hadd2R R1, R2 SrcB=R3",
                 "%0 = UnpackHalf2x16 R2\n"
                 "%1 = UnpackHalf2x16{index 1} R2\n"
                 "%2 = UnpackHalf2x16 R3\n"
                 "%3 = UnpackHalf2x16{index 1} R3\n"
                 "%4 = Add.FP32 %0, %2\n"
                 "%5 = Add.FP32 %1, %3\n"
                 "%6 = PackHalf2x16 %4, %5\n"
                 "R1 = Copy %6\n"},
        // The high half of A, unpacked twice, is added to each half of B.
        HalfCase{"Hadd2RSwizzleH1H1", "Hadd2R R1, R2 SrcB=R3 ASwizzle=3",
                 "%0 = UnpackHalf2x16{index 1} R2\n"
                 "%1 = UnpackHalf2x16{index 1} R2\n"
                 "%2 = UnpackHalf2x16 R3\n"
                 "%3 = UnpackHalf2x16{index 1} R3\n"
                 "%4 = Add.FP32 %0, %2\n"
                 "%5 = Add.FP32 %1, %3\n"
                 "%6 = PackHalf2x16 %4, %5\n"
                 "R1 = Copy %6\n"},
        // Each source is unpacked and then modified, element 0 first; the
        // clamp of each half follows its add.
        HalfCase{"Hadd2RModifiersAndSat", "Hadd2R R1, R2 SrcB=R3 AbsA=1 NegA=1 BSwizzle=2 NegB=1 Sat=1",
                 "%0 = UnpackHalf2x16 R2\n"
                 "%1 = UnpackHalf2x16{index 1} R2\n"
                 "%2 = Absolute.FP32 %0\n"
                 "%3 = Negate.FP32 %2\n"
                 "%4 = Absolute.FP32 %1\n"
                 "%5 = Negate.FP32 %4\n"
                 "%6 = UnpackHalf2x16 R3\n"
                 "%7 = UnpackHalf2x16 R3\n"
                 "%8 = Negate.FP32 %6\n"
                 "%9 = Negate.FP32 %7\n"
                 "%10 = Add.FP32 %3, %8\n"
                 "%11 = Clamp.FP32 %10, 0, 0x3f800000\n"
                 "%12 = Add.FP32 %5, %9\n"
                 "%13 = Clamp.FP32 %12, 0, 0x3f800000\n"
                 "%14 = PackHalf2x16 %11, %13\n"
                 "R1 = Copy %14\n"},
        // 0xF0 is binary16 1.0 without its six low mantissa bits, 0x2F0 -1.0.
        HalfCase{"Hadd2IImmediates", "Hadd2I Dest=R1 SrcA=R2 BimmH0=0xF0 BimmH1=0x2F0 OFmt=1",
                 "%0 = UnpackHalf2x16 R2\n"
                 "%1 = UnpackHalf2x16{index 1} R2\n"
                 "%2 = Add.FP32 %0, 0x3f800000\n"
                 "%3 = Add.FP32 %1, 0xbf800000\n"
                 "R1 = Copy %2\n"},
        // The constant-buffer word is one single-precision value for both
        // halves; its modifiers are appended for each element.
        HalfCase{"Hadd2CWordForBothHalves", "Hadd2C R1, R2, c[1][4] AbsB=1 NegB=1",
                 "%0 = UnpackHalf2x16 R2\n"
                 "%1 = UnpackHalf2x16{index 1} R2\n"
                 "%2 = Absolute.FP32 cb1[1]\n"
                 "%3 = Negate.FP32 %2\n"
                 "%4 = Absolute.FP32 cb1[1]\n"
                 "%5 = Negate.FP32 %4\n"
                 "%6 = Add.FP32 %0, %3\n"
                 "%7 = Add.FP32 %1, %5\n"
                 "%8 = PackHalf2x16 %6, %7\n"
                 "R1 = Copy %8\n"},
        // 32I: the swizzle at 53-54, the two binary16 halves of the immediate,
        // always packed.
        HalfCase{"Hadd232i", "Hadd232i R1, R2, 0xBC003C00 ASwizzle=2 NegA=1 Sat=1",
                 "%0 = UnpackHalf2x16 R2\n"
                 "%1 = UnpackHalf2x16 R2\n"
                 "%2 = Negate.FP32 %0\n"
                 "%3 = Negate.FP32 %1\n"
                 "%4 = Add.FP32 %2, 0x3f800000\n"
                 "%5 = Clamp.FP32 %4, 0, 0x3f800000\n"
                 "%6 = Add.FP32 %3, 0xbf800000\n"
                 "%7 = Clamp.FP32 %6, 0, 0x3f800000\n"
                 "%8 = PackHalf2x16 %5, %7\n"
                 "R1 = Copy %8\n"},
        // HMUL2 R has no negation of A (bit 43 is not read); bit 31 negates B.
        HalfCase{"Hmul2R", "Hmul2R R1, R2, R3 AbsA=1 [43]=1 BSwizzle=1 AbsB=1 NegB=1",
                 "%0 = UnpackHalf2x16 R2\n"
                 "%1 = UnpackHalf2x16{index 1} R2\n"
                 "%2 = Absolute.FP32 %0\n"
                 "%3 = Absolute.FP32 %1\n"
                 "%4 = Absolute.FP32 R3\n"
                 "%5 = Negate.FP32 %4\n"
                 "%6 = Absolute.FP32 R3\n"
                 "%7 = Negate.FP32 %6\n"
                 "%8 = Multiply.FP32 %2, %5\n"
                 "%9 = Multiply.FP32 %3, %7\n"
                 "%10 = PackHalf2x16 %8, %9\n"
                 "R1 = Copy %10\n"},
        HalfCase{"Hmul2I", "Hmul2I Dest=R1 SrcA=R2 NegA=1 BimmH0=0xF0 BimmH1=0",
                 "%0 = UnpackHalf2x16 R2\n"
                 "%1 = UnpackHalf2x16{index 1} R2\n"
                 "%2 = Negate.FP32 %0\n"
                 "%3 = Negate.FP32 %1\n"
                 "%4 = Multiply.FP32 %2, 0x3f800000\n"
                 "%5 = Multiply.FP32 %3, 0\n"
                 "%6 = PackHalf2x16 %4, %5\n"
                 "R1 = Copy %6\n"},
        // HMUL2 C: NegA (bit 43) negates B after AbsB (bit 54).
        HalfCase{"Hmul2CNegatesB", "Hmul2C R1, R2, c[0][0] NegA=1 AbsB=1",
                 "%0 = UnpackHalf2x16 R2\n"
                 "%1 = UnpackHalf2x16{index 1} R2\n"
                 "%2 = Absolute.FP32 cb0[0]\n"
                 "%3 = Negate.FP32 %2\n"
                 "%4 = Absolute.FP32 cb0[0]\n"
                 "%5 = Negate.FP32 %4\n"
                 "%6 = Multiply.FP32 %0, %3\n"
                 "%7 = Multiply.FP32 %1, %5\n"
                 "%8 = PackHalf2x16 %6, %7\n"
                 "R1 = Copy %8\n"},
        // The F32 swizzle uses the register itself for both halves.
        HalfCase{"Hmul232iSwizzleF32", "Hmul232i R1, R2, 0x3C003C00 ASwizzle=1",
                 "%0 = Multiply.FP32 R2, 0x3f800000\n"
                 "%1 = Multiply.FP32 R2, 0x3f800000\n"
                 "%2 = PackHalf2x16 %0, %1\n"
                 "R1 = Copy %2\n"},
        // MrgH1 into RZ: the old low half read from RZ is 0, the copy dropped.
        HalfCase{"Hadd2RMergeIntoRZ", "Hadd2R RZ, R2 SrcB=R3 OFmt=3",
                 "%0 = UnpackHalf2x16 R2\n"
                 "%1 = UnpackHalf2x16{index 1} R2\n"
                 "%2 = UnpackHalf2x16 R3\n"
                 "%3 = UnpackHalf2x16{index 1} R3\n"
                 "%4 = Add.FP32 %0, %2\n"
                 "%5 = Add.FP32 %1, %3\n"
                 "%6 = UnpackHalf2x16 0\n"
                 "%7 = PackHalf2x16 %6, %5\n"}),
    CaseName<HalfCase>);

INSTANTIATE_TEST_SUITE_P(
    FusedMultiplyAdd, HalfArithmeticForms,
    ::testing::Values(
        // NegA (bit 31) negates B, NegC (bit 30) C; MrgH0 keeps the old high half.
        HalfCase{"Hfma2R", "Hfma2R R1, R2, R3, R4 BSwizzle=2 CSwizzle=3 NegA=1 NegC=1 OFmt=2",
                 "%0 = UnpackHalf2x16 R2\n"
                 "%1 = UnpackHalf2x16{index 1} R2\n"
                 "%2 = UnpackHalf2x16 R3\n"
                 "%3 = UnpackHalf2x16 R3\n"
                 "%4 = Negate.FP32 %2\n"
                 "%5 = Negate.FP32 %3\n"
                 "%6 = UnpackHalf2x16{index 1} R4\n"
                 "%7 = UnpackHalf2x16{index 1} R4\n"
                 "%8 = Negate.FP32 %6\n"
                 "%9 = Negate.FP32 %7\n"
                 "%10 = FusedMultiplyAdd.FP32 %0, %4, %8\n"
                 "%11 = FusedMultiplyAdd.FP32 %1, %5, %9\n"
                 "%12 = UnpackHalf2x16{index 1} R1\n"
                 "%13 = PackHalf2x16 %10, %12\n"
                 "R1 = Copy %13\n"},
        HalfCase{"Hfma2RSat", "Hfma2R R1, R2, R3, R4 ASwizzle=1 BSwizzle=1 CSwizzle=1 Sat=1",
                 "%0 = FusedMultiplyAdd.FP32 R2, R3, R4\n"
                 "%1 = Clamp.FP32 %0, 0, 0x3f800000\n"
                 "%2 = FusedMultiplyAdd.FP32 R2, R3, R4\n"
                 "%3 = Clamp.FP32 %2, 0, 0x3f800000\n"
                 "%4 = PackHalf2x16 %1, %3\n"
                 "R1 = Copy %4\n"},
        HalfCase{"Hfma2I", "Hfma2I Dest=R1 SrcA=R2 SrcC=R4 BimmH0=0x2F0 BimmH1=0xF0 CSwizzle=1 NegC=1 Sat=1",
                 "%0 = UnpackHalf2x16 R2\n"
                 "%1 = UnpackHalf2x16{index 1} R2\n"
                 "%2 = Negate.FP32 R4\n"
                 "%3 = Negate.FP32 R4\n"
                 "%4 = FusedMultiplyAdd.FP32 %0, 0xbf800000, %2\n"
                 "%5 = Clamp.FP32 %4, 0, 0x3f800000\n"
                 "%6 = FusedMultiplyAdd.FP32 %1, 0x3f800000, %3\n"
                 "%7 = Clamp.FP32 %6, 0, 0x3f800000\n"
                 "%8 = PackHalf2x16 %5, %7\n"
                 "R1 = Copy %8\n"},
        // C: NegA (bit 56) negates the constant-buffer B; C with its swizzle.
        HalfCase{"Hfma2C", "Hfma2C R1, R2, c[1][8], R4 NegA=1 CSwizzle=2 OFmt=1",
                 "%0 = UnpackHalf2x16 R2\n"
                 "%1 = UnpackHalf2x16{index 1} R2\n"
                 "%2 = Negate.FP32 cb1[2]\n"
                 "%3 = Negate.FP32 cb1[2]\n"
                 "%4 = UnpackHalf2x16 R4\n"
                 "%5 = UnpackHalf2x16 R4\n"
                 "%6 = FusedMultiplyAdd.FP32 %0, %2, %4\n"
                 "%7 = FusedMultiplyAdd.FP32 %1, %3, %5\n"
                 "R1 = Copy %6\n"},
        // RC: B is register SrcC with the swizzle at 53-54, C the buffer word.
        HalfCase{"Hfma2Rc", "Hfma2Rc R1, R2, R5, c[1][8] BSwizzle=3 NegC=1",
                 "%0 = UnpackHalf2x16 R2\n"
                 "%1 = UnpackHalf2x16{index 1} R2\n"
                 "%2 = UnpackHalf2x16{index 1} R5\n"
                 "%3 = UnpackHalf2x16{index 1} R5\n"
                 "%4 = Negate.FP32 cb1[2]\n"
                 "%5 = Negate.FP32 cb1[2]\n"
                 "%6 = FusedMultiplyAdd.FP32 %0, %2, %4\n"
                 "%7 = FusedMultiplyAdd.FP32 %1, %3, %5\n"
                 "%8 = PackHalf2x16 %6, %7\n"
                 "R1 = Copy %8\n"},
        // 32I adds the destination's two halves and overwrites it, packed and
        // unclamped. Immediate bits 27-28 (word bits 47-48) are also A's
        // swizzle: the high half 1.0 (0x3C00) makes it H1H1.
        HalfCase{"Hfma232iAddsTheDestination", "Hfma232i R3, R2, 0x3C003C00",
                 "%0 = UnpackHalf2x16{index 1} R2\n"
                 "%1 = UnpackHalf2x16{index 1} R2\n"
                 "%2 = UnpackHalf2x16 R3\n"
                 "%3 = UnpackHalf2x16{index 1} R3\n"
                 "%4 = FusedMultiplyAdd.FP32 %0, 0x3f800000, %2\n"
                 "%5 = FusedMultiplyAdd.FP32 %1, 0x3f800000, %3\n"
                 "%6 = PackHalf2x16 %4, %5\n"
                 "R3 = Copy %6\n"},
        // The immediate's top bit (word bit 51) is also the negation of C.
        HalfCase{"Hfma232iSignBitNegatesC", "Hfma232i R3, R2, 0x80000000",
                 "%0 = UnpackHalf2x16 R2\n"
                 "%1 = UnpackHalf2x16{index 1} R2\n"
                 "%2 = UnpackHalf2x16 R3\n"
                 "%3 = UnpackHalf2x16{index 1} R3\n"
                 "%4 = Negate.FP32 %2\n"
                 "%5 = Negate.FP32 %3\n"
                 "%6 = FusedMultiplyAdd.FP32 %0, 0, %4\n"
                 "%7 = FusedMultiplyAdd.FP32 %1, 0x80000000, %5\n"
                 "%8 = PackHalf2x16 %6, %7\n"
                 "R3 = Copy %8\n"}),
    CaseName<HalfCase>);

// What the emitted IR computes on binary16 pairs (low half first in the
// comments).
class HalfArithmeticRuns : public ::testing::TestWithParam<Testing::RunCase> {};

TEST_P(HalfArithmeticRuns, Compute) {
    Testing::ExpectRun(GetParam());
}

using Testing::Gpr;
using Testing::RunCase;

INSTANTIATE_TEST_SUITE_P(
    Values, HalfArithmeticRuns,
    ::testing::Values(
        // (1, 2) + (0.5, -1) = (1.5, 1).
        RunCase{"Hadd2", "Hadd2R R1, R2 SrcB=R3", {{Gpr(2), 0x40003C00u}, {Gpr(3), 0xBC003800u}},
                {{Gpr(1), 0x3C003E00u}}},
        // H1H1: (2, 2) + (0.5, -1) = (2.5, 1).
        RunCase{"Hadd2HighHalfTwice", "Hadd2R R1, R2 SrcB=R3 ASwizzle=3",
                {{Gpr(2), 0x40003C00u}, {Gpr(3), 0xBC003800u}}, {{Gpr(1), 0x3C004100u}}},
        // MrgH1 replaces the high half and keeps R1's low half.
        RunCase{"Hadd2MergeHigh", "Hadd2R R1, R2 SrcB=R3 OFmt=3",
                {{Gpr(1), 0x12345678u}, {Gpr(2), 0x40003C00u}, {Gpr(3), 0xBC003800u}}, {{Gpr(1), 0x3C005678u}}},
        // MrgH0 replaces the low half and keeps R1's high half.
        RunCase{"Hadd2MergeLow", "Hadd2R R1, R2 SrcB=R3 OFmt=2",
                {{Gpr(1), 0x12345678u}, {Gpr(2), 0x40003C00u}, {Gpr(3), 0xBC003800u}}, {{Gpr(1), 0x12343E00u}}},
        // F32 writes the single-precision result of the low half: 1.5.
        RunCase{"Hadd2SingleResult", "Hadd2R R1, R2 SrcB=R3 OFmt=1",
                {{Gpr(2), 0x40003C00u}, {Gpr(3), 0xBC003800u}}, {{Gpr(1), 0x3FC00000u}}},
        // The immediate (1, -1): (1, 2) + (1, -1) = (2, 1).
        RunCase{"Hadd2Immediate", "Hadd2I Dest=R1 SrcA=R2 BimmH0=0xF0 BimmH1=0x2F0", {{Gpr(2), 0x40003C00u}},
                {{Gpr(1), 0x3C004000u}}},
        // (2, -0.5) * (3, 4) saturated = (1, 0).
        RunCase{"Hmul2Saturated", "Hmul2R R1, R2, R3 Sat=1", {{Gpr(2), 0xB8004000u}, {Gpr(3), 0x44004200u}},
                {{Gpr(1), 0x00003C00u}}},
        // (1, 2) * (2, 2) + old R3 (0.5, -1) = (2.5, 3).
        RunCase{"Hfma232iAddsTheDestination", "Hfma232i R3, R2, 0x40004000",
                {{Gpr(2), 0x40003C00u}, {Gpr(3), 0xBC003800u}}, {{Gpr(3), 0x42004100u}}}),
    CaseName<RunCase>);

TEST(HalfArithmetic, EveryFormEmitsAnyWord) {
    Testing::ExpectFormsEmitAnyWord({"Hadd2R", "Hadd2I", "Hadd2C", "Hadd232i", "Hmul2R", "Hmul2I", "Hmul2C",
                                     "Hmul232i", "Hfma2R", "Hfma2I", "Hfma2C", "Hfma2Rc", "Hfma232i"});
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
