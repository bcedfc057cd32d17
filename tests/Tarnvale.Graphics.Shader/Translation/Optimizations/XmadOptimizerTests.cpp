/*
 * Checks that a multiply expanded into 16-bit pieces is turned back into one multiply, and that
 * sequences computing something else are left alone. The fixture's small helpers append operations
 * to a single block and return the result, so nested calls spell out an expression; most tests
 * return that value, run the pass with the clean-up loop after it and compare the printed block.
 * The matchers are also called directly to check the operands they report.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/XmadOptimizer.h"

#include <gtest/gtest.h>

#include <string>

#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Optimizer.h"
#include "Tarnvale.Graphics.Shader/Translation/PassTestSupport.h" // test helper
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::Operation;
using Testing::IrBuilder;
using Testing::PassTestAccessor;
using IoVariable = IrBuilder::IoVariable;

class XmadOptimizerTest : public ::testing::Test {
protected:
    Operand* Lo(Operand* v) { return ir_.Emit(block_, Instruction::BitwiseAnd, {v, ir_.Const(0xffff)}); }
    Operand* Hi(Operand* v) { return ir_.Emit(block_, Instruction::ShiftRightU32, {v, ir_.Const(16)}); }
    Operand* Shl(Operand* v) { return ir_.Emit(block_, Instruction::ShiftLeft, {v, ir_.Const(16)}); }
    // C++ does not fix the order in which the arguments x and y are evaluated, so nested calls may
    // append their operations in either order. Each is still appended before the operation that
    // reads it.
    Operand* Mul(Operand* x, Operand* y) { return ir_.Emit(block_, Instruction::Multiply, {x, y}); }
    Operand* Add(Operand* x, Operand* y) { return ir_.Emit(block_, Instruction::Add, {x, y}); }
    Operand* Or(Operand* x, Operand* y) { return ir_.Emit(block_, Instruction::BitwiseOr, {x, y}); }
    Operand* Copy(Operand* x) { return ir_.Emit(block_, Instruction::Copy, {x}); }
    Operand* Input(int32_t component) { return ir_.LoadInput(block_, IoVariable::UserDefined, component); }

    // The merge M = lo(lo(a) * hi(b)) | shl(b), with its own masks.
    Operand* Merge(Operand* a, Operand* b, Operand* mergeB) { return Or(Lo(Mul(Lo(a), Hi(b))), Shl(mergeB)); }

    // R = H + (low + shl(m)) as the XMAD emitter expands a 32 x 32 multiply;
    // low is the low product (possibly with its addend).
    Operand* Product32x32(Operand* a, Operand* b, Operand* low, Operand* mergeB = nullptr) {
        // With a = 0x20003 and b = 0x50007 the low product is 3 * 7 = 0x15, and m is (3 * 5) | (7
        // << 16) = 0x7000f. Then sum is 0xf0015, high is (2 * 7) << 16 = 0xe0000, and the result
        // 0x1d0015 equals the low 32 bits of a * b. A different mergeB puts another value in m's
        // high half and breaks this.
        Operand* m = Merge(a, b, mergeB != nullptr ? mergeB : b);
        Operand* sum = Add(low, Shl(m));
        Operand* high = Shl(Mul(Hi(a), Hi(m)));
        return Add(high, sum);
    }

    // Runs the pass, then the loop that removes what it left without uses.
    std::string Optimize() {
        XmadOptimizer::RunPass(arena_, block_);
        Optimizer::RunOptimizationPasses(arena_, ir_.Blocks, resources_);
        EXPECT_EQ(ir_.LinkErrors(), "");
        return ir_.Dump();
    }

    // Running both steps on their own output must change nothing, or the result would depend on
    // how often they ran.
    void ExpectStable() {
        std::string before = ir_.Dump();
        XmadOptimizer::RunPass(arena_, block_);
        Optimizer::RunOptimizationPasses(arena_, ir_.Blocks, resources_);
        EXPECT_EQ(ir_.Dump(), before);
    }

    Common::Arena arena_;
    PassTestAccessor accessor_;
    // Members are built in the order declared. This one needs arena_ and accessor_, and block_
    // below needs ir_, so the order must be kept.
    ResourceManager resources_{arena_, ShaderStage::Compute, accessor_, ResourceReservations(false, false)};
    IrBuilder ir_{arena_};
    IrBuilder::BasicBlock* block_ = ir_.AddBlock();
};

TEST_F(XmadOptimizerTest, WholeProductBecomesOneMultiply) {
    Operand* a = Input(0);
    Operand* b = Input(1);
    Operand* r = Product32x32(a, b, Mul(Lo(a), Lo(b)));
    ir_.EmitVoid(block_, Instruction::Return, {r});

    EXPECT_EQ(Optimize(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  %2 = Multiply %0, %1\n"
              "  Return %2\n");
    ExpectStable();
}

TEST_F(XmadOptimizerTest, AddendOfTheLowProductFollowsTheMultiply) {
    Operand* a = Input(0);
    Operand* b = Input(1);
    Operand* c = Input(2);
    // Additions wrap at 32 bits, where their order does not matter, so c can be added after the
    // whole product instead of to its low part.
    Operand* r = Product32x32(a, b, Add(Mul(Lo(a), Lo(b)), c));
    ir_.EmitVoid(block_, Instruction::Return, {r});

    EXPECT_EQ(Optimize(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  %2 = Load{Input} 37, 2\n"
              "  %3 = Multiply %0, %1\n"
              "  %4 = Add %3, %2\n"
              "  Return %4\n");
    ExpectStable();
}

TEST_F(XmadOptimizerTest, CopiesAndAddsOfZeroAreLookedThrough) {
    Operand* a = Input(0);
    Operand* b = Input(1);
    Operand* low = Copy(Add(Mul(Lo(a), Lo(b)), ir_.Const(0)));
    Operand* m = Copy(Merge(a, b, b));
    // The merge is reached here through one copy of m and below through another, and both must
    // lead back to the same value. The pass runs before the loop that propagates copies, so it has
    // to follow them itself.
    Operand* sum = Add(low, Shl(Copy(m)));
    Operand* high = Shl(Mul(Hi(a), Hi(Copy(m))));
    ir_.EmitVoid(block_, Instruction::Return, {Add(high, sum)});

    EXPECT_EQ(Optimize(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  %2 = Multiply %0, %1\n"
              "  Return %2\n");
}

TEST_F(XmadOptimizerTest, ValueTimesSixteenBitConstantBecomesOneMultiply) {
    // The constant fits in 16 bits, so its high half adds nothing. For a = 0x20003 the sum is ((2
    // * 0x1234) << 16) + 3 * 0x1234 = 0x2468369c, which is a * 0x1234. The dump prints 0x1234 as
    // 4660.
    Operand* a = Input(0);
    // Each XMAD reads its own constant operand.
    Operand* r = Add(Shl(Mul(Hi(a), Lo(ir_.Const(0x1234)))), Mul(Lo(a), Lo(ir_.Const(0x1234))));
    ir_.EmitVoid(block_, Instruction::Return, {r});

    EXPECT_EQ(Optimize(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Multiply %0, 4660\n"
              "  Return %1\n");
    ExpectStable();
}

// The first sequence shows what a wrong match would cost: the low half of 0x10000 is 0, so wide
// computes 0 for each a, while 1 * 0x10000 is not 0.
TEST_F(XmadOptimizerTest, SequencesThatDoNotComputeTheProductStay) {
    Operand* a = Input(0);
    Operand* b = Input(1);
    Operand* other = Input(2);
    // A constant with a high half: the cross products do not vanish.
    Operand* wide = Add(Shl(Mul(Hi(a), Lo(ir_.Const(0x10000)))), Mul(Lo(a), Lo(ir_.Const(0x10000))));
    // A constant factor of another value in the high product.
    Operand* mixed = Add(Shl(Mul(Hi(a), Lo(ir_.Const(7)))), Mul(Lo(a), Lo(ir_.Const(8))));
    // The merge carries another b than the low product.
    Operand* wrongMerge = Product32x32(a, b, Mul(Lo(a), Lo(b)), other);
    // The second add does not end in a shift by 16.
    Operand* noShift = Add(Shl(Mul(Hi(a), Hi(b))), Add(Mul(Lo(a), Lo(b)), b));
    // Unrelated values.
    Operand* unrelated = Add(Add(a, b), Add(b, other));
    for (Operand* value : {wide, mixed, wrongMerge, noShift, unrelated}) {
        ir_.EmitVoid(block_, Instruction::Return, {value});
    }

    std::string before = ir_.Dump();
    // The clean-up loop is not run here, because it could fold the constants and change the text
    // even when the pass had done nothing.
    XmadOptimizer::RunPass(arena_, block_);
    EXPECT_EQ(ir_.Dump(), before);
}

TEST_F(XmadOptimizerTest, MatchersReportTheFactors) {
    Operand* a = Input(0);
    Operand* b = Input(1);
    Operand* c = Input(2);
    Operand* low = Add(Mul(Lo(a), Lo(b)), c);
    Operand* r = Product32x32(a, b, low);

    Operand* x = nullptr;
    Operand* y = nullptr;
    Operand* addend = nullptr;
    const Operation* final = r->AssigningNode->AsOperation();
    ASSERT_TRUE(XmadOptimizer::TryMatchXmad32x32Pattern(final, x, y, addend));
    EXPECT_EQ(x, a);
    EXPECT_EQ(y, b);
    EXPECT_EQ(addend, c);
    EXPECT_FALSE(XmadOptimizer::TryMatchXmad32x16Pattern(final, x, y, addend));
    // x and addend still held the last match when the failed call began. The nulls show that
    // failure clears them, so a caller cannot take an old factor for a new result.
    EXPECT_EQ(x, nullptr);
    EXPECT_EQ(addend, nullptr);
    EXPECT_TRUE(XmadOptimizer::TryMatchLowTimesLow(low->AssigningNode->AsOperation(), x, y, addend));
    EXPECT_EQ(addend, c);
    EXPECT_FALSE(XmadOptimizer::TryMatchLowTimesLow(a->AssigningNode->AsOperation(), x, y, addend));
    EXPECT_EQ(x, nullptr);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
