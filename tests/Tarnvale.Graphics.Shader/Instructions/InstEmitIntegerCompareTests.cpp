/*
 * Checks how integer compares, condition-code tests, predicate combinations and predicate packing
 * are emitted, in two ways. The form table takes one instruction line at a time and compares the
 * emitted IR text exactly, so the order of operations and register writes is fixed as well as the
 * result. The other tests run the emitted operations in an interpreter, with registers or
 * arguments preset, and compare the outcome with plain C++ comparisons or fixed values. In the IR
 * a true value is all ones and a false one is 0, which lets bitwise operations combine them.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitIntegerCompare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "../Translation/IrInterpreter.h"
#include "InstEmitFixture.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using Decoders::Ccc;
using Decoders::IComp;
using Decoders::Register;
using Decoders::RegisterType;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using Testing::CaseName;
using Testing::InstEmitFixture;
using Testing::IrInterpreter;

// One row of the form table. Its strings are literals, so a row owns nothing and can be copied
// freely into the parameter list.
struct FormCase {
    // Passed to the name generator for the test's name, so it must be unique in this table and
    // hold only letters, digits and underscores.
    const char* Name;
    // Text of a single instruction. A modifier that is left out counts as off: without Signed=1,
    // IComp=6 expects the unsigned CompareGreaterOrEqualU32.
    const char* Line;
    // The whole IR listing, with a newline after each operation. Temporaries are numbered in order
    // of creation, so an extra or moved operation also shifts the numbers after it.
    const char* Expected;
};

class IntegerCompareForms : public ::testing::TestWithParam<FormCase> {};

// Each row gets its own fixture, so numbering starts at %0 and nothing emitted for one row shows
// up in the next.
TEST_P(IntegerCompareForms, EmitTheIrSequence) {
    InstEmitFixture fixture;
    // The instruction line is streamed into the failure message, as the IR difference alone
    // doesn't show which modifiers led to it.
    EXPECT_EQ(fixture.Emit(GetParam().Line), GetParam().Expected) << GetParam().Line;
}

// In these listings PT reads as -1 and RZ as 0. A constant-buffer byte offset becomes a word
// index: c[1][0x10] is cb1[4], as 16 / 4 = 4. 0x3f800000 is the bit pattern of the float 1.0.
// Combining with PT is not folded away, so "BitwiseAnd %0, -1" has to appear. A write to PT or RZ
// leaves no Copy line, while the operations that compute the dropped value remain.
INSTANTIATE_TEST_SUITE_P(
    Forms, IntegerCompareForms,
    ::testing::Values(
        // ICMP compares operand C with zero and selects A or B.
        FormCase{"IcmpRSignedLess", "IcmpR R1, R2, R3, R4 IComp=1 Signed=1",
                 "%0 = CompareLess R4, 0\n"
                 "%1 = ConditionalSelect %0, R2, R3\n"
                 "R1 = Copy %1\n"},
        // The immediate is sign-extended from bit 19.
        FormCase{"IcmpIUnsignedGreaterOrEqual", "IcmpI R1, R2, -4, R4 IComp=6",
                 "%0 = CompareGreaterOrEqualU32 R4, 0\n"
                 "%1 = ConditionalSelect %0, R2, -4\n"
                 "R1 = Copy %1\n"},
        FormCase{"IcmpCEqual", "IcmpC R1, R2, c[1][0x10], R4 IComp=2",
                 "%0 = CompareEqual R4, 0\n"
                 "%1 = ConditionalSelect %0, R2, cb1[4]\n"
                 "R1 = Copy %1\n"},
        // RC: B is register SrcC, the constant buffer is compared.
        FormCase{"IcmpRcNotEqual", "IcmpRc R1, R2, R3, c[2][8] IComp=5",
                 "%0 = CompareNotEqual cb2[2], 0\n"
                 "%1 = ConditionalSelect %0, R2, R3\n"
                 "R1 = Copy %1\n"},
        // F compares nothing: the select reads the constant false.
        FormCase{"IcmpNever", "IcmpR R1, R2, R3, R4 IComp=0",
                 "%0 = ConditionalSelect 0, R2, R3\n"
                 "R1 = Copy %0\n"},
        // Signed less-or-equal has no one-operation builder of its own.
        FormCase{"IcmpSignedLessOrEqual", "IcmpR R1, R2, R3, R4 IComp=3 Signed=1",
                 "%0 = CompareLessOrEqual R4, 0\n"
                 "%1 = ConditionalSelect %0, R2, R3\n"
                 "R1 = Copy %1\n"},
        FormCase{"IsetRGreaterAndPT", "IsetR R1, R2, R3, PT IComp=4 Signed=1",
                 "%0 = CompareGreater R2, R3\n"
                 "%1 = BitwiseAnd %0, -1\n"
                 "R1 = Copy %1\n"},
        // BVal writes 1.0 or 0.0; the flags then test that float.
        FormCase{"IsetIBoolFloatWithFlags", "IsetI R1, R2, 5, !P1 IComp=3 Bop=1 BVal=1 WriteCC=1",
                 "%0 = CompareLessOrEqualU32 R2, 5\n"
                 "%1 = BitwiseNot P1\n"
                 "%2 = BitwiseOr %0, %1\n"
                 "%3 = ConditionalSelect %2, 0x3f800000, 0\n"
                 "R1 = Copy %3\n"
                 "%4 = CompareEqual.FP32 %3, 0\n"
                 "Z = Copy %4\n"
                 "%5 = CompareLess.FP32 %3, 0\n"
                 "N = Copy %5\n"},
        // The extended equality also needs Z of the lower words; Z stays set
        // only if it was set.
        FormCase{"IsetCExtendedWithFlags", "IsetC R1, R2, c[0][4], PT IComp=2 X=1 WriteCC=1",
                 "%0 = CompareEqual R2, cb0[1]\n"
                 "%1 = BitwiseAnd %0, Z\n"
                 "%2 = BitwiseAnd %1, -1\n"
                 "R1 = Copy %2\n"
                 "%3 = CompareEqual %2, 0\n"
                 "%4 = BitwiseAnd %3, Z\n"
                 "Z = Copy %4\n"
                 "%5 = CompareLess %2, 0\n"
                 "N = Copy %5\n"},
        // Both destinations: the test and its negation, each combined with
        // the same predicate.
        FormCase{"IsetpR", "IsetpR P1, P2, R2, R3, P3 IComp=1",
                 "%0 = CompareLessU32 R2, R3\n"
                 "%1 = BitwiseNot %0\n"
                 "%2 = BitwiseAnd %0, P3\n"
                 "%3 = BitwiseAnd %1, P3\n"
                 "P1 = Copy %2\n"
                 "P2 = Copy %3\n"},
        // A first destination of PT is dropped.
        FormCase{"IsetpIAlwaysXorIntoPT", "IsetpI PT, P2, R2, 7, PT IComp=7 Bop=2",
                 "%0 = BitwiseNot -1\n"
                 "%1 = BitwiseExclusiveOr -1, -1\n"
                 "%2 = BitwiseExclusiveOr %0, -1\n"
                 "P2 = Copy %2\n"},
        // Extended signed less: (A < B) OR ((A == B) AND NOT C).
        FormCase{"IsetpCExtendedLess", "IsetpC P0, P1, R2, c[1][0], PT IComp=1 Signed=1 X=1",
                 "%0 = BitwiseNot C\n"
                 "%1 = CompareEqual R2, cb1[0]\n"
                 "%2 = BitwiseAnd %1, %0\n"
                 "%3 = CompareLess R2, cb1[0]\n"
                 "%4 = BitwiseOr %3, %2\n"
                 "%5 = BitwiseNot %4\n"
                 "%6 = BitwiseAnd %4, -1\n"
                 "%7 = BitwiseAnd %5, -1\n"
                 "P0 = Copy %6\n"
                 "P1 = Copy %7\n"},
        FormCase{"CsetEquUnorderedAsFloat", "Cset R1, PT Ccc=10 BVal=1",
                 "%0 = BitwiseAnd Z, -1\n"
                 "%1 = ConditionalSelect %0, 0x3f800000, 0\n"
                 "R1 = Copy %1\n"},
        // Codes 24-29 have no test: CSET takes them as true.
        FormCase{"CsetWithoutTest", "Cset R1, P0 Ccc=26",
                 "%0 = BitwiseAnd -1, P0\n"
                 "R1 = Copy %0\n"},
        // Each destination is written right after its combination.
        FormCase{"CsetpEqualOr", "Csetp P0, P1, !P2 Ccc=2 Bop=1",
                 "%0 = BitwiseNot N\n"
                 "%1 = BitwiseAnd %0, Z\n"
                 "%2 = BitwiseNot %1\n"
                 "%3 = BitwiseNot P2\n"
                 "%4 = BitwiseOr %1, %3\n"
                 "P0 = Copy %4\n"
                 "%5 = BitwiseOr %2, %3\n"
                 "P1 = Copy %5\n"},
        // The three predicates are read first, first to third.
        FormCase{"Pset", "Pset R1, !P3 Src2Pred=P1 Src1Pred=!P2 BoolOpAB=0 BoolOpC=1",
                 "%0 = BitwiseNot P2\n"
                 "%1 = BitwiseNot P3\n"
                 "%2 = BitwiseAnd P1, %0\n"
                 "%3 = BitwiseOr %2, %1\n"
                 "R1 = Copy %3\n"},
        FormCase{"PsetAllTrueAsFloat", "Pset R1, PT Src2Pred=PT Src1Pred=PT BVal=1",
                 "%0 = BitwiseAnd -1, -1\n"
                 "%1 = BitwiseAnd %0, -1\n"
                 "%2 = ConditionalSelect %1, 0x3f800000, 0\n"
                 "R1 = Copy %2\n"},
        // The negation is of the first result; the third predicate is read
        // after it.
        FormCase{"Psetp", "Psetp P4, P5, !P3 Src2Pred=!P1 Src1Pred=P2 BoolOpAB=2 BoolOpC=0",
                 "%0 = BitwiseNot P1\n"
                 "%1 = BitwiseExclusiveOr %0, P2\n"
                 "%2 = BitwiseNot %1\n"
                 "%3 = BitwiseNot P3\n"
                 "%4 = BitwiseAnd %1, %3\n"
                 "P4 = Copy %4\n"
                 "%5 = BitwiseAnd %2, %3\n"
                 "P5 = Copy %5\n"},
        // The flags go to bits 16-19: byte 2.
        FormCase{"P2rRFlagsIntoByte2", "P2rR R1, R2, R3 ByteSel=2 Ccpr=1",
                 "%0 = BitwiseAnd R3, 255\n"
                 "%1 = ConditionalSelect Z, 0x10000, 0\n"
                 "%2 = BitwiseOr 0, %1\n"
                 "%3 = ConditionalSelect N, 0x20000, 0\n"
                 "%4 = BitwiseOr %2, %3\n"
                 "%5 = ConditionalSelect C, 0x40000, 0\n"
                 "%6 = BitwiseOr %4, %5\n"
                 "%7 = ConditionalSelect V, 0x80000, 0\n"
                 "%8 = BitwiseOr %6, %7\n"
                 "%9 = ShiftLeft %0, 16\n"
                 "%10 = BitwiseNot %9\n"
                 "%11 = BitwiseAnd R2, %10\n"
                 "%12 = BitwiseAnd %8, %9\n"
                 "%13 = BitwiseOr %11, %12\n"
                 "R1 = Copy %13\n"},
        // The mask immediate is not sign-extended; P0-P6 are packed, never PT.
        FormCase{"P2rIPredicates", "P2rI R1, RZ, 0x80000",
                 "%0 = BitwiseAnd 0x80000, 255\n"
                 "%1 = ConditionalSelect P0, 1, 0\n"
                 "%2 = BitwiseOr 0, %1\n"
                 "%3 = ConditionalSelect P1, 2, 0\n"
                 "%4 = BitwiseOr %2, %3\n"
                 "%5 = ConditionalSelect P2, 4, 0\n"
                 "%6 = BitwiseOr %4, %5\n"
                 "%7 = ConditionalSelect P3, 8, 0\n"
                 "%8 = BitwiseOr %6, %7\n"
                 "%9 = ConditionalSelect P4, 16, 0\n"
                 "%10 = BitwiseOr %8, %9\n"
                 "%11 = ConditionalSelect P5, 32, 0\n"
                 "%12 = BitwiseOr %10, %11\n"
                 "%13 = ConditionalSelect P6, 64, 0\n"
                 "%14 = BitwiseOr %12, %13\n"
                 "%15 = ShiftLeft %0, 0\n"
                 "%16 = BitwiseNot %15\n"
                 "%17 = BitwiseAnd 0, %16\n"
                 "%18 = BitwiseAnd %14, %15\n"
                 "%19 = BitwiseOr %17, %18\n"
                 "R1 = Copy %19\n"},
        FormCase{"P2rCToRZComputesButDropsTheWrite", "P2rC RZ, R2, c[3][0] Ccpr=1",
                 "%0 = BitwiseAnd cb3[0], 255\n"
                 "%1 = ConditionalSelect Z, 1, 0\n"
                 "%2 = BitwiseOr 0, %1\n"
                 "%3 = ConditionalSelect N, 2, 0\n"
                 "%4 = BitwiseOr %2, %3\n"
                 "%5 = ConditionalSelect C, 4, 0\n"
                 "%6 = BitwiseOr %4, %5\n"
                 "%7 = ConditionalSelect V, 8, 0\n"
                 "%8 = BitwiseOr %6, %7\n"
                 "%9 = ShiftLeft %0, 0\n"
                 "%10 = BitwiseNot %9\n"
                 "%11 = BitwiseAnd R2, %10\n"
                 "%12 = BitwiseAnd %8, %9\n"
                 "%13 = BitwiseOr %11, %12\n"}),
    CaseName<FormCase>);

// --- What the emitted code computes -------------------------------------------

constexpr uint32_t True = 0xFFFFFFFFu;

// Index 0 is Z, 1 is N, 2 is C and 3 is V. The interpreter's register map is keyed by the
// register's hash code, so presets and checks must build their keys the same way.
int32_t FlagKey(int32_t index) {
    return Register(index, RegisterType::Flag).GetHashCode();
}

// The register type goes into the key because P3 and R3 have the same index and both appear in one
// preset map below.
int32_t PredicateKey(int32_t index) {
    return Register(index, RegisterType::Predicate).GetHashCode();
}

// Serves both to preset source registers before a run and to read the destination back after it.
int32_t GprKey(int32_t index) {
    return Register(index, RegisterType::Gpr).GetHashCode();
}

// Runs a bare context's operations with a0 = result copied out.
class IntegerCompareCompute : public ::testing::Test {
protected:
    // Evaluates an operand built in the context and returns its 32-bit value. The operand may be
    // the result of operations already in the list, a constant or a bare flag register; copying it
    // to an argument makes all three readable in the same way.
    uint32_t Run(Operand* result, const std::map<int32_t, uint32_t>& registers) {
        Operand* out = OperandHelper::Argument(arena, 0);
        // Has to follow the operations that compute the result. It also gives the interpreter
        // something to run when the operand is a constant and nothing else was appended.
        context.Add(Instruction::Copy, out, {result});
        IrInterpreter interpreter(context.Operations);
        // Replaces the whole register map, so nothing but the caller's values is preset.
        interpreter.Registers = registers;
        interpreter.Run();
        // Empties the list for the next operand. Without this the next run would repeat these
        // operations ahead of its own.
        context.Operations.clear();
        return interpreter.Arguments.at(0);
    }

    // Input operands for the comparisons. Callers use indices 1 and 2, since index 0 receives the
    // result.
    Operand* Arg(int32_t index) { return OperandHelper::Argument(arena, index); }

    // Declared before the context that is built on it: members are constructed in this order and
    // destroyed in reverse.
    Common::Arena arena;
    // One context serves all iterations of a test, so each iteration must leave the operation list
    // empty behind it.
    Translation::EmitterContext context{arena};
};

// The tests of the condition codes, as the flags read after a compare or an
// integer operation.
bool ConditionHolds(int32_t code, bool z, bool n, bool c, bool v, bool fallback) {
    // Codes 1 to 6 pair up with codes 9 to 14: a code and the one 8 above it agree unless n and z
    // are both set, and then give opposite answers. With n = z = 1 and v = 0, code 1 is false and
    // code 9 is true.
    switch (code) {
    case 0: return false;
    case 1: return (n && !z) != v;
    case 2: return !n && z;
    case 3: return n != (z || v);
    // With n and z not both set, this is signed greater after a subtraction: 5 - 3 leaves n, v and
    // z clear, so the answer is true.
    case 4: return !((n != v) || z);
    case 5: return !z;
    case 6: return !(n != v);
    case 7: return !(n && z);
    case 8: return n && z;
    // Signed less after a subtraction, right even on overflow: 1 - 2 sets n alone, and 0x80000000
    // - 1 = 0x7FFFFFFF sets v alone. Both give true.
    case 9: return n != v;
    case 10: return z;
    case 11: return (n != v) || z;
    case 12: return !n != (v || z);
    case 13: return n || !z;
    case 14: return (!n || z) != v;
    // True whatever the flags or the fallback are, unlike codes 24 to 29, which return the
    // fallback.
    case 15: return true;
    case 16: return !v;
    case 17: return !c;
    case 18: return !n;
    case 19: return z || !c;
    // c means no borrow, so this is unsigned greater: 5 - 3 sets c and leaves z clear, while 3 - 3
    // sets both and gives false. Code 19 is its exact opposite.
    case 20: return c && !z;
    case 21: return n;
    case 22: return c;
    case 23: return v;
    case 30: return n || z;
    case 31: return !(n || z);
    // Reached by codes 24 to 29, which have no flag test; the caller's default decides.
    default: return fallback;
    }
}

// Runs 32 codes with two fallbacks and 16 flag settings, 1024 evaluations in all.
TEST_F(IntegerCompareCompute, EveryConditionCodeTestsTheFlags) {
    for (int32_t code = 0; code < 32; code++) {
        // These are the IR's true and false constants, so the fallback can be compared like a
        // computed condition.
        for (int32_t defaultValue : {-1, 0}) {
            for (uint32_t flags = 0; flags < 16; flags++) {
                // Bits 0 to 3 of the counter stand for Z, N, C and V, so the value 5 sets Z and C
                // only.
                const bool z = (flags & 1) != 0, n = (flags & 2) != 0, c = (flags & 4) != 0, v = (flags & 8) != 0;
                // Built anew for each flag setting, because Run clears the operations that compute
                // it.
                Operand* condition = InstEmit::GetCondition(context, static_cast<Ccc>(code), defaultValue);
                const uint32_t value = Run(condition, {{FlagKey(0), z ? True : 0},
                                                       {FlagKey(1), n ? True : 0},
                                                       {FlagKey(2), c ? True : 0},
                                                       {FlagKey(3), v ? True : 0}});
                // Both fallbacks must give the same answer for a code that has a test; only codes
                // 24 to 29 may follow defaultValue.
                const bool expected = ConditionHolds(code, z, n, c, v, defaultValue != 0);
                // The full word is compared, so a true value of 1 in place of all ones would fail.
                EXPECT_EQ(value, expected ? True : 0u) << "code " << code << " flags " << flags;
            }
        }
    }
}

TEST_F(IntegerCompareCompute, AConditionWithoutATestAppendsNothing) {
    // Code 27 falls in the group without a test, so the fallback 0 comes back as a constant
    // operand.
    Operand* condition = InstEmit::GetCondition(context, static_cast<Ccc>(27), 0);
    EXPECT_TRUE(context.Operations.empty());
    EXPECT_EQ(condition->Value, 0);
    // A bare flag is the flag register itself.
    Operand* zero = InstEmit::GetCondition(context, Ccc::Equ, -1);
    EXPECT_TRUE(context.Operations.empty());
    // The fallback here was -1, so getting register Z back shows that the code's own test was
    // used.
    EXPECT_EQ(zero->GetRegister(), Register(0, RegisterType::Flag));
}

// A 64-bit integer holds both signed and unsigned 32-bit values, so the caller picks the
// signedness by how it widens: 0xFFFFFFFF arrives as -1 or as 4294967295.
bool IntComparisonHolds(IComp comparison, int64_t a, int64_t b) {
    switch (comparison) {
    case IComp::F: return false;
    case IComp::Lt: return a < b;
    case IComp::Eq: return a == b;
    case IComp::Le: return a <= b;
    case IComp::Gt: return a > b;
    case IComp::Ne: return a != b;
    case IComp::Ge: return a >= b;
    case IComp::T: return true;
    }
    // Reached only by a value that is none of the eight enumerators.
    return false;
}

TEST_F(IntegerCompareCompute, IntegerComparisonsSignedAndUnsigned) {
    // 0x7FFFFFFF and 0x80000000 sit on either side of the sign bit: the first is the smaller one
    // unsigned and the larger one signed. Every value also meets itself, which separates Lt from
    // Le and Gt from Ge.
    const uint32_t values[] = {0, 1, 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (int32_t comparison = 0; comparison < 8; comparison++) {
        for (bool isSigned : {false, true}) {
            for (uint32_t a : values) {
                for (uint32_t b : values) {
                    // The steps of Run are repeated in this loop, because Run presets registers
                    // and these operands are arguments.
                    Operand* result = InstEmit::GetIntComparison(context, static_cast<IComp>(comparison), Arg(1),
                                                                 Arg(2), isSigned);
                    Operand* out = OperandHelper::Argument(arena, 0);
                    context.Add(Instruction::Copy, out, {result});
                    IrInterpreter interpreter(context.Operations);
                    // Presets the two inputs. Entry 0 is left out, so the result can only come
                    // from the Copy.
                    interpreter.Arguments = {{1, a}, {2, b}};
                    interpreter.Run();
                    context.Operations.clear();
                    const int64_t x = isSigned ? int64_t{static_cast<int32_t>(a)} : int64_t{a};
                    const int64_t y = isSigned ? int64_t{static_cast<int32_t>(b)} : int64_t{b};
                    const bool expected = IntComparisonHolds(static_cast<IComp>(comparison), x, y);
                    EXPECT_EQ(interpreter.Arguments.at(0), expected ? True : 0u)
                        << comparison << " " << isSigned << " " << a << " " << b;
                }
            }
        }
    }
}

// ISETP.X on the high words after the low words were subtracted with the
// flags written (Z: equal, C: no borrow) compares the 64-bit values.
TEST_F(IntegerCompareCompute, ExtendedComparisonsCompareSixtyFourBitValues) {
    // The pairs cover equal high words with different low words, equal low words with different
    // high words, and both sides of the 64-bit sign bit.
    const uint64_t values[] = {0, 1, 0xFFFFFFFFull, 0x100000000ull, 0x1FFFFFFFFull, 0x7FFFFFFF00000000ull,
                               0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull, 0x8000000000000001ull};
    for (int32_t comparison = 0; comparison < 8; comparison++) {
        for (bool isSigned : {false, true}) {
            for (uint64_t a : values) {
                for (uint64_t b : values) {
                    // The low words don't reach the emitted code as operands. It learns about them
                    // only through Z and C below.
                    const auto aLow = static_cast<uint32_t>(a), bLow = static_cast<uint32_t>(b);
                    Operand* result = InstEmit::GetIntComparisonExtended(context, static_cast<IComp>(comparison),
                                                                         Arg(1), Arg(2), isSigned);
                    Operand* out = OperandHelper::Argument(arena, 0);
                    context.Add(Instruction::Copy, out, {result});
                    IrInterpreter interpreter(context.Operations);
                    interpreter.Arguments = {{1, static_cast<uint32_t>(a >> 32)}, {2, static_cast<uint32_t>(b >> 32)}};
                    // For a = 0 and b = 1 the high words are equal, Z is clear and C is clear
                    // because 0 - 1 borrows. Less must then hold through its second part, equal
                    // high words and no C.
                    interpreter.Registers = {{FlagKey(0), aLow == bLow ? True : 0}, {FlagKey(2), aLow >= bLow ? True : 0}};
                    interpreter.Run();
                    context.Operations.clear();
                    bool expected;
                    if (isSigned) {
                        expected = IntComparisonHolds(static_cast<IComp>(comparison), static_cast<int64_t>(a),
                                                      static_cast<int64_t>(b));
                    } else {
                        // Written out for unsigned values because IntComparisonHolds takes signed
                        // ones: 0x8000000000000000 would turn negative there and compare below 0.
                        const auto c = static_cast<IComp>(comparison);
                        expected = c == IComp::T || (c == IComp::Lt && a < b) || (c == IComp::Eq && a == b) ||
                                   (c == IComp::Le && a <= b) || (c == IComp::Gt && a > b) ||
                                   (c == IComp::Ne && a != b) || (c == IComp::Ge && a >= b);
                    }
                    EXPECT_EQ(interpreter.Arguments.at(0), expected ? True : 0u)
                        << comparison << " " << isSigned << " " << std::hex << a << " " << b;
                }
            }
        }
    }
}

// ICMP: signed Lt picks A for a negative C; unsigned nothing is below 0.
TEST(IntegerCompareExecution, IcmpLessThanZero) {
    for (bool isSigned : {true, false}) {
        InstEmitFixture fixture;
        fixture.Emit(isSigned ? "IcmpR R1, R2, R3, R4 IComp=1 Signed=1" : "IcmpR R1, R2, R3, R4 IComp=1");
        IrInterpreter interpreter(fixture.Context().Operations);
        // 0xFFFFFFF0 is -16 when signed, so R2's 10 is chosen. Unsigned it is a large number,
        // never below 0, and R3's 20 is chosen.
        interpreter.Registers = {{GprKey(2), 10}, {GprKey(3), 20}, {GprKey(4), 0xFFFFFFF0u}};
        interpreter.Run();
        // at is used instead of [] so that a missing write to R1 fails the test and does not read
        // as 0.
        EXPECT_EQ(interpreter.Registers.at(GprKey(1)), isSigned ? 10u : 20u);
    }
}

// ISET without BVal writes -1 or 0; the flags then say negative or zero.
TEST(IntegerCompareExecution, IsetFlagsFollowTheWrittenBoolean) {
    // One value differs from the 5 in R3 and one equals it, so both results of the comparison are
    // run.
    for (uint32_t a : {1u, 5u}) {
        InstEmitFixture fixture;
        fixture.Emit("IsetR R1, R2, R3, PT IComp=2 WriteCC=1");
        IrInterpreter interpreter(fixture.Context().Operations);
        interpreter.Registers = {{GprKey(2), a}, {GprKey(3), 5}};
        interpreter.Run();
        const bool equal = a == 5;
        EXPECT_EQ(interpreter.Registers.at(GprKey(1)), equal ? True : 0u);
        // Z describes the written word and not the comparison: equal operands write -1, which is
        // not zero, so Z is clear.
        EXPECT_EQ(interpreter.Registers.at(FlagKey(0)), equal ? 0u : True); // Z
        EXPECT_EQ(interpreter.Registers.at(FlagKey(1)), equal ? True : 0u); // N
    }
}

// ISETP with And and a false source predicate makes both results false.
TEST(IntegerCompareExecution, IsetpWithAFalsePredicate) {
    InstEmitFixture fixture;
    fixture.Emit("IsetpR P1, P2, R2, R3, P3 IComp=2");
    IrInterpreter interpreter(fixture.Context().Operations);
    // 1 and 2 differ, so the comparison is false and its negation true. P3 = 0 must still clear
    // P2, which would be true without the And.
    interpreter.Registers = {{GprKey(2), 1}, {GprKey(3), 2}, {PredicateKey(3), 0}};
    interpreter.Run();
    EXPECT_EQ(interpreter.Registers.at(PredicateKey(1)), 0u);
    EXPECT_EQ(interpreter.Registers.at(PredicateKey(2)), 0u);
}

// P2R merges the packed predicates into the masked bits of A only.
TEST(IntegerCompareExecution, P2rKeepsEveryBitOutsideTheMask) {
    InstEmitFixture fixture;
    // ByteSel=1 moves the mask 0x0F to bits 8-11, giving 0x0F00.
    fixture.Emit("P2rI R1, R2, 0x0F ByteSel=1");
    IrInterpreter interpreter(fixture.Context().Operations);
    // The alternating pattern has ones and zeros in each byte, so a bit changed outside the mask
    // would show either way.
    interpreter.Registers = {{GprKey(2), 0xAAAAAAAAu}};
    // P5 is true on purpose: it packs to a bit above the four that the mask lets through, and must
    // not reach the result.
    const uint32_t predicates[] = {True, 0, True, True, 0, True, 0}; // P0-P6
    // Seven predicates and not eight: PT is a constant and is not packed.
    for (int32_t i = 0; i < 7; i++) {
        interpreter.Registers[PredicateKey(i)] = predicates[i];
    }
    interpreter.Run();
    // Bits 8-11 from P0-P3 (1, 0, 1, 1 = 0xD), everything else from R2.
    EXPECT_EQ(interpreter.Registers.at(GprKey(1)), 0xAAAAADAAu);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
