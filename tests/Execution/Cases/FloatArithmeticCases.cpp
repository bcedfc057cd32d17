// Translated single- and double-precision FADD, FMUL and FFMA on lavapipe:
// every form (register, immediate, constant buffer, 32-bit immediate), the
// negation and absolute-value modifiers, saturation and FMUL's scale.
//
// The results rely on Vulkan's guarantee that OpFAdd and OpFMul are
// correctly rounded; the inputs are dyadic numbers whose products and sums
// are exact, so a fused and a separately rounded multiply-add agree (Vulkan
// does not promise Fma a single rounding). No input or result is a
// denormal, which Vulkan lets a driver flush.

#include <string>
#include <vector>

#include "ResultShader.h"

namespace TestSupport::Vulkan {
namespace {

// FADD in its four forms with every modifier. R4 = 1.5, R5 = -2.25,
// R6 = -1.5.
ExecutionCase SingleAdd() {
    ResultShader s;
    s.Load(4, 1.5f);
    s.Load(5, -2.25f);
    s.Load(6, -1.5f);
    s.Load(7, 0.25f);
    s.Code("FaddR R8, R4, R5");
    s.Expect(8, -0.75f, "FADD a + b");
    s.Code("FaddR R8, R4, R5 NegA=1");
    s.Expect(8, -3.75f, "FADD -a + b");
    s.Code("FaddR R8, R4, R5 NegB=1");
    s.Expect(8, 3.75f, "FADD a - b");
    s.Code("FaddR R8, R6, R4 AbsA=1");
    s.Expect(8, 3.0f, "FADD |a| + b");
    // Absolute value first, then negation: -|a|.
    s.Code("FaddR R8, R6, R4 AbsA=1 NegA=1");
    s.Expect(8, 0.0f, "FADD -|a| + b");
    s.Code("FaddR R8, R4, R5 AbsB=1");
    s.Expect(8, 3.75f, "FADD a + |b|");
    s.Code("FaddR R8, R4, R5 AbsB=1 NegB=1");
    s.Expect(8, -0.75f, "FADD a - |b|");
    s.Code("FaddR R8, R4, R7 Sat=1");
    s.Expect(8, 1.0f, "FADD.SAT above 1");
    s.Code("FaddR R8, R5, R7 Sat=1");
    s.Expect(8, 0.0f, "FADD.SAT below 0");
    s.Code("FaddR R8, R7, R7 Sat=1");
    s.Expect(8, 0.5f, "FADD.SAT inside");
    s.Code("FaddI R8, R4, 0.5");
    s.Expect(8, 2.0f, "FADD immediate");
    // The sign of the immediate is word bit 56.
    s.Code("FaddI R8, R4, -4.0");
    s.Expect(8, -2.5f, "FADD negative immediate");
    s.Code("FaddI R8, R4, -4.0 NegB=1 Sat=1");
    s.Expect(8, 1.0f, "FADD.SAT a - immediate");
    const std::string cbuf = s.Input(0.125f);
    s.Code("FaddC R8, R4, " + cbuf + " NegA=1");
    s.Expect(8, -1.375f, "FADD -a + constant");
    s.Code("FaddC R8, R4, " + cbuf + " AbsB=1 NegB=1 Sat=1");
    s.Expect(8, 1.0f, "FADD.SAT a - |constant|");
    // 0.1 needs all 32 immediate bits: 1.5 + 0.1 rounds once.
    s.Code("Fadd32i R8, R4, 0.1");
    s.Expect(8, 1.5f + 0.1f, "FADD32I a + 0.1");
    s.Code("Fadd32i R8, R6, 0.1 AbsA=1 NegA=1 NegB=1");
    s.Expect(8, -1.5f - 0.1f, "FADD32I -|a| - 0.1");
    s.Code("Fadd32i R8, R4, -1.0 AbsB=1");
    s.Expect(8, 2.5f, "FADD32I a + |-1|");
    return s.Build("fadd");
}

// FMUL in its four forms, with negation, saturation and every scale.
// R4 = 1.5, R5 = -2.5.
ExecutionCase SingleMultiply() {
    ResultShader s;
    s.Load(4, 1.5f);
    s.Load(5, -2.5f);
    s.Load(6, 0.25f);
    s.Code("FmulR R8, R4, R5");
    s.Expect(8, -3.75f, "FMUL a * b");
    s.Code("FmulR R8, R4, R5 NegA=1");
    s.Expect(8, 3.75f, "FMUL a * -b");
    s.Code("FmulR R8, R4, R6 Sat=1");
    s.Expect(8, 0.375f, "FMUL.SAT inside");
    s.Code("FmulR R8, R4, R5 Sat=1");
    s.Expect(8, 0.0f, "FMUL.SAT below 0");
    s.Code("FmulR R8, R4, R5 NegA=1 Sat=1");
    s.Expect(8, 1.0f, "FMUL.SAT above 1");
    // Scale multiplies A: D2, D4, D8, M8, M4, M2.
    const float factors[] = {0.5f, 0.25f, 0.125f, 8.0f, 4.0f, 2.0f};
    for (int scale = 1; scale <= 6; ++scale) {
        s.Code("FmulR R8, R4, R5 Scale=" + std::to_string(scale));
        s.Expect(8, 1.5f * factors[scale - 1] * -2.5f, "FMUL scale " + std::to_string(scale));
    }
    s.Code("FmulI R8, R4, 3.0");
    s.Expect(8, 4.5f, "FMUL immediate");
    s.Code("FmulI R8, R4, -0.5 NegA=1 Scale=5");
    s.Expect(8, 3.0f, "FMUL.M4 a * -immediate");
    const std::string cbuf = s.Input(-0.75f);
    s.Code("FmulC R8, R4, " + cbuf);
    s.Expect(8, -1.125f, "FMUL constant");
    s.Code("FmulC R8, R4, " + cbuf + " NegA=1 Sat=1");
    s.Expect(8, 1.0f, "FMUL.SAT a * -constant");
    s.Code("Fmul32i R8, R4, 0.1");
    s.Expect(8, 1.5f * 0.1f, "FMUL32I a * 0.1");
    s.Code("Fmul32i R8, R4, 0.5 Sat=1");
    s.Expect(8, 0.75f, "FMUL32I.SAT inside");
    s.Code("Fmul32i R8, R5, 0.5 Sat=1");
    s.Expect(8, 0.0f, "FMUL32I.SAT below 0");
    return s.Build("fmul");
}

// FFMA in its five forms. R4 = 1.5, R5 = -2.0, R6 = 0.25.
ExecutionCase SingleFusedMultiplyAdd() {
    ResultShader s;
    s.Load(4, 1.5f);
    s.Load(5, -2.0f);
    s.Load(6, 0.25f);
    s.Code("FfmaR R8, R4, R5, R6");
    s.Expect(8, -2.75f, "FFMA a * b + c");
    // NegA negates B, and so the product.
    s.Code("FfmaR R8, R4, R5, R6 NegA=1");
    s.Expect(8, 3.25f, "FFMA a * -b + c");
    s.Code("FfmaR R8, R4, R5, R6 NegC=1");
    s.Expect(8, -3.25f, "FFMA a * b - c");
    s.Code("FfmaR R8, R4, R5, R6 NegA=1 NegC=1 Sat=1");
    s.Expect(8, 1.0f, "FFMA.SAT a * -b - c");
    s.Code("FfmaR R8, R6, R6, R6 Sat=1");
    s.Expect(8, 0.3125f, "FFMA.SAT inside");
    s.Code("FfmaR R8, R4, R5, R6 Sat=1");
    s.Expect(8, 0.0f, "FFMA.SAT below 0");
    s.Code("FfmaI R8, R4, 4.0, R6");
    s.Expect(8, 6.25f, "FFMA a * immediate + c");
    s.Code("FfmaI R8, R4, -4.0, R6 NegC=1");
    s.Expect(8, -6.25f, "FFMA a * -immediate - c");
    const std::string cbuf = s.Input(0.5f);
    s.Code("FfmaC R8, R4, " + cbuf + ", R5");
    s.Expect(8, -1.25f, "FFMA a * constant + c");
    // RC: B is the register SrcC, the addend the constant.
    s.Code("FfmaRc R8, R4, R5, " + cbuf);
    s.Expect(8, -2.5f, "FFMA RC a * c + constant");
    s.Code("FfmaRc R8, R4, R5, " + cbuf + " NegA=1 NegC=1");
    s.Expect(8, 2.5f, "FFMA RC a * -c - constant");
    // 32I: the addend is the destination's old value.
    s.Code("Mov32i R9, 0x40000000"); // 2.0
    s.Code("Ffma32i R9, R4, 0.5");
    s.Expect(9, 2.75f, "FFMA32I a * 0.5 + d");
    s.Code("Ffma32i R9, R4, 0.5 NegA=1 NegC=1");
    s.Expect(9, -3.5f, "FFMA32I a * -0.5 - d");
    s.Code("Ffma32i R9, R4, 0.5 Sat=1");
    s.Expect(9, 0.0f, "FFMA32I.SAT below 0");
    return s.Build("ffma");
}

// DADD, DMUL and DFMA on register pairs. The inputs need double precision:
// 1 + 2^-40 has no single-precision form.
ExecutionCase DoubleArithmetic() {
    const double tiny = 0x1p-40;
    ResultShader s;
    s.LoadDouble(4, 1.0 + tiny);
    s.LoadDouble(6, -3.0);
    s.LoadDouble(10, tiny);
    s.Code("DaddR R8, R4, R10");
    s.ExpectDouble(8, 1.0 + 2 * tiny, "DADD a + b");
    s.Code("DaddR R8, R4, R6 NegA=1");
    s.ExpectDouble(8, -4.0 - tiny, "DADD -a + b");
    s.Code("DaddR R8, R6, R4 AbsA=1 NegA=1");
    s.ExpectDouble(8, -2.0 + tiny, "DADD -|a| + b");
    s.Code("DaddR R8, R4, R6 AbsB=1");
    s.ExpectDouble(8, 4.0 + tiny, "DADD a + |b|");
    s.Code("DaddR R8, R4, R6 AbsB=1 NegB=1");
    s.ExpectDouble(8, -2.0 + tiny, "DADD a - |b|");
    // The immediate is the double's top 20 bits.
    s.Code("DaddI R8, R4, 1.5");
    s.ExpectDouble(8, 2.5 + tiny, "DADD immediate");
    s.Code("DaddI R8, R4, -0.5 NegB=1");
    s.ExpectDouble(8, 1.5 + tiny, "DADD a - negative immediate");
    const std::string cbuf = s.InputDouble(-tiny);
    s.Code("DaddC R8, R4, " + cbuf);
    s.ExpectDouble(8, 1.0, "DADD constant pair");
    s.Code("DmulR R8, R4, R6");
    s.ExpectDouble(8, -3.0 - 3 * tiny, "DMUL a * b");
    s.Code("DmulR R8, R4, R6 NegA=1");
    s.ExpectDouble(8, 3.0 + 3 * tiny, "DMUL a * -b");
    s.Code("DmulI R8, R4, 0.25");
    s.ExpectDouble(8, 0.25 + tiny / 4, "DMUL immediate");
    s.Code("DmulC R8, R6, " + cbuf);
    s.ExpectDouble(8, 3 * tiny, "DMUL constant pair");
    s.Code("DfmaR R8, R4, R6, R10");
    s.ExpectDouble(8, -3.0 - 2 * tiny, "DFMA a * b + c");
    s.Code("DfmaR R8, R4, R6, R10 NegA=1 NegC=1");
    s.ExpectDouble(8, 3.0 + 2 * tiny, "DFMA a * -b - c");
    s.Code("DfmaI R8, R4, 2.0, R6");
    s.ExpectDouble(8, -1.0 + 2 * tiny, "DFMA a * immediate + c");
    s.Code("DfmaC R8, R4, " + cbuf + ", R10");
    s.ExpectDouble(8, -tiny * tiny, "DFMA a * constant + c");
    s.Code("DfmaRc R8, R6, R4, " + cbuf);
    s.ExpectDouble(8, -3.0 - 4 * tiny, "DFMA RC a * c + constant");
    // A destination pair written from an odd register: both words go to R9,
    // the high word last.
    s.Code("DaddR R9, R4, R10");
    s.Expect(9, static_cast<uint32_t>(DoubleBits(1.0 + 2 * tiny) >> 32), "DADD into R9: the high word");
    return s.Build("dadd_dmul_dfma");
}

std::vector<ExecutionCase> FloatArithmeticCases() {
    return {SingleAdd(), SingleMultiply(), SingleFusedMultiplyAdd(), DoubleArithmetic()};
}

} // namespace

BRIMCAST_EXECUTION_CASES(FloatArithmetic, FloatArithmeticCases);

} // namespace TestSupport::Vulkan
