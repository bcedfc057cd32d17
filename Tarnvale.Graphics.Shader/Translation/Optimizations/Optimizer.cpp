/*
 * Repeats copy, phi, pack and derivative propagation, constant folding, simplification, dead-node
 * removal and branch elimination until a sweep over the blocks changes nothing. Optimizer::RunPass
 * does this twice, with the global-memory, bindless, fragment-coordinate and double-lowering
 * passes in between; RunOptimizationPasses does it once. RunSweeps walks the blocks flagged in a
 * SweepSchedule, HandleNode deals with one node, and ReplaceUses and RemoveNode edit the use sets.
 * These edits report to the schedule, which picks the blocks to visit, so an unreported change can
 * be missed. Dead code is found through the use sets, so they must agree with the sources.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Optimizer.h"

#include <bit>
#include <cstdint>
#include <vector>

#include "Tarnvale.Common/SmallVector.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/BindlessElimination.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/BindlessToArray.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/BranchElimination.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/ConstantFolding.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/DoubleToFloat.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/GlobalToStorage.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Simplification.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/SweepSchedule.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/XmadOptimizer.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;
using IntermediateRepresentation::TextureFlags;

namespace {

// Use sets change while their uses are rewritten, so rewrites walk a copy.
using NodeSnapshot = Common::SmallVector<Optimizer::INode*, 16>;

void TakeUses(const Operand* operand, NodeSnapshot& snapshot) {
    for (Optimizer::INode* use : operand->UseNodes) {
        snapshot.push_back(use);
    }
}

// Compares the raw 32 bits, so a float constant matches by its bit pattern and not by its numeric
// value.
bool IsConstant(const Operand* operand, int32_t value) {
    return operand->Type == OperandType::Constant && operand->Value == value;
}

using OperandList = Common::SmallVector<Operand*, 8>;

// Every source of every use of `from` that holds `from` reads `to` instead;
// the schedule (when there is one) learns of every rewritten use.
void ReplaceUses(Operand* from, Operand* to, SweepSchedule* schedule) {
    NodeSnapshot uses;
    TakeUses(from, uses);
    for (Optimizer::INode* use : uses) {
        use->ReplaceSource(from, to);
        if (schedule != nullptr) {
            schedule->MarkSourceChanged(use);
        }
    }
    // `to` may have gained many uses at once. (The writer of `from` is the
    // node the caller removes next.)
    if (schedule != nullptr) {
        schedule->MarkSwapReaders(to);
    }
}

void RemoveNode(Optimizer::BasicBlock* block, Optimizer::INode* node, SweepSchedule* schedule) {
    // Read before the node is unlinked, because afterwards the list ends no longer tell where it
    // stood.
    const bool first = block->Operations.First() == node;
    const bool last = block->Operations.Last() == node;
    block->Operations.Remove(node);
    if (schedule != nullptr) {
        schedule->MarkRemoval(block, first, last);
    }

    // Work list of nodes that no longer count as users of their sources. Releasing a source may
    // leave its writer without uses, and the writer then releases its own sources in turn, so a
    // whole dead chain is followed without recursion.
    Common::SmallVector<Optimizer::INode*, 16> queue;
    queue.push_back(node);
    for (size_t head = 0; head < queue.size(); ++head) {
        Optimizer::INode* current = queue[head];
        for (int32_t i = 0; i < current->SourcesCount(); ++i) {
            Operand* source = current->GetSource(i);
            if (source == nullptr || source->Type != OperandType::LocalVariable) {
                continue;
            }
            // Remove fails when this node's use was already dropped: the same operand sits in two
            // of its sources, or an earlier cascade went through the node. Going on would report
            // the same loss twice.
            if (!source->UseNodes.Remove(current)) {
                continue;
            }
            if (schedule != nullptr) {
                schedule->MarkDeadWriter(source);
                schedule->MarkSwapReaders(source);
            }
            if (!source->UseNodes.Empty()) {
                continue;
            }
            Optimizer::INode* writer = source->AssigningNode;
            // A writer with another destination still in use stays live, and
            // so must its own uses.
            if (writer != nullptr && !Optimizer::HasSideEffects(writer) && Optimizer::DestHasNoUses(writer)) {
                // The writer gives up its uses but stays linked in its block. A later visit finds
                // that its destinations have no uses and unlinks it there, which is why a sweep
                // can hold on to the next node while this one is removed.
                queue.push_back(writer);
            }
        }
    }
}

// A phi whose sources are all one operand is just a copy of it, so the uses of its destination can
// read that operand directly. The phi itself stays in the block; on true the caller has to remove
// it.
bool PropagatePhi(Optimizer::PhiNode* phi, SweepSchedule* schedule) {
    if (!Utils::AreAllSourcesTheSameOperand(phi)) {
        return false;
    }
    if (phi->SourcesCount() == 0 || phi->Dest == nullptr) {
        // Nothing to replace the destination with, or nothing to replace.
        return false;
    }
    Operand* value = phi->GetSource(0);
    ReplaceUses(phi->Dest, value, schedule);
    return true;
}

// Forwards the halves of a pack to the unpacks that read it. With p = pack(a, b), an unpack of p
// with Index 1 becomes a copy of b and one with another Index a copy of a. Other uses of p are
// left alone, so the pack may have to stay.
bool PropagatePack(Optimizer::Operation* pack, SweepSchedule* schedule) {
    Operand* dest = pack->Dest();
    if (dest == nullptr) {
        return false;
    }
    Operand* low = pack->GetSource(0);
    Operand* high = pack->GetSource(1);
    NodeSnapshot uses;
    TakeUses(dest, uses);
    bool rewritten = false;
    for (Optimizer::INode* use : uses) {
        Optimizer::Operation* unpack = use->AsOperation();
        if (unpack == nullptr || unpack->Inst != Instruction::UnpackHalf2x16 || unpack->GetSource(0) != dest) {
            continue;
        }
        // Leaves a Copy instead of replacing the uses of the unpack here; the Copy branch of
        // HandleOperation does that when a sweep reaches it.
        unpack->TurnInto(Instruction::Copy, unpack->Index == 1 ? high : low);
        rewritten = true;
        if (schedule != nullptr) {
            schedule->MarkRewritten(unpack, Instruction::UnpackHalf2x16, std::span<Operand* const>(&dest, 1));
        }
    }
    // A rewritten unpack is a Copy from now on and cannot match again, so this result does not
    // keep the sweeps going forever.
    return rewritten;
}

// Recognises a derivative written as a lane shuffle followed by a swizzled add. For s = shuffle(v,
// 1, 0x1C03), an add of s and v with swizzle 0x99 becomes Ddx(v); lane mask 2 with swizzle 0xA5
// gives Ddy(v). The shuffle is not removed here, as it may have other uses.
bool MatchDdxOrDdy(Optimizer::Operation* shuffle, SweepSchedule* schedule) {
    Operand* value = shuffle->GetSource(0);
    const Operand* laneMask = shuffle->GetSource(1);
    const Operand* clampMask = shuffle->GetSource(2);
    if (!IsConstant(clampMask, 0x1C03) || !(IsConstant(laneMask, 1) || IsConstant(laneMask, 2))) {
        return false;
    }
    // The lane mask is known to be 1 or 2 here, so anything but horizontal means 2. Swizzle and
    // derivative must be chosen together: mask 1 with swizzle 0xA5 is no match.
    bool horizontal = laneMask->Value == 1;
    int32_t swizzle = horizontal ? 0x99 : 0xA5;
    Instruction derivative = horizontal ? Instruction::Ddx : Instruction::Ddy;

    Operand* dest = shuffle->Dest();
    if (dest == nullptr) {
        return false;
    }
    NodeSnapshot uses;
    TakeUses(dest, uses);
    bool rewritten = false;
    for (Optimizer::INode* use : uses) {
        Optimizer::Operation* add = use->AsOperation();
        if (add == nullptr || add->Inst != Instruction::SwizzleAdd) {
            continue;
        }
        // The add has to combine the shuffled value with the very operand that was shuffled, in
        // this order. With a different second operand the result would not be a derivative of the
        // value.
        if (add->GetSource(0) != dest || add->GetSource(1) != value || !IsConstant(add->GetSource(2), swizzle)) {
            continue;
        }
        add->TurnInto(derivative, value);
        rewritten = true;
        if (schedule != nullptr) {
            schedule->MarkRewritten(add, Instruction::SwizzleAdd, std::span<Operand* const>(&dest, 1));
        }
    }
    return rewritten;
}

// Gives null for a null operand, for one that no node assigns and for one written by a phi, so
// callers need a single null test before they look at the instruction.
Optimizer::Operation* AssigningOperation(const Operand* operand) {
    if (operand == nullptr || operand->AssigningNode == nullptr) {
        return nullptr;
    }
    return operand->AssigningNode->AsOperation();
}

bool IsFragmentCoordWLoad(const Operand* operand) {
    return Utils::IsInputLoad(operand->AssigningNode, IoVariable::FragmentCoord, 3);
}

bool IsTextureCode(Instruction inst) noexcept {
    using IntermediateRepresentation::InstructionExtensions;
    return (inst & Instruction::Mask) == Instruction::TextureSample || InstructionExtensions::IsTextureQuery(inst) ||
           InstructionExtensions::IsImage(inst);
}

bool IsBindlessTexture(Optimizer::Operation* operation) {
    if (!IsTextureCode(operation->Inst)) {
        return false;
    }
    // The cast is made only after the cheap instruction test, since the census asks this of the
    // operations it meets in the first sweep.
    const auto* texture = dynamic_cast<const IntermediateRepresentation::TextureOperation*>(operation);
    return texture != nullptr && HasFlag(texture->Flags, TextureFlags::Bindless);
}

// The type is part of the instruction value, so comparing against this constant leaves out
// multiplies of other types.
constexpr Instruction FloatMultiply = Instruction::Multiply | Instruction::FP32;

// Notes what the passes between the two runs of the fixed-point loop look
// for (see SweepSchedule): every node is seen here during the first sweep.
void TakeCensus(SweepSchedule& schedule, std::size_t index, Optimizer::INode* node) {
    Optimizer::Operation* operation = node->AsOperation();
    if (operation == nullptr) {
        return;
    }
    // The notes describe operations as they were before this sweep handled them. A listed access
    // may since have been rewritten or unlinked, and a block flag means that a match was seen, not
    // that one is still there.
    SweepSchedule::Census& census = schedule.Notes();
    const auto block = static_cast<int32_t>(index);
    if (GlobalToStorage::IsCandidate(operation)) {
        census.MemoryAccesses.push_back({block, node});
    }
    if (IsBindlessTexture(operation)) {
        census.HasBindless[index] = 1;
    }
    if (operation->Inst == FloatMultiply) {
        census.HasFloatMultiply[index] = 1;
    }
}

// After constant folding or simplification rewrote the operation (whose
// sources were `before`).
void NoteRewrite(SweepSchedule& schedule, Optimizer::Operation* operation, Instruction oldInst,
                 std::span<Operand* const> before) {
    // The old sources have to be passed along because the operation no longer refers to them after
    // the rewrite.
    schedule.MarkRewritten(operation, oldInst, before);
    if (oldInst == Instruction::BitwiseExclusiveOr) {
        // The xor-swap idiom rewrites the writers of both sources as well.
        for (const Operand* source : before) {
            if (const Optimizer::Operation* writer = AssigningOperation(source)) {
                schedule.MarkAround(writer);
            }
        }
    }
}

// The propagations of an operation with local destinations.
bool HandleOperation(SweepSchedule& schedule, Optimizer::BasicBlock* block, Optimizer::Operation* operation) {
    // An operation without destinations fails this test too, so it is never taken for a removable
    // copy.
    if (!Optimizer::DestIsLocalVar(operation)) {
        return false;
    }
    if (operation->Inst == Instruction::Copy) {
        // For b = copy a, every use of b reads a afterwards and the copy goes away. Without a
        // destination there is nothing to redirect, and the copy is simply removed.
        Operand* dest = operation->Dest();
        if (dest != nullptr) {
            ReplaceUses(dest, operation->GetSource(0), &schedule);
        }
        RemoveNode(block, operation, &schedule);
        return true;
    }
    if ((operation->Inst == Instruction::PackHalf2x16 && PropagatePack(operation, &schedule)) ||
        (operation->Inst == Instruction::ShuffleXor && MatchDdxOrDdy(operation, &schedule))) {
        // Uses that did not match still read the result, so the pack or shuffle goes only when
        // none are left. The return value is true either way, because some uses were rewritten.
        if (Optimizer::DestHasNoUses(operation)) {
            RemoveNode(block, operation, &schedule);
        }
        return true;
    }
    return false;
}

// One node as a sweep handles it; true when the IR changed in a way that
// asks for another sweep.
bool HandleNode(Common::Arena& arena, ResourceManager& resourceManager, SweepSchedule& schedule,
                Optimizer::BasicBlock* block, Optimizer::INode* node, OperandList& before) {
    // Tested before anything else, so no folding is spent on a node about to disappear. All three
    // conditions matter: an atomic with an unused result must still run, and a write to something
    // other than a local variable can be seen without any use node.
    if (!Optimizer::HasSideEffects(node) && Optimizer::DestIsLocalVar(node) && Optimizer::DestHasNoUses(node)) {
        RemoveNode(block, node, &schedule);
        return true;
    }
    if (Optimizer::PhiNode* phi = node->AsPhi()) {
        // The phi is removed right after its uses were redirected; left in place, it would match
        // again.
        if (PropagatePhi(phi, &schedule)) {
            RemoveNode(block, phi, &schedule);
            return true;
        }
        return false;
    }
    Optimizer::Operation* operation = node->AsOperation();
    if (operation == nullptr) {
        return false;
    }

    // Both passes only ever rewrite through TurnInto, which changes the
    // instruction.
    const Instruction oldInst = operation->Inst;
    // The sources are copied before the two passes run, since a rewrite replaces them and the
    // schedule needs the old ones. The list belongs to RunSweeps and is reused from node to node,
    // hence the clear.
    before.clear();
    for (Operand* source : operation->Sources()) {
        before.push_back(source);
    }
    // Simplification sees the operation as folding left it. If either turns it into a Copy,
    // HandleOperation propagates and removes that copy in the same visit.
    ConstantFolding::RunPass(arena, resourceManager, operation);
    Simplification::RunPass(arena, operation);
    const bool rewritten = operation->Inst != oldInst;
    // What the rewrite affects is flagged once the node is handled, so that
    // a node it removes is not flagged for nothing.
    const bool changed = HandleOperation(schedule, block, operation);
    // HandleOperation may already have unlinked the operation, yet it is still read here, so
    // unlinking a node must not free it.
    if (rewritten) {
        NoteRewrite(schedule, operation, oldInst, std::span<Operand* const>(before.begin(), before.size()));
    } else if (operation->Inst == Instruction::Load &&
               operation->StorageKind == StorageKind::ConstantBuffer &&
               ConstantFolding::AreAllSourcesConstant(operation)) {
        // All sources are constant, yet folding left the load as it was. Optimizer::RunPass flags
        // these loads again before its second run. Several sweeps may note the same load, which
        // only flags it more than once.
        schedule.Notes().UnfoldedConstantBufferLoads.push_back(operation);
    }
    // A rewrite that HandleOperation did not act on leaves this false: it is flagged in the
    // schedule but does not by itself ask for another sweep.
    return changed;
}

// Sweeps over the flagged blocks until a sweep changes nothing. A sweep over
// every block would do the same, in the same order (see SweepSchedule).
void RunSweeps(Common::Arena& arena, ResourceManager& resourceManager, SweepSchedule& schedule) {
    std::span<Optimizer::BasicBlock* const> blocks = schedule.Blocks();
    OperandList before;
    bool changed;
    do {
        changed = false;
        schedule.BeginSweep();
        for (std::size_t index = 0; index < blocks.size(); ++index) {
            // Zero means that nothing flagged the block, and then even its branch test is skipped.
            const uint8_t flags = schedule.Enter(index);
            if (flags == 0) {
                continue;
            }
            Optimizer::BasicBlock* block = blocks[index];
            // A block can be flagged without this bit; its nodes are then passed over and only the
            // branch at its end is tested.
            if ((flags & SweepSchedule::Nodes) != 0) {
                Optimizer::INode* node = block->Operations.First();
                while (node != nullptr) {
                    // Handling a node may unlink it, never its successor.
                    Optimizer::INode* next = node->NextNode();
                    schedule.Handling(node);
                    // Has to come before HandleNode, which may rewrite or unlink the node and so
                    // hide what the census looks for.
                    if (schedule.TakingCensus()) {
                        TakeCensus(schedule, index, node);
                    }
                    if (HandleNode(arena, resourceManager, schedule, block, node, before)) {
                        changed = true;
                    }
                    node = next;
                }
            }

            schedule.BranchTested();
            // On true the last operation of the block, its branch, is no longer needed. Removing
            // it drops the use of its condition, whose writer may now be dead although this sweep
            // has already gone past it, so another sweep is asked for.
            if (BranchElimination::RunPass(block)) {
                RemoveNode(block, block->GetLastOp(), &schedule);
                changed = true;
            }
        }
        schedule.EndSweep();
        // Confines the census to the first sweep of a run that started one. It is also called in
        // runs that never started a census and after later sweeps, so it must do no harm there.
        schedule.EndCensus();
    } while (changed);
}

// Flags what a per-block pass may have changed in the block: before it
// runs, around the operations it rewrites (keeping their sources, whose
// links it may drop); after, around every node of the block.
void MarkBlockBefore(SweepSchedule& schedule, Optimizer::BasicBlock* block, bool bindless, bool multiplies,
                     std::vector<Operand*>& sources) {
    sources.clear();
    for (Optimizer::INode* node : block->Operations) {
        Optimizer::Operation* operation = node->AsOperation();
        if (operation != nullptr &&
            ((bindless && IsBindlessTexture(operation)) || (multiplies && operation->Inst == FloatMultiply))) {
            // Done while the operation still has its old sources, because the pass about to run
            // may cut the links by which its neighbours are found.
            schedule.MarkAround(operation);
            sources.insert(sources.end(), operation->Sources().begin(), operation->Sources().end());
        }
    }
}

// Complements MarkBlockBefore: the nodes that are now in the block cover what the passes inserted
// or rewrote, while the saved sources cover operands that may have lost a use and can no longer be
// reached from the block.
void MarkBlockAfter(SweepSchedule& schedule, Optimizer::BasicBlock* block, const std::vector<Operand*>& sources) {
    for (Optimizer::INode* node : block->Operations) {
        schedule.MarkAround(node);
    }
    schedule.MarkLost(sources);
    schedule.MarkRemoval(block);
}

} // namespace

// The first run of sweeps settles the code before the special passes look at it, and the second
// cleans up after them, for instance by propagating the copies that
// EliminateMultiplyByFragmentCoordW leaves.
void Optimizer::RunPass(const TransformContext& context) {
    for (BasicBlock* block : context.Blocks) {
        XmadOptimizer::RunPass(context.Arena, block);
    }

    // Created after XmadOptimizer, which gets no schedule to report to. MarkAll covers whatever it
    // changed.
    SweepSchedule schedule(context.Blocks);
    schedule.MarkAll();
    // Must come before the sweeps, since the notes read below are taken during the first of them.
    schedule.StartCensus();
    RunSweeps(context.Arena, context.ResourceManager, schedule);
    const SweepSchedule::Census& census = schedule.Notes();

    // From here on the passes flag what they change, so that the second run
    // of the loop needs to look at those blocks only.
    GlobalToStorage::RunPass(context.Arena, context.HelperFunctionManager, context.ResourceManager,
                             context.GpuAccessor, context.TargetLanguage, census.MemoryAccesses, schedule);

    bool hostSupportsShaderFloat64 = context.GpuAccessor.QueryHostSupportsShaderFloat64();
    const bool fragment = context.Stage == ShaderStage::Fragment;
    std::vector<Operand*> lostSources;

    for (std::size_t index = 0; index < context.Blocks.size(); ++index) {
        BasicBlock* block = context.Blocks[index];
        // Each pass below does nothing to a block without the operations it
        // rewrites; lowering doubles rewrites every block.
        const bool bindless = census.HasBindless[index] != 0;
        // The multiply rewrite runs for fragment shaders only, so in other stages a float multiply
        // is no reason to visit a block.
        const bool multiplies = fragment && census.HasFloatMultiply[index] != 0;
        // With native doubles, a vertex shader block without bindless textures is skipped even if
        // it multiplies floats. Without them no block may be skipped, as each has to be lowered.
        if (hostSupportsShaderFloat64 && !bindless && !multiplies) {
            continue;
        }
        // Flagging block by block is worth the effort only when the second run can leave blocks
        // out. When doubles are lowered, all blocks are flagged after the loop anyway.
        if (hostSupportsShaderFloat64) {
            MarkBlockBefore(schedule, block, bindless, multiplies, lostSources);
        }
        if (context.TargetApi != TargetApi::OpenGL) {
            BindlessToArray::RunPass(context.Arena, block, context.ResourceManager, context.GpuAccessor);
        } else {
            BindlessToArray::RunPassOgl(context.Arena, block, context.ResourceManager);
        }
        BindlessElimination::RunPass(context.Arena, block, context.ResourceManager, context.GpuAccessor);
        if (fragment) {
            EliminateMultiplyByFragmentCoordW(block);
        }
        if (!hostSupportsShaderFloat64) {
            DoubleToFloat::RunPass(context.Arena, context.HelperFunctionManager, block);
        } else {
            MarkBlockAfter(schedule, block, lostSources);
        }
    }
    // DoubleToFloat ran on every block and reported nothing, so the second run has to look at all
    // of them.
    if (!hostSupportsShaderFloat64) {
        schedule.MarkAll();
    }
    // The resource manager may know more constant buffers now.
    for (const INode* load : census.UnfoldedConstantBufferLoads) {
        // The load itself has not changed, so it is flagged explicitly to give constant folding
        // another try at it.
        schedule.MarkNode(load);
    }

    RunSweeps(context.Arena, context.ResourceManager, schedule);
}

// Runs the sweeps alone, without the passes that need a GPU accessor or helper functions. Nothing
// is known about earlier changes to the blocks, so all of them start out flagged.
void Optimizer::RunOptimizationPasses(Common::Arena& arena, std::span<BasicBlock* const> blocks,
                                      ResourceManager& resourceManager) {
    SweepSchedule schedule(blocks);
    schedule.MarkAll();
    RunSweeps(arena, resourceManager, schedule);
}

namespace {

// The node's destinations, read without a virtual call per index: these two
// tests run on every node of every sweep. A phi's span names its member.
std::span<Operand* const> DestsOf(const Optimizer::INode* node) noexcept {
    if (const Optimizer::Operation* operation = node->AsOperation()) {
        return operation->Dests();
    }
    const Optimizer::PhiNode* phi = node->AsPhi();
    if (phi == nullptr || phi->Dest == nullptr) {
        return {};
    }
    // The span points into the phi itself and is valid only as long as the node is.
    return std::span<Operand* const>(&phi->Dest, 1);
}

} // namespace

// False for a node without destinations, which keeps HandleNode from deleting such a node as dead.
// Null entries are ignored, so a list holding nothing but nulls counts as local.
bool Optimizer::DestIsLocalVar(const INode* node) {
    std::span<Operand* const> dests = DestsOf(node);
    if (dests.empty()) {
        return false;
    }
    for (const Operand* dest : dests) {
        if (dest != nullptr && dest->Type != OperandType::LocalVariable) {
            return false;
        }
    }
    return true;
}

// Also true for a node without destinations, so on its own it does not show that a node is dead;
// HandleNode pairs it with DestIsLocalVar and HasSideEffects.
bool Optimizer::DestHasNoUses(const INode* node) {
    for (const Operand* dest : DestsOf(node)) {
        if (dest != nullptr && !dest->UseNodes.Empty()) {
            return false;
        }
    }
    return true;
}

// Redirects the uses only. The copy stays in its block, and removing it is up to the caller.
void Optimizer::PropagateCopy(Operation* copy) {
    Operand* dest = copy->Dest();
    Operand* source = copy->GetSource(0);
    if (dest == nullptr) {
        return;
    }
    ReplaceUses(dest, source, nullptr);
}

bool Optimizer::PropagatePhi(PhiNode* phi) {
    // The namespace qualifier is needed: inside the class the plain name finds this member and
    // hides the function that takes a schedule. Null means that no sweep has to be told of the
    // changes.
    return Optimizations::PropagatePhi(phi, nullptr);
}

bool Optimizer::PropagatePack(Operation* pack) {
    return Optimizations::PropagatePack(pack, nullptr);
}

bool Optimizer::MatchDdxOrDdy(Operation* shuffle) {
    return Optimizations::MatchDdxOrDdy(shuffle, nullptr);
}

void Optimizer::EliminateMultiplyByFragmentCoordW(BasicBlock* block) {
    // Matches are rewritten in place and nothing is unlinked, so the list can be walked directly.
    for (INode* node : block->Operations) {
        if (Operation* operation = node->AsOperation()) {
            EliminateMultiplyByFragmentCoordW(operation);
        }
    }
}

// Undoes a multiplication by w that is cancelled again: (v * w) * (1 / w) becomes v, where v is a
// shader input and w the fragment coordinate's w. With v = 6 and w = 2 that is 12 * 0.5 = 6.
void Optimizer::EliminateMultiplyByFragmentCoordW(Operation* operation) {
    constexpr Instruction multiply = Instruction::Multiply | Instruction::FP32;
    constexpr Instruction divide = Instruction::Divide | Instruction::FP32;
    if (operation->Inst != multiply) {
        return;
    }

    // Only this operand order is matched: the product in source 0 with w as its second factor, and
    // the reciprocal in source 1. Other orders are left as they are.
    const Operation* product = AssigningOperation(operation->GetSource(0));
    if (product == nullptr || product->Inst != multiply) {
        return;
    }
    Operand* value = product->GetSource(0);
    if (!IsFragmentCoordWLoad(product->GetSource(1)) || !Utils::IsInputLoad(value->AssigningNode)) {
        return;
    }

    const Operation* reciprocal = AssigningOperation(operation->GetSource(1));
    if (reciprocal == nullptr || reciprocal->Inst != divide) {
        return;
    }
    const Operand* one = reciprocal->GetSource(0);
    // Constants hold raw bits, so the value is reinterpreted as a float; converting the integer
    // would compare the wrong number.
    if (one->Type != OperandType::Constant || std::bit_cast<float>(one->Value) != 1.0f ||
        !IsFragmentCoordWLoad(reciprocal->GetSource(1))) {
        return;
    }

    // The inner product and the reciprocal stay in the block. If this was their last use, the
    // sweeps that follow remove them as dead.
    operation->TurnInto(Instruction::Copy, value);
}

void Optimizer::RemoveNode(BasicBlock* block, INode* node) {
    Optimizations::RemoveNode(block, node, nullptr);
}

// Tells which operations must stay although their result is unused. Phis have no side effects.
// Operations without a destination need no entry here, because DestIsLocalVar already keeps them.
bool Optimizer::HasSideEffects(const INode* node) {
    const Operation* operation = node->AsOperation();
    if (operation == nullptr) {
        return false;
    }
    // Strips the bits outside the base instruction, such as the type, so that each typed variant
    // compares equal to its plain code.
    Instruction code = operation->Inst & Instruction::Mask;
    return IntermediateRepresentation::InstructionExtensions::IsAtomic(code) || code == Instruction::Call ||
           code == Instruction::ImageAtomic;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
