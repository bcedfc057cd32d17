/*
 * Runs goto elimination over small hand-built statement trees and compares the printed tree with
 * the expected text. A transformation test creates label temporaries and condition locals, fills
 * blocks under Main in program order, calls Eliminate once and then reads Body(). The temporaries
 * print as %0, %1 and so on in the order in which NewLabel and Local were called, so swapping two
 * of those calls changes the expected text. In the results a jump has become an assignment of its
 * condition to the label's temporary, and the label an assignment of 0 to it. Two tests near the
 * end call the pass's static helpers directly instead of running it.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/GotoElimination.h"

#include <gtest/gtest.h>

#include "AstTreeBuilder.h"
#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {
namespace {

using IntermediateRepresentation::Instruction;

// The pass is handed only the arena and the Gotos list, not the root of the tree. A test therefore
// has to place all its jumps and labels before it calls Eliminate.
class GotoEliminationTest : public testing::Test, protected Testing::AstTreeBuilder {
protected:
    void Eliminate() { GotoElimination::Eliminate(arena, Gotos); }
};

// The jump first moves out of the if and then over S3, so what it skips is guarded twice, once at
// each level. With c1 and c2 both true, S1 runs, %0 becomes true, S2 and S3 are skipped, %0 is
// cleared and S4 runs.
TEST_F(GotoEliminationTest, ForwardGotoOutOfAConditionalBlock) {
    AstAssignment* label = NewLabel(); // %0
    AstOperand* c1 = Local(AggregateType::Bool);
    AstOperand* c2 = Local(AggregateType::Bool);
    // When c1 is false nothing inside the if sets %0, yet the guard around S3 reads it. This
    // assignment gives that path a 0, so S3 runs.
    Assign(Main, label->Destination, Constant(0));
    AstBlock* outer = Block(Main, AstBlockType::If, c1);
    Comment(outer, "S1");
    Goto(outer, label, c2);
    Comment(outer, "S2");
    Comment(Main, "S3");
    Label(Main, label);
    Comment(Main, "S4");
    Eliminate();
    EXPECT_EQ(Body(),
              "%0 = 0\n"
              "if (%1) {\n"
              "  // S1\n"
              "  %0 = %2\n"
              "  if (LogicalNot(%0)) {\n"
              "    // S2\n"
              "  }\n"
              "}\n"
              "if (LogicalNot(%0)) {\n"
              "  // S3\n"
              "}\n"
              "%0 = 0\n"
              "// S4\n");
}

// The second jump has nothing between itself and its label, so no empty guard is made for it. Its
// assignment and the reset at the label still remain.
TEST_F(GotoEliminationTest, ForwardGotoInOneBlockGuardsWhatItSkips) {
    AstAssignment* skipping = NewLabel();
    AstAssignment* adjacent = NewLabel();
    AstOperand* c = Local(AggregateType::Bool);
    Goto(Main, skipping, c);
    Comment(Main, "S1");
    Label(Main, skipping);
    Goto(Main, adjacent, c);
    Label(Main, adjacent);
    Comment(Main, "S2");
    Eliminate();
    EXPECT_EQ(Body(),
              "%0 = %2\n"
              "if (LogicalNot(%0)) {\n"
              "  // S1\n"
              "}\n"
              "%0 = 0\n"
              "%1 = %2\n"
              "%1 = 0\n"
              "// S2\n");
}

// The statements from the label to the jump become the body of a do-while on the temporary. The
// reset stays at the top of the body, so another pass happens only if c sets %0 again; S2 lies
// behind the jump and stays outside.
TEST_F(GotoEliminationTest, BackwardGotoInOneBlockBecomesALoop) {
    AstAssignment* label = NewLabel();
    AstOperand* c = Local(AggregateType::Bool);
    Label(Main, label);
    Comment(Main, "S1");
    Goto(Main, label, c, Instruction::BranchIfTrue, /*isLoop=*/true);
    Comment(Main, "S2");
    Eliminate();
    EXPECT_EQ(Body(),
              "do {\n"
              "  %0 = 0\n"
              "  // S1\n"
              "  %0 = %1\n"
              "} while (%0)\n"
              "// S2\n");
}

// The label opens a loop that already repeats on the same temporary, so that loop is reused
// instead of a second one being nested in it. The jump is the last statement, so control reaches
// the loop test anyway and no LoopContinue is needed. The term is still added, which gives
// LogicalOr(%0, %0): a condition that is the bare temporary does not count as already holding it.
TEST_F(GotoEliminationTest, BackwardGotoClosingALoopOnItsOwnTemporaryAddsNoContinue) {
    AstAssignment* label = NewLabel();
    AstOperand* c = Local(AggregateType::Bool);
    AstBlock* loop = Block(Main, AstBlockType::DoWhile, label->Destination);
    Label(loop, label);
    Comment(loop, "S1");
    Goto(loop, label, c, Instruction::BranchIfTrue, /*isLoop=*/true);
    Eliminate();
    EXPECT_EQ(Body(),
              "do {\n"
              "  %0 = 0\n"
              "  // S1\n"
              "  %0 = %1\n"
              "} while (LogicalOr(%0, %0))\n");
}

// S1 follows the jump, so a LoopContinue has to skip it. Continue in a do-while goes to the loop
// condition, which is why %0 is or-ed into it: with c true and d false the loop would otherwise
// end instead of going back to the label.
TEST_F(GotoEliminationTest, BackwardGotoInsideALoopOnAnotherConditionContinues) {
    AstAssignment* label = NewLabel();
    AstOperand* c = Local(AggregateType::Bool);
    AstOperand* d = Local(AggregateType::Bool);
    AstBlock* loop = Block(Main, AstBlockType::DoWhile, d);
    Label(loop, label);
    Goto(loop, label, c, Instruction::BranchIfTrue, /*isLoop=*/true);
    Comment(loop, "S1");
    Eliminate();
    EXPECT_EQ(Body(),
              "do {\n"
              "  %0 = 0\n"
              "  %0 = %1\n"
              "  if (%0) {\n"
              "    LoopContinue()\n"
              "  }\n"
              "  // S1\n"
              "} while (LogicalOr(%2, %0))\n");
}

// Inside a loop the jump becomes a LoopBreak under its own condition, so S2 needs no guard. Behind
// the loop %0 tells the two exits apart: after the break it is true and S3 is skipped, after a
// normal end on %1 it is false and S3 runs.
TEST_F(GotoEliminationTest, ConditionalGotoOutOfALoopBreaks) {
    AstAssignment* label = NewLabel();
    AstOperand* c = Local(AggregateType::Bool);
    AstOperand* c2 = Local(AggregateType::Bool);
    AstBlock* loop = Block(Main, AstBlockType::DoWhile, c);
    Comment(loop, "S1");
    Goto(loop, label, c2);
    Comment(loop, "S2");
    Comment(Main, "S3");
    Label(Main, label);
    Comment(Main, "S4");
    Eliminate();
    EXPECT_EQ(Body(),
              "do {\n"
              "  // S1\n"
              "  %0 = %2\n"
              "  if (%0) {\n"
              "    LoopBreak()\n"
              "  }\n"
              "  // S2\n"
              "} while (%1)\n"
              "if (LogicalNot(%0)) {\n"
              "  // S3\n"
              "}\n"
              "%0 = 0\n"
              "// S4\n");
}

// One LoopBreak leaves the if and the loop together, so neither S1 nor S2 gets a guard. Nothing
// stands between the loop and the label, so only the reset follows.
TEST_F(GotoEliminationTest, GotoOutOfAnIfInsideALoopLeavesBothAtOnce) {
    AstAssignment* label = NewLabel();
    AstOperand* c = Local(AggregateType::Bool);
    AstOperand* c2 = Local(AggregateType::Bool);
    AstBlock* loop = Block(Main, AstBlockType::DoWhile, c);
    AstBlock* inner = Block(loop, AstBlockType::If, c);
    Goto(inner, label, c2);
    Comment(inner, "S1");
    Comment(loop, "S2");
    Label(Main, label);
    Eliminate();
    EXPECT_EQ(Body(),
              "do {\n"
              "  if (%1) {\n"
              "    %0 = %2\n"
              "    if (%0) {\n"
              "      LoopBreak()\n"
              "    }\n"
              "    // S1\n"
              "  }\n"
              "  // S2\n"
              "} while (%1)\n"
              "%0 = 0\n");
}

// Control that enters the if always jumps over S3, so S3 can run only when c is false and becomes
// the else of that if. S2, in the same block as the jump, still gets the ordinary guard on the
// temporary.
TEST_F(GotoEliminationTest, UnconditionalGotoOutOfAnIfMakesTheFollowingStatementsItsElse) {
    AstAssignment* label = NewLabel();
    AstOperand* c = Local(AggregateType::Bool);
    AstBlock* ifBlock = Block(Main, AstBlockType::If, c);
    Comment(ifBlock, "S1");
    // An unconditional jump has the constant -1 as its condition. It is copied into the temporary
    // and counts as true, so LogicalNot(%0) keeps S2 from running.
    Goto(ifBlock, label, Constant(-1), Instruction::Branch);
    Comment(ifBlock, "S2");
    Comment(Main, "S3");
    Label(Main, label);
    Comment(Main, "S4");
    Eliminate();
    EXPECT_EQ(Body(),
              "if (%1) {\n"
              "  // S1\n"
              "  %0 = -1\n"
              "  if (LogicalNot(%0)) {\n"
              "    // S2\n"
              "  }\n"
              "}\n"
              "else {\n"
              "  // S3\n"
              "}\n"
              "%0 = 0\n"
              "// S4\n");
}

// A jump to a label inside an if must get in even when the if's own condition is false, so %0 is
// or-ed into it. With c2 true and c false, S1 is skipped, LogicalOr(%1, %0) holds, S2 is skipped,
// %0 is cleared, and S3 and S4 run.
TEST_F(GotoEliminationTest, ForwardGotoIntoABranchWidensItsCondition) {
    AstAssignment* label = NewLabel();
    AstOperand* c = Local(AggregateType::Bool);
    AstOperand* c2 = Local(AggregateType::Bool);
    Goto(Main, label, c2);
    Comment(Main, "S1");
    AstBlock* ifBlock = Block(Main, AstBlockType::If, c);
    Comment(ifBlock, "S2");
    Label(ifBlock, label);
    Comment(ifBlock, "S3");
    Comment(Main, "S4");
    Eliminate();
    EXPECT_EQ(Body(),
              "%0 = %2\n"
              "if (LogicalNot(%0)) {\n"
              "  // S1\n"
              "}\n"
              "if (LogicalOr(%1, %0)) {\n"
              "  if (LogicalNot(%0)) {\n"
              "    // S2\n"
              "  }\n"
              "  %0 = 0\n"
              "  // S3\n"
              "}\n"
              "// S4\n");
}

// An else is entered only when its if fails, so the if's condition gains LogicalNot(%0). With c
// and c2 both true, LogicalAnd(%1, LogicalNot(%0)) is false, S1 is passed over and control reaches
// the else, where S2 is skipped.
TEST_F(GotoEliminationTest, ForwardGotoIntoAnElseSkipsItsIf) {
    AstAssignment* label = NewLabel();
    AstOperand* c = Local(AggregateType::Bool);
    AstOperand* c2 = Local(AggregateType::Bool);
    Goto(Main, label, c2);
    Comment(Block(Main, AstBlockType::If, c), "S1");
    AstBlock* elseBlock = Block(Main, AstBlockType::Else);
    Comment(elseBlock, "S2");
    Label(elseBlock, label);
    Eliminate();
    EXPECT_EQ(Body(),
              "%0 = %2\n"
              "if (LogicalAnd(%1, LogicalNot(%0))) {\n"
              "  // S1\n"
              "}\n"
              "else {\n"
              "  if (LogicalNot(%0)) {\n"
              "    // S2\n"
              "  }\n"
              "  %0 = 0\n"
              "}\n");
}

// Both blocks are built with the term that the pass would add, and it must not be added a second
// time. Both labels come first in their blocks, so no inner guards appear either.
TEST_F(GotoEliminationTest, ConditionsThatHoldTheTermAlreadyAreKept) {
    AstAssignment* intoIf = NewLabel();
    AstAssignment* intoElse = NewLabel();
    AstOperand* c = Local(AggregateType::Bool);
    AstOperand* t0 = AstCast<AstOperand>(intoIf->Destination);
    AstOperand* t1 = AstCast<AstOperand>(intoElse->Destination);
    Goto(Main, intoIf, c);
    Label(Block(Main, AstBlockType::If, Op(Instruction::LogicalOr, {c, t0})), intoIf);
    Goto(Main, intoElse, c);
    // This negation is a node built by the test, so it can match the pass's own term only by
    // content, not by pointer. The if stays in the output although it is empty, because the else
    // depends on it.
    Block(Main, AstBlockType::If, Op(Instruction::LogicalAnd, {c, Not(t1)}));
    Label(Block(Main, AstBlockType::Else), intoElse);
    Eliminate();
    EXPECT_EQ(Body(),
              "%0 = %2\n"
              "if (LogicalOr(%2, %0)) {\n"
              "  %0 = 0\n"
              "}\n"
              "%1 = %2\n"
              "if (LogicalAnd(%2, LogicalNot(%1))) {\n"
              "}\n"
              "else {\n"
              "  %1 = 0\n"
              "}\n");
}

// The loop has to start at the if that holds the label, not at the label itself, so S1 comes to
// lie inside it. When c2 is true at the end of a pass, %0 opens the if on the next one whatever c
// is, and the guard skips S1 so that work resumes at the label.
TEST_F(GotoEliminationTest, BackwardGotoIntoAnEarlierBlockLoopsOverIt) {
    AstAssignment* label = NewLabel();
    AstOperand* c = Local(AggregateType::Bool);
    AstOperand* c2 = Local(AggregateType::Bool);
    AstBlock* ifBlock = Block(Main, AstBlockType::If, c);
    Comment(ifBlock, "S1");
    Label(ifBlock, label);
    Comment(ifBlock, "S2");
    Comment(Main, "S3");
    Goto(Main, label, c2, Instruction::BranchIfTrue, /*isLoop=*/true);
    Eliminate();
    EXPECT_EQ(Body(),
              "do {\n"
              "  if (LogicalOr(%1, %0)) {\n"
              "    if (LogicalNot(%0)) {\n"
              "      // S1\n"
              "    }\n"
              "    %0 = 0\n"
              "    // S2\n"
              "  }\n"
              "  // S3\n"
              "  %0 = %2\n"
              "} while (%0)\n");
}

// A jump out of an If into a later block: the Else made on the way swallows
// the label, so the jump turns backwards and becomes a loop.
TEST_F(GotoEliminationTest, UnconditionalGotoOutOfAnIfIntoALaterBlock) {
    AstAssignment* label = NewLabel();
    AstOperand* c = Local(AggregateType::Bool);
    AstOperand* d = Local(AggregateType::Bool);
    AstBlock* first = Block(Main, AstBlockType::If, c);
    Comment(first, "S1");
    Goto(first, label, Constant(-1), Instruction::Branch);
    Comment(first, "S2");
    Comment(Main, "S3");
    AstBlock* second = Block(Main, AstBlockType::If, d);
    Comment(second, "S4");
    Label(second, label);
    Comment(second, "S5");
    Comment(Main, "S6");
    Eliminate();
    // With c true, the first pass runs S1, sets %0 to -1, skips S2 and the whole else, and repeats
    // because %0 is true. On the second pass LogicalAnd(%1, LogicalNot(%0)) is false, so the else
    // is taken: S3 and S4 are skipped, %0 is cleared, S5 and S6 run and the loop ends.
    EXPECT_EQ(Body(),
              "do {\n"
              "  if (LogicalAnd(%1, LogicalNot(%0))) {\n"
              "    // S1\n"
              "    %0 = -1\n"
              "    if (LogicalNot(%0)) {\n"
              "      // S2\n"
              "    }\n"
              "  }\n"
              "  else {\n"
              "    if (LogicalNot(%0)) {\n"
              "      // S3\n"
              "    }\n"
              "    if (LogicalOr(%2, %0)) {\n"
              "      if (LogicalNot(%0)) {\n"
              "        // S4\n"
              "      }\n"
              "      %0 = 0\n"
              "      // S5\n"
              "    }\n"
              "    // S6\n"
              "  }\n"
              "} while (%0)\n");
}

// The jump is first moved out of one block and then into the other, so the rules for both
// directions apply. With c and c2 true, S1, S2 and S3 are each skipped by a guard at their own
// level, and a single reset at the label ends the jump.
TEST_F(GotoEliminationTest, GotoBetweenSiblingBlocks) {
    AstAssignment* label = NewLabel();
    AstOperand* c = Local(AggregateType::Bool);
    AstOperand* c2 = Local(AggregateType::Bool);
    AstBlock* first = Block(Main, AstBlockType::If, c);
    Goto(first, label, c2);
    Comment(first, "S1");
    Comment(Main, "S2");
    AstBlock* second = Block(Main, AstBlockType::If, c);
    Comment(second, "S3");
    Label(second, label);
    Eliminate();
    EXPECT_EQ(Body(),
              "if (%1) {\n"
              "  %0 = %2\n"
              "  if (LogicalNot(%0)) {\n"
              "    // S1\n"
              "  }\n"
              "}\n"
              "if (LogicalNot(%0)) {\n"
              "  // S2\n"
              "}\n"
              "if (LogicalOr(%1, %0)) {\n"
              "  if (LogicalNot(%0)) {\n"
              "    // S3\n"
              "  }\n"
              "  %0 = 0\n"
              "}\n");
}

// Entering an else means narrowing the condition of the if before it. Here a comment precedes the
// else, so there is no such if and the pass throws.
TEST_F(GotoEliminationTest, ElseWithoutAMatchingIfFails) {
    AstAssignment* label = NewLabel();
    AstOperand* c = Local(AggregateType::Bool);
    Goto(Main, label, c);
    Comment(Main, "S1");
    Label(Block(Main, AstBlockType::Else), label);
    try {
        Eliminate();
        // Reached only if Eliminate returns normally. The try block is used because EXPECT_THROW
        // checks the type of an exception but not its message.
        FAIL();
    } catch (const Common::InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "Found an else without a matching if.");
    }
}

// Main has level 1 and each nesting step adds one, so b, inside a inside Main, has level 3.
// DirectlyRelated takes two blocks with their levels and holds when one encloses the other, in
// either argument order; neither a block with itself nor c with its sibling's child counts.
TEST_F(GotoEliminationTest, BackwardsPathAndRelations) {
    AstBlock* a = Block(Main, AstBlockType::If, Constant(1));
    AstBlock* b = Block(a, AstBlockType::DoWhile, Constant(1));
    AstBlock* c = Block(Main, AstBlockType::If, Constant(1));
    EXPECT_EQ(GotoElimination::Level(Main), 1);
    EXPECT_EQ(GotoElimination::Level(b), 3);
    EXPECT_TRUE(GotoElimination::DirectlyRelated(b, Main, 3, 1));
    EXPECT_TRUE(GotoElimination::DirectlyRelated(a, b, 2, 3));
    EXPECT_FALSE(GotoElimination::DirectlyRelated(c, b, 2, 3));
    EXPECT_FALSE(GotoElimination::DirectlyRelated(a, a, 2, 2));
    // The path runs from the inner block outwards and leaves out the outer one, hence b, a without
    // Main. Equal blocks give an empty path, and an upper block that does not enclose the lower
    // one is an error.
    EXPECT_EQ(GotoElimination::BackwardsPath(Main, b), (std::vector<AstBlock*>{b, a}));
    EXPECT_TRUE(GotoElimination::BackwardsPath(b, b).empty());
    EXPECT_THROW(GotoElimination::BackwardsPath(c, b), Common::InvalidOperationException);
}

// Two calls of Not(t) must compare equal by operation and operand, since conditions are negated
// anew whenever they are needed.
TEST_F(GotoEliminationTest, NegationsMadeAtDifferentTimesAreTheSameCondition) {
    AstOperand* t = Local(AggregateType::Bool);
    AstOperand* u = Local(AggregateType::Bool);
    EXPECT_TRUE(GotoElimination::IsSameCond(Not(t), Not(t)));
    EXPECT_FALSE(GotoElimination::IsSameCond(Not(t), Not(u)));
    EXPECT_FALSE(GotoElimination::IsSameCond(Not(t), t));
    EXPECT_TRUE(GotoElimination::IsSameCond(t, t));
    // Only the right operands of the two-source chain count.
    AstOperation* chain = Op(Instruction::LogicalOr, {Op(Instruction::LogicalOr, {u, t}), u});
    // The right operands of this chain are u on the outer node and t on the inner one, so t is
    // found one level down. The search needs nodes of the requested operation: asking for
    // LogicalAnd finds nothing, and neither does a plain operand.
    EXPECT_TRUE(GotoElimination::ContainsCondComb(chain, Instruction::LogicalOr, t));
    EXPECT_FALSE(GotoElimination::ContainsCondComb(chain, Instruction::LogicalAnd, t));
    EXPECT_FALSE(GotoElimination::ContainsCondComb(t, Instruction::LogicalOr, t));
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::StructuredIr
