/*
 * Checks the comparison, look-through and unlinking helpers that work on the shader IR, using
 * small graphs built by hand. The plain fixture gives each test a fresh arena and builder; a
 * derived one adds five linked blocks in which the same condition is tested twice, and its tests
 * insert phis and ask what value is seen from a given block. The answers rest on how the blocks
 * are linked and on what their last operations test, so both must be in place before a lookup.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"

#include <gtest/gtest.h>

#include "Tarnvale.Graphics.Shader/Translation/PassTestSupport.h" // test helper

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;
using Testing::IrBuilder;
using IoVariable = IrBuilder::IoVariable;

class UtilsTest : public ::testing::Test {
protected:
    Common::Arena arena_;
    // ir_ keeps a reference to arena_, so arena_ has to be declared, and thus built, first.
    IrBuilder ir_{arena_};
};

TEST_F(UtilsTest, ConstantsOfEqualValueAreTheSameOperandLocalsNever) {
    Operand* local = ir_.Local();
    EXPECT_TRUE(Utils::IsSameOperand(ir_.Const(5), ir_.Const(5)));
    EXPECT_FALSE(Utils::IsSameOperand(ir_.Const(5), ir_.Const(6)));
    EXPECT_TRUE(Utils::IsSameOperand(ir_.Cbuf(1, 4), ir_.Cbuf(1, 4)));
    EXPECT_FALSE(Utils::IsSameOperand(ir_.Cbuf(1, 4), ir_.Cbuf(2, 4)));
    EXPECT_FALSE(Utils::IsSameOperand(ir_.Local(), ir_.Local()));
    EXPECT_TRUE(Utils::IsSameOperand(local, local));
    EXPECT_FALSE(Utils::IsSameOperand(ir_.Undef(), ir_.Undef()));
    EXPECT_FALSE(Utils::IsSameOperand(ir_.Arg(0), ir_.Arg(0)));
    EXPECT_FALSE(Utils::IsSameOperand(ir_.Const(0), ir_.Arg(0)));
}

TEST_F(UtilsTest, SourcesComparedPairwise) {
    auto* block = ir_.AddBlock();
    Operand* x = ir_.Local();
    Operation* a = ir_.EmitOp(block, Instruction::Add, {x, ir_.Const(1)});
    Operation* b = ir_.EmitOp(block, Instruction::Add, {x, ir_.Const(1)});
    Operation* c = ir_.EmitOp(block, Instruction::Add, {x, ir_.Const(2)});
    // With one source against two in a, d shows that differing counts make the answer false even
    // though the first pair agrees.
    Operation* d = ir_.EmitOp(block, Instruction::Add, {x});
    EXPECT_TRUE(Utils::AreAllSourcesEqual(a, b));
    EXPECT_FALSE(Utils::AreAllSourcesEqual(a, c));
    EXPECT_FALSE(Utils::AreAllSourcesEqual(a, d));

    IrBuilder::PhiNode* one = ir_.Phi(block, {{block, x}});
    IrBuilder::PhiNode* constants = ir_.Phi(block, {{block, ir_.Const(3)}, {ir_.AddBlock(), ir_.Const(3)}});
    IrBuilder::PhiNode* locals = ir_.Phi(block, {{block, x}, {ir_.AddBlock(), ir_.Local()}});
    EXPECT_TRUE(Utils::AreAllSourcesTheSameOperand(one));
    EXPECT_TRUE(Utils::AreAllSourcesTheSameOperand(constants));
    EXPECT_FALSE(Utils::AreAllSourcesTheSameOperand(locals));
}

TEST_F(UtilsTest, InputLoadOfAComponentNeedsExactlyVariableAndComponent) {
    auto* block = ir_.AddBlock();
    Operand* w = ir_.LoadInput(block, IoVariable::FragmentCoord, 3);
    Operand* output = ir_.Local();
    ir_.EmitMemory(block, Instruction::Load, StorageKind::Output, output,
                   {ir_.Const(static_cast<int32_t>(IoVariable::FragmentCoord)), ir_.Const(3)});
    Operand* located = ir_.Local();
    // The extra source puts 0 where the component is expected and 3 after it. This is still an
    // input load, but it does not pass for a load of component 3.
    ir_.EmitMemory(block, Instruction::Load, StorageKind::Input, located,
                   {ir_.Const(static_cast<int32_t>(IoVariable::FragmentCoord)), ir_.Const(0), ir_.Const(3)});

    EXPECT_TRUE(Utils::IsInputLoad(w->AssigningNode));
    EXPECT_TRUE(Utils::IsInputLoad(w->AssigningNode, IoVariable::FragmentCoord, 3));
    EXPECT_FALSE(Utils::IsInputLoad(w->AssigningNode, IoVariable::FragmentCoord, 2));
    EXPECT_FALSE(Utils::IsInputLoad(w->AssigningNode, IoVariable::Position, 3));
    EXPECT_FALSE(Utils::IsInputLoad(output->AssigningNode));
    EXPECT_TRUE(Utils::IsInputLoad(located->AssigningNode));
    EXPECT_FALSE(Utils::IsInputLoad(located->AssigningNode, IoVariable::FragmentCoord, 3));
    // Null is an accepted argument with the answer false, so an operand's assigning node can be
    // passed without a test.
    EXPECT_FALSE(Utils::IsInputLoad(nullptr));
}

// b0 tests a condition and falls through into b1 (written value) or
// branches to b2 (the merge); b2 tests an equal condition again and falls
// through into b3 or branches to b4.
class FindLastOperationTest : public UtilsTest {
protected:
    void SetUp() override {
        // The loop goes over the addresses of the members so that it can fill them. Their order
        // here gives b0_ to b4_ the indices 0 to 4.
        for (auto** block : {&b0_, &b1_, &b2_, &b3_, &b4_}) {
            *block = ir_.AddBlock();
        }
        b0_->SetNext(b1_);
        b0_->SetBranch(b2_);
        b1_->SetNext(b2_);
        b2_->SetNext(b3_);
        b2_->SetBranch(b4_);
        b3_->SetNext(b4_);

        Operand* x = ir_.LoadInput(b0_, IoVariable::UserDefined, 0);
        Operand* y = ir_.LoadInput(b0_, IoVariable::UserDefined, 1);
        other_ = ir_.LoadInput(b0_, IoVariable::UserDefined, 3);
        Operand* first = ir_.Emit(b0_, Instruction::CompareLess, {x, y});
        // With x = 1 and y = 2 the condition holds and both tests fall through: b0, b1, b2, b3,
        // b4. With x = 2 and y = 1 both jump: b0, b2, b4. Reaching b3 therefore proves that b1
        // ran.
        ir_.Branch(b0_, Instruction::BranchIfFalse, ir_.Label(), {first});
        written_ = ir_.LoadInput(b1_, IoVariable::UserDefined, 2);
        fromMerge_ = ir_.LoadInput(b2_, IoVariable::UserDefined, 4);
        // This is a second operation on the same x and y, so matching the two conditions means
        // comparing what they compute, not whether the branches read one operand.
        Operand* second = ir_.Emit(b2_, Instruction::CompareLess, {x, y});
        ir_.Branch(b2_, Instruction::BranchIfFalse, ir_.Label(), {second});
    }

    IrBuilder::BasicBlock* b0_ = nullptr;
    IrBuilder::BasicBlock* b1_ = nullptr;
    IrBuilder::BasicBlock* b2_ = nullptr;
    IrBuilder::BasicBlock* b3_ = nullptr;
    IrBuilder::BasicBlock* b4_ = nullptr;
    Operand* written_ = nullptr;
    Operand* other_ = nullptr;
    Operand* fromMerge_ = nullptr;
};

TEST_F(FindLastOperationTest, ValueMergedWithNothingIsSeenFromEveryBlock) {
    // An undefined source may be taken as any value, so the phi can stand for written_ whichever
    // way b2 was entered.
    IrBuilder::PhiNode* phi = ir_.Phi(b2_, {{b1_, written_}, {b0_, ir_.Undef()}});
    for (auto* block : {b0_, b1_, b2_, b3_, b4_}) {
        EXPECT_EQ(Utils::FindLastOperation(phi->Dest, block), written_);
    }
    EXPECT_EQ(Utils::FindLastOperation(written_, b3_), written_);
}

TEST_F(FindLastOperationTest, MergeOfTwoValuesIsSeenThroughOnlyUnderTheSameCondition) {
    IrBuilder::PhiNode* phi = ir_.Phi(b2_, {{b1_, written_}, {b0_, other_}});
    EXPECT_TRUE(Utils::BlockConditionsMatch(b3_, b1_));
    EXPECT_EQ(Utils::FindBranchSource(b3_), b2_->GetLastOp());
    // b3 is reached only when the condition held, and then b2 was entered from b1, so the phi must
    // have taken written_.
    EXPECT_EQ(Utils::FindLastOperation(phi->Dest, b3_), written_);
    // b4 is not entered by falling through the second test.
    EXPECT_EQ(Utils::FindBranchSource(b4_), nullptr);
    EXPECT_EQ(Utils::FindLastOperation(phi->Dest, b4_), phi->Dest);
    // b2 itself can be entered from either side, so the answer is the phi's own result, which is
    // how the lookup reports that it could go no further.
    EXPECT_EQ(Utils::FindLastOperation(phi->Dest, b2_), phi->Dest);
}

TEST_F(FindLastOperationTest, NestedPhiIsSearchedOneLevel) {
    IrBuilder::PhiNode* inner = ir_.Phi(b2_, {{b1_, written_}, {b0_, other_}});
    // Neither b0 nor b2 is entered under b3's condition; the inner phi's b1 is.
    IrBuilder::PhiNode* outer = ir_.Phi(b4_, {{b0_, fromMerge_}, {b2_, inner->Dest}});
    EXPECT_EQ(Utils::FindLastOperation(outer->Dest, b3_), written_);
    EXPECT_EQ(Utils::FindLastOperation(outer->Dest, b3_, /*searchNested=*/false), outer->Dest);
}

TEST_F(UtilsTest, DeleteNodeUnlinksAndDropsLinksButLeavesTheDestination) {
    auto* block = ir_.AddBlock();
    Operand* x = ir_.Local();
    Operation* old = ir_.EmitOp(block, Instruction::Add, {x, x});
    Operand* dest = old->Dest();
    Operation* replacement = Operation::New(arena_, Instruction::Copy, dest, {x});
    block->Operations.AddBefore(old, replacement);

    Utils::DeleteNode(old);
    EXPECT_EQ(old->List(), nullptr);
    EXPECT_EQ(old->DestsCount(), 0);
    EXPECT_EQ(old->GetSource(0), nullptr);
    EXPECT_EQ(old->GetSource(1), nullptr);
    // The replacement writes the same operand, so clearing the assigning node when old goes would
    // cut dest off from its new writer.
    EXPECT_EQ(dest->AssigningNode, replacement);
    // old read x twice and replacement reads it once; a count of 1 shows that neither of old's
    // reads left an entry behind.
    EXPECT_EQ(x->UseNodes.Count(), 1u);
    EXPECT_TRUE(x->UseNodes.Contains(replacement));
    EXPECT_EQ(ir_.LinkErrors(), "");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
