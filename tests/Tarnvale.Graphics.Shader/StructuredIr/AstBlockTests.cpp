/*
 * Checks the structured tree: blocks that own an ordered list of child nodes, and the Uses and
 * Defs links that locals keep to the nodes reading or writing them. Attaching a node sets its
 * parent and list position, which AstHelper relies on to find its neighbours, and removing it
 * clears both. Conditions, assignments and operations add and drop the links as their operands
 * change; constants get none. Invalid attachments throw, and the tests then check that both blocks
 * are unchanged.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlock.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredFunction.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;

class AstModelTest : public testing::Test {
protected:
    // Each call gives a separate operand with the same value 0, so the tests tell locals apart by
    // pointer.
    AstOperand* Local() { return arena.New<AstOperand>(arena, OperandType::LocalVariable, 0); }
    AstOperand* Constant(int32_t value) { return arena.New<AstOperand>(arena, OperandType::Constant, value); }
    // Passes the full size as the number of inputs, so each source counts as read. The test with
    // outputs builds its operation directly instead.
    AstOperation* Op(Instruction inst, std::vector<IAstNode*> sources) {
        return arena.New<AstOperation>(arena, inst, StorageKind::None, false, sources,
                                       static_cast<int32_t>(sources.size()));
    }
    AstBlock* Block(AstBlockType type = AstBlockType::If, IAstNode* condition = nullptr) {
        return arena.New<AstBlock>(type, condition);
    }
    static std::vector<IAstNode*> Children(const AstBlock& block) { return {block.begin(), block.end()}; }

    Common::Arena arena;
};

TEST_F(AstModelTest, InsertionsAttachAndRemoveDetaches) {
    AstBlock* block = Block(AstBlockType::Main);
    AstOperand* a = Constant(1);
    AstOperand* b = Constant(2);
    AstOperand* c = Constant(3);
    AstOperand* d = Constant(4);
    // The list grows as b, then a b, then a b d, then a b c d, so insertion at both ends and on
    // either side of a child is covered.
    block->AddLast(b);
    block->AddFirst(a);
    block->AddAfter(b, d);
    block->AddBefore(d, c);
    EXPECT_EQ(Children(*block), (std::vector<IAstNode*>{a, b, c, d}));
    EXPECT_EQ(block->Count(), 4);
    EXPECT_EQ(block->First(), a);
    EXPECT_EQ(block->Last(), d);
    EXPECT_EQ(c->Parent(), block);
    // The node keeps a pointer to its own list entry. That is how its neighbours can be found
    // without searching the block.
    EXPECT_EQ(c->LLNode()->Value, c);
    EXPECT_EQ(AstHelper::Next(b), c);
    EXPECT_EQ(AstHelper::Previous(b), a);
    EXPECT_EQ(AstHelper::Previous(a), nullptr);
    EXPECT_EQ(AstHelper::Next(d), nullptr);

    // Takes a child from the middle. Parent and list entry must both be cleared, because a node
    // that still has a parent cannot be attached again.
    block->Remove(b);
    EXPECT_EQ(b->Parent(), nullptr);
    EXPECT_EQ(b->LLNode(), nullptr);
    EXPECT_EQ(Children(*block), (std::vector<IAstNode*>{a, c, d}));
    // Removing the head and then the tail leaves c as the single child, so First and Last must
    // both move to it.
    block->Remove(a);
    block->Remove(d);
    EXPECT_EQ(Children(*block), (std::vector<IAstNode*>{c}));
    EXPECT_EQ(block->First(), c);
    EXPECT_EQ(block->Last(), c);
    // A detached node has no position, so asking for its neighbour is an error. That differs from
    // the last child of a block, where Next returns null.
    EXPECT_THROW(AstHelper::Next(a), Common::ArgumentException);
}

TEST_F(AstModelTest, AttachingAnAttachedNodeFailsAndChangesNothing) {
    AstBlock* first = Block(AstBlockType::Main);
    AstBlock* second = Block(AstBlockType::Main);
    AstOperand* node = Constant(1);
    first->AddLast(node);
    try {
        // The check has to come before any linking: a node placed in two lists would have only one
        // parent and one list entry to describe both.
        second->AddLast(node);
        FAIL();
    } catch (const Common::ArgumentException& e) {
        EXPECT_EQ(e.Message(), "Node already belongs to a block.");
    }
    EXPECT_EQ(node->Parent(), first);
    EXPECT_EQ(second->Count(), 0);
    EXPECT_EQ(first->Count(), 1);
    // The position of AddBefore / AddAfter must be a child of the block.
    EXPECT_THROW(second->AddAfter(node, Constant(2)), Common::ArgumentException);
    // Removal must go through the block that holds the node, even though the node itself knows its
    // parent.
    EXPECT_THROW(second->Remove(node), Common::ArgumentException);
    // No cycles.
    AstBlock* inner = Block();
    first->AddLast(inner);
    EXPECT_THROW(inner->AddLast(inner), Common::ArgumentException);
    AstBlock* root = Block(AstBlockType::Main);
    root->AddLast(second);
    // root has no parent, so the rule about attached nodes does not refuse it. The call fails
    // because second already lies below root, and the link would close a loop.
    EXPECT_THROW(second->AddLast(root), Common::ArgumentException);
}

TEST_F(AstModelTest, ConditionIsAUseOnlyOfLocals) {
    AstOperand* c = Local();
    AstOperand* k = Constant(1);
    AstBlock* block = Block(AstBlockType::If, c);
    EXPECT_EQ(c->Uses.ToVector(), (std::vector<IAstNode*>{block}));
    // Replacing the condition ends the block's use of the old local. The constant that takes its
    // place records nothing.
    block->SetCondition(k);
    EXPECT_TRUE(c->Uses.Empty());
    EXPECT_TRUE(k->Uses.Empty());
}

TEST_F(AstModelTest, AndConditionBuildsALeftLeaningChain) {
    AstOperand* c = Local();
    AstOperand* a = Local();
    AstOperand* b = Local();
    AstBlock* block = Block(AstBlockType::If, c);
    // Each call wraps the whole current condition as the left operand and puts the new one on the
    // right. Starting from c, the two calls give ((c and a) and b), which is why the walk below
    // goes down through source 0.
    block->AndCondition(arena, a);
    block->AndCondition(arena, b);
    auto* outer = AstCast<AstOperation>(block->Condition());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->Inst, Instruction::LogicalAnd);
    EXPECT_EQ(outer->GetSource(1), b);
    auto* inner = AstCast<AstOperation>(outer->GetSource(0));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Inst, Instruction::LogicalAnd);
    EXPECT_EQ(inner->GetSource(0), c);
    EXPECT_EQ(inner->GetSource(1), a);
    // The block reads the chain, the operations read the locals.
    EXPECT_EQ(c->Uses.ToVector(), (std::vector<IAstNode*>{inner}));
    // The use of c has moved from the block to the inner operation. If the block kept it, c would
    // seem to have a reader that no longer refers to it directly.
    EXPECT_EQ(b->Uses.ToVector(), (std::vector<IAstNode*>{outer}));

    // Wraps the existing chain in the same way, so the new top node is a LogicalOr.
    block->OrCondition(arena, a);
    EXPECT_EQ(AstCast<AstOperation>(block->Condition())->Inst, Instruction::LogicalOr);
}

TEST_F(AstModelTest, InverseCondNeverFolds) {
    AstOperand* c = Local();
    AstOperation* once = AstHelper::InverseCond(arena, c);
    // Inverting an inverted condition adds a second LogicalNot around the first instead of
    // returning c. Callers that want the shorter form have to look for it themselves.
    AstOperation* twice = AstHelper::InverseCond(arena, once);
    EXPECT_EQ(twice->Inst, Instruction::LogicalNot);
    EXPECT_EQ(twice->GetSource(0), once);
    EXPECT_EQ(once->GetSource(0), c);
}

TEST_F(AstModelTest, AssignmentUsesItsSourceAndDefinesItsDestination) {
    AstOperand* x = Local();
    AstOperand* y = Local();
    AstOperand* z = Local();
    auto* assignment = arena.New<AstAssignment>(x, y);
    EXPECT_EQ(x->Defs.ToVector(), (std::vector<IAstNode*>{assignment}));
    EXPECT_EQ(y->Uses.ToVector(), (std::vector<IAstNode*>{assignment}));
    // Moves the use from y to z. The destination link of x belongs to the other side and is not
    // involved.
    assignment->SetSource(z);
    EXPECT_TRUE(y->Uses.Empty());
    EXPECT_EQ(z->Uses.ToVector(), (std::vector<IAstNode*>{assignment}));
    // Non-locals keep no links.
    AstOperand* k = Constant(3);
    // A constant as destination is accepted but gets no Defs entry.
    arena.New<AstAssignment>(k, Constant(4));
    EXPECT_TRUE(k->Defs.Empty());
}

TEST_F(AstModelTest, OperationSourcesBeyondTheInputsAreDefinitions) {
    AstOperand* in = Local();
    AstOperand* out = Local();
    std::array<IAstNode*, 2> sources{in, out};
    // The last argument is the number of inputs. With 1, entry 0 is read and counts as a use of
    // in, while entry 1 is written and counts as a definition of out.
    auto* op = arena.New<AstOperation>(arena, Instruction::Call, StorageKind::None, false, sources, 1);
    EXPECT_EQ(in->Uses.ToVector(), (std::vector<IAstNode*>{op}));
    EXPECT_TRUE(out->Uses.Empty());
    EXPECT_EQ(out->Defs.ToVector(), (std::vector<IAstNode*>{op}));
    // GetSource indexes inputs and outputs as one list, so index 1 would still be valid and 2 is
    // the first one past the end.
    EXPECT_THROW(op->GetSource(2), Common::IndexOutOfRangeException);
}

TEST_F(AstModelTest, SetSourceKeepsTheUseWhileAnotherEntryReadsTheLocal) {
    AstOperand* v = Local();
    AstOperand* e = Local();
    AstOperation* op = Op(Instruction::Add, {v, v});
    EXPECT_EQ(v->Uses.Count(), 1u);
    // Entries go from {v, v} to {e, v}. v was recorded once for both, so its use may end only with
    // the second replacement.
    op->SetSource(0, e);
    EXPECT_EQ(v->Uses.ToVector(), (std::vector<IAstNode*>{op}));
    op->SetSource(1, e);
    EXPECT_TRUE(v->Uses.Empty());
    EXPECT_EQ(e->Uses.ToVector(), (std::vector<IAstNode*>{op}));
}

TEST_F(AstModelTest, GetVectorTypeCountsTheMaskBits) {
    AstOperation* op = Op(Instruction::TextureSample, {});
    // Index acts as a component mask here. Three bits are set, so the result is Vector3, and the
    // gap at bit 2 makes no difference.
    op->Index = 0b1011;
    EXPECT_EQ(op->GetVectorType(AggregateType::FP32), AggregateType::FP32 | AggregateType::Vector3);
    // A single component gives the plain scalar type with no vector flag, whichever bit is set.
    op->Index = 0b0100;
    EXPECT_EQ(op->GetVectorType(AggregateType::FP32), AggregateType::FP32);
    op->Index = 0b1111;
    EXPECT_EQ(op->GetVectorType(AggregateType::S32), AggregateType::S32 | AggregateType::Vector4);
    op->Index = 0b0011;
    EXPECT_EQ(op->GetVectorType(AggregateType::U32), AggregateType::U32 | AggregateType::Vector2);
}

TEST_F(AstModelTest, TextureOperationReadsEverySourceAndKeepsItsBindings) {
    AstOperand* u = Local();
    AstOperand* v = Local();
    std::array<IAstNode*, 2> sources{u, v};
    // The numbers are set 0, binding 3, sampler set and binding -1 for none, and the component
    // mask 0b1111, which ends up in Index.
    auto* op = arena.New<AstTextureOperation>(arena, Instruction::TextureSample, SamplerType::Texture2D,
                                              TextureFormat::Unknown, IntermediateRepresentation::TextureFlags::None,
                                              0, 3, -1, -1, 0b1111, sources);
    EXPECT_EQ(op->StorageKind, StorageKind::None);
    EXPECT_EQ(op->Index, 0b1111);
    EXPECT_EQ(op->GetTextureSetAndBinding(), SetBindingPair(0, 3));
    EXPECT_EQ(op->GetSamplerSetAndBinding(), SetBindingPair(-1, -1));
    // No input count is passed to this constructor, so both sources count as read.
    EXPECT_EQ(u->Uses.Count(), 1u);
    EXPECT_EQ(v->Uses.Count(), 1u);
    EXPECT_NE(AstCast<AstOperation>(op), nullptr);
    // AstCast returns null on a type mismatch: a texture operation is also an AstOperation, but a
    // plain Add is not a texture operation.
    EXPECT_EQ(AstCast<AstTextureOperation>(static_cast<IAstNode*>(Op(Instruction::Add, {}))), nullptr);
}

// Input and output arguments share one numbering. With two inputs and one output, indices 0 and 1
// are inputs, 2 is the first output, and 3 is out of range.
TEST_F(AstModelTest, ArgumentTypesRunOnIntoTheOutputs) {
    StructuredFunction function(arena, Block(AstBlockType::Main), "fun0", AggregateType::Void,
                                {AggregateType::S32, AggregateType::FP32}, {AggregateType::U32});
    EXPECT_EQ(function.GetArgumentType(1), AggregateType::FP32);
    EXPECT_EQ(function.GetArgumentType(2), AggregateType::U32);
    EXPECT_THROW(function.GetArgumentType(3), Common::IndexOutOfRangeException);
    EXPECT_THROW(function.GetArgumentType(-1), Common::IndexOutOfRangeException);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::StructuredIr
