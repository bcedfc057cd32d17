// Structured control flow of function bodies, read as shapes: labels L0, L1,
// ... in the order they are emitted, with the merges, branches, stores and
// terminators between them. Every module also passes spirv-val, which checks
// the structured control-flow rules.

#include <gtest/gtest.h>

#include "SpirvTestProgram.h"
#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {
namespace {

using IntermediateRepresentation::Instruction;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::AstOperand;
using Testing::SpirvTestProgram;

// Tests build the tree from the top through these helpers, which append to the given parent, so
// the order of calls is the order of the statements. Shape() then generates the module and reduces
// it to the label string.
class StructuredControlFlowTest : public ::testing::Test {
protected:
    StructuredControlFlowTest() : program(1, 1, 1) {
        condition = program.Local(AggregateType::Bool);
        value = program.Local(AggregateType::S32);
    }

    AstBlock* Main() { return program.Body(); }
    AstBlock* If(AstBlock* parent) { return program.Block(parent, AstBlockType::If, condition); }
    // Takes no condition of its own: it pairs with the If added to the same parent just before it,
    // so nothing may be added to that parent in between.
    AstBlock* Else(AstBlock* parent) { return program.Block(parent, AstBlockType::Else); }
    // The condition is tested at the bottom, in the loop's continue block, so the body runs before
    // the first test.
    AstBlock* Loop(AstBlock* parent) { return program.Block(parent, AstBlockType::DoWhile, condition); }
    // A marker that shows up as one "Store" in the shape, to tell which block a statement landed
    // in.
    void Store(AstBlock* parent) { program.Assign(parent, value, program.Constant(1)); }
    void Statement(AstBlock* parent, Instruction inst) { program.Statement(parent, inst); }

    std::string Shape() { return program.Generate().Shape(); }

    SpirvTestProgram program;
    AstOperand* condition;
    AstOperand* value;
};

TEST_F(StructuredControlFlowTest, AStraightBodyIsOneBlock) {
    Store(Main());
    program.Comment(Main(), "a comment emits nothing");
    Store(Main());
    EXPECT_EQ(Shape(), "L0: | Store | Store | Return");
}

TEST_F(StructuredControlFlowTest, IfWithoutElseBranchesToTheParentsNextLabel) {
    Store(Main());
    Store(If(Main()));
    Store(Main());
    // With no else, the false edge goes to the merge itself. The merge is L2 although L0 names it
    // first, because labels are numbered where they are emitted, and the body L1 comes before it.
    EXPECT_EQ(Shape(), "L0: | Store | SelectionMerge L2 | BranchConditional L1 L2 | L1: | Store | Branch L2 | L2: | "
                       "Store | Return");
}

TEST_F(StructuredControlFlowTest, AnEmptyIfBranchesStraightToItsMerge) {
    If(Main());
    // The empty body still gets its own label, holding nothing but the branch to the merge.
    EXPECT_EQ(Shape(), "L0: | SelectionMerge L2 | BranchConditional L1 L2 | L1: | Branch L2 | L2: | Return");
}

TEST_F(StructuredControlFlowTest, IfElseSharesOneMergeLabel) {
    Store(If(Main()));
    Store(Else(Main()));
    // Both bodies come before the merge, which is why the merge is L3. The false edge goes to the
    // else body L2.
    EXPECT_EQ(Shape(), "L0: | SelectionMerge L3 | BranchConditional L1 L2 | L1: | Store | Branch L3 | L2: | Store | "
                       "Branch L3 | L3: | Return");
}

TEST_F(StructuredControlFlowTest, TwoIfsInARowMergeAtConsecutiveLabels) {
    Store(If(Main()));
    Store(Main());
    Store(If(Main()));
    // The merge block of the first if stays open: it takes the Store and then serves as the header
    // of the second if. A block can hold only one selection header, as the header ends in its own
    // branch.
    EXPECT_EQ(Shape(), "L0: | SelectionMerge L2 | BranchConditional L1 L2 | L1: | Store | Branch L2 | L2: | Store | "
                       "SelectionMerge L4 | BranchConditional L3 L4 | L3: | Store | Branch L4 | L4: | Return");
}

TEST_F(StructuredControlFlowTest, NestedIfsMergeInsideTheirParent) {
    AstBlock* outer = If(Main());
    Store(If(outer));
    Store(outer);
    // The inner merge L3 is part of the outer body, so the outer Store lands there and L3, not L1,
    // makes the branch to the outer merge L4.
    EXPECT_EQ(Shape(), "L0: | SelectionMerge L4 | BranchConditional L1 L4 | L1: | SelectionMerge L3 | "
                       "BranchConditional L2 L3 | L2: | Store | Branch L3 | L3: | Store | Branch L4 | L4: | Return");
}

TEST_F(StructuredControlFlowTest, AReturningIfHasNoBranchToItsMerge) {
    // The Return already terminates L1. A SPIR-V block has exactly one terminator, so a Branch L2
    // after it would make the module invalid. L2 is still reached over the false edge.
    Statement(If(Main()), Instruction::Return);
    Store(Main());
    EXPECT_EQ(Shape(),
              "L0: | SelectionMerge L2 | BranchConditional L1 L2 | L1: | Return | L2: | Store | Return");
}

TEST_F(StructuredControlFlowTest, TheBodyEndsWithoutASecondReturn) {
    Store(Main());
    // The closing Return is added only when the body is still open, so an explicit one at the end
    // is not doubled.
    Statement(Main(), Instruction::Return);
    EXPECT_EQ(Shape(), "L0: | Store | Return");
}

TEST_F(StructuredControlFlowTest, ADoWhileLoopHasHeaderBodyContinueAndMerge) {
    Store(Loop(Main()));
    Store(Main());
    // LoopMerge names the merge L4 first and the continue target L3 second. The header L1 holds
    // only the merge and a branch; L3 tests the condition and goes back to L1 when it is true or
    // on to L4 when it is false.
    EXPECT_EQ(Shape(), "L0: | Branch L1 | L1: | LoopMerge L4 L3 | Branch L2 | L2: | Store | Branch L3 | L3: | "
                       "BranchConditional L1 L4 | L4: | Store | Return");
}

TEST_F(StructuredControlFlowTest, BreakAndContinueLeaveTheInnermostLoop) {
    AstBlock* loop = Loop(Main());
    Statement(If(loop), Instruction::LoopBreak);
    Statement(If(loop), Instruction::LoopContinue);
    // The break in L3 goes to the loop merge L8. The continue in L5 goes to L7, as does the normal
    // end of the body in L6, so the condition is still tested after a continue.
    EXPECT_EQ(Shape(), "L0: | Branch L1 | L1: | LoopMerge L8 L7 | Branch L2 | L2: | SelectionMerge L4 | "
                       "BranchConditional L3 L4 | L3: | Branch L8 | L4: | SelectionMerge L6 | "
                       "BranchConditional L5 L6 | L5: | Branch L7 | L6: | Branch L7 | L7: | "
                       "BranchConditional L1 L8 | L8: | Return");
}

TEST_F(StructuredControlFlowTest, NestedLoopsHaveTheirOwnLabels) {
    AstBlock* outer = Loop(Main());
    AstBlock* inner = Loop(outer);
    Statement(If(inner), Instruction::LoopBreak);
    Store(outer);
    // The outer loop owns L1, L9 and L10, the inner one L3, L7 and L8. The break in L5 must pick
    // L8, where the outer body goes on with its Store; L10 would leave both loops.
    EXPECT_EQ(Shape(), "L0: | Branch L1 | L1: | LoopMerge L10 L9 | Branch L2 | L2: | Branch L3 | L3: | "
                       "LoopMerge L8 L7 | Branch L4 | L4: | SelectionMerge L6 | BranchConditional L5 L6 | L5: | "
                       "Branch L8 | L6: | Branch L7 | L7: | BranchConditional L3 L8 | L8: | Store | Branch L9 | "
                       "L9: | BranchConditional L1 L10 | L10: | Return");
}

TEST_F(StructuredControlFlowTest, ALoopEndingInABreakGetsNoSecondTerminator) {
    AstBlock* loop = Loop(Main());
    Store(loop);
    Statement(loop, Instruction::LoopBreak);
    // Nothing branches to L3 here, yet it must be emitted: LoopMerge names it as the continue
    // target, and it holds the back edge to L1.
    EXPECT_EQ(Shape(), "L0: | Branch L1 | L1: | LoopMerge L4 L3 | Branch L2 | L2: | Store | Branch L4 | L3: | "
                       "BranchConditional L1 L4 | L4: | Return");
}

TEST_F(StructuredControlFlowTest, StatementsAfterAnExitAreLeftOut) {
    AstBlock* branch = If(Main());
    Statement(branch, Instruction::Return);
    Store(branch);
    EXPECT_EQ(Shape(), "L0: | SelectionMerge L2 | BranchConditional L1 L2 | L1: | Return | L2: | Return");
}

TEST_F(StructuredControlFlowTest, BlocksAfterAnExitAreLeftOutWithTheirElse) {
    AstBlock* loop = Loop(Main());
    // Everything after the continue is dropped, including the Else, which would have no merge to
    // go to once its If is gone. The dropped blocks use up no labels, so L3 follows L2 directly.
    Statement(loop, Instruction::LoopContinue);
    Statement(If(loop), Instruction::LoopBreak);
    Store(Else(loop));
    Store(loop);
    EXPECT_EQ(Shape(), "L0: | Branch L1 | L1: | LoopMerge L4 L3 | Branch L2 | L2: | Branch L3 | L3: | "
                       "BranchConditional L1 L4 | L4: | Return");
}

TEST_F(StructuredControlFlowTest, BothBranchesReturningStillEmitTheMerge) {
    Statement(If(Main()), Instruction::Return);
    Statement(Else(Main()), Instruction::Return);
    // No branch reaches L3, but SelectionMerge names it, so it has to exist and needs a terminator
    // of its own: the third Return.
    EXPECT_EQ(Shape(), "L0: | SelectionMerge L3 | BranchConditional L1 L2 | L1: | Return | L2: | Return | L3: | "
                       "Return");
}

TEST_F(StructuredControlFlowTest, AnIntegerConditionIsComparedWithZero) {
    AstOperand* number = program.Local(AggregateType::S32);
    // If() always uses the Bool local, so this block is made directly with an S32 one.
    // BranchConditional accepts only a boolean, hence the comparison.
    Store(program.Block(Main(), AstBlockType::If, number));
    const Testing::ModuleText module = program.Generate();
    EXPECT_EQ(module.Starting("%").size() > 0, true);
    bool compared = false;
    for (const std::string& line : module.Function()) {
        compared = compared || line.find("= OpINotEqual ") != std::string::npos;
    }
    EXPECT_TRUE(compared) << module.Text();
}

TEST_F(StructuredControlFlowTest, AssignmentsToArgumentsStoreThroughTheParameter) {
    // Shape() without an index reads the main body; the helper added here is read with index 1.
    StructuredIr::StructuredFunction& helper = program.AddFunction(AggregateType::Void, {}, {AggregateType::U32});
    program.Assign(helper.MainBlock, program.Argument(0, AggregateType::U32), program.Constant(7));
    EXPECT_EQ(program.Generate().Shape(1), "L0: | Store | Return");
}

TEST_F(StructuredControlFlowTest, AssignmentsToOtherOperandsAreRefused) {
    auto* constant = program.Constant(3);
    // Building the tree accepts the bad destination; the error comes only when the module is
    // generated, and its message names the kind of operand.
    program.Assign(Main(), constant, program.Constant(4));
    try {
        program.GenerateBytes();
        ADD_FAILURE() << "no error";
    } catch (const Common::NotImplementedException& error) {
        EXPECT_EQ(error.Message(), "Constant");
    }
}

TEST_F(StructuredControlFlowTest, LoopExitsOutsideALoopAreRefused) {
    // An if is not a loop, so there is no merge label for the break to go to, and generation has
    // to stop.
    Statement(If(Main()), Instruction::LoopBreak);
    EXPECT_THROW(program.GenerateBytes(), Common::InvalidOperationException);
}

TEST(StructuredControlFlowFragmentTest, DiscardEndsItsBlock) {
    SpirvTestProgram program(ShaderStage::Fragment);
    // SPIR-V requires a fragment entry point to declare an origin mode, and Vulkan accepts only
    // the upper left one.
    program.Definitions().GraphicsState.OriginUpperLeft = true;
    AstOperand* condition = program.Local(AggregateType::Bool);
    AstBlock* branch = program.Block(program.Body(), AstBlockType::If, condition);
    program.Statement(branch, Instruction::Discard);
    // Kill is a terminator like Return, so L1 gets no branch to its merge.
    EXPECT_EQ(program.Generate().Shape(), "L0: | SelectionMerge L2 | BranchConditional L1 L2 | L1: | Kill | L2: | Return");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
