/*
 * Pins how floating-point compare instructions become IR, at three levels. The first tests call
 * InstEmit::GetFPComparison directly and check both the operations it appends and the operand it
 * returns. The form tests then give one line of assembly to a fresh InstEmitFixture and match the
 * whole dump as text, so the order of modifiers, compares, predicate logic, copies and flag writes
 * is fixed too. The run tests give starting register values and expected results, which checks
 * what the sequences mean rather than how they are spelled. Nothing is shared between tests, so
 * each dump numbers its temporaries from %0.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitFloatCompare.h"

#include <gtest/gtest.h>

#include <string>

#include "InstEmitFixture.h"
#include "InstEmitRun.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitOperands.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using Decoders::FComp;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandType;
using Testing::CaseName;
using Testing::InstEmitFixture;

// --- The comparison -------------------------------------------------------------

struct ComparisonCase {
    // CaseName is the suites' GoogleTest name generator. Such names must be unique within one
    // instantiation and hold only letters, digits and underscores, so keep new rows to that form.
    const char* Name;
    // Kept as a plain integer and cast to FComp in the test, so the table pins the numeric
    // encoding and not just the enumerator names. Adding 8 to an ordered comparison gives its
    // unordered form: Lt is 1 and Ltu is 9, Ge is 6 and Geu is 14.
    int32_t Value;
    // The complete dump, one newline-ended line per operation. F and T expect an empty string
    // because their result is a constant and needs no operation.
    const char* Expected;
};

// Carries only the parameter. The InstEmitFixture is built in the test body, so no operations or
// temporaries pass from one row to the next.
class FPComparison : public ::testing::TestWithParam<ComparisonCase> {};

// Runs one row of the table below with A in R2 and B in R3. The two registers differ so that
// swapped operands show up in the text: Lt must read "R2, R3", and the reverse order would be a
// different comparison.
TEST_P(FPComparison, AppendsTheTableIr) {
    InstEmitFixture fixture;
    // Making a register operand appends no operation; otherwise F and T could not expect an empty
    // dump.
    Operand* a = InstEmitOperands::Gpr(fixture.Context(), 2);
    Operand* b = InstEmitOperands::Gpr(fixture.Context(), 3);
    // The type argument ends up as the .FP32 suffix on the compares and NaN tests. The bitwise
    // operations that join them have no suffix, since they work on whole-word masks and not on
    // floats.
    Operand* result =
        InstEmit::GetFPComparison(fixture.Context(), static_cast<FComp>(GetParam().Value), a, b, Instruction::FP32);
    EXPECT_EQ(fixture.Dump(), GetParam().Expected);
    // For F and T the dump is empty whatever comes back, so this is the one check here that they
    // return an operand at all. FalseAndTrueAreConstants goes on to check which operand it is.
    ASSERT_NE(result, nullptr);
}

// Covers each value from 0 to 15. Comparison results are masks, all ones for true and 0 for false,
// which is why plain bitwise operations can combine them. With A a NaN and B 1.0, Ltu gives 0 from
// the compare, all ones from A's test and 0 from B's, and the two Ors leave all ones. Num is the
// Nan sequence plus a BitwiseNot: with two ordinary numbers both tests give 0, the Or gives 0, and
// the Not turns that into all ones.
INSTANTIATE_TEST_SUITE_P(
    EveryValue, FPComparison,
    ::testing::Values(
        ComparisonCase{"F", 0, ""},
        ComparisonCase{"Lt", 1, "%0 = CompareLess.FP32 R2, R3\n"},
        ComparisonCase{"Eq", 2, "%0 = CompareEqual.FP32 R2, R3\n"},
        ComparisonCase{"Le", 3, "%0 = CompareLessOrEqual.FP32 R2, R3\n"},
        ComparisonCase{"Gt", 4, "%0 = CompareGreater.FP32 R2, R3\n"},
        // Ne is the plain comparison: no NaN tests.
        ComparisonCase{"Ne", 5, "%0 = CompareNotEqual.FP32 R2, R3\n"},
        ComparisonCase{"Ge", 6, "%0 = CompareGreaterOrEqual.FP32 R2, R3\n"},
        ComparisonCase{"Num", 7,
                       "%0 = IsNan.FP32 R2\n"
                       "%1 = IsNan.FP32 R3\n"
                       "%2 = BitwiseOr %0, %1\n"
                       "%3 = BitwiseNot %2\n"},
        ComparisonCase{"Nan", 8,
                       "%0 = IsNan.FP32 R2\n"
                       "%1 = IsNan.FP32 R3\n"
                       "%2 = BitwiseOr %0, %1\n"},
        // The unordered comparisons add both NaN tests, A's first.
        ComparisonCase{"Ltu", 9,
                       "%0 = CompareLess.FP32 R2, R3\n"
                       "%1 = IsNan.FP32 R2\n"
                       "%2 = BitwiseOr %0, %1\n"
                       "%3 = IsNan.FP32 R3\n"
                       "%4 = BitwiseOr %2, %3\n"},
        ComparisonCase{"Equ", 10,
                       "%0 = CompareEqual.FP32 R2, R3\n"
                       "%1 = IsNan.FP32 R2\n"
                       "%2 = BitwiseOr %0, %1\n"
                       "%3 = IsNan.FP32 R3\n"
                       "%4 = BitwiseOr %2, %3\n"},
        ComparisonCase{"Leu", 11,
                       "%0 = CompareLessOrEqual.FP32 R2, R3\n"
                       "%1 = IsNan.FP32 R2\n"
                       "%2 = BitwiseOr %0, %1\n"
                       "%3 = IsNan.FP32 R3\n"
                       "%4 = BitwiseOr %2, %3\n"},
        ComparisonCase{"Gtu", 12,
                       "%0 = CompareGreater.FP32 R2, R3\n"
                       "%1 = IsNan.FP32 R2\n"
                       "%2 = BitwiseOr %0, %1\n"
                       "%3 = IsNan.FP32 R3\n"
                       "%4 = BitwiseOr %2, %3\n"},
        ComparisonCase{"Neu", 13,
                       "%0 = CompareNotEqual.FP32 R2, R3\n"
                       "%1 = IsNan.FP32 R2\n"
                       "%2 = BitwiseOr %0, %1\n"
                       "%3 = IsNan.FP32 R3\n"
                       "%4 = BitwiseOr %2, %3\n"},
        ComparisonCase{"Geu", 14,
                       "%0 = CompareGreaterOrEqual.FP32 R2, R3\n"
                       "%1 = IsNan.FP32 R2\n"
                       "%2 = BitwiseOr %0, %1\n"
                       "%3 = IsNan.FP32 R3\n"
                       "%4 = BitwiseOr %2, %3\n"},
        ComparisonCase{"T", 15, ""}),
    CaseName<ComparisonCase>);

// Uses FP64 where the table above uses FP32, showing that the constant results do not depend on
// the type.
TEST(FPComparisonConstants, FalseAndTrueAreConstants) {
    InstEmitFixture fixture;
    Operand* a = InstEmitOperands::Gpr(fixture.Context(), 2);
    // The same operand serves as A and B because F and T never look at their inputs.
    Operand* never = InstEmit::GetFPComparison(fixture.Context(), FComp::F, a, a, Instruction::FP64);
    Operand* always = InstEmit::GetFPComparison(fixture.Context(), FComp::T, a, a, Instruction::FP64);
    EXPECT_EQ(never->Type, OperandType::Constant);
    // Checks the value as well as the type, since a constant holding the wrong truth value would
    // still pass the type check.
    EXPECT_EQ(never->Value, 0);
    EXPECT_EQ(always->Type, OperandType::Constant);
    // True is -1, every bit set, and not 1. Only then does BitwiseNot turn true into 0, and only
    // then does BitwiseAnd with a true predicate leave a mask unchanged. With 1, the Not would
    // give -2, which is not zero and so would not read as false.
    EXPECT_EQ(always->Value, -1);
    // Callers rely on this: in the FsetRTrue row the combining And is already %0, because the T
    // comparison before it used up no temporary.
    EXPECT_TRUE(fixture.Context().Operations.empty());
}

// Tries the nearest value on each side of the valid range 0 to 15. Both must throw instead of
// falling back to some comparison.
TEST(FPComparisonConstants, ValuesOutsideTheFieldAreRejected) {
    InstEmitFixture fixture;
    Operand* a = InstEmitOperands::Gpr(fixture.Context(), 2);
    for (int32_t value : {16, -1}) {
        // A try block is used in place of EXPECT_THROW because the message is checked as well as
        // the exception type.
        try {
            InstEmit::GetFPComparison(fixture.Context(), static_cast<FComp>(value), a, a, Instruction::FP32);
            // Reached only when the call returned without throwing. ADD_FAILURE records the
            // failure and carries on, so -1 is still tried if 16 was wrongly accepted, and the
            // streamed value tells which one it was.
            ADD_FAILURE() << value;
        } catch (const Common::ArgumentException& error) {
            // The message quotes the rejected number in decimal, so 16 gives: Unexpected condition
            // "16".
            EXPECT_EQ(std::string(error.what()), "Unexpected condition \"" + std::to_string(value) + "\".");
        }
    }
    // Checked once after both attempts. The exception must come before anything is appended, or a
    // failed call would leave half a comparison in the context.
    EXPECT_TRUE(fixture.Context().Operations.empty());
}

// --- The forms --------------------------------------------------------------------

struct CompareCase {
    const char* Name;
    // One instruction as text: the form name, operands by position or by name (Dest=R1), then
    // field settings. A field left out acts as zero, so rows without BoolOp get the And of BoolOp
    // 0. A number in brackets, as in [54]=1, sets that bit directly, which lets a row set a bit
    // the form does not read.
    const char* Line;
    // Constant buffer operands change units between the two strings: the assembly gives a byte
    // offset and the dump a word index, so c[1][8] becomes cb1[2] because 8 / 4 = 2. A double
    // takes two neighbouring words, low word first, so R2 stands for R2 and R3, and c[0][8] for
    // cb0[2] and cb0[3].
    const char* Expected;
};

// Shared by the SetAndSetp, Select and Half suites below, so a new form needs only a new row in
// the suite that fits it.
class FloatCompareForms : public ::testing::TestWithParam<CompareCase> {};

// Two rules are easy to break here. The two-predicate forms take the complement before the source
// predicate is applied, so P1 is not always the inverse of P0: with And and a false predicate,
// both the comparison and its complement are masked to 0. The flags follow the value written: a
// true mask is -1, which is below 0, so N is set, while BVal's 1.0 sets neither N nor Z.
TEST_P(FloatCompareForms, EmitTheIrSequence) {
    InstEmitFixture fixture;
    // The assembly line is streamed into the failure text, since a mismatch between two dumps does
    // not by itself show which encoding produced them.
    EXPECT_EQ(fixture.Emit(GetParam().Line), GetParam().Expected) << GetParam().Line;
    // A row fails if emitting it logs any message, even when the IR text matches.
    EXPECT_TRUE(fixture.Accessor().Messages.empty());
}

// FComp: 1 Lt, 2 Eq, 5 Ne, 6 Ge, 13 Neu, 15 T. BoolOp: 0 And, 1 Or, 2 Xor.
INSTANTIATE_TEST_SUITE_P(
    SetAndSetp, FloatCompareForms,
    ::testing::Values(
        CompareCase{"FsetR", "FsetR R1, R2, R3, PT FComp=1",
                    "%0 = CompareLess.FP32 R2, R3\n"
                    "%1 = BitwiseAnd %0, -1\n"
                    "R1 = Copy %1\n"},
        // T combined with PT: just the And of two constants.
        CompareCase{"FsetRTrue", "FsetR R1, R2, R3, PT FComp=15",
                    "%0 = BitwiseAnd -1, -1\n"
                    "R1 = Copy %0\n"},
        // BoolOp 3 leaves the comparison alone.
        CompareCase{"FsetRBoolOp3", "FsetR R1, R2, R3, PT FComp=1 BoolOp=3",
                    "%0 = CompareLess.FP32 R2, R3\n"
                    "R1 = Copy %0\n"},
        // Modifiers in the order |A|, -A, |B|, -B; the predicate after the
        // comparison; integer flags: Z when the result is false.
        CompareCase{"FsetRModifiersAndFlags",
                    "FsetR R1, R2, R3, !P1 FComp=2 BoolOp=1 AbsA=1 NegA=1 AbsB=1 NegB=1 WriteCC=1",
                    "%0 = Absolute.FP32 R2\n"
                    "%1 = Negate.FP32 %0\n"
                    "%2 = Absolute.FP32 R3\n"
                    "%3 = Negate.FP32 %2\n"
                    "%4 = CompareEqual.FP32 %1, %3\n"
                    "%5 = BitwiseNot P1\n"
                    "%6 = BitwiseOr %4, %5\n"
                    "R1 = Copy %6\n"
                    "%7 = CompareEqual %6, 0\n"
                    "Z = Copy %7\n"
                    "%8 = CompareLess %6, 0\n"
                    "N = Copy %8\n"},
        // BVal writes 1.0 or 0; the flags then compare that float with 0.
        CompareCase{"FsetIBValFlags", "FsetI R1, R2, 1.0, P0 FComp=6 BoolOp=2 BVal=1 WriteCC=1",
                    "%0 = CompareGreaterOrEqual.FP32 R2, 0x3f800000\n"
                    "%1 = BitwiseExclusiveOr %0, P0\n"
                    "%2 = ConditionalSelect %1, 0x3f800000, 0\n"
                    "R1 = Copy %2\n"
                    "%3 = CompareEqual.FP32 %2, 0\n"
                    "Z = Copy %3\n"
                    "%4 = CompareLess.FP32 %2, 0\n"
                    "N = Copy %4\n"},
        CompareCase{"FsetC", "FsetC R1, R2, c[1][8], PT FComp=13",
                    "%0 = CompareNotEqual.FP32 R2, cb1[2]\n"
                    "%1 = IsNan.FP32 R2\n"
                    "%2 = BitwiseOr %0, %1\n"
                    "%3 = IsNan.FP32 cb1[2]\n"
                    "%4 = BitwiseOr %2, %3\n"
                    "%5 = BitwiseAnd %4, -1\n"
                    "R1 = Copy %5\n"},
        // DSET compares doubles but writes the single-precision 1.0 to one
        // register, and its flags compare in single precision.
        CompareCase{"DsetRBVal", "DsetR R1, R2, R4, PT FComp=1 BVal=1 WriteCC=1",
                    "%0 = PackDouble2x32 R2, R3\n"
                    "%1 = PackDouble2x32 R4, R5\n"
                    "%2 = CompareLess.FP64 %0, %1\n"
                    "%3 = BitwiseAnd %2, -1\n"
                    "%4 = ConditionalSelect %3, 0x3f800000, 0\n"
                    "R1 = Copy %4\n"
                    "%5 = CompareEqual.FP32 %4, 0\n"
                    "Z = Copy %5\n"
                    "%6 = CompareLess.FP32 %4, 0\n"
                    "N = Copy %6\n"},
        CompareCase{"DsetIUnordered", "DsetI R1, R2, 1.0, PT FComp=9 AbsA=1",
                    "%0 = PackDouble2x32 R2, R3\n"
                    "%1 = PackDouble2x32 0, 0x3ff00000\n"
                    "%2 = Absolute.FP64 %0\n"
                    "%3 = CompareLess.FP64 %2, %1\n"
                    "%4 = IsNan.FP64 %2\n"
                    "%5 = BitwiseOr %3, %4\n"
                    "%6 = IsNan.FP64 %1\n"
                    "%7 = BitwiseOr %5, %6\n"
                    "%8 = BitwiseAnd %7, -1\n"
                    "R1 = Copy %8\n"},
        CompareCase{"DsetC", "DsetC R1, R2, c[0][8], P2 FComp=2 BoolOp=1",
                    "%0 = PackDouble2x32 R2, R3\n"
                    "%1 = PackDouble2x32 cb0[2], cb0[3]\n"
                    "%2 = CompareEqual.FP64 %0, %1\n"
                    "%3 = BitwiseOr %2, P2\n"
                    "R1 = Copy %3\n"},
        // P0 receives the comparison, P1 its complement, both combined with
        // the predicate before either copy.
        CompareCase{"FsetpR", "FsetpR P0, P1, R2, R3, PT FComp=1",
                    "%0 = CompareLess.FP32 R2, R3\n"
                    "%1 = BitwiseNot %0\n"
                    "%2 = BitwiseAnd %0, -1\n"
                    "%3 = BitwiseAnd %1, -1\n"
                    "P0 = Copy %2\n"
                    "P1 = Copy %3\n"},
        // FSETP's |A| is bit 7 and -B bit 6; a PT destination drops its copy.
        CompareCase{"FsetpIModifiers", "FsetpI PT, P1, R2, 2.0, !P3 FComp=4 BoolOp=1 AbsA=1 NegA=1 AbsB=1 NegB=1",
                    "%0 = Absolute.FP32 R2\n"
                    "%1 = Negate.FP32 %0\n"
                    "%2 = Absolute.FP32 0x40000000\n"
                    "%3 = Negate.FP32 %2\n"
                    "%4 = CompareGreater.FP32 %1, %3\n"
                    "%5 = BitwiseNot %4\n"
                    "%6 = BitwiseNot P3\n"
                    "%7 = BitwiseOr %4, %6\n"
                    "%8 = BitwiseOr %5, %6\n"
                    "P1 = Copy %8\n"},
        CompareCase{"FsetpC", "FsetpC P2, P3, R2, c[2][0], P1 FComp=0 BoolOp=2",
                    "%0 = BitwiseNot 0\n"
                    "%1 = BitwiseExclusiveOr 0, P1\n"
                    "%2 = BitwiseExclusiveOr %0, P1\n"
                    "P2 = Copy %1\n"
                    "P3 = Copy %2\n"},
        CompareCase{"DsetpR", "DsetpR P0, P1, R2, R4, PT FComp=6",
                    "%0 = PackDouble2x32 R2, R3\n"
                    "%1 = PackDouble2x32 R4, R5\n"
                    "%2 = CompareGreaterOrEqual.FP64 %0, %1\n"
                    "%3 = BitwiseNot %2\n"
                    "%4 = BitwiseAnd %2, -1\n"
                    "%5 = BitwiseAnd %3, -1\n"
                    "P0 = Copy %4\n"
                    "P1 = Copy %5\n"},
        // The immediate is the top of the double's high word.
        CompareCase{"DsetpI", "DsetpI P0, P1, R2, 0x3FF00, PT FComp=2 BoolOp=3",
                    "%0 = PackDouble2x32 R2, R3\n"
                    "%1 = PackDouble2x32 0, 0x3ff00000\n"
                    "%2 = CompareEqual.FP64 %0, %1\n"
                    "%3 = BitwiseNot %2\n"
                    "P0 = Copy %2\n"
                    "P1 = Copy %3\n"},
        CompareCase{"DsetpC", "DsetpC P0, PT, R2, c[1][0], PT FComp=5 NegB=1",
                    "%0 = PackDouble2x32 R2, R3\n"
                    "%1 = PackDouble2x32 cb1[0], cb1[1]\n"
                    "%2 = Negate.FP64 %1\n"
                    "%3 = CompareNotEqual.FP64 %0, %2\n"
                    "%4 = BitwiseNot %3\n"
                    "%5 = BitwiseAnd %3, -1\n"
                    "%6 = BitwiseAnd %4, -1\n"
                    "P0 = Copy %5\n"}),
    CaseName<CompareCase>);

// FCMP has no source predicate and no BoolOp: C is compared with the constant 0, and the result
// directly drives a ConditionalSelect between two raw words. The candidates are never treated as
// floats, so any bit pattern passes through unchanged. With FComp=15 the comparison is the
// constant -1, so FcmpC emits no compare and the select takes -1 as its condition.
INSTANTIATE_TEST_SUITE_P(
    Select, FloatCompareForms,
    ::testing::Values(
        // Lt selects A when C < 0.0.
        CompareCase{"FcmpR", "FcmpR R1, R2, R3, R4 FComp=1",
                    "%0 = CompareLess.FP32 R4, 0\n"
                    "%1 = ConditionalSelect %0, R2, R3\n"
                    "R1 = Copy %1\n"},
        CompareCase{"FcmpI", "FcmpI R1, R2, 1.0, R4 FComp=2",
                    "%0 = CompareEqual.FP32 R4, 0\n"
                    "%1 = ConditionalSelect %0, R2, 0x3f800000\n"
                    "R1 = Copy %1\n"},
        CompareCase{"FcmpC", "FcmpC R1, R2, c[1][4], R4 FComp=15",
                    "%0 = ConditionalSelect -1, R2, cb1[1]\n"
                    "R1 = Copy %0\n"},
        // RC: the buffer word is compared; the second candidate is SrcC.
        CompareCase{"FcmpRc", "FcmpRc R1, R2, R5, c[1][4] FComp=6",
                    "%0 = CompareGreaterOrEqual.FP32 cb1[1], 0\n"
                    "%1 = ConditionalSelect %0, R2, R5\n"
                    "R1 = Copy %1\n"}),
    CaseName<CompareCase>);

// Each register operand is normally split into two FP32 values, and from there modifiers,
// comparison and predicate are applied to each half separately. BSwizzle=1 and constant buffer
// operands skip the split, and the same full word then faces both halves of A. An immediate half
// holds the upper bits of a binary16 value: 0xF0 shifted left by 6 is 0x3C00, or 1.0, and 0x2F0
// becomes 0xBC00, or -1.0. Without Bval the low mask is cut to 16 bits and the high one shifted
// up, so two true halves give 0xFFFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Half, FloatCompareForms,
    ::testing::Values(
        // H1H1: the high half of A against each half of B; masks of 0xFFFF.
        CompareCase{"Hset2R", "Hset2R R1, R2, R3, PT FComp=1 ASwizzle=3",
                    "%0 = UnpackHalf2x16{index 1} R2\n"
                    "%1 = UnpackHalf2x16{index 1} R2\n"
                    "%2 = UnpackHalf2x16 R3\n"
                    "%3 = UnpackHalf2x16{index 1} R3\n"
                    "%4 = CompareLess.FP32 %0, %2\n"
                    "%5 = CompareLess.FP32 %1, %3\n"
                    "%6 = BitwiseAnd %4, -1\n"
                    "%7 = BitwiseAnd %5, -1\n"
                    "%8 = BitwiseAnd %6, 65535\n"
                    "%9 = ShiftLeft %7, 16\n"
                    "%10 = BitwiseOr %8, %9\n"
                    "R1 = Copy %10\n"},
        CompareCase{"Hset2RModifiers", "Hset2R R1, R2, R3, !P0 FComp=2 BoolOp=1 AbsA=1 NegA=1 BSwizzle=1 AbsB=1 NegB=1",
                    "%0 = UnpackHalf2x16 R2\n"
                    "%1 = UnpackHalf2x16{index 1} R2\n"
                    "%2 = Absolute.FP32 %0\n"
                    "%3 = Negate.FP32 %2\n"
                    "%4 = Absolute.FP32 %1\n"
                    "%5 = Negate.FP32 %4\n"
                    "%6 = Absolute.FP32 R3\n"
                    "%7 = Negate.FP32 %6\n"
                    "%8 = Absolute.FP32 R3\n"
                    "%9 = Negate.FP32 %8\n"
                    "%10 = CompareEqual.FP32 %3, %7\n"
                    "%11 = CompareEqual.FP32 %5, %9\n"
                    "%12 = BitwiseNot P0\n"
                    "%13 = BitwiseOr %10, %12\n"
                    "%14 = BitwiseOr %11, %12\n"
                    "%15 = BitwiseAnd %13, 65535\n"
                    "%16 = ShiftLeft %14, 16\n"
                    "%17 = BitwiseOr %15, %16\n"
                    "R1 = Copy %17\n"},
        // Bval: binary16 1.0 or 0.0 in each half.
        CompareCase{"Hset2IBval", "Hset2I Dest=R1 SrcA=R2 BimmH0=0xF0 BimmH1=0x2F0 FComp=4 BoolOp=3 Bval=1",
                    "%0 = UnpackHalf2x16 R2\n"
                    "%1 = UnpackHalf2x16{index 1} R2\n"
                    "%2 = CompareGreater.FP32 %0, 0x3f800000\n"
                    "%3 = CompareGreater.FP32 %1, 0xbf800000\n"
                    "%4 = ConditionalSelect %2, 0x3f800000, 0\n"
                    "%5 = ConditionalSelect %3, 0x3f800000, 0\n"
                    "%6 = PackHalf2x16 %4, %5\n"
                    "R1 = Copy %6\n"},
        // HSET2 C negates B with bit 56 and has no |B| (bit 54 is not read).
        CompareCase{"Hset2CNegB", "Hset2C R1, R2, c[1][4], PT FComp=1 BoolOp=3 NegB=1 [54]=1",
                    "%0 = UnpackHalf2x16 R2\n"
                    "%1 = UnpackHalf2x16{index 1} R2\n"
                    "%2 = Negate.FP32 cb1[1]\n"
                    "%3 = Negate.FP32 cb1[1]\n"
                    "%4 = CompareLess.FP32 %0, %2\n"
                    "%5 = CompareLess.FP32 %1, %3\n"
                    "%6 = BitwiseAnd %4, 65535\n"
                    "%7 = ShiftLeft %5, 16\n"
                    "%8 = BitwiseOr %6, %7\n"
                    "R1 = Copy %8\n"},
        // Without HAnd the two predicates hold the two halves, not a complement.
        CompareCase{"Hsetp2R", "Hsetp2R P0, P1, R2, R3, PT FComp=1",
                    "%0 = UnpackHalf2x16 R2\n"
                    "%1 = UnpackHalf2x16{index 1} R2\n"
                    "%2 = UnpackHalf2x16 R3\n"
                    "%3 = UnpackHalf2x16{index 1} R3\n"
                    "%4 = CompareLess.FP32 %0, %2\n"
                    "%5 = CompareLess.FP32 %1, %3\n"
                    "%6 = BitwiseAnd %4, -1\n"
                    "%7 = BitwiseAnd %5, -1\n"
                    "P0 = Copy %6\n"
                    "P1 = Copy %7\n"},
        // HAnd: the conjunction of both halves, and its complement.
        CompareCase{"Hsetp2IHAnd",
                    "Hsetp2I DestPred=P0 DestPredInv=P1 SrcA=R2 BimmH0=0xF0 BimmH1=0xF0 SrcPred=PT FComp=2 HAnd=1",
                    "%0 = UnpackHalf2x16 R2\n"
                    "%1 = UnpackHalf2x16{index 1} R2\n"
                    "%2 = CompareEqual.FP32 %0, 0x3f800000\n"
                    "%3 = CompareEqual.FP32 %1, 0x3f800000\n"
                    "%4 = BitwiseAnd %2, %3\n"
                    "%5 = BitwiseNot %4\n"
                    "%6 = BitwiseAnd %4, -1\n"
                    "%7 = BitwiseAnd %5, -1\n"
                    "P0 = Copy %6\n"
                    "P1 = Copy %7\n"},
        // HSETP2 C has both |B| (bit 54) and -B (bit 56).
        CompareCase{"Hsetp2CAbsNegB", "Hsetp2C P0, P1, R2, c[0][0], P2 FComp=6 BoolOp=1 AbsB=1 NegB=1",
                    "%0 = UnpackHalf2x16 R2\n"
                    "%1 = UnpackHalf2x16{index 1} R2\n"
                    "%2 = Absolute.FP32 cb0[0]\n"
                    "%3 = Negate.FP32 %2\n"
                    "%4 = Absolute.FP32 cb0[0]\n"
                    "%5 = Negate.FP32 %4\n"
                    "%6 = CompareGreaterOrEqual.FP32 %0, %3\n"
                    "%7 = CompareGreaterOrEqual.FP32 %1, %5\n"
                    "%8 = BitwiseOr %6, P2\n"
                    "%9 = BitwiseOr %7, P2\n"
                    "P0 = Copy %8\n"
                    "P1 = Copy %9\n"}),
    CaseName<CompareCase>);

// What the emitted comparisons compute, with NaN operands among them.
class FloatCompareRuns : public ::testing::TestWithParam<Testing::RunCase> {};

// A RunCase lists its name, the instruction, the values set beforehand and the values expected
// afterwards. These rows catch mistakes that a text match cannot, such as an expected sequence
// that is itself wrong about NaN.
TEST_P(FloatCompareRuns, Compute) {
    Testing::ExpectRun(GetParam());
}

using Testing::FloatBits;
using Testing::Gpr;
using Testing::Pred;
using Testing::RunCase;

// A quiet single-precision NaN given as raw bits, because the run cases hold registers as 32-bit
// words. The half-precision rows cannot use it: their registers hold two binary16 values, so they
// need a NaN in each half.
constexpr uint32_t NaN = 0x7FC00000u;
// The unsigned spelling of the IR's -1. Predicates and flags hold this full mask in the run cases,
// not 1.
constexpr uint32_t True = 0xFFFFFFFFu;

// The half rows use 0x40003C00, which is 1.0 in the low half and 2.0 in the high half, against
// 0x3C004000, which is the reverse. Lt gives 1 < 2 true and 2 < 1 false, hence 0x0000FFFF. Gt with
// Bval gives false then true, so only the high half receives 0x3C00, hence 0x3C000000. With HAnd,
// true And false is 0, so P0 is 0 and P1 all ones. In the flag checks Flag(0) is Z and Flag(1) is
// N: 0.5 > 1.0 is false, so 0 is written and Z is set.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatCompareRuns,
    ::testing::Values(
        // An ordered comparison with a NaN is false, its unordered form true.
        RunCase{"LtNan", "FsetpR P0, P1, R2, R3, PT FComp=1", {{Gpr(2), NaN}, {Gpr(3), FloatBits(1.0f)}},
                {{Pred(0), 0u}, {Pred(1), True}}},
        RunCase{"LtuNan", "FsetpR P0, P1, R2, R3, PT FComp=9", {{Gpr(2), NaN}, {Gpr(3), FloatBits(1.0f)}},
                {{Pred(0), True}, {Pred(1), 0u}}},
        RunCase{"GeuNanB", "FsetR R1, R2, R3, PT FComp=14", {{Gpr(2), FloatBits(1.0f)}, {Gpr(3), NaN}},
                {{Gpr(1), True}}},
        RunCase{"NeuNan", "FsetR R1, R2, R3, PT FComp=13", {{Gpr(2), NaN}, {Gpr(3), NaN}}, {{Gpr(1), True}}},
        RunCase{"GeuOrdinary", "FsetR R1, R2, R3, PT FComp=14",
                {{Gpr(2), FloatBits(1.0f)}, {Gpr(3), FloatBits(2.0f)}}, {{Gpr(1), 0u}}},
        RunCase{"NumOfNumbers", "FsetR R1, R2, R3, PT FComp=7",
                {{Gpr(2), FloatBits(1.0f)}, {Gpr(3), FloatBits(-2.0f)}}, {{Gpr(1), True}}},
        RunCase{"NumWithNan", "FsetR R1, R2, R3, PT FComp=7", {{Gpr(2), FloatBits(1.0f)}, {Gpr(3), NaN}},
                {{Gpr(1), 0u}}},
        RunCase{"NanWithNan", "FsetR R1, R2, R3, PT FComp=8", {{Gpr(2), NaN}, {Gpr(3), FloatBits(0.0f)}},
                {{Gpr(1), True}}},
        // BVal writes 1.0 for true and sets neither flag; Z for false.
        RunCase{"BValTrue", "FsetI R1, R2, 1.0, PT FComp=4 BVal=1 WriteCC=1", {{Gpr(2), FloatBits(2.0f)}},
                {{Gpr(1), FloatBits(1.0f)}, {Testing::Flag(0), 0u}, {Testing::Flag(1), 0u}}},
        RunCase{"BValFalse", "FsetI R1, R2, 1.0, PT FComp=4 BVal=1 WriteCC=1", {{Gpr(2), FloatBits(0.5f)}},
                {{Gpr(1), 0u}, {Testing::Flag(0), True}, {Testing::Flag(1), 0u}}},
        // Combined with !P0 by And.
        RunCase{"AndInvertedPredicate", "FsetpR P2, P3, R2, R3, !P0 FComp=2",
                {{Gpr(2), FloatBits(1.0f)}, {Gpr(3), FloatBits(1.0f)}, {Pred(0), 0u}},
                {{Pred(2), True}, {Pred(3), 0u}}},
        // -|-2| < 1 holds.
        RunCase{"Modifiers", "FsetpR P0, P1, R2, R3, PT FComp=1 AbsA=1 NegA=1",
                {{Gpr(2), FloatBits(-2.0f)}, {Gpr(3), FloatBits(1.0f)}}, {{Pred(0), True}}},
        // FCMP Lt picks A when C < 0, else B.
        RunCase{"FcmpPicksA", "FcmpR R1, R2, R3, R4 FComp=1",
                {{Gpr(2), 11u}, {Gpr(3), 22u}, {Gpr(4), FloatBits(-1.0f)}}, {{Gpr(1), 11u}}},
        RunCase{"FcmpPicksB", "FcmpR R1, R2, R3, R4 FComp=1",
                {{Gpr(2), 11u}, {Gpr(3), 22u}, {Gpr(4), FloatBits(0.0f)}}, {{Gpr(1), 22u}}},
        // HSET2 Lt of (1, 2) against (2, 1): low half true, high half false.
        RunCase{"Hset2Masks", "Hset2R R1, R2, R3, PT FComp=1", {{Gpr(2), 0x40003C00u}, {Gpr(3), 0x3C004000u}},
                {{Gpr(1), 0x0000FFFFu}}},
        RunCase{"Hset2Bval", "Hset2R R1, R2, R3, PT FComp=4 Bval=1", {{Gpr(2), 0x40003C00u}, {Gpr(3), 0x3C004000u}},
                {{Gpr(1), 0x3C000000u}}},
        // An unordered comparison with a NaN half (0x7E00) is true.
        RunCase{"Hset2UnorderedNan", "Hset2R R1, R2, R3, PT FComp=9", {{Gpr(2), 0x7E007E00u}, {Gpr(3), 0u}},
                {{Gpr(1), 0xFFFFFFFFu}}},
        // Without HAnd the predicates hold the two halves.
        RunCase{"Hsetp2Halves", "Hsetp2R P0, P1, R2, R3, PT FComp=1",
                {{Gpr(2), 0x40003C00u}, {Gpr(3), 0x3C004000u}}, {{Pred(0), True}, {Pred(1), 0u}}},
        // With HAnd the conjunction and its complement.
        RunCase{"Hsetp2HAnd", "Hsetp2R P0, P1, R2, R3, PT FComp=1 HAnd=1",
                {{Gpr(2), 0x40003C00u}, {Gpr(3), 0x3C004000u}}, {{Pred(0), 0u}, {Pred(1), True}}}),
    CaseName<RunCase>);

TEST(FloatCompare, EveryFormEmitsAnyWord) {
    // Names the same 22 forms that the FloatCompareForms rows use. Nothing ties the two lists
    // together, so a form added to the tables must be added here by hand.
    Testing::ExpectFormsEmitAnyWord({"FsetR", "FsetI", "FsetC", "DsetR", "DsetI", "DsetC", "FsetpR", "FsetpI",
                                     "FsetpC", "DsetpR", "DsetpI", "DsetpC", "FcmpR", "FcmpI", "FcmpC", "FcmpRc",
                                     "Hset2R", "Hset2I", "Hset2C", "Hsetp2R", "Hsetp2I", "Hsetp2C"});
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
