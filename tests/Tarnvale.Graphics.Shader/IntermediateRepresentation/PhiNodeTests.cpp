/*
 * Checks how a PhiNode pairs each source with the block it comes from and keeps the use links of
 * locals in step with its sources. Sources enter through AddSource together with their block;
 * SetSource and ReplaceSource later change the operand but not the block. A local read through
 * several blocks lists the phi once, and loses that use only when no source holds it any more.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"

#include <gtest/gtest.h>

#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h" // the node interface

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {
namespace {

class PhiNodeTest : public ::testing::Test {
protected:
    // Declared first because the members below allocate from it in their initialisers, and C++
    // initialises members in declaration order.
    Common::Arena arena;
    BasicBlock* b0 = BasicBlock::New(arena);
    BasicBlock* b1 = BasicBlock::New(arena);
    Operand* dest = OperandHelper::LocalVariable(arena);
    Operand* x = OperandHelper::LocalVariable(arena);
    Operand* y = OperandHelper::LocalVariable(arena);
};

TEST_F(PhiNodeTest, OneSourcePerBlockTheFirstWins) {
    PhiNode* phi = PhiNode::New(arena, dest);
    EXPECT_EQ(dest->AssigningNode, phi);
    phi->AddSource(b0, x);
    // A second source for the same block is dropped without an error, and y must not gain a use
    // from the ignored call.
    phi->AddSource(b0, y);
    EXPECT_EQ(phi->SourcesCount(), 1);
    EXPECT_EQ(phi->GetSource(0), x);
    EXPECT_TRUE(y->UseNodes.Empty());
    EXPECT_TRUE(x->UseNodes.Contains(phi));
    EXPECT_TRUE(phi->SourceBlocks.Contains(b0));
    EXPECT_EQ(phi->GetBlock(0), b0);
}

TEST_F(PhiNodeTest, SetSourceKeepsTheBlockAndTheSharedUse) {
    PhiNode* phi = PhiNode::New(arena, dest);
    phi->AddSource(b0, x);
    phi->AddSource(b1, x);
    EXPECT_EQ(x->UseNodes.Count(), 1u);
    // Sources go from {x, x} to {y, x}, then {y, y}, then {null, y}. The checks after each step
    // follow which local is still read.
    phi->SetSource(0, y);
    EXPECT_EQ(phi->GetBlock(0), b0);
    EXPECT_TRUE(x->UseNodes.Contains(phi)); // source 1 still reads x
    EXPECT_TRUE(y->UseNodes.Contains(phi));
    phi->SetSource(1, y);
    EXPECT_TRUE(x->UseNodes.Empty());
    phi->SetSource(0, nullptr);
    EXPECT_TRUE(y->UseNodes.Contains(phi));
}

TEST_F(PhiNodeTest, ReplaceSourceSwapsEveryHolderAndMovesTheUseOnce) {
    PhiNode* phi = PhiNode::New(arena, dest);
    // Reserving makes room but no sources: the first AddSource still lands at index 0 and the
    // third at index 2.
    phi->ReserveSources(3);
    BasicBlock* b2 = BasicBlock::New(arena);
    phi->AddSource(b0, x);
    phi->AddSource(b1, y);
    phi->AddSource(b2, x);
    INode* node = phi;
    // Turns {x, y, x} into {y, y, y}. The phi already used y, so y must not list it a second time.
    node->ReplaceSource(x, y);
    EXPECT_EQ(phi->GetSource(0), y);
    EXPECT_EQ(phi->GetSource(2), y);
    EXPECT_EQ(phi->GetBlock(2), b2);
    EXPECT_TRUE(x->UseNodes.Empty());
    EXPECT_EQ(y->UseNodes.ToVector(), std::vector<INode*>{phi});
    node->ReplaceSource(x, dest); // held by no source: nothing changes
    EXPECT_TRUE(dest->UseNodes.Empty());
}

TEST_F(PhiNodeTest, IndexChecks) {
    PhiNode* phi = PhiNode::New(arena, dest);
    phi->AddSource(b0, x);
    EXPECT_EQ(phi->DestsCount(), 1);
    EXPECT_EQ(phi->GetDest(0), dest);
    // A phi reports a bad index with ArgumentOutOfRangeException, whereas Operation uses
    // IndexOutOfRangeException, so callers cannot treat the two alike.
    EXPECT_THROW(phi->GetDest(1), Common::ArgumentOutOfRangeException);
    EXPECT_THROW(phi->GetSource(1), Common::ArgumentOutOfRangeException);
    EXPECT_THROW(phi->GetSource(-1), Common::ArgumentOutOfRangeException);
    EXPECT_THROW(phi->SetSource(1, y), Common::ArgumentOutOfRangeException);
    EXPECT_THROW(phi->GetBlock(1), Common::ArgumentOutOfRangeException);
    // AddSource refuses null although SetSource accepts it.
    EXPECT_THROW(phi->AddSource(b1, nullptr), Common::ArgumentException);
    EXPECT_THROW(PhiNode::New(arena, nullptr), Common::ArgumentException);
    // The check above has shown that this call throws; this one pins the message text, including
    // the parameter name.
    try {
        phi->GetDest(1);
    } catch (const Common::ArgumentOutOfRangeException& error) {
        EXPECT_EQ(error.Message(), "Specified argument was out of the range of valid values. (Parameter 'index')");
    }
    // DestsCount follows the public Dest field, so clearing the field is enough to make it 0.
    phi->Dest = nullptr;
    EXPECT_EQ(phi->DestsCount(), 0);
}

TEST_F(PhiNodeTest, AssignDestRecordsOnlyLocals) {
    PhiNode* phi = PhiNode::New(arena, dest);
    Operand* label = OperandHelper::Label(arena);
    // AssignDest hands its argument back, so it can be used inside an expression. The writer is
    // recorded for a local, but a label passes through unchanged.
    EXPECT_EQ(phi->AssignDest(x), x);
    EXPECT_EQ(x->AssigningNode, phi);
    EXPECT_EQ(phi->AssignDest(label), label);
    EXPECT_EQ(label->AssigningNode, nullptr);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
