// Translated HADD2, HMUL2 and HFMA2 on lavapipe: each half computed in
// single precision and packed back, in every form, with the swizzles of the
// operands, the immediates, the modifiers, saturation and the output formats.
// Every check runs on inputs read at run time and again on inputs the
// optimiser folds (ResultProgram).
//
// Every input and result is a binary16 normal number or zero, exact in
// single precision, so the results rely only on Vulkan's correctly rounded
// OpFAdd and OpFMul and on an exact value surviving packHalf2x16 (how it
// rounds inexact values is not asked). Multiply-adds are exact as well.

#include <string>
#include <vector>

#include "FloatWords.h"

namespace TestSupport::Vulkan {
namespace {

// The immediate field of a binary16 value in the I forms: its top ten bits.
std::string Bimm(float h0, float h1) {
    return "BimmH0=" + std::to_string(Half(h0) >> 6) + " BimmH1=" + std::to_string(Half(h1) >> 6);
}

// R4 = (1.5, -2.0), R5 = (0.25, 3.0), R6 = (0.5, -0.5), R7 = 0.5 as one single.
RegisterWords Operands() {
    return {{4, HalfPair(1.5f, -2.0f)}, {5, HalfPair(0.25f, 3.0f)}, {6, HalfPair(0.5f, -0.5f)}, {7, Word(0.5f)}};
}

ExecutionCase HalfAdd() {
    ResultProgram p;
    const RegisterWords in = Operands();
    p.Check(in, "Hadd2R Dest=R8 SrcA=R4 SrcB=R5", {{8, Word(HalfPair(1.75f, 1.0f))}}, "HADD2 a + b");
    // Swizzles: 0 both halves, 1 one single for both, 2 H0 twice, 3 H1 twice.
    p.Check(in, "Hadd2R Dest=R8 SrcA=R4 SrcB=R5 ASwizzle=3", {{8, Word(HalfPair(-1.75f, 1.0f))}}, "HADD2 a.H1H1 + b");
    p.Check(in, "Hadd2R Dest=R8 SrcA=R4 SrcB=R5 ASwizzle=2 BSwizzle=3", {{8, Word(HalfPair(4.5f, 4.5f))}},
            "HADD2 a.H0H0 + b.H1H1");
    p.Check(in, "Hadd2R Dest=R8 SrcA=R4 SrcB=R7 BSwizzle=1", {{8, Word(HalfPair(2.0f, -1.5f))}}, "HADD2 a + b.F32");
    p.Check(in, "Hadd2R Dest=R8 SrcA=R4 SrcB=R5 AbsA=1 NegA=1 AbsB=1 NegB=1", {{8, Word(HalfPair(-1.75f, -5.0f))}},
            "HADD2 -|a| - |b|");
    p.Check(in, "Hadd2R Dest=R8 SrcA=R4 SrcB=R5 NegA=1", {{8, Word(HalfPair(-1.25f, 5.0f))}}, "HADD2 -a + b");
    // Each half saturates on its own.
    p.Check(in, "Hadd2R Dest=R8 SrcA=R4 SrcB=R6 Sat=1", {{8, Word(HalfPair(1.0f, 0.0f))}}, "HADD2.SAT");
    p.Check(in, "Hadd2R Dest=R8 SrcA=R5 SrcB=R6 Sat=1", {{8, Word(HalfPair(0.75f, 1.0f))}},
            "HADD2.SAT inside and above");
    // Output formats: F32 writes half 0 as a single, MRG_H0 and MRG_H1 keep
    // the other half of the old destination.
    p.Check(in, "Hadd2R Dest=R8 SrcA=R4 SrcB=R5 OFmt=1", {{8, Word(1.75f)}}, "HADD2 .F32 output");
    p.Check(Concat(in, {{9, HalfPair(2.0f, 5.0f)}}), "Hadd2R Dest=R9 SrcA=R4 SrcB=R5 OFmt=2",
            {{9, Word(HalfPair(1.75f, 5.0f))}}, "HADD2 .MRG_H0 output");
    p.Check(Concat(in, {{9, HalfPair(2.0f, 5.0f)}}), "Hadd2R Dest=R9 SrcA=R4 SrcB=R5 OFmt=3",
            {{9, Word(HalfPair(2.0f, 1.0f))}}, "HADD2 .MRG_H1 output");
    p.Check(in, "Hadd2I Dest=R8 SrcA=R4 " + Bimm(1.0f, -1.0f), {{8, Word(HalfPair(2.5f, -3.0f))}},
            "HADD2 a + immediate");
    p.Check(in, "Hadd2I Dest=R8 SrcA=R4 NegA=1 ASwizzle=3 " + Bimm(1.0f, -1.0f), {{8, Word(HalfPair(3.0f, 1.0f))}},
            "HADD2 -a.H1H1 + immediate");
    const std::string single = p.Constant(Word(0.5f));
    const std::string negative = p.Constant(Word(-0.5f));
    // A constant-buffer B is one single for both halves.
    p.Check(in, "Hadd2C Dest=R8 SrcA=R4 Cbuf=" + single, {{8, Word(HalfPair(2.0f, -1.5f))}}, "HADD2 a + constant");
    p.Check(in, "Hadd2C Dest=R8 SrcA=R4 Cbuf=" + negative + " AbsB=1 NegB=1", {{8, Word(HalfPair(1.0f, -2.5f))}},
            "HADD2 a - |constant|");
    p.Check(in, "Hadd2C Dest=R8 SrcA=R4 Cbuf=" + single + " AbsA=1 Sat=1", {{8, Word(HalfPair(1.0f, 1.0f))}},
            "HADD2.SAT |a| + constant");
    // 32I: A's swizzle lies at bits 53-54 there.
    p.Check(in, "Hadd232i Dest=R8 SrcA=R4 Imm32=" + std::to_string(HalfPair(1.0f, 2.0f)) + " ASwizzle=2",
            {{8, Word(HalfPair(2.5f, 3.5f))}}, "HADD2_32I a.H0H0 + immediate");
    p.Check(in, "Hadd232i Dest=R8 SrcA=R4 Imm32=" + std::to_string(HalfPair(1.0f, 2.0f)) + " NegA=1",
            {{8, Word(HalfPair(-0.5f, 4.0f))}}, "HADD2_32I -a + immediate");
    return p.Case("hadd2");
}

ExecutionCase HalfMultiply() {
    ResultProgram p;
    const RegisterWords in = Operands();
    p.Check(in, "Hmul2R Dest=R8 SrcA=R4 SrcB=R5", {{8, Word(HalfPair(0.375f, -6.0f))}}, "HMUL2 a * b");
    p.Check(in, "Hmul2R Dest=R8 SrcA=R4 SrcB=R5 AbsA=1", {{8, Word(HalfPair(0.375f, 6.0f))}}, "HMUL2 |a| * b");
    p.Check(in, "Hmul2R Dest=R8 SrcA=R4 SrcB=R6 AbsB=1 NegB=1 BSwizzle=3", {{8, Word(HalfPair(-0.75f, 1.0f))}},
            "HMUL2 a * -|b.H1H1|");
    p.Check(in, "Hmul2R Dest=R8 SrcA=R6 SrcB=R6 Sat=1", {{8, Word(HalfPair(0.25f, 0.25f))}}, "HMUL2.SAT inside");
    p.Check(in, "Hmul2R Dest=R8 SrcA=R4 SrcB=R5 Sat=1", {{8, Word(HalfPair(0.375f, 0.0f))}}, "HMUL2.SAT below 0");
    p.Check(in, "Hmul2R Dest=R8 SrcA=R4 SrcB=R5 OFmt=1 ASwizzle=3", {{8, Word(-0.5f)}},
            "HMUL2 .F32 output of a.H1H1 * b");
    p.Check(in, "Hmul2I Dest=R8 SrcA=R4 " + Bimm(2.0f, 0.5f), {{8, Word(HalfPair(3.0f, -1.0f))}},
            "HMUL2 a * immediate");
    p.Check(in, "Hmul2I Dest=R8 SrcA=R4 NegA=1 AbsA=1 " + Bimm(2.0f, 0.5f), {{8, Word(HalfPair(-3.0f, -1.0f))}},
            "HMUL2 -|a| * immediate");
    const std::string negative = p.Constant(Word(-0.5f));
    p.Check(in, "Hmul2C Dest=R8 SrcA=R4 Cbuf=" + negative, {{8, Word(HalfPair(-0.75f, 1.0f))}}, "HMUL2 a * constant");
    // In HMUL2 C, NegA (bit 43) negates B, after AbsB.
    p.Check(in, "Hmul2C Dest=R8 SrcA=R4 Cbuf=" + negative + " AbsB=1", {{8, Word(HalfPair(0.75f, -1.0f))}},
            "HMUL2 a * |constant|");
    p.Check(in, "Hmul2C Dest=R8 SrcA=R4 Cbuf=" + negative + " AbsB=1 NegA=1", {{8, Word(HalfPair(-0.75f, 1.0f))}},
            "HMUL2 a * -|constant|");
    p.Check(in, "Hmul232i Dest=R8 SrcA=R4 Imm32=" + std::to_string(HalfPair(2.0f, 0.5f)) + " ASwizzle=3",
            {{8, Word(HalfPair(-4.0f, -1.0f))}}, "HMUL2_32I a.H1H1 * immediate");
    p.Check(in, "Hmul232i Dest=R8 SrcA=R4 Imm32=" + std::to_string(HalfPair(0.5f, -0.25f)) + " Sat=1",
            {{8, Word(HalfPair(0.75f, 0.5f))}}, "HMUL2_32I.SAT");
    return p.Case("hmul2");
}

ExecutionCase HalfFusedMultiplyAdd() {
    ResultProgram p;
    const RegisterWords in = Operands();
    p.Check(in, "Hfma2R Dest=R8 SrcA=R4 SrcB=R5 SrcC=R6", {{8, Word(HalfPair(0.875f, -6.5f))}}, "HFMA2 a * b + c");
    // NegA negates B.
    p.Check(in, "Hfma2R Dest=R8 SrcA=R4 SrcB=R5 SrcC=R6 NegA=1", {{8, Word(HalfPair(0.125f, 5.5f))}},
            "HFMA2 a * -b + c");
    p.Check(in, "Hfma2R Dest=R8 SrcA=R4 SrcB=R5 SrcC=R6 NegC=1", {{8, Word(HalfPair(-0.125f, -5.5f))}},
            "HFMA2 a * b - c");
    p.Check(in, "Hfma2R Dest=R8 SrcA=R4 SrcB=R5 SrcC=R6 CSwizzle=3", {{8, Word(HalfPair(-0.125f, -6.5f))}},
            "HFMA2 a * b + c.H1H1");
    p.Check(in, "Hfma2R Dest=R8 SrcA=R4 SrcB=R5 SrcC=R6 ASwizzle=2 BSwizzle=2", {{8, Word(HalfPair(0.875f, -0.125f))}},
            "HFMA2 a.H0H0 * b.H0H0 + c");
    p.Check(in, "Hfma2R Dest=R8 SrcA=R4 SrcB=R5 SrcC=R6 Sat=1", {{8, Word(HalfPair(0.875f, 0.0f))}}, "HFMA2.SAT");
    p.Check(in, "Hfma2R Dest=R8 SrcA=R4 SrcB=R5 SrcC=R6 OFmt=1", {{8, Word(0.875f)}}, "HFMA2 .F32 output");
    p.Check(in, "Hfma2I Dest=R8 SrcA=R4 SrcC=R6 " + Bimm(2.0f, 0.5f), {{8, Word(HalfPair(3.5f, -1.5f))}},
            "HFMA2 a * immediate + c");
    p.Check(in, "Hfma2I Dest=R8 SrcA=R4 SrcC=R6 CSwizzle=2 NegC=1 " + Bimm(2.0f, 0.5f),
            {{8, Word(HalfPair(2.5f, -1.5f))}}, "HFMA2 a * immediate - c.H0H0");
    const std::string single = p.Constant(Word(0.5f));
    p.Check(in, "Hfma2C Dest=R8 SrcA=R4 Cbuf=" + single + " SrcC=R6", {{8, Word(HalfPair(1.25f, -1.5f))}},
            "HFMA2 a * constant + c");
    p.Check(in, "Hfma2C Dest=R8 SrcA=R4 Cbuf=" + single + " SrcC=R6 NegA=1 Sat=1", {{8, Word(HalfPair(0.0f, 0.5f))}},
            "HFMA2.SAT a * -constant + c");
    // RC: B is the register SrcC (swizzle at bits 53-54), C the constant.
    p.Check(in, "Hfma2Rc Dest=R8 SrcA=R4 SrcC=R5 Cbuf=" + single, {{8, Word(HalfPair(0.875f, -5.5f))}},
            "HFMA2 RC a * b + constant");
    p.Check(in, "Hfma2Rc Dest=R8 SrcA=R4 SrcC=R5 Cbuf=" + single + " BSwizzle=3 NegC=1",
            {{8, Word(HalfPair(4.0f, -6.5f))}}, "HFMA2 RC a * b.H1H1 - constant");
    // 32I: C is the old destination. Bits 47-48 (A's swizzle) and 51 (C's
    // negation) lie inside the immediate's high half: 2.0 sets none of
    // them, -2.0 sets bit 51, 32.0 sets bit 48 (A.H0H0).
    const uint32_t old = HalfPair(2.0f, 5.0f);
    p.Check(Concat(in, {{9, old}}), "Hfma232i Dest=R9 SrcA=R4 Imm32=" + std::to_string(HalfPair(0.5f, 2.0f)),
            {{9, Word(HalfPair(2.75f, 1.0f))}}, "HFMA2_32I a * immediate + d");
    p.Check(Concat(in, {{9, old}}), "Hfma232i Dest=R9 SrcA=R4 Imm32=" + std::to_string(HalfPair(0.5f, -2.0f)),
            {{9, Word(HalfPair(-1.25f, -1.0f))}}, "HFMA2_32I a * immediate - d (bit 51)");
    p.Check(Concat(in, {{9, old}}), "Hfma232i Dest=R9 SrcA=R4 Imm32=" + std::to_string(HalfPair(0.5f, 32.0f)),
            {{9, Word(HalfPair(2.75f, 53.0f))}}, "HFMA2_32I a.H0H0 * immediate + d (bit 48)");
    return p.Case("hfma2");
}

std::vector<ExecutionCase> HalfCases() {
    return {HalfAdd(), HalfMultiply(), HalfFusedMultiplyAdd()};
}

} // namespace

BRIMCAST_EXECUTION_CASES(Half, HalfCases);

} // namespace TestSupport::Vulkan
