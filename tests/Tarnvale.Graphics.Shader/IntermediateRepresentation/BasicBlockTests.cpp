/*
 * Tests how a basic block keeps its node list and its links to other blocks consistent. Append has
 * to respect an instruction that ends the block, and changing a successor has to update the
 * predecessor list of the blocks concerned. The NodeList tests work on the list below that: a node
 * carries its own links and belongs to at most one list, which decides when adding or removing it
 * is refused. Nodes and blocks are made in an arena, and the tests never free them one by one.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"

#include <gtest/gtest.h>

#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {
namespace {

// googletest builds a new fixture object for each test, so block starts out empty and unlinked
// every time.
class BasicBlockTest : public ::testing::Test {
protected:
    Operation* Op(Instruction inst) { return Operation::New(arena, inst, nullptr); }
    // Copies the list into a vector of pointers, so that order and identity can be compared in one
    // assertion.
    static std::vector<INode*> Nodes(const BasicBlock* block) {
        return std::vector<INode*>(block->Operations.begin(), block->Operations.end());
    }

    // Must be declared before block: members are initialised in declaration order, and the
    // initialiser of block allocates from this arena.
    Common::Arena arena;
    BasicBlock* block = BasicBlock::New(arena);
};

TEST_F(BasicBlockTest, AppendStaysBeforeABlockEndingInstruction) {
    Operation* first = Op(Instruction::Copy);
    block->Append(first);
    EXPECT_EQ(Nodes(block), std::vector<INode*>{first});

    Operation* second = Op(Instruction::Copy);
    block->Append(second);
    EXPECT_EQ(Nodes(block), (std::vector<INode*>{first, second}));

    Operation* branch = Op(Instruction::BranchIfTrue);
    // Put in with the list's own AddLast, which goes to the very end. Append is then tested
    // against a block that already has its ending branch.
    block->Operations.AddLast(branch);
    Operation* third = Op(Instruction::Copy);
    block->Append(third);
    EXPECT_EQ(Nodes(block), (std::vector<INode*>{first, second, third, branch}));
    EXPECT_EQ(block->GetLastOp(), branch);

    BasicBlock* empty = BasicBlock::New(arena);
    EXPECT_EQ(empty->GetLastOp(), nullptr);
}

// A type flag makes the value a different instruction for this check: Branch counts as control
// flow, Branch | FP32 does not. Code that sets flags on such an instruction would lose the
// block-ending treatment.
TEST_F(BasicBlockTest, ControlFlowInstructionsAreComparedWhole) {
    for (Instruction inst : {Instruction::Branch, Instruction::BranchIfFalse, Instruction::BranchIfTrue,
                             Instruction::Discard, Instruction::Return}) {
        EXPECT_TRUE(BasicBlock::IsControlFlowInst(inst)) << InstructionName(inst);
        EXPECT_FALSE(BasicBlock::IsControlFlowInst(inst | Instruction::FP32)) << InstructionName(inst);
    }
    EXPECT_FALSE(BasicBlock::IsControlFlowInst(Instruction::Call));
    EXPECT_FALSE(BasicBlock::IsControlFlowInst(Instruction::MarkLabel));

    // A phi at the end is no control-flow node.
    PhiNode* phi = PhiNode::New(arena, OperandHelper::LocalVariable(arena));
    block->Operations.AddLast(phi);
    Operation* copy = Op(Instruction::Copy);
    block->Append(copy);
    EXPECT_EQ(block->GetLastOp(), copy);
}

TEST_F(BasicBlockTest, SuccessorLinksKeepPredecessorListsInStep) {
    BasicBlock* a = BasicBlock::New(arena);
    BasicBlock* b = BasicBlock::New(arena);
    block->SetNext(a);
    block->SetBranch(a); // two edges to one block: listed twice
    EXPECT_EQ(a->Predecessors.size(), 2u);
    // Replacing the branch target takes away one of the two entries in a, not both, because the
    // edge made by SetNext still stands.
    block->SetBranch(b);
    EXPECT_EQ(std::vector<BasicBlock*>(a->Predecessors.begin(), a->Predecessors.end()),
              std::vector<BasicBlock*>{block});
    EXPECT_EQ(b->Predecessors.front(), block);
    EXPECT_EQ(block->Branch(), b);
    block->SetNext(nullptr);
    EXPECT_TRUE(a->Predecessors.empty());
    EXPECT_EQ(block->Next(), nullptr);
    // With no old successor there is nothing to unlink; the new one gains a predecessor entry and
    // is returned.
    EXPECT_EQ(block->AddSuccessor(nullptr, a), a);
    EXPECT_EQ(a->Predecessors.size(), 1u);
}

// Builds d, a, b, c by way of [c], [a, c], [a, b, c] and [d, a, b, c], then removes from the
// middle, the tail and the head to reach the different relinking cases.
TEST(NodeList, PositionsSurviveChangesElsewhere) {
    Common::Arena arena;
    BasicBlock* block = BasicBlock::New(arena);
    NodeList& list = block->Operations;
    Operation* a = Operation::New(arena, Instruction::Copy, nullptr);
    Operation* b = Operation::New(arena, Instruction::Copy, nullptr);
    Operation* c = Operation::New(arena, Instruction::Copy, nullptr);
    Operation* d = Operation::New(arena, Instruction::Copy, nullptr);
    list.AddLast(c);
    list.AddFirst(a);
    list.AddAfter(a, b);
    list.AddBefore(a, d);
    EXPECT_EQ(list.Count(), 4u);
    EXPECT_EQ(list.First(), d);
    EXPECT_EQ(a->PreviousNode(), d);
    EXPECT_EQ(b->NextNode(), c);
    list.Remove(a);
    // Removal clears the owner and the links of the node, so a detached node can be told apart
    // from one still in a list.
    EXPECT_EQ(a->List(), nullptr);
    EXPECT_EQ(a->NextNode(), nullptr);
    EXPECT_EQ(d->NextNode(), b);
    EXPECT_EQ(b->PreviousNode(), d);
    list.Remove(c);
    EXPECT_EQ(list.Last(), b);
    list.Remove(d);
    EXPECT_EQ(list.First(), b);
    EXPECT_EQ(list.Count(), 1u);

    // Here b is still a member, so adding it again is refused; a second insertion would overwrite
    // the links that hold the list together.
    EXPECT_THROW(list.AddLast(b), Common::InvalidOperationException);
    EXPECT_THROW(list.Remove(a), Common::InvalidOperationException);
    // The anchor a was removed above, so it gives no position to insert at.
    EXPECT_THROW(list.AddBefore(a, c), Common::InvalidOperationException);
    BasicBlock* other = BasicBlock::New(arena);
    // Membership is checked against the particular list: b belongs to list, so other may neither
    // add nor remove it.
    EXPECT_THROW(other->Operations.AddLast(b), Common::InvalidOperationException);
    EXPECT_THROW(other->Operations.Remove(b), Common::InvalidOperationException);
    EXPECT_THROW(list.AddLast(nullptr), Common::ArgumentException);
}

// Remove clears the next link of the node, so the loop can reach the five nodes only if the
// iterator does not depend on that link after the body has run.
TEST(NodeList, TheCurrentNodeMayBeRemovedWhileIterating) {
    Common::Arena arena;
    NodeList& list = BasicBlock::New(arena)->Operations;
    std::vector<INode*> all;
    for (int i = 0; i < 5; ++i) {
        all.push_back(Operation::New(arena, Instruction::Copy, nullptr));
        list.AddLast(all.back());
    }
    std::vector<INode*> visited;
    for (INode* node : list) {
        visited.push_back(node);
        list.Remove(node);
    }
    EXPECT_EQ(visited, all);
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
