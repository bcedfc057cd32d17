// Translated floating-point compares on lavapipe: FSET, FSETP, DSET, DSETP,
// FCMP, HSET2 and HSETP2, with all sixteen comparisons on ordered pairs,
// NaNs, signed zeros and infinities, the combination with a source
// predicate, the operand modifiers and the immediate and constant-buffer
// forms. Every check runs on inputs read at run time and again on inputs the
// optimiser folds (ResultProgram), so both have to agree with the semantics.
//
// The ordered comparisons are false and the unordered ones true when an
// operand is a NaN. That needs the driver to keep NaNs and infinities, which
// Vulkan promises only to modules that declare SignedZeroInfNanPreserve; the
// translated modules do not, so the NaN and infinity rows rely on lavapipe
// keeping them (as it does). -0.0 against +0.0 compares equal whether or not
// the sign of zero is kept.

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "FloatWords.h"

namespace TestSupport::Vulkan {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

// The FComp field: 0 F, 1 LT, 2 EQ, 3 LE, 4 GT, 5 NE, 6 GE, 7 NUM, 8 NAN,
// 9-14 the unordered LTU ... GEU, 15 T.
bool FCompHolds(int comp, double a, double b) {
    const bool unordered = std::isnan(a) || std::isnan(b);
    switch (comp) {
    case 0:
        return false;
    case 7:
        return !unordered;
    case 8:
        return unordered;
    case 15:
        return true;
    default:
        break;
    }
    bool holds = false;
    switch (comp & 7) {
    case 1:
        holds = a < b;
        break;
    case 2:
        holds = a == b;
        break;
    case 3:
        holds = a <= b;
        break;
    case 4:
        holds = a > b;
        break;
    case 5:
        holds = a != b;
        break;
    default:
        holds = a >= b;
        break;
    }
    // A NaN makes the ordered comparisons false (NE included), the
    // unordered ones true.
    return unordered ? comp >= 9 : holds;
}

uint32_t Mask(bool value) {
    return value ? 0xFFFFFFFFu : 0u;
}

// The compared pairs: registers and their values.
struct Pair {
    int A;
    int B;
    const char* Name;
};

float SingleOf(int reg) {
    switch (reg) {
    case 4:
        return 1.0f;
    case 5:
        return 2.0f;
    case 6:
        return NaN;
    case 7:
        return -0.0f;
    case 10:
        return 0.0f;
    case 11:
        return -Infinity;
    case 12:
        return Infinity;
    default:
        return -2.0f;
    }
}

// R4 = 1, R5 = 2, R6 = NaN, R7 = -0.0, R10 = +0.0, R11 = -inf, R12 = +inf,
// R13 = -2.
RegisterWords Singles(std::initializer_list<int> registers = {4, 5, 6, 7, 10, 11, 12, 13}) {
    RegisterWords words;
    for (int reg : registers) {
        words.emplace_back(reg, Word(SingleOf(reg)));
    }
    return words;
}

const std::vector<Pair>& SinglePairs() {
    static const std::vector<Pair> pairs = {
        {4, 5, "1 ? 2"},   {5, 4, "2 ? 1"},     {5, 5, "2 ? 2"},    {6, 4, "NaN ? 1"},
        {4, 6, "1 ? NaN"}, {6, 6, "NaN ? NaN"}, {7, 10, "-0 ? +0"}, {11, 12, "-inf ? +inf"},
    };
    return pairs;
}

RegisterWords PairInputs(const Pair& pair) {
    return pair.A == pair.B ? Singles({pair.A}) : Singles({pair.A, pair.B});
}

std::string R(int reg) {
    return "R" + std::to_string(reg);
}

// The checks of a compare case. Code that names P3 or P4 finds them true
// and false (set from integer compares first); a check of predicates
// stores them as one word: 0x01 for the first, 0x10 for the second.
class CompareChecks {
public:
    explicit CompareChecks(RegisterWords inputs) : inputs_(std::move(inputs)) {}

    // The word the code leaves in R8.
    void Check(const RegisterWords& inputs, const std::string& code, uint32_t expected, const std::string& what) {
        program_.Check(inputs, WithSourcePredicates(code), {{8, expected}}, what);
    }
    void Check(const std::string& code, uint32_t expected, const std::string& what) {
        Check(inputs_, code, expected, what);
    }

    void CheckPredicates(const RegisterWords& inputs, const std::string& code, bool first, bool second,
                         const std::string& what, const std::string& firstName = "P0",
                         const std::string& secondName = "P1") {
        const std::string store =
            "\nSelR R8, R20, RZ, " + firstName + "\nSelR R9, R21, RZ, " + secondName + "\nIaddR R8, R8, R9";
        program_.Check(Concat(inputs, {{20, 0x01}, {21, 0x10}}), WithSourcePredicates(code) + store,
                       {{8, (first ? 0x01u : 0u) | (second ? 0x10u : 0u)}}, what);
    }
    void CheckPredicates(const std::string& code, bool first, bool second, const std::string& what,
                         const std::string& firstName = "P0", const std::string& secondName = "P1") {
        CheckPredicates(inputs_, code, first, second, what, firstName, secondName);
    }

    std::string Constant(uint32_t value) { return program_.Constant(value); }
    std::string DoubleConstantOf(double value) { return DoubleConstant(program_, value); }
    ExecutionCase Case(std::string name) const { return program_.Case(std::move(name)); }

private:
    static std::string WithSourcePredicates(const std::string& code) {
        if (code.find("P3") == std::string::npos && code.find("P4") == std::string::npos) {
            return code;
        }
        return "IsetpR P3, PT, RZ, RZ, PT IComp=2 Bop=0\nIsetpR P4, PT, RZ, RZ, PT IComp=5 Bop=0\n" + code;
    }

    ResultProgram program_;
    RegisterWords inputs_;
};

// FSET R of every comparison on every pair, as masks.
ExecutionCase SingleSetTable() {
    CompareChecks c(Singles());
    for (const Pair& pair : SinglePairs()) {
        for (int comp = 0; comp < 16; ++comp) {
            c.Check(PairInputs(pair),
                    "FsetR R8, " + R(pair.A) + ", " + R(pair.B) + ", PT FComp=" + std::to_string(comp) + " BoolOp=0",
                    Mask(FCompHolds(comp, SingleOf(pair.A), SingleOf(pair.B))),
                    "FSET comparison " + std::to_string(comp) + " of " + pair.Name);
        }
    }
    return c.Case("fset_comparisons");
}

// FSET's other fields: BVal, the source predicate and its combination, the
// modifiers, the I and C forms.
ExecutionCase SingleSetFields() {
    CompareChecks c(Singles({4, 5, 6, 13}));
    // BVal writes 1.0 or 0.0.
    c.Check("FsetR R8, R4, R5, PT FComp=1 BoolOp=0 BVal=1", Word(1.0f), "FSET.BF 1 < 2");
    c.Check("FsetR R8, R5, R4, PT FComp=1 BoolOp=0 BVal=1", 0u, "FSET.BF 2 < 1");
    c.Check("FsetR R8, R6, R4, PT FComp=9 BoolOp=0 BVal=1", Word(1.0f), "FSET.BF NaN LTU 1");
    // BoolOp 0 AND, 1 OR, 2 XOR with P3 (true), P4 (false), !P3.
    struct Combination {
        int BoolOp;
        const char* Pred;
        bool PredValue;
    };
    const Combination combinations[] = {{0, "P3", true}, {0, "P4", false}, {0, "!P3", false}, {1, "P4", false},
                                        {1, "P3", true}, {2, "P3", true},  {2, "P4", false},  {2, "!P4", true}};
    for (const Combination& combination : combinations) {
        for (int comp : {1, 4}) { // 1 < 2 holds, 1 > 2 does not
            const bool r = comp == 1;
            const bool p = combination.PredValue;
            const bool v = combination.BoolOp == 0 ? (r && p) : combination.BoolOp == 1 ? (r || p) : (r != p);
            c.Check("FsetR R8, R4, R5, " + std::string(combination.Pred) + " FComp=" + std::to_string(comp) +
                        " BoolOp=" + std::to_string(combination.BoolOp),
                    Mask(v),
                    "FSET comparison " + std::to_string(comp) + " BoolOp " + std::to_string(combination.BoolOp) +
                        " with " + combination.Pred);
        }
    }
    // BoolOp 3 leaves the comparison alone.
    c.Check("FsetR R8, R4, R5, P4 FComp=1 BoolOp=3", Mask(true), "FSET BoolOp 3");
    // Modifiers, on R13 = -2 and R4 = 1.
    c.Check("FsetR R8, R13, R4, PT FComp=4 BoolOp=0 AbsA=1", Mask(true), "FSET |-2| > 1");
    c.Check("FsetR R8, R13, R4, PT FComp=4 BoolOp=0 NegA=1", Mask(true), "FSET -(-2) > 1");
    c.Check("FsetR R8, R4, R13, PT FComp=1 BoolOp=0 NegB=1", Mask(true), "FSET 1 < -(-2)");
    c.Check("FsetR R8, R4, R13, PT FComp=1 BoolOp=0 AbsB=1", Mask(true), "FSET 1 < |-2|");
    c.Check("FsetR R8, R4, R13, PT FComp=1 BoolOp=0 AbsB=1 NegB=1", Mask(false), "FSET 1 < -|-2|");
    c.Check("FsetI R8, R4, 1.5, PT FComp=1 BoolOp=0", Mask(true), "FSET 1 < immediate 1.5");
    c.Check("FsetI R8, R4, -1.5, PT FComp=1 BoolOp=0 NegB=1 BVal=1", Word(1.0f), "FSET.BF 1 < -(-1.5)");
    // A NaN immediate (0x7FC00 is the top of 0x7FC00000).
    c.Check("FsetI R8, R6, 0x7FC00, PT FComp=5 BoolOp=0", Mask(false), "FSET NaN NE immediate NaN");
    c.Check("FsetI R8, R6, 0x7FC00, PT FComp=13 BoolOp=0", Mask(true), "FSET NaN NEU immediate NaN");
    c.Check("FsetI R8, R6, 0x3F800, PT FComp=5 BoolOp=0", Mask(false), "FSET NaN NE immediate 1");
    c.Check("FsetI R8, R6, 0x3F800, PT FComp=2 BoolOp=0", Mask(false), "FSET NaN EQ immediate 1");
    const std::string nan = c.Constant(Word(NaN));
    c.Check("FsetC R8, R4, " + nan + ", PT FComp=13 BoolOp=0", Mask(true), "FSET 1 NEU constant NaN");
    c.Check("FsetC R8, R4, " + nan + ", PT FComp=5 BoolOp=0", Mask(false), "FSET 1 NE constant NaN");
    return c.Case("fset_fields");
}

// FSETP: both predicates, combined with the source predicate; its own bit
// positions of AbsA (7) and NegB (6); I and C forms.
ExecutionCase SingleSetPredicate() {
    CompareChecks c(Singles({4, 5, 6, 12, 13}));
    for (const Pair& pair : SinglePairs()) {
        for (int comp : {1, 5, 8, 9, 13, 14}) {
            const bool r = FCompHolds(comp, SingleOf(pair.A), SingleOf(pair.B));
            c.CheckPredicates(PairInputs(pair),
                              "FsetpR P0, P1, " + R(pair.A) + ", " + R(pair.B) + ", PT FComp=" + std::to_string(comp) +
                                  " BoolOp=0",
                              r, !r, "FSETP comparison " + std::to_string(comp) + " of " + pair.Name);
        }
    }
    // P0 = r op p, P1 = !r op p.
    c.CheckPredicates("FsetpR P0, P1, R4, R5, P4 FComp=1 BoolOp=1", true, false, "FSETP 1 < 2 OR false");
    c.CheckPredicates("FsetpR P0, P1, R4, R5, P3 FComp=1 BoolOp=2", false, true, "FSETP 1 < 2 XOR true");
    c.CheckPredicates("FsetpR P0, P1, R4, R5, !P3 FComp=1 BoolOp=0", false, false, "FSETP 1 < 2 AND !true");
    // A destination of PT drops that write: P3 stays true.
    c.CheckPredicates("FsetpR P0, PT, R4, R5, P3 FComp=4 BoolOp=0", false, true, "FSETP into PT", "P0", "P3");
    c.CheckPredicates("FsetpR P0, P1, R13, R4, PT FComp=4 BoolOp=0 AbsA=1", true, false, "FSETP |-2| > 1");
    c.CheckPredicates("FsetpR P0, P1, R4, R13, PT FComp=1 BoolOp=0 NegB=1", true, false, "FSETP 1 < -(-2)");
    c.CheckPredicates("FsetpR P0, P1, R13, R4, PT FComp=4 BoolOp=0 NegA=1", true, false, "FSETP -(-2) > 1");
    c.CheckPredicates("FsetpR P0, P1, R4, R13, PT FComp=1 BoolOp=0 AbsB=1", true, false, "FSETP 1 < |-2|");
    c.CheckPredicates("FsetpI P0, P1, R12, 1.0, PT FComp=4 BoolOp=0", true, false, "FSETP +inf > immediate 1");
    c.CheckPredicates("FsetpI P0, P1, R6, 1.0, PT FComp=6 BoolOp=0", false, true, "FSETP NaN GE immediate 1");
    const std::string two = c.Constant(Word(2.0f));
    c.CheckPredicates("FsetpC P0, P1, R5, " + two + ", PT FComp=2 BoolOp=0", true, false, "FSETP 2 EQ constant 2");
    c.CheckPredicates("FsetpC P0, P1, R6, " + two + ", PT FComp=10 BoolOp=0", true, false, "FSETP NaN EQU constant 2");
    return c.Case("fsetp");
}

// DSET and DSETP on values that only double precision tells apart, NaNs
// among them; DSET.BF writes a single-precision 1.0.
ExecutionCase DoubleSet() {
    const double tiny = 0x1p-40;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CompareChecks c(Concat(Concat(DoubleAt(4, 1.0 + tiny), DoubleAt(6, 1.0)), DoubleAt(10, nan)));
    struct DoublePair {
        int A;
        int B;
        double AValue;
        double BValue;
        const char* Name;
    };
    const DoublePair pairs[] = {{4, 6, 1.0 + tiny, 1.0, "1+2^-40 ? 1"},
                                {6, 4, 1.0, 1.0 + tiny, "1 ? 1+2^-40"},
                                {6, 6, 1.0, 1.0, "1 ? 1"},
                                {10, 6, nan, 1.0, "NaN ? 1"}};
    for (const DoublePair& pair : pairs) {
        const RegisterWords inputs = pair.A == pair.B
                                         ? DoubleAt(pair.A, pair.AValue)
                                         : Concat(DoubleAt(pair.A, pair.AValue), DoubleAt(pair.B, pair.BValue));
        for (int comp : {1, 2, 4, 5, 7, 8, 12, 13}) {
            const bool r = FCompHolds(comp, pair.AValue, pair.BValue);
            const std::string operands = R(pair.A) + ", " + R(pair.B) + ", PT FComp=" + std::to_string(comp);
            c.Check(inputs, "DsetR R8, " + operands + " BoolOp=0", Mask(r),
                    "DSET comparison " + std::to_string(comp) + " of " + pair.Name);
            c.CheckPredicates(inputs, "DsetpR P0, P1, " + operands + " BoolOp=0", r, !r,
                              "DSETP comparison " + std::to_string(comp) + " of " + pair.Name);
        }
    }
    c.Check("DsetR R8, R4, R6, PT FComp=4 BoolOp=0 BVal=1", Word(1.0f), "DSET.BF 1+2^-40 > 1");
    c.Check("DsetR R8, R4, R6, P4 FComp=4 BoolOp=1 NegA=1", Mask(false), "DSET -(1+2^-40) > 1 OR false");
    c.CheckPredicates("DsetpR P0, P1, R6, R4, PT FComp=1 BoolOp=0 NegA=1 AbsA=1", true, false, "DSETP -|1| < 1+2^-40");
    // The immediate is the double's top 20 bits: 1.0 here.
    c.CheckPredicates("DsetpI P0, P1, R4, 1.0, PT FComp=4 BoolOp=0", true, false, "DSETP 1+2^-40 > immediate 1");
    c.Check("DsetI R8, R6, 1.0, PT FComp=2 BoolOp=0", Mask(true), "DSET 1 EQ immediate 1");
    const std::string pair = c.DoubleConstantOf(1.0 + tiny);
    c.CheckPredicates("DsetpC P0, P1, R6, " + pair + ", PT FComp=1 BoolOp=0", true, false,
                      "DSETP 1 < constant 1+2^-40");
    c.Check("DsetC R8, R4, " + pair + ", PT FComp=2 BoolOp=0", Mask(true), "DSET 1+2^-40 EQ constant");
    return c.Case("dset_dsetp");
}

// FCMP selects A when the comparison of C with +0.0 holds, else B.
ExecutionCase SingleCompareSelect() {
    // A = R20 (0x1111), B = R21 (0x2222): integers, moved unchanged.
    const RegisterWords candidates = {{20, 0x1111}, {21, 0x2222}};
    CompareChecks c(Concat(Singles({4, 13}), candidates));
    for (int compared : {13, 10, 7, 4, 6}) { // -2, +0, -0, 1, NaN
        for (int comp : {1, 2, 6, 8, 9, 14}) {
            const bool holds = FCompHolds(comp, SingleOf(compared), 0.0);
            c.Check(Concat(Singles({compared}), candidates),
                    "FcmpR R8, R20, R21, " + R(compared) + " FComp=" + std::to_string(comp), holds ? 0x1111u : 0x2222u,
                    "FCMP comparison " + std::to_string(comp) + " of " + std::to_string(SingleOf(compared)) +
                        " with 0");
        }
    }
    c.Check("FcmpI R8, R20, 3.0, R13 FComp=1", 0x1111u, "FCMP I: -2 < 0 selects A");
    c.Check("FcmpI R8, R20, 3.0, R4 FComp=1", Word(3.0f), "FCMP I: 1 < 0 selects the immediate");
    const std::string constant = c.Constant(0x3333u);
    c.Check("FcmpC R8, R20, " + constant + ", R4 FComp=1", 0x3333u, "FCMP C: 1 < 0 selects the constant");
    // RC: the compared value is the constant, B is register SrcC.
    const std::string negative = c.Constant(Word(-1.0f));
    c.Check("FcmpRc R8, R20, R21, " + negative + " FComp=6", 0x2222u, "FCMP RC: -1 >= 0 selects SrcC");
    c.Check("FcmpRc R8, R20, R21, " + negative + " FComp=1", 0x1111u, "FCMP RC: -1 < 0 selects A");
    return c.Case("fcmp");
}

// HSET2 and HSETP2 compare each half; masks of 0xFFFF or binary16 1.0 per
// half, or a predicate per half (both halves joined with HAnd).
ExecutionCase HalfSet() {
    // R4 = (1, NaN), R5 = (2, 1), R6 = (1, 1).
    CompareChecks c({{4, HalfPair(Half(1.0f), 0x7E00u)}, {5, HalfPair(2.0f, 1.0f)}, {6, HalfPair(1.0f, 1.0f)}});
    const float a[] = {1.0f, NaN};
    const float b[] = {2.0f, 1.0f};
    for (int comp : {1, 2, 5, 6, 8, 9, 13}) {
        const bool r0 = FCompHolds(comp, a[0], b[0]);
        const bool r1 = FCompHolds(comp, a[1], b[1]);
        const std::string fields = " SrcA=R4 SrcB=R5 SrcPred=PT FComp=" + std::to_string(comp) + " BoolOp=0";
        c.Check("Hset2R Dest=R8" + fields, (r0 ? 0xFFFFu : 0u) | (r1 ? 0xFFFF0000u : 0u),
                "HSET2 comparison " + std::to_string(comp) + " of (1, NaN) ? (2, 1)");
        c.CheckPredicates("Hsetp2R DestPred=P0 DestPredInv=P1" + fields, r0, r1,
                          "HSETP2 comparison " + std::to_string(comp) + " of (1, NaN) ? (2, 1)");
    }
    c.Check("Hset2R Dest=R8 SrcA=R4 SrcB=R5 SrcPred=PT FComp=1 BoolOp=0 Bval=1", HalfPair(1.0f, 0.0f),
            "HSET2.BF (1, NaN) < (2, 1)");
    // H1H1 of R5 is (1, 1).
    c.Check("Hset2R Dest=R8 SrcA=R6 SrcB=R5 SrcPred=PT FComp=2 BoolOp=0 BSwizzle=3", 0xFFFFFFFFu,
            "HSET2 (1, 1) EQ b.H1H1");
    c.Check("Hset2R Dest=R8 SrcA=R5 SrcB=R6 SrcPred=PT FComp=2 BoolOp=0 ASwizzle=3", 0xFFFFFFFFu,
            "HSET2 a.H1H1 EQ (1, 1)");
    c.Check("Hset2R Dest=R8 SrcA=R5 SrcB=R6 SrcPred=PT FComp=4 BoolOp=0 NegA=1 AbsA=1", 0u, "HSET2 -|a| > (1, 1)");
    c.Check("Hset2R Dest=R8 SrcA=R6 SrcB=R5 SrcPred=PT FComp=4 BoolOp=0 NegB=1", 0xFFFFFFFFu, "HSET2 (1, 1) > -b");
    c.Check("Hset2R Dest=R8 SrcA=R6 SrcB=R5 SrcPred=P4 FComp=1 BoolOp=1", 0x0000FFFFu,
            "HSET2 (1, 1) < (2, 1) OR false");
    c.Check("Hset2R Dest=R8 SrcA=R6 SrcB=R5 SrcPred=P3 FComp=1 BoolOp=2", 0xFFFF0000u,
            "HSET2 (1, 1) < (2, 1) XOR true");
    // HAnd: P0 = both halves, P1 its complement.
    c.CheckPredicates("Hsetp2R DestPred=P0 DestPredInv=P1 SrcA=R6 SrcB=R5 SrcPred=PT FComp=3 BoolOp=0 HAnd=1", true,
                      false, "HSETP2.H_AND (1, 1) <= (2, 1)");
    c.CheckPredicates("Hsetp2R DestPred=P0 DestPredInv=P1 SrcA=R6 SrcB=R5 SrcPred=PT FComp=1 BoolOp=0 HAnd=1", false,
                      true, "HSETP2.H_AND (1, 1) < (2, 1)");
    c.CheckPredicates("Hsetp2R DestPred=P0 DestPredInv=P1 SrcA=R6 SrcB=R5 SrcPred=P3 FComp=1 BoolOp=2 HAnd=1", true,
                      false, "HSETP2.H_AND (1, 1) < (2, 1) XOR true");
    // Immediate (1.0, 2.0) and constant forms.
    const std::string bimm = "BimmH0=" + std::to_string(Half(1.0f) >> 6) + " BimmH1=" + std::to_string(Half(2.0f) >> 6);
    c.Check("Hset2I Dest=R8 SrcA=R6 SrcPred=PT FComp=1 BoolOp=0 " + bimm, 0xFFFF0000u,
            "HSET2 (1, 1) < immediate (1, 2)");
    c.CheckPredicates("Hsetp2I DestPred=P0 DestPredInv=P1 SrcA=R6 SrcPred=PT FComp=2 BoolOp=0 " + bimm, true, false,
                      "HSETP2 (1, 1) EQ immediate (1, 2)");
    // A constant-buffer B is one single for both halves.
    const std::string single = c.Constant(Word(-1.0f));
    c.Check("Hset2C Dest=R8 SrcA=R6 Cbuf=" + single + " SrcPred=PT FComp=4 BoolOp=0 Bval=1", HalfPair(1.0f, 1.0f),
            "HSET2.BF (1, 1) > constant -1");
    c.Check("Hset2C Dest=R8 SrcA=R6 Cbuf=" + single + " SrcPred=PT FComp=2 BoolOp=0 NegB=1", 0xFFFFFFFFu,
            "HSET2 (1, 1) EQ -constant");
    c.CheckPredicates("Hsetp2C DestPred=P0 DestPredInv=P1 SrcA=R6 Cbuf=" + single +
                          " SrcPred=PT FComp=2 BoolOp=0 AbsB=1 HAnd=1",
                      true, false, "HSETP2.H_AND (1, 1) EQ |constant|");
    return c.Case("hset2_hsetp2");
}

std::vector<ExecutionCase> FloatCompareCases() {
    return {SingleSetTable(), SingleSetFields(), SingleSetPredicate(), DoubleSet(), SingleCompareSelect(), HalfSet()};
}

} // namespace

BRIMCAST_EXECUTION_CASES(FloatCompare, FloatCompareCases);

} // namespace TestSupport::Vulkan
