/*
 * Checks the algebraic simplifications on single operations, without the optimizer loop around
 * them, so a rewritten operation stays in its block as a Copy. A table drives most of the checks:
 * each row is turned into one operation, passed through Simplification::RunPass and compared with
 * the outcome the row names. The remaining tests need several linked operations, because their
 * rules look at what wrote a source: comparisons tested against zero, and swaps made of three
 * xors.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Simplification.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Tarnvale.Graphics.Shader/Translation/PassTestSupport.h" // test helper

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;
using Testing::IrBuilder;

// Tells how the value of a row is to be read: as a source index for CopyOfSource and as the
// constant itself for CopyOfNewConstant. For Unchanged it is ignored.
enum class Result { Unchanged, CopyOfSource, CopyOfNewConstant };

struct SimplifyCase {
    const char* name;
    Instruction inst;
    // A constant value, or nullopt for a local.
    std::vector<std::optional<int32_t>> sources;
    Result result;
    // The source copied, or the value of the new constant.
    int32_t value = 0;
};

// GoogleTest finds this by its parameter type when it prints a failing case; without it the struct
// would be shown as raw bytes.
void PrintTo(const SimplifyCase& c, std::ostream* os) {
    *os << c.name;
}

// The returned name becomes part of the test's name, so names in the table must be unique and
// limited to characters GoogleTest accepts there.
std::string CaseName(const ::testing::TestParamInfo<SimplifyCase>& param) {
    return param.param.name;
}

// Marks a source in the table whose value is unknown at compile time.
constexpr std::nullopt_t X = std::nullopt;
// The bit pattern of 1.0f, since constants in the IR are given as 32-bit integers.
constexpr int32_t OneF = 0x3f800000;

class SimplifyTest : public ::testing::TestWithParam<SimplifyCase> {
protected:
    Common::Arena arena_;
    IrBuilder ir_{arena_};
};

// For example, {X, 0} with Add creates a local and the constant 0, and after the pass the
// operation must be a Copy with the local, source 0, as its single source.
TEST_P(SimplifyTest, AppliesTheFirstMatchingIdentity) {
    const SimplifyCase& c = GetParam();
    std::vector<Operand*> sources;
    for (const std::optional<int32_t>& source : c.sources) {
        // Each X makes a new local, so {X, X} means two different unknown values and not the same
        // value twice.
        sources.push_back(source ? ir_.Const(*source) : ir_.Local());
    }
    Operation* operation = Operation::New(arena_, c.inst, ir_.Local(), sources);
    IrBuilder::Append(ir_.AddBlock(), operation);

    Simplification::RunPass(arena_, operation);

    switch (c.result) {
    case Result::Unchanged:
        EXPECT_EQ(operation->Inst, c.inst);
        ASSERT_EQ(operation->SourcesCount(), static_cast<int32_t>(sources.size()));
        for (size_t i = 0; i < sources.size(); ++i) {
            // Compares operand pointers, so replacing a source with an equal constant would also
            // count as a change.
            EXPECT_EQ(operation->GetSource(static_cast<int32_t>(i)), sources[i]);
        }
        return;
    case Result::CopyOfSource:
        ASSERT_EQ(operation->Inst, Instruction::Copy);
        ASSERT_EQ(operation->SourcesCount(), 1);
        // The copy has to read the very operand that was passed in; an equal value in another
        // operand is not enough.
        EXPECT_EQ(operation->GetSource(0), sources[static_cast<size_t>(c.value)]);
        break;
    case Result::CopyOfNewConstant: {
        ASSERT_EQ(operation->Inst, Instruction::Copy);
        const Operand* constant = operation->GetSource(0);
        EXPECT_EQ(constant->Type, OperandType::Constant);
        EXPECT_EQ(constant->Value, c.value);
        for (const Operand* source : sources) {
            // Separates this outcome from CopyOfSource. For {X, 0} with BitwiseAnd, the value 0
            // alone would not show whether the pass made a new constant or reused source 1.
            EXPECT_NE(constant, source);
        }
        break;
    }
    }
    // The locals the operation no longer reads lost it as a use.
    for (const Operand* source : sources) {
        if (source->IsLocal()) {
            // Checks both directions. For {5, X, X} with ConditionalSelect, the first local is
            // copied and must still list the operation, while the second must have dropped it.
            // When the result is a new constant, no local may list it.
            EXPECT_EQ(source->UseNodes.Contains(operation), source == operation->GetSource(0));
        }
    }
}

// Where two rules could match, the expected result shows which one wins: {0, -1} with BitwiseAnd
// copies source 0, while the zero rule would have made a new constant. Subtract, Divide and the
// shifts accept their neutral constant only on the right, as x - 0 is x but 0 - x is not. The FP32
// rows stay unchanged because these are integer rules; in floating point even x + 0 can differ
// from x, since -0.0 + 0.0 gives +0.0.
const SimplifyCase kCases[] = {
    {"AddZeroRight", Instruction::Add, {X, 0}, Result::CopyOfSource, 0},
    {"AddZeroLeft", Instruction::Add, {0, X}, Result::CopyOfSource, 1},
    {"AddNothing", Instruction::Add, {X, 1}, Result::Unchanged},
    {"FloatAddZero", Instruction::Add | Instruction::FP32, {X, 0}, Result::Unchanged},
    // The -1 rule comes before the 0 rule.
    {"AndZeroAndAllOnes", Instruction::BitwiseAnd, {0, -1}, Result::CopyOfSource, 0},
    {"AndAllOnesLeft", Instruction::BitwiseAnd, {-1, X}, Result::CopyOfSource, 1},
    {"AndAllOnesRight", Instruction::BitwiseAnd, {X, -1}, Result::CopyOfSource, 0},
    {"AndZeroRight", Instruction::BitwiseAnd, {X, 0}, Result::CopyOfNewConstant, 0},
    {"AndZeroLeft", Instruction::BitwiseAnd, {0, X}, Result::CopyOfNewConstant, 0},
    {"AndMask", Instruction::BitwiseAnd, {X, 0xffff}, Result::Unchanged},
    {"XorZeroRight", Instruction::BitwiseExclusiveOr, {X, 0}, Result::CopyOfSource, 0},
    {"XorZeroLeft", Instruction::BitwiseExclusiveOr, {0, X}, Result::CopyOfSource, 1},
    {"XorLocals", Instruction::BitwiseExclusiveOr, {X, X}, Result::Unchanged},
    {"OrZeroRight", Instruction::BitwiseOr, {X, 0}, Result::CopyOfSource, 0},
    // The 0 rule comes before the -1 rule.
    {"OrZeroAndAllOnes", Instruction::BitwiseOr, {0, -1}, Result::CopyOfSource, 1},
    {"OrAllOnes", Instruction::BitwiseOr, {X, -1}, Result::CopyOfNewConstant, -1},
    {"OrAllOnesLeft", Instruction::BitwiseOr, {-1, X}, Result::CopyOfNewConstant, -1},
    {"SelectTrue", Instruction::ConditionalSelect, {5, X, X}, Result::CopyOfSource, 1},
    {"SelectFalse", Instruction::ConditionalSelect, {0, X, X}, Result::CopyOfSource, 2},
    {"SelectUnknown", Instruction::ConditionalSelect, {X, X, X}, Result::Unchanged},
    {"DivideByOne", Instruction::Divide, {X, 1}, Result::CopyOfSource, 0},
    {"DivideOneBy", Instruction::Divide, {1, X}, Result::Unchanged},
    {"MultiplyOneLeft", Instruction::Multiply, {1, X}, Result::CopyOfSource, 1},
    {"MultiplyOneRight", Instruction::Multiply, {X, 1}, Result::CopyOfSource, 0},
    {"FloatMultiplyOne", Instruction::Multiply | Instruction::FP32, {X, OneF}, Result::Unchanged},
    {"ShiftLeftByZero", Instruction::ShiftLeft, {X, 0}, Result::CopyOfSource, 0},
    {"ShiftLeftZero", Instruction::ShiftLeft, {0, X}, Result::Unchanged},
    {"ShiftRightS32ByZero", Instruction::ShiftRightS32, {X, 0}, Result::CopyOfSource, 0},
    {"ShiftRightU32ByZero", Instruction::ShiftRightU32, {X, 0}, Result::CopyOfSource, 0},
    {"SubtractZero", Instruction::Subtract, {X, 0}, Result::CopyOfSource, 0},
    {"SubtractFromZero", Instruction::Subtract, {0, X}, Result::Unchanged},
    {"CompareNotEqualOfLocals", Instruction::CompareNotEqual, {X, 0}, Result::Unchanged},
    {"MinimumIsLeftAlone", Instruction::Minimum, {X, INT32_MIN}, Result::Unchanged},
};

// Makes a separate test of each row, so one failing identity does not hide the others.
INSTANTIATE_TEST_SUITE_P(Identities, SimplifyTest, ::testing::ValuesIn(kCases), CaseName);

class SimplificationTest : public ::testing::Test {
protected:
    Common::Arena arena_;
    IrBuilder ir_{arena_};
    IrBuilder::BasicBlock* block_ = ir_.AddBlock();
};

// A comparison result is nonzero exactly when the comparison holds, so testing it for != 0 gives
// the same answer again. The zero may be on either side and the comparison may be a float one. A
// loaded input can hold any number and a test against 1 is a different question, so those two
// stay.
TEST_F(SimplificationTest, ComparisonTestedAgainstZeroIsTheComparison) {
    Operand* less = ir_.Emit(block_, Instruction::CompareLess, {ir_.Local(), ir_.Local()});
    Operand* floatLess = ir_.Emit(block_, Instruction::CompareLess | Instruction::FP32, {ir_.Local(), ir_.Local()});
    Operation* zeroFirst = ir_.EmitOp(block_, Instruction::CompareNotEqual, {ir_.Const(0), less});
    Operation* zeroSecond = ir_.EmitOp(block_, Instruction::CompareNotEqual, {floatLess, ir_.Const(0)});
    Operand* input = ir_.LoadInput(block_, IrBuilder::IoVariable::UserDefined, 0);
    Operation* notComparison = ir_.EmitOp(block_, Instruction::CompareNotEqual, {input, ir_.Const(0)});
    Operation* againstOne = ir_.EmitOp(block_, Instruction::CompareNotEqual, {less, ir_.Const(1)});

    // The pass sees one operation at a time and removes nothing, so the dump still holds the
    // comparisons beside the copies.
    for (Operation* operation : {zeroFirst, zeroSecond, notComparison, againstOne}) {
        Simplification::RunPass(arena_, operation);
    }
    EXPECT_EQ(ir_.Dump(),
              "b0:\n"
              "  %0 = CompareLess %1, %2\n"
              "  %3 = CompareLess.FP32 %4, %5\n"
              "  %6 = Copy %0\n"
              "  %7 = Copy %3\n"
              "  %8 = Load{Input} 37, 0\n"
              "  %9 = CompareNotEqual %8, 0\n"
              "  %10 = CompareNotEqual %0, 1\n");
}

// With a = 6 and b = 3, t is 5, u is 5 ^ 3 = 6 and v is 5 ^ 6 = 3, so u ends up as a and v as b.
// The rewrite gets there without xor: t copies b, u copies a and v copies t.
TEST_F(SimplificationTest, XorSwapBecomesCopies) {
    Operand* a = ir_.Local();
    Operand* b = ir_.Local();
    Operation* t = ir_.EmitOp(block_, Instruction::BitwiseExclusiveOr, {a, b});
    Operation* u = ir_.EmitOp(block_, Instruction::BitwiseExclusiveOr, {t->Dest(), b});
    Operation* v = ir_.EmitOp(block_, Instruction::BitwiseExclusiveOr, {t->Dest(), u->Dest()});

    EXPECT_TRUE(Simplification::TryEliminateXorSwap(v));
    EXPECT_EQ(ir_.Dump(),
              "b0:\n"
              "  %0 = Copy %1\n"
              "  %2 = Copy %3\n"
              "  %4 = Copy %0\n");
    // The dump numbers locals by first appearance and cannot tell a from b, so the pointers
    // confirm that the values really were exchanged.
    EXPECT_EQ(t->GetSource(0), b);
    EXPECT_EQ(u->GetSource(0), a);
    EXPECT_EQ(v->GetSource(0), t->Dest());
    EXPECT_EQ(ir_.LinkErrors(), "");
}

// The rewrite changes what t holds from a ^ b to b, which is correct only while nothing but the
// other two xors reads it. When the pattern is refused, the call must return false and leave the
// operations as they were.
TEST_F(SimplificationTest, XorSwapWithAThirdUseOrAnotherOperandStays) {
    Operand* a = ir_.Local();
    Operand* b = ir_.Local();
    Operation* t = ir_.EmitOp(block_, Instruction::BitwiseExclusiveOr, {a, b});
    Operation* u = ir_.EmitOp(block_, Instruction::BitwiseExclusiveOr, {t->Dest(), b});
    Operation* v = ir_.EmitOp(block_, Instruction::BitwiseExclusiveOr, {t->Dest(), u->Dest()});
    // A third reader of t, after u and v. With a = 6 and b = 3 it expects 5, but would get 3 if t
    // became a copy of b.
    ir_.EmitVoid(block_, Instruction::Return, {t->Dest()});

    // u = t ^ a does not undo the first xor.
    Operation* t2 = ir_.EmitOp(block_, Instruction::BitwiseExclusiveOr, {a, b});
    Operation* u2 = ir_.EmitOp(block_, Instruction::BitwiseExclusiveOr, {t2->Dest(), a});
    Operation* v2 = ir_.EmitOp(block_, Instruction::BitwiseExclusiveOr, {t2->Dest(), u2->Dest()});
    // Both operands written by one operation.
    Operation* v3 = ir_.EmitOp(block_, Instruction::BitwiseExclusiveOr, {t2->Dest(), t2->Dest()});

    // Taken after all the operations have been built, so the one comparison at the end covers the
    // three refused calls together.
    std::string before = ir_.Dump();
    EXPECT_FALSE(Simplification::TryEliminateXorSwap(v));
    EXPECT_FALSE(Simplification::TryEliminateXorSwap(v2));
    EXPECT_FALSE(Simplification::TryEliminateXorSwap(v3));
    EXPECT_EQ(ir_.Dump(), before);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
