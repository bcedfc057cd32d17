// The optimiser's loop sweeps only the blocks where a change can matter; the
// IR it leaves must be exactly what sweeping every block until nothing
// changes leaves. Each case builds the same IR twice and runs both.

#include "Tarnvale.Graphics.Shader/Translation/Optimizations/SweepSchedule.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Tarnvale.Graphics.Shader/Translation/Optimizations/BranchElimination.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/ConstantFolding.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Optimizer.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Simplification.h"
#include "Tarnvale.Graphics.Shader/Translation/PassTestSupport.h" // test helper
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {
namespace {

using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::PhiNode;
using Testing::IrBuilder;
using Testing::PassTestAccessor;
using IoVariable = IrBuilder::IoVariable;

// The loop as a sweep over every block, made of the optimiser's public steps.
void SweepEveryBlock(Common::Arena& arena, std::span<IrBuilder::BasicBlock* const> blocks,
                     ResourceManager& resources) {
    // One removal or rewrite anywhere sends the do loop round again, so it ends only after a full
    // sweep over all blocks that recorded no change.
    bool changed;
    do {
        changed = false;
        for (IrBuilder::BasicBlock* block : blocks) {
            INode* node = block->Operations.First();
            while (node != nullptr) {
                // The successor is read before the node is handled, because the branches below may
                // take the node out of its list.
                INode* next = node->NextNode();
                // Removing a dead node can leave its sources unread in blocks already passed, so
                // it has to set changed. Testing this first also saves folding a node that is
                // about to go.
                if (!Optimizer::HasSideEffects(node) && Optimizer::DestIsLocalVar(node) &&
                    Optimizer::DestHasNoUses(node)) {
                    Optimizer::RemoveNode(block, node);
                    changed = true;
                } else if (PhiNode* phi = node->AsPhi()) {
                    if (Optimizer::PropagatePhi(phi)) {
                        Optimizer::RemoveNode(block, phi);
                        changed = true;
                    }
                } else if (Operation* operation = node->AsOperation()) {
                    // These two calls do not set changed themselves. If they leave the operation
                    // as a Copy, the test just below propagates and removes it in this same visit,
                    // and that sets it.
                    ConstantFolding::RunPass(arena, resources, operation);
                    Simplification::RunPass(arena, operation);
                    if (Optimizer::DestIsLocalVar(operation)) {
                        if (operation->Inst == Instruction::Copy) {
                            Optimizer::PropagateCopy(operation);
                            Optimizer::RemoveNode(block, operation);
                            changed = true;
                        } else if ((operation->Inst == Instruction::PackHalf2x16 &&
                                    Optimizer::PropagatePack(operation)) ||
                                   (operation->Inst == Instruction::ShuffleXor && Optimizer::MatchDdxOrDdy(operation))) {
                            changed = true;
                            // The operation may keep other readers after the rewrite, so it goes
                            // only when none are left. Progress is recorded either way.
                            if (Optimizer::DestHasNoUses(operation)) {
                                Optimizer::RemoveNode(block, operation);
                            }
                        }
                    }
                }
                node = next;
            }
            // This runs after the block's nodes have been walked, so it judges the block as they
            // left it. The branch is the last operation, and that is the one taken out.
            if (BranchElimination::RunPass(block)) {
                Optimizer::RemoveNode(block, block->GetLastOp());
                changed = true;
            }
        }
    } while (changed);
}

Operand* Input(IrBuilder& ir, IrBuilder::BasicBlock* block, int32_t component) {
    return ir.LoadInput(block, IoVariable::UserDefined, component);
}

// A dead add at the end takes the chain it reads, in earlier blocks, with it
// over several sweeps.
void DeadChainBackwardsOverBlocks(IrBuilder& ir) {
    auto* b0 = ir.AddBlock();
    auto* b1 = ir.AddBlock();
    auto* b2 = ir.AddBlock();
    Operand* a = ir.Emit(b0, Instruction::Add, {Input(ir, b0, 0), ir.Const(1)});
    Operand* b = ir.Emit(b1, Instruction::Add, {a, ir.Const(2)});
    // Nothing reads this result, so the first sweep removes it after b0 and b1 have been passed.
    // The second then finds b unread, and the third finds a.
    ir.Emit(b2, Instruction::Add, {b, ir.Const(3)});
    ir.EmitVoid(b2, Instruction::Return, {});
}

// The xor swap needs its first value read exactly twice, which it is only
// once a later dead read has gone.
void XorSwapOnceACountReachesTwo(IrBuilder& ir) {
    auto* b0 = ir.AddBlock();
    auto* b1 = ir.AddBlock();
    Operand* a = Input(ir, b0, 0);
    Operand* b = Input(ir, b0, 1);
    Operand* t = ir.Emit(b0, Instruction::BitwiseExclusiveOr, {a, b});
    Operand* u = ir.Emit(b0, Instruction::BitwiseExclusiveOr, {t, b});
    // With a = 6 and b = 3, t is 5, u is 5 ^ 3 = 6 and r is 5 ^ 6 = 3, so u and r are the two
    // inputs again.
    Operand* r = ir.Emit(b0, Instruction::BitwiseExclusiveOr, {t, u});
    ir.EmitVoid(b0, Instruction::Return, {r});
    // This is the third reader of t, beside u and r. It sits in a later block, so b0 has already
    // been swept when it goes and has to be visited again.
    ir.Emit(b1, Instruction::Add, {t, ir.Const(1)});
    ir.EmitVoid(b1, Instruction::Return, {u});
}

// A block that empties over two sweeps makes the branch before it
// redundant.
void BranchDroppedOnceTheBlockBetweenEmpties(IrBuilder& ir) {
    auto* b0 = ir.AddBlock();
    auto* between = ir.AddBlock();
    auto* jump = ir.AddBlock();
    auto* target = ir.AddBlock();
    Operand* label = ir.Label();
    // Both ways out of b0 end at target: the taken branch directly, the other through between and
    // jump. Once between is empty, the two ways do the same.
    b0->SetNext(between);
    b0->SetBranch(target);
    between->SetNext(jump);
    jump->SetBranch(target);
    ir.Branch(b0, Instruction::BranchIfTrue, label, {Input(ir, b0, 0)});
    // The add is dead at once, but its load is visited first and still has a reader, so it lasts
    // until the second sweep. b0 is swept before between, so it meets the empty block only in the
    // third.
    ir.Emit(between, Instruction::Add, {Input(ir, between, 1), ir.Const(1)});
    ir.Branch(jump, Instruction::Branch, label);
    ir.EmitVoid(target, Instruction::Return, {});
}

// A phi in an earlier block sees its two sources become one when a later
// copy is propagated.
void PhiMadeTrivialByALaterCopy(IrBuilder& ir) {
    auto* b0 = ir.AddBlock();
    auto* header = ir.AddBlock();
    auto* body = ir.AddBlock();
    Operand* input = Input(ir, b0, 0);
    Operand* copy = ir.Local();
    PhiNode* phi = ir.Phi(header, {{b0, input}, {body, copy}});
    Operand* sum = ir.Emit(header, Instruction::Add, {phi->Dest, ir.Const(1)});
    // Emit would make a new local, so the Copy is built by hand to write the one the phi already
    // names. Propagating it turns the phi's sources into input and input.
    IrBuilder::Append(body, Operation::New(ir.Arena(), Instruction::Copy, copy, {input}));
    ir.EmitVoid(body, Instruction::Return, {sum});
}

// An unpack reaches the pack through a copy in a later block, so the pack
// finds it only in the next sweep.
void UnpackReachesThePackThroughALaterCopy(IrBuilder& ir) {
    auto* b0 = ir.AddBlock();
    auto* b1 = ir.AddBlock();
    auto* b2 = ir.AddBlock();
    Operand* packed = ir.Emit(b0, Instruction::PackHalf2x16, {Input(ir, b0, 0), Input(ir, b0, 1)});
    Operand* copy = ir.Emit(b1, Instruction::Copy, {packed});
    Operation* unpack = ir.EmitOp(b2, Instruction::UnpackHalf2x16, {copy});
    unpack->Index = 1;
    // Returning packed as well leaves the pack a reader even after the unpack no longer needs it.
    ir.EmitVoid(b2, Instruction::Return, {unpack->Dest(), packed});
}

// Folding and simplification that reach readers in earlier blocks through
// a phi of a loop.
void FoldingAroundALoop(IrBuilder& ir) {
    auto* b0 = ir.AddBlock();
    auto* header = ir.AddBlock();
    auto* body = ir.AddBlock();
    Operand* later = ir.Local();
    PhiNode* phi = ir.Phi(header, {{b0, ir.Const(4)}, {body, later}});
    // In the first sweep the phi has 4 on one edge and an unfolded local on the other. Once 2 + 2
    // in body is folded, both are 4 and the header's values can be computed: 4 & -1 is 4, and 4 <
    // 9 holds.
    Operand* masked = ir.Emit(header, Instruction::BitwiseAnd, {phi->Dest, ir.Const(-1)});
    Operand* compared = ir.Emit(header, Instruction::CompareLess, {masked, ir.Const(9)});
    Operand* tested = ir.Emit(header, Instruction::CompareNotEqual, {compared, ir.Const(0)});
    IrBuilder::Append(body, Operation::New(ir.Arena(), Instruction::Add, later, {ir.Const(2), ir.Const(2)}));
    ir.EmitVoid(body, Instruction::Return, {tested});
}

struct Case {
    const char* Name;
    // Called once for each of the two builders, so it must give the same IR both times and keep
    // nothing between calls.
    void (*Build)(IrBuilder&);
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// report would show the struct's raw bytes.
void PrintTo(const Case& value, std::ostream* out) {
    *out << value.Name;
}

class SweepScheduleTest : public ::testing::TestWithParam<Case> {};

TEST_P(SweepScheduleTest, LeavesWhatASweepOverEveryBlockLeaves) {
    Common::Arena referenceArena;
    PassTestAccessor referenceAccessor;
    ResourceManager referenceResources{referenceArena, ShaderStage::Fragment, referenceAccessor,
                                       ResourceReservations(false, false)};
    IrBuilder reference(referenceArena);
    GetParam().Build(reference);
    const std::string before = reference.Dump();
    SweepEveryBlock(referenceArena, reference.Blocks, referenceResources);

    Common::Arena arena;
    PassTestAccessor accessor;
    ResourceManager resources{arena, ShaderStage::Fragment, accessor, ResourceReservations(false, false)};
    IrBuilder ir(arena);
    GetParam().Build(ir);
    Optimizer::RunOptimizationPasses(arena, ir.Blocks, resources);

    // Two equal dumps would prove little if neither run had changed the IR, so the reference must
    // differ from its starting text.
    EXPECT_NE(reference.Dump(), before) << "the case should give the loop something to do";
    EXPECT_EQ(ir.Dump(), reference.Dump());
    // Links are checked apart, since equal text does not show that use lists and assigning nodes
    // are right.
    EXPECT_EQ(ir.LinkErrors(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, SweepScheduleTest,
                         ::testing::Values(Case{"DeadChainBackwardsOverBlocks", DeadChainBackwardsOverBlocks},
                                           Case{"XorSwapOnceACountReachesTwo", XorSwapOnceACountReachesTwo},
                                           Case{"BranchDroppedOnceTheBlockBetweenEmpties",
                                                BranchDroppedOnceTheBlockBetweenEmpties},
                                           Case{"PhiMadeTrivialByALaterCopy", PhiMadeTrivialByALaterCopy},
                                           Case{"UnpackReachesThePackThroughALaterCopy",
                                                UnpackReachesThePackThroughALaterCopy},
                                           Case{"FoldingAroundALoop", FoldingAroundALoop}),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.Name); });

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
