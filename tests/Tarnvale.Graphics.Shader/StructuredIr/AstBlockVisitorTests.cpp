/*
 * Checks the order in which a visitor walks nested blocks: the operands it yields, the moments it
 * reports entering and leaving a block, and whether the walk survives removal of the node just
 * yielded. Each test builds a tree under main with Node and Block, and Walk flattens the traversal
 * into one string to compare. A nested block is recognised in that string by the constant in its
 * condition.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlockVisitor.h"

#include <gtest/gtest.h>

#include <string>

#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {
namespace {

using IntermediateRepresentation::OperandType;

// Walks the tree and writes "+" and "-" for the entered and left blocks (by
// their condition's value) and the value of every yielded operand.
class AstBlockVisitorTest : public testing::Test {
protected:
    AstOperand* Node(int32_t value) { return arena.New<AstOperand>(arena, OperandType::Constant, value); }
    AstBlock* Block(AstBlock* parent, int32_t id) {
        auto* block = arena.New<AstBlock>(AstBlockType::If, Node(id));
        parent->AddLast(block);
        return block;
    }

    std::string Walk(bool removeYielded = false) {
        std::string trace;
        AstBlockVisitor visitor(main);
        auto id = [](const BlockVisitationEventArgs& args) {
            // Works for nested blocks because Block gives them a constant condition. The main
            // block has a null condition, and the expected traces hold no event for it.
            return std::to_string(AstCast<AstOperand>(args.Block->Condition())->Value);
        };
        visitor.BlockEntered.push_back(
            [&](AstBlockVisitor& v, const BlockVisitationEventArgs& args) {
                EXPECT_EQ(v.Block, args.Block);
                trace += "+" + id(args) + " ";
            });
        visitor.BlockLeft.push_back(
            [&](AstBlockVisitor& v, const BlockVisitationEventArgs& args) {
                EXPECT_EQ(v.Block, args.Block);
                trace += "-" + id(args) + " ";
            });
        // A second handler on the same event: its mark must follow the text of the first, so "-10
        // ' " shows that handlers run in the order they were added.
        visitor.BlockLeft.push_back([&](AstBlockVisitor&, const BlockVisitationEventArgs&) { trace += "' "; });
        for (IAstNode* node : visitor.Visit()) {
            // By the time a node is yielded, the visitor has already moved to the block that holds
            // it; the removal below relies on this.
            EXPECT_EQ(node->Parent(), visitor.Block);
            trace += std::to_string(AstCast<AstOperand>(node)->Value) + " ";
            if (removeYielded) {
                visitor.Block->Remove(node);
            }
        }
        // After the last node every nested block has been left, so the current block is main
        // again, even when the tree ends inside a nested block.
        EXPECT_EQ(visitor.Block, main);
        return trace;
    }

    Common::Arena arena;
    AstBlock* main = arena.New<AstBlock>(AstBlockType::Main, nullptr);
};

TEST_F(AstBlockVisitorTest, EmptyMainBlockYieldsNothing) {
    EXPECT_EQ(Walk(), "");
}

TEST_F(AstBlockVisitorTest, EmptyBlockIsEnteredAndLeft) {
    Block(main, 10);
    EXPECT_EQ(Walk(), "+10 -10 ' ");
}

TEST_F(AstBlockVisitorTest, NestedBlocksEndingTogetherAreLeftInnerFirst) {
    main->AddLast(Node(1));
    AstBlock* outer = Block(main, 10);
    outer->AddLast(Node(2));
    AstBlock* inner = Block(outer, 20);
    inner->AddLast(Node(3));
    main->AddLast(Node(4));
    Block(main, 30)->AddLast(Node(5));
    EXPECT_EQ(Walk(), "1 +10 2 +20 3 -20 ' -10 ' 4 +30 5 -30 ' ");
}

TEST_F(AstBlockVisitorTest, BlockOpeningWithABlockEntersBoth) {
    AstBlock* outer = Block(main, 10);
    Block(outer, 20)->AddLast(Node(1));
    outer->AddLast(Node(2));
    EXPECT_EQ(Walk(), "+10 +20 1 -20 ' 2 -10 ' ");
}

TEST_F(AstBlockVisitorTest, RemovingTheYieldedNodeKeepsTheWalkGoing) {
    main->AddLast(Node(1));
    AstBlock* block = Block(main, 10);
    block->AddLast(Node(2));
    block->AddLast(Node(3));
    main->AddLast(Node(4));
    EXPECT_EQ(Walk(/*removeYielded=*/true), "1 +10 2 3 -10 ' 4 ");
    // Only yielded operands are removed. Block 10 is reported through events and not yielded, so
    // it is the one node left in main.
    EXPECT_EQ(main->Count(), 1);
    EXPECT_EQ(block->Count(), 0);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::StructuredIr
