// Translated single- and double-precision FADD, FMUL and FFMA on lavapipe:
// every form (register, immediate, constant buffer, 32-bit immediate), the
// negation and absolute-value modifiers, saturation and FMUL's scale. Every
// check runs on inputs read at run time and again on inputs the optimiser
// folds (ResultProgram).
//
// The results rely on Vulkan's guarantee that OpFAdd and OpFMul are
// correctly rounded; the inputs are dyadic numbers whose products and sums
// are exact, so a fused and a separately rounded multiply-add agree (Vulkan
// does not promise Fma a single rounding). No input or result is a
// denormal, which Vulkan lets a driver flush.

#include <string>
#include <vector>

#include "FloatWords.h"

namespace TestSupport::Vulkan {
namespace {

// FADD in its four forms with every modifier. R4 = 1.5, R5 = -2.25,
// R6 = -1.5.
ExecutionCase SingleAdd() {
    ResultProgram p;
    const RegisterWords in = {{4, Word(1.5f)}, {5, Word(-2.25f)}, {6, Word(-1.5f)}, {7, Word(0.25f)}};
    p.Check(in, "FaddR R8, R4, R5", {{8, Word(-0.75f)}}, "FADD a + b");
    p.Check(in, "FaddR R8, R4, R5 NegA=1", {{8, Word(-3.75f)}}, "FADD -a + b");
    p.Check(in, "FaddR R8, R4, R5 NegB=1", {{8, Word(3.75f)}}, "FADD a - b");
    p.Check(in, "FaddR R8, R6, R4 AbsA=1", {{8, Word(3.0f)}}, "FADD |a| + b");
    // Absolute value first, then negation: -|a|.
    p.Check(in, "FaddR R8, R6, R4 AbsA=1 NegA=1", {{8, Word(0.0f)}}, "FADD -|a| + b");
    p.Check(in, "FaddR R8, R4, R5 AbsB=1", {{8, Word(3.75f)}}, "FADD a + |b|");
    p.Check(in, "FaddR R8, R4, R5 AbsB=1 NegB=1", {{8, Word(-0.75f)}}, "FADD a - |b|");
    p.Check(in, "FaddR R8, R4, R7 Sat=1", {{8, Word(1.0f)}}, "FADD.SAT above 1");
    p.Check(in, "FaddR R8, R5, R7 Sat=1", {{8, Word(0.0f)}}, "FADD.SAT below 0");
    p.Check(in, "FaddR R8, R7, R7 Sat=1", {{8, Word(0.5f)}}, "FADD.SAT inside");
    p.Check(in, "FaddI R8, R4, 0.5", {{8, Word(2.0f)}}, "FADD immediate");
    // The sign of the immediate is word bit 56.
    p.Check(in, "FaddI R8, R4, -4.0", {{8, Word(-2.5f)}}, "FADD negative immediate");
    p.Check(in, "FaddI R8, R4, -4.0 NegB=1 Sat=1", {{8, Word(1.0f)}}, "FADD.SAT a - immediate");
    const std::string cbuf = p.Constant(Word(0.125f));
    p.Check(in, "FaddC R8, R4, " + cbuf + " NegA=1", {{8, Word(-1.375f)}}, "FADD -a + constant");
    p.Check(in, "FaddC R8, R4, " + cbuf + " AbsB=1 NegB=1 Sat=1", {{8, Word(1.0f)}}, "FADD.SAT a - |constant|");
    // 0.1 needs all 32 immediate bits: 1.5 + 0.1 rounds once.
    p.Check(in, "Fadd32i R8, R4, 0.1", {{8, Word(1.5f + 0.1f)}}, "FADD32I a + 0.1");
    p.Check(in, "Fadd32i R8, R6, 0.1 AbsA=1 NegA=1 NegB=1", {{8, Word(-1.5f - 0.1f)}}, "FADD32I -|a| - 0.1");
    p.Check(in, "Fadd32i R8, R4, -1.0 AbsB=1", {{8, Word(2.5f)}}, "FADD32I a + |-1|");
    return p.Case("fadd");
}

// FMUL in its four forms, with negation, saturation and every scale.
// R4 = 1.5, R5 = -2.5.
ExecutionCase SingleMultiply() {
    ResultProgram p;
    const RegisterWords in = {{4, Word(1.5f)}, {5, Word(-2.5f)}, {6, Word(0.25f)}};
    p.Check(in, "FmulR R8, R4, R5", {{8, Word(-3.75f)}}, "FMUL a * b");
    p.Check(in, "FmulR R8, R4, R5 NegA=1", {{8, Word(3.75f)}}, "FMUL a * -b");
    p.Check(in, "FmulR R8, R4, R6 Sat=1", {{8, Word(0.375f)}}, "FMUL.SAT inside");
    p.Check(in, "FmulR R8, R4, R5 Sat=1", {{8, Word(0.0f)}}, "FMUL.SAT below 0");
    p.Check(in, "FmulR R8, R4, R5 NegA=1 Sat=1", {{8, Word(1.0f)}}, "FMUL.SAT above 1");
    // Scale multiplies A: D2, D4, D8, M8, M4, M2.
    const float factors[] = {0.5f, 0.25f, 0.125f, 8.0f, 4.0f, 2.0f};
    for (int scale = 1; scale <= 6; ++scale) {
        p.Check(in, "FmulR R8, R4, R5 Scale=" + std::to_string(scale), {{8, Word(1.5f * factors[scale - 1] * -2.5f)}},
                "FMUL scale " + std::to_string(scale));
    }
    p.Check(in, "FmulI R8, R4, 3.0", {{8, Word(4.5f)}}, "FMUL immediate");
    p.Check(in, "FmulI R8, R4, -0.5 NegA=1 Scale=5", {{8, Word(3.0f)}}, "FMUL.M4 a * -immediate");
    const std::string cbuf = p.Constant(Word(-0.75f));
    p.Check(in, "FmulC R8, R4, " + cbuf, {{8, Word(-1.125f)}}, "FMUL constant");
    p.Check(in, "FmulC R8, R4, " + cbuf + " NegA=1 Sat=1", {{8, Word(1.0f)}}, "FMUL.SAT a * -constant");
    p.Check(in, "Fmul32i R8, R4, 0.1", {{8, Word(1.5f * 0.1f)}}, "FMUL32I a * 0.1");
    p.Check(in, "Fmul32i R8, R4, 0.5 Sat=1", {{8, Word(0.75f)}}, "FMUL32I.SAT inside");
    p.Check(in, "Fmul32i R8, R5, 0.5 Sat=1", {{8, Word(0.0f)}}, "FMUL32I.SAT below 0");
    return p.Case("fmul");
}

// FFMA in its five forms. R4 = 1.5, R5 = -2.0, R6 = 0.25.
ExecutionCase SingleFusedMultiplyAdd() {
    ResultProgram p;
    const RegisterWords in = {{4, Word(1.5f)}, {5, Word(-2.0f)}, {6, Word(0.25f)}};
    p.Check(in, "FfmaR R8, R4, R5, R6", {{8, Word(-2.75f)}}, "FFMA a * b + c");
    // NegA negates B, and so the product.
    p.Check(in, "FfmaR R8, R4, R5, R6 NegA=1", {{8, Word(3.25f)}}, "FFMA a * -b + c");
    p.Check(in, "FfmaR R8, R4, R5, R6 NegC=1", {{8, Word(-3.25f)}}, "FFMA a * b - c");
    p.Check(in, "FfmaR R8, R4, R5, R6 NegA=1 NegC=1 Sat=1", {{8, Word(1.0f)}}, "FFMA.SAT a * -b - c");
    p.Check(in, "FfmaR R8, R6, R6, R6 Sat=1", {{8, Word(0.3125f)}}, "FFMA.SAT inside");
    p.Check(in, "FfmaR R8, R4, R5, R6 Sat=1", {{8, Word(0.0f)}}, "FFMA.SAT below 0");
    p.Check(in, "FfmaI R8, R4, 4.0, R6", {{8, Word(6.25f)}}, "FFMA a * immediate + c");
    p.Check(in, "FfmaI R8, R4, -4.0, R6 NegC=1", {{8, Word(-6.25f)}}, "FFMA a * -immediate - c");
    const std::string cbuf = p.Constant(Word(0.5f));
    p.Check(in, "FfmaC R8, R4, " + cbuf + ", R5", {{8, Word(-1.25f)}}, "FFMA a * constant + c");
    // RC: B is the register SrcC, the addend the constant.
    p.Check(in, "FfmaRc R8, R4, R5, " + cbuf, {{8, Word(-2.5f)}}, "FFMA RC a * c + constant");
    p.Check(in, "FfmaRc R8, R4, R5, " + cbuf + " NegA=1 NegC=1", {{8, Word(2.5f)}}, "FFMA RC a * -c - constant");
    // 32I: the addend is the destination's old value.
    const RegisterWords old = Concat(in, {{9, Word(2.0f)}});
    p.Check(old, "Ffma32i R9, R4, 0.5", {{9, Word(2.75f)}}, "FFMA32I a * 0.5 + d");
    p.Check(old, "Ffma32i R9, R4, 0.5 NegA=1 NegC=1", {{9, Word(-2.75f)}}, "FFMA32I a * -0.5 - d");
    p.Check(old, "Ffma32i R9, R4, 0.5 Sat=1", {{9, Word(1.0f)}}, "FFMA32I.SAT above 1");
    p.Check(old, "Ffma32i R9, R4, 0.5 NegC=1 Sat=1", {{9, Word(0.0f)}}, "FFMA32I.SAT below 0");
    return p.Case("ffma");
}

// DADD, DMUL and DFMA on register pairs. The inputs need double precision:
// 1 + 2^-40 has no single-precision form.
ExecutionCase DoubleArithmetic() {
    const double tiny = 0x1p-40;
    ResultProgram p;
    const RegisterWords in = Concat(Concat(DoubleAt(4, 1.0 + tiny), DoubleAt(6, -3.0)), DoubleAt(10, tiny));
    p.Check(in, "DaddR R8, R4, R10", DoubleAt(8, 1.0 + 2 * tiny), "DADD a + b");
    p.Check(in, "DaddR R8, R4, R6 NegA=1", DoubleAt(8, -4.0 - tiny), "DADD -a + b");
    p.Check(in, "DaddR R8, R6, R4 AbsA=1 NegA=1", DoubleAt(8, -2.0 + tiny), "DADD -|a| + b");
    p.Check(in, "DaddR R8, R4, R6 AbsB=1", DoubleAt(8, 4.0 + tiny), "DADD a + |b|");
    p.Check(in, "DaddR R8, R4, R6 AbsB=1 NegB=1", DoubleAt(8, -2.0 + tiny), "DADD a - |b|");
    // The immediate is the double's top 20 bits.
    p.Check(in, "DaddI R8, R4, 1.5", DoubleAt(8, 2.5 + tiny), "DADD immediate");
    p.Check(in, "DaddI R8, R4, -0.5 NegB=1", DoubleAt(8, 1.5 + tiny), "DADD a - negative immediate");
    const std::string cbuf = DoubleConstant(p, -tiny);
    p.Check(in, "DaddC R8, R4, " + cbuf, DoubleAt(8, 1.0), "DADD constant pair");
    p.Check(in, "DmulR R8, R4, R6", DoubleAt(8, -3.0 - 3 * tiny), "DMUL a * b");
    p.Check(in, "DmulR R8, R4, R6 NegA=1", DoubleAt(8, 3.0 + 3 * tiny), "DMUL a * -b");
    p.Check(in, "DmulI R8, R4, 0.25", DoubleAt(8, 0.25 + tiny / 4), "DMUL immediate");
    p.Check(in, "DmulC R8, R6, " + cbuf, DoubleAt(8, 3 * tiny), "DMUL constant pair");
    p.Check(in, "DfmaR R8, R4, R6, R10", DoubleAt(8, -3.0 - 2 * tiny), "DFMA a * b + c");
    p.Check(in, "DfmaR R8, R4, R6, R10 NegA=1 NegC=1", DoubleAt(8, 3.0 + 2 * tiny), "DFMA a * -b - c");
    p.Check(in, "DfmaI R8, R4, 2.0, R6", DoubleAt(8, -1.0 + 2 * tiny), "DFMA a * immediate + c");
    p.Check(in, "DfmaC R8, R4, " + cbuf + ", R10", DoubleAt(8, -tiny * tiny), "DFMA a * constant + c");
    p.Check(in, "DfmaRc R8, R6, R4, " + cbuf, DoubleAt(8, -3.0 - 4 * tiny), "DFMA RC a * c + constant");
    // A destination pair written from an odd register: both words go to R9,
    // the high word last.
    p.Check(in, "DaddR R9, R4, R10", {{9, DoubleAt(8, 1.0 + 2 * tiny)[1].second}}, "DADD into R9: the high word");
    return p.Case("dadd_dmul_dfma");
}

std::vector<ExecutionCase> FloatArithmeticCases() {
    return {SingleAdd(), SingleMultiply(), SingleFusedMultiplyAdd(), DoubleArithmetic()};
}

} // namespace

BRIMCAST_EXECUTION_CASES(FloatArithmetic, FloatArithmeticCases);

} // namespace TestSupport::Vulkan
