// Translated MUFU, RRO, FMNMX and DMNMX on lavapipe. Every check runs on
// inputs read at run time and again on inputs the optimiser folds
// (ResultProgram).
//
// Vulkan bounds the error of the functions MUFU maps to rather than making
// them exact (division 2.5 ULP, inverse square root 2 ULP, square root as
// 1 / inversesqrt, exp2 3 + 2|x| ULP, log2 3 ULP or 2^-21 absolute near 1,
// sine and cosine 2^-11 absolute). So the shader itself compares each such
// result with the expected value: within the check's tolerance it stores the
// expected word, otherwise the result it got, which the failure then shows.
// Saturated results, the 64-bit high words (of quotients far from a change
// of the high word) and RRO are compared as they are.
//
// FMNMX and DMNMX with one NaN operand give the other operand, as the GPU
// does: the module computes them with NMin and NMax, whose result with one
// NaN operand is the other one on every driver.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "FloatWords.h"

namespace TestSupport::Vulkan {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

// MufuOp: 0 COS, 1 SIN, 2 EX2, 3 LG2, 4 RCP, 5 RSQ, 6 RCP64H, 7 RSQ64H,
// 8 SQRT.
struct Approximate {
    int Op;
    float Input;
    float Expected;
    float Tolerance; // absolute
    const char* Name;
};

// A relative tolerance of 2^-18 (32 ULP of the result): above every bound
// Vulkan sets for these functions at these inputs.
float Relative(float expected) {
    return std::fabs(expected) * 0x1p-18f;
}

// Compares R8 with the expected value in R20 within the tolerance in R21:
// R8 becomes the expected word when close enough, else stays the result.
const std::string WithinTolerance = "\nFaddR R9, R8, R20 NegB=1"
                                    "\nFsetpR P0, PT, R9, R21, PT FComp=3 BoolOp=0 AbsA=1"
                                    "\nSelR R8, R20, R8, P0";

ExecutionCase MultiFunction() {
    ResultProgram p;
    const float third = 1.0f / 3.0f;
    const Approximate approximations[] = {
        {4, 4.0f, 0.25f, Relative(0.25f), "RCP 4"},
        {4, -0.5f, -2.0f, Relative(2.0f), "RCP -0.5"},
        {4, 3.0f, third, Relative(third), "RCP 3"},
        {5, 16.0f, 0.25f, Relative(0.25f), "RSQ 16"},
        {5, 2.0f, static_cast<float>(1.0 / std::sqrt(2.0)), Relative(0.7071f), "RSQ 2"},
        {8, 9.0f, 3.0f, Relative(3.0f), "SQRT 9"},
        {8, 2.0f, static_cast<float>(std::sqrt(2.0)), Relative(1.4142f), "SQRT 2"},
        {2, 3.0f, 8.0f, Relative(8.0f), "EX2 3"},
        {2, -1.0f, 0.5f, Relative(0.5f), "EX2 -1"},
        {2, 0.5f, static_cast<float>(std::sqrt(2.0)), Relative(1.4142f), "EX2 0.5"},
        {3, 8.0f, 3.0f, 1e-5f, "LG2 8"},
        {3, 0.25f, -2.0f, 1e-5f, "LG2 0.25"},
        {3, 10.0f, static_cast<float>(std::log2(10.0)), 1e-5f, "LG2 10"},
        {1, 0.5f, static_cast<float>(std::sin(0.5)), 1e-3f, "SIN 0.5"},
        {1, -2.0f, static_cast<float>(std::sin(-2.0)), 1e-3f, "SIN -2"},
        {0, 0.5f, static_cast<float>(std::cos(0.5)), 1e-3f, "COS 0.5"},
        {0, 3.0f, static_cast<float>(std::cos(3.0)), 1e-3f, "COS 3"},
    };
    for (const Approximate& a : approximations) {
        p.Check({{4, Word(a.Input)}, {20, Word(a.Expected)}, {21, Word(a.Tolerance)}},
                "Mufu Dest=R8 SrcA=R4 MufuOp=" + std::to_string(a.Op) + WithinTolerance, {{8, Word(a.Expected)}},
                std::string("MUFU.") + a.Name);
    }
    // The modifiers act on the operand: -|x| first takes the absolute value.
    p.Check({{4, Word(-8.0f)}, {20, Word(-0.125f)}, {21, Word(Relative(0.125f))}},
            "Mufu Dest=R8 SrcA=R4 MufuOp=4 AbsA=1 NegA=1" + WithinTolerance, {{8, Word(-0.125f)}}, "MUFU.RCP -|-8|");
    p.Check({{4, Word(-16.0f)}, {20, Word(0.25f)}, {21, Word(Relative(0.25f))}},
            "Mufu Dest=R8 SrcA=R4 MufuOp=5 AbsA=1" + WithinTolerance, {{8, Word(0.25f)}}, "MUFU.RSQ |-16|");
    p.Check({{4, Word(-3.0f)}, {20, Word(8.0f)}, {21, Word(Relative(8.0f))}},
            "Mufu Dest=R8 SrcA=R4 MufuOp=2 NegA=1" + WithinTolerance, {{8, Word(8.0f)}}, "MUFU.EX2 -(-3)");
    // RRO hands MUFU the plain argument, after its own modifiers.
    p.Check({{4, Word(-0.5f)}, {20, Word(static_cast<float>(std::sin(0.5)))}, {21, Word(1e-3f)}},
            "RroR Dest=R5 SrcB=R4 AbsB=1\nMufu Dest=R8 SrcA=R5 MufuOp=1" + WithinTolerance,
            {{8, Word(static_cast<float>(std::sin(0.5)))}}, "RRO |-0.5| then MUFU.SIN");
    // Saturation clamps the result, which makes it exact.
    p.Check({{4, Word(3.0f)}, {5, Word(-4.0f)}, {6, Word(4.0f)}},
            "Mufu Dest=R8 SrcA=R4 MufuOp=2 Sat=1\nMufu Dest=R9 SrcA=R5 MufuOp=4 Sat=1\nMufu Dest=R10 SrcA=R6 MufuOp=8 "
            "Sat=1",
            {{8, Word(1.0f)}, {9, Word(0.0f)}, {10, Word(1.0f)}}, "MUFU.EX2.SAT 3, RCP.SAT -4, SQRT.SAT 4");
    // The 64-bit forms take the operand as a double's high word (low word 0)
    // and give the high word of the result: 1/3, -1/3 and 1/sqrt(3).
    const auto high = [](double value) { return static_cast<uint32_t>(std::bit_cast<uint64_t>(value) >> 32); };
    p.Check({{4, high(3.0)}, {5, high(-3.0)}},
            "Mufu Dest=R8 SrcA=R4 MufuOp=6\nMufu Dest=R9 SrcA=R5 MufuOp=6\nMufu Dest=R10 SrcA=R4 MufuOp=7",
            {{8, high(1.0 / 3.0)}, {9, high(-1.0 / 3.0)}, {10, high(1.0 / std::sqrt(3.0))}},
            "MUFU.RCP64H 3 and -3, RSQ64H 3");
    // Operations 9-15 name no function: the modified operand is the result.
    p.Check({{4, Word(2.5f)}}, "Mufu Dest=R8 SrcA=R4 MufuOp=12 NegA=1", {{8, Word(-2.5f)}}, "MUFU operation 12");
    return p.Case("mufu");
}

ExecutionCase RangeReduction() {
    ResultProgram p;
    const RegisterWords in = {{4, Word(-1.25f)}};
    p.Check(in, "RroR Dest=R8 SrcB=R4\nRroR Dest=R9 SrcB=R4 NegB=1\nRroR Dest=R10 SrcB=R4 AbsB=1",
            {{8, Word(-1.25f)}, {9, Word(1.25f)}, {10, Word(1.25f)}}, "RRO x, -x, |x|");
    p.Check(in, "RroR Dest=R8 SrcB=R4 AbsB=1 NegB=1", {{8, Word(-1.25f)}}, "RRO -|x|");
    p.Check({}, "RroI Dest=R8 Imm20=0.75 NegB=1", {{8, Word(-0.75f)}}, "RRO -immediate");
    const std::string constant = p.Constant(Word(-2.0f));
    p.Check({}, "RroC Dest=R8 Cbuf=" + constant + " AbsB=1", {{8, Word(2.0f)}}, "RRO |constant|");
    return p.Case("rro");
}

// FMNMX: the predicate chooses the minimum (true) or the maximum (false).
ExecutionCase SingleMinMax() {
    ResultProgram p;
    const RegisterWords in = {{4, Word(1.0f)},  {5, Word(2.0f)},       {6, Word(NaN)},
                              {7, Word(-3.0f)}, {10, Word(-Infinity)}, {11, Word(Infinity)}};
    struct MinMax {
        int A;
        int B;
        float Min;
        float Max;
        const char* Name;
    };
    const MinMax rows[] = {{4, 5, 1.0f, 2.0f, "1, 2"},
                           {5, 4, 1.0f, 2.0f, "2, 1"},
                           {6, 4, 1.0f, 1.0f, "NaN, 1"},
                           {4, 6, 1.0f, 1.0f, "1, NaN"},
                           {10, 11, -Infinity, Infinity, "-inf, +inf"},
                           {7, 10, -Infinity, -3.0f, "-3, -inf"}};
    for (const MinMax& row : rows) {
        const std::string operands = "R" + std::to_string(row.A) + ", R" + std::to_string(row.B);
        p.Check(in, "FmnmxR R8, " + operands + ", PT\nFmnmxR R9, " + operands + ", !PT",
                {{8, Word(row.Min)}, {9, Word(row.Max)}}, std::string("FMNMX min and max of ") + row.Name);
    }
    // A predicate from a compare: P0 = 1 < 2.
    p.Check(in, "IsetpR P0, PT, RZ, RZ, PT IComp=5 Bop=0\nFmnmxR R8, R4, R5, P0\nFmnmxR R9, R4, R5, !P0",
            {{8, Word(2.0f)}, {9, Word(1.0f)}}, "FMNMX by a false predicate and its inverse");
    p.Check(in, "FmnmxR R8, R7, R4, PT AbsA=1", {{8, Word(1.0f)}}, "FMNMX min |-3|, 1");
    p.Check(in, "FmnmxR R8, R4, R5, !PT NegA=1", {{8, Word(2.0f)}}, "FMNMX max -1, 2");
    p.Check(in, "FmnmxR R8, R4, R7, !PT AbsB=1 NegB=1", {{8, Word(1.0f)}}, "FMNMX max 1, -|-3|");
    p.Check(in, "FmnmxR R8, R4, R7, PT NegB=1", {{8, Word(1.0f)}}, "FMNMX min 1, 3");
    p.Check(in, "FmnmxI R8, R5, 1.5, PT", {{8, Word(1.5f)}}, "FMNMX min 2, immediate 1.5");
    p.Check(in, "FmnmxI R8, R6, -1.5, !PT", {{8, Word(-1.5f)}}, "FMNMX max NaN, immediate -1.5");
    const std::string constant = p.Constant(Word(-4.0f));
    p.Check(in, "FmnmxC R8, R7, " + constant + ", PT AbsB=1", {{8, Word(-3.0f)}}, "FMNMX min -3, |constant -4|");
    return p.Case("fmnmx");
}

// DMNMX on values that only double precision tells apart.
ExecutionCase DoubleMinMax() {
    const double tiny = 0x1p-40;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ResultProgram p;
    const RegisterWords in = Concat(Concat(DoubleAt(4, 1.0 + tiny), DoubleAt(6, 1.0)), DoubleAt(10, nan));
    p.Check(in, "DmnmxR R8, R4, R6, PT", DoubleAt(8, 1.0), "DMNMX min 1+2^-40, 1");
    p.Check(in, "DmnmxR R8, R4, R6, !PT", DoubleAt(8, 1.0 + tiny), "DMNMX max 1+2^-40, 1");
    p.Check(in, "DmnmxR R8, R10, R4, PT", DoubleAt(8, 1.0 + tiny), "DMNMX min NaN, 1+2^-40");
    p.Check(in, "DmnmxR R8, R4, R10, !PT", DoubleAt(8, 1.0 + tiny), "DMNMX max 1+2^-40, NaN");
    p.Check(in, "DmnmxR R8, R4, R6, PT NegA=1 AbsB=1", DoubleAt(8, -1.0 - tiny), "DMNMX min -(1+2^-40), |1|");
    p.Check(in, "DmnmxI R8, R4, 1.5, !PT", DoubleAt(8, 1.5), "DMNMX max 1+2^-40, immediate 1.5");
    // A predicate known only at run time: the select keeps both doubles whole.
    p.Check(in, "IsetpR P0, PT, R4, R6, PT IComp=4 Bop=0\nDmnmxR R8, R4, R6, P0\nDmnmxR R12, R4, R6, !P0",
            Concat(DoubleAt(8, 1.0), DoubleAt(12, 1.0 + tiny)), "DMNMX by a run-time predicate and its inverse");
    const std::string pair = DoubleConstant(p, 1.0 + 2 * tiny);
    p.Check(in, "DmnmxC R8, R4, " + pair + ", !PT", DoubleAt(8, 1.0 + 2 * tiny), "DMNMX max 1+2^-40, constant");
    return p.Case("dmnmx");
}

std::vector<ExecutionCase> MultiFunctionCases() {
    return {MultiFunction(), RangeReduction(), SingleMinMax(), DoubleMinMax()};
}

} // namespace

BRIMCAST_EXECUTION_CASES(MultiFunction, MultiFunctionCases);

} // namespace TestSupport::Vulkan
