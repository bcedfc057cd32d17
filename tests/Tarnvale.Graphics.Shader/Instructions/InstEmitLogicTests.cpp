/*
 * Checks how the two-operand and three-operand logic instructions are emitted. Two tables feed the
 * same parameterized test, which compares the IR text exactly and requires that nothing is logged.
 * A last test runs a few instructions and compares the destination, the predicate and the zero
 * flag with known numbers. In the three-operand forms an 8-bit truth table defines the function,
 * and the IR must show which candidate expression was found for it, along with the inversions left
 * over from candidates that were tried and dropped.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitLogic.h"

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
using Testing::ZeroFlag;

// One row of either table below; the same three fields serve two-operand and three-operand
// instructions.
struct FormCase {
    // Needs to be unique only within its own table, as the Lop or Lop3 prefix separates the two
    // sets.
    const char* Name;
    const char* Line;
    // Exact listing, including the place of the predicate write before the destination and of the
    // flag writes after it.
    const char* Expected;
};

// Shared by both tables; it adds nothing to the parameter.
class LogicForms : public ::testing::TestWithParam<FormCase> {};

// A fresh fixture per row keeps the numbering of temporaries and the message list independent of
// the other rows.
TEST_P(LogicForms, EmitTheIrSequence) {
    InstEmitFixture fixture;
    EXPECT_EQ(fixture.Emit(GetParam().Line), GetParam().Expected) << GetParam().Line;
    // A logged message fails the row even when the IR matches, so these forms must be accepted
    // without complaint.
    EXPECT_TRUE(fixture.Accessor().Messages.empty());
}

// The rows tie each field to its IR. LogicOp 0, 1, 2 and 3 give And, Or, ExclusiveOr and B alone.
// PredicateOp 1 writes -1, 2 tests the result for equality with 0, 3 for inequality, and a row
// without it writes 0. NegA and NegB invert an operand before the operation. The predicate and the
// flags each get a compare of their own, so the same test against 0 can appear twice, as in the
// first row.
INSTANTIATE_TEST_SUITE_P(
    Lop, LogicForms,
    ::testing::Values(
        // Both operands inverted; the predicate is written before the
        // destination, the flags after it, Z ANDed with the old Z for X.
        FormCase{"LopRAndZeroPredicateWithFlags", "LopR R1, P2, R2, R3 LogicOp=0 NegA=1 NegB=1 PredicateOp=2 X=1 WriteCC=1",
                 "%0 = BitwiseNot R2\n"
                 "%1 = BitwiseNot R3\n"
                 "%2 = BitwiseAnd %0, %1\n"
                 "%3 = CompareEqual %2, 0\n"
                 "P2 = Copy %3\n"
                 "R1 = Copy %2\n"
                 "%4 = CompareEqual %2, 0\n"
                 "%5 = BitwiseAnd %4, Z\n"
                 "Z = Copy %5\n"
                 "%6 = CompareLess %2, 0\n"
                 "N = Copy %6\n"},
        // A predicate destination of PT receives nothing.
        FormCase{"LopIOrIntoPT", "LopI R1, PT, R2, 0x7F LogicOp=1 PredicateOp=3",
                 "%0 = BitwiseOr R2, 127\n"
                 "R1 = Copy %0\n"},
        FormCase{"LopCXorTruePredicate", "LopC R1, P0, R2, c[1][4] LogicOp=2 PredicateOp=1",
                 "%0 = BitwiseExclusiveOr R2, cb1[1]\n"
                 "P0 = Copy -1\n"
                 "R1 = Copy %0\n"},
        // PassB computes nothing but the inversion of B.
        FormCase{"LopRPassInvertedB", "LopR R1, P1, R2, R3 LogicOp=3 NegB=1",
                 "%0 = BitwiseNot R3\n"
                 "P1 = Copy 0\n"
                 "R1 = Copy %0\n"},
        FormCase{"LopRNonZeroPredicate", "LopR R1, P6, R2, R3 LogicOp=0 PredicateOp=3",
                 "%0 = BitwiseAnd R2, R3\n"
                 "%1 = CompareNotEqual %0, 0\n"
                 "P6 = Copy %1\n"
                 "R1 = Copy %0\n"},
        // LOP32I has no predicate destination.
        FormCase{"Lop32iAndWithFlags", "Lop32i R1, R2, 0xFF00FF00 LogicOp=0 NegA=1 WriteCC=1",
                 "%0 = BitwiseNot R2\n"
                 "%1 = BitwiseAnd %0, 0xff00ff00\n"
                 "R1 = Copy %1\n"
                 "%2 = CompareEqual %1, 0\n"
                 "Z = Copy %2\n"
                 "%3 = CompareLess %1, 0\n"
                 "N = Copy %3\n"},
        FormCase{"Lop32iXorExtended", "Lop32i R1, R2, 5 LogicOp=2 NegB=1 X=1 WriteCC=1",
                 "%0 = BitwiseNot 5\n"
                 "%1 = BitwiseExclusiveOr R2, %0\n"
                 "R1 = Copy %1\n"
                 "%2 = CompareEqual %1, 0\n"
                 "%3 = BitwiseAnd %2, Z\n"
                 "Z = Copy %3\n"
                 "%4 = CompareLess %1, 0\n"
                 "N = Copy %4\n"}),
    CaseName<FormCase>);

// Operands A = R2, B = R3, C = R4 throughout.
INSTANTIATE_TEST_SUITE_P(
    Lop3, LogicForms,
    ::testing::Values(
        // The predicate is written before the destination.
        FormCase{"Lop3RNonZeroPredicate", "Lop3R R1, P3, R2, R3, R4 TruthTable=0x96 PredicateOp=3",
                 "%0 = BitwiseExclusiveOr R3, R4\n"
                 "%1 = BitwiseExclusiveOr R2, %0\n"
                 "%2 = CompareNotEqual %1, 0\n"
                 "P3 = Copy %2\n"
                 "R1 = Copy %1\n"},
        FormCase{"Lop3RExtendedFlags", "Lop3R R1, PT, R2, R3, R4 TruthTable=0xC0 X=1 WriteCC=1",
                 "%0 = BitwiseAnd R2, R3\n"
                 "R1 = Copy %0\n"
                 "%1 = CompareEqual %0, 0\n"
                 "%2 = BitwiseAnd %1, Z\n"
                 "Z = Copy %2\n"
                 "%3 = CompareLess %0, 0\n"
                 "N = Copy %3\n"},
        // The I and C forms keep the table at bits 48-55 and have neither a
        // predicate destination nor X.
        FormCase{"Lop3IMajorityWithFlags", "Lop3I R1, R2, 0x0F0F, R4 TruthTable=0xE8 WriteCC=1",
                 "%0 = BitwiseOr R2, 3855\n"
                 "%1 = BitwiseAnd R2, 3855\n"
                 "%2 = BitwiseOr R4, %1\n"
                 "%3 = BitwiseAnd %0, %2\n"
                 "R1 = Copy %3\n"
                 "%4 = CompareEqual %3, 0\n"
                 "Z = Copy %4\n"
                 "%5 = CompareLess %3, 0\n"
                 "N = Copy %5\n"},
        FormCase{"Lop3CAndOfAll", "Lop3C R1, R2, c[0][8], R4 TruthTable=0x80",
                 "%0 = BitwiseAnd cb0[2], R4\n"
                 "%1 = BitwiseAnd R2, %0\n"
                 "R1 = Copy %1\n"},
        // Tables that need no operation: A, B, C and the constants.
        FormCase{"Lop3CopiesA", "Lop3R R1, PT, R2, R3, R4 TruthTable=0xF0", "R1 = Copy R2\n"},
        FormCase{"Lop3CopiesB", "Lop3R R1, PT, R2, R3, R4 TruthTable=0xCC", "R1 = Copy R3\n"},
        FormCase{"Lop3CopiesC", "Lop3R R1, PT, R2, R3, R4 TruthTable=0xAA", "R1 = Copy R4\n"},
        FormCase{"Lop3Zero", "Lop3R R1, PT, R2, R3, R4 TruthTable=0x00", "R1 = Copy 0\n"},
        FormCase{"Lop3AllOnes", "Lop3R R1, PT, R2, R3, R4 TruthTable=0xFF", "R1 = Copy -1\n"},
        // The worked tables: the first candidate whose table, or its
        // complement, is a known one wins.
        FormCase{"Lop3NotA", "Lop3R R1, PT, R2, R3, R4 TruthTable=0x0F",
                 "%0 = BitwiseNot R2\n"
                 "R1 = Copy %0\n"},
        FormCase{"Lop3NotB", "Lop3R R1, PT, R2, R3, R4 TruthTable=0x33",
                 "%0 = BitwiseNot R3\n"
                 "R1 = Copy %0\n"},
        // Candidate 3: x = C, y = A, z = B.
        FormCase{"Lop3CXorA", "Lop3R R1, PT, R2, R3, R4 TruthTable=0x5A",
                 "%0 = BitwiseExclusiveOr R4, R2\n"
                 "R1 = Copy %0\n"},
        // Candidate 2: x = C, z = A.
        FormCase{"Lop3CAndB", "Lop3R R1, PT, R2, R3, R4 TruthTable=0x88",
                 "%0 = BitwiseAnd R4, R3\n"
                 "R1 = Copy %0\n"},
        // Candidate 4: y = C, z = B; a select of C or B by A.
        FormCase{"Lop3SelectByA", "Lop3R R1, PT, R2, R3, R4 TruthTable=0xAC",
                 "%0 = BitwiseAnd R2, R4\n"
                 "%1 = BitwiseNot R2\n"
                 "%2 = BitwiseAnd %1, R3\n"
                 "%3 = BitwiseOr %0, %2\n"
                 "R1 = Copy %3\n"},
        // Candidate 16 inverts B; candidates 8-15 tried and dropped an
        // inversion of their x each.
        FormCase{"Lop3AXorNotBAndC", "Lop3R R1, PT, R2, R3, R4 TruthTable=0xD2",
                 "%0 = BitwiseNot R2\n"
                 "%1 = BitwiseNot R3\n"
                 "%2 = BitwiseNot R4\n"
                 "%3 = BitwiseNot R4\n"
                 "%4 = BitwiseNot R2\n"
                 "%5 = BitwiseNot R3\n"
                 "%6 = BitwiseNot R4\n"
                 "%7 = BitwiseNot R4\n"
                 "%8 = BitwiseNot R3\n"
                 "%9 = BitwiseAnd %8, R4\n"
                 "%10 = BitwiseExclusiveOr R2, %9\n"
                 "R1 = Copy %10\n"},
        // Candidate 16 again, through the complement of 0x1E.
        FormCase{"Lop3ComplementThroughNotB", "Lop3R R1, PT, R2, R3, R4 TruthTable=0xB4",
                 "%0 = BitwiseNot R2\n"
                 "%1 = BitwiseNot R3\n"
                 "%2 = BitwiseNot R4\n"
                 "%3 = BitwiseNot R4\n"
                 "%4 = BitwiseNot R2\n"
                 "%5 = BitwiseNot R3\n"
                 "%6 = BitwiseNot R4\n"
                 "%7 = BitwiseNot R4\n"
                 "%8 = BitwiseNot R3\n"
                 "%9 = BitwiseOr %8, R4\n"
                 "%10 = BitwiseExclusiveOr R2, %9\n"
                 "%11 = BitwiseNot %10\n"
                 "R1 = Copy %11\n"},
        // The complement of the majority.
        FormCase{"Lop3NotMajority", "Lop3R R1, PT, R2, R3, R4 TruthTable=0x17",
                 "%0 = BitwiseOr R2, R3\n"
                 "%1 = BitwiseAnd R2, R3\n"
                 "%2 = BitwiseOr R4, %1\n"
                 "%3 = BitwiseAnd %0, %2\n"
                 "%4 = BitwiseNot %3\n"
                 "R1 = Copy %4\n"},
        FormCase{"Lop3NotParity", "Lop3R R1, PT, R2, R3, R4 TruthTable=0x69",
                 "%0 = BitwiseExclusiveOr R3, R4\n"
                 "%1 = BitwiseExclusiveOr R2, %0\n"
                 "%2 = BitwiseNot %1\n"
                 "R1 = Copy %2\n"}),
    CaseName<FormCase>);

// Runs the emitted code to confirm that predicate and zero flag are taken from the final result,
// after any operand inversion. A table is given as a function of A = 0xF0, B = 0xCC and C = 0xAA.
TEST(LogicExecution, PredicateAndFlagsOfTheResult) {
    // Inputs and expected outputs for one run; the instruction line has to use R1, P2, R2 and R3
    // to match the checks.
    struct Case {
        const char* Line;
        // A goes to R2 and B to R3.
        uint32_t A, B;
        uint32_t Result;
        // Value expected in P2 afterwards, which depends on the PredicateOp in the line as well as
        // on the result.
        bool Predicate;
    };
    // The first rows use 0xF0 and 0x0F, which share no bits: And gives 0 and Or gives 0xFF. In the
    // third, inverting 0 gives all ones, and the exclusive or with 0x0F leaves 0xFFFFFFF0. The
    // table 0x3C of the last row is 0xF0 ^ 0xCC, so it computes A ^ B, and equal inputs give 0.
    const Case cases[] = {
        // Zero: the predicate holds when the result is 0.
        {"LopR R1, P2, R2, R3 LogicOp=0 PredicateOp=2 WriteCC=1", 0xF0, 0x0F, 0, true},
        {"LopR R1, P2, R2, R3 LogicOp=1 PredicateOp=2 WriteCC=1", 0xF0, 0x0F, 0xFF, false},
        {"LopR R1, P2, R2, R3 LogicOp=2 NegA=1 PredicateOp=3 WriteCC=1", 0, 0x0F, 0xFFFFFFF0, true},
        {"Lop3R R1, P2, R2, R3, R4 TruthTable=0x3C PredicateOp=3 WriteCC=1", 0x1234, 0x1234, 0, false},
    };
    for (const Case& c : cases) {
        // Created inside the loop so that no register or flag from one row can satisfy the checks
        // of the next.
        InstEmitExecution run;
        run.SetGpr(2, c.A);
        run.SetGpr(3, c.B);
        // Only the last row names R4. Its table 0x3C does not depend on C, so 0 cannot affect the
        // result.
        run.SetGpr(4, 0);
        // Starts the predicate at the opposite of the expected value, so the check can pass only
        // if the instruction really writes it.
        run.SetPredicate(2, !c.Predicate);
        run.Run({c.Line});
        // Adds the instruction line to the failures of the three checks below, which otherwise
        // print only values.
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(run.Gpr(1), c.Result);
        EXPECT_EQ(run.Predicate(2), c.Predicate);
        // WriteCC=1 is set in all rows, so Z must follow the result even where the predicate tests
        // for nonzero and is its opposite.
        EXPECT_EQ(run.Flag(ZeroFlag), c.Result == 0);
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
