// Synchronisation-stack propagation.
//
// SSY, PBK and PCNT push their target address onto a hardware stack of
// reconvergence points; SYNC, BRK and CONT pop entries and jump to the popped
// address. IR has no such stack, so for every push the decoder walks the
// paths from it, modelling the stack along each path, and records every block
// whose final pop consumes that push: the block gets a merge target keyed by
// the push's address (its push id is the number of merge targets it had
// before), a new local variable that will carry the id from the push to the
// pop, and an edge to the push's target.
//
// The walk is depth-first with an explicit stack: the successor with the
// lowest start address is walked first and the fall-through block last, and
// restore and push-entry states bring the modelled stack back to its state at
// each block before a sibling path is walked. Each block is visited once per
// propagation, with the stack of the first path that reaches it.

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/Decoder.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

namespace Tarnvale::Graphics::Shader::Decoders {

namespace {

using BranchStack = std::vector<std::pair<uint64_t, Decoder::MergeType>>;

Block& BlockAt(const Decoder::BlockMap& blocks, uint64_t address) {
    auto found = blocks.find(address);
    if (found == blocks.end()) {
        throw Common::InvalidOperationException("The given key '" + std::to_string(address) +
                                                "' was not present in the dictionary.");
    }
    return *found->second;
}

} // namespace

Decoder::MergeType Decoder::GetMergeTypeFromPush(InstName name) noexcept {
    switch (name) {
    case InstName::Pbk:
        return MergeType::Brk;
    case InstName::Pcnt:
        return MergeType::Cont;
    default:
        return MergeType::Sync;
    }
}

Decoder::MergeType Decoder::GetMergeTypeFromPop(InstName name) noexcept {
    switch (name) {
    case InstName::Brk:
        return MergeType::Brk;
    case InstName::Cont:
        return MergeType::Cont;
    default:
        return MergeType::Sync;
    }
}

void Decoder::PathBlockState::RestoreStackState(BranchStack& branchStack) const {
    switch (Kind) {
    case StateKind::PushEntry:
        branchStack.emplace_back(SavedValue, SavedMergeType);
        break;
    case StateKind::RestoreStackSize:
        while (branchStack.size() > SavedValue) {
            branchStack.pop_back();
        }
        break;
    case StateKind::Visit:
        break;
    }
}

void Decoder::PropagatePushOp(Context& context, const BlockMap& blocks, Block& block, std::size_t pushOpIndex) {
    PushOpInfo& push = *block.PushOps.at(pushOpIndex);
    const InstOp pushOp = push.Op;
    Block& target = BlockAt(blocks, GetTargetAddress(pushOp));

    std::vector<PathBlockState> work;
    std::unordered_set<Block*> visited; // looked up only, never iterated
    BranchStack branchStack;

    auto pushVisit = [&](Block* next) {
        if (!visited.contains(next)) {
            work.push_back(PathBlockState{next, PathBlockState::StateKind::Visit, 0, MergeType::Brk});
        }
    };

    pushVisit(&block);

    std::vector<Block*> successors;
    while (!work.empty()) {
        const PathBlockState state = work.back();
        work.pop_back();
        if (state.Kind != PathBlockState::StateKind::Visit) {
            state.RestoreStackState(branchStack);
            continue;
        }

        Block& current = *state.Block;
        if (!visited.insert(&current).second) {
            continue;
        }

        if (!current.PushOps.empty()) {
            work.push_back(
                PathBlockState{nullptr, PathBlockState::StateKind::RestoreStackSize, branchStack.size(), MergeType::Brk});
            for (std::size_t i = &current == &block ? pushOpIndex : 0; i < current.PushOps.size(); i++) {
                const InstOp& inner = current.PushOps[i]->Op;
                branchStack.emplace_back(GetTargetAddress(inner), GetMergeTypeFromPush(inner.Name));
            }
        }

        const bool hasNext = current.HasNext();
        if (hasNext) {
            pushVisit(current.Successors[0]);
        }

        const InstOp last = current.GetLastOp();
        if (IsPopBranch(last.Name)) {
            const MergeType popType = GetMergeTypeFromPop(last.Name);
            while (!branchStack.empty()) {
                const auto [address, type] = branchStack.back();
                branchStack.pop_back();
                work.push_back(PathBlockState{nullptr, PathBlockState::StateKind::PushEntry, address, type});
                if (type != popType) {
                    continue;
                }
                if (!branchStack.empty()) {
                    // The pop returns to an inner push: walk on from its target.
                    Block& returnTo = BlockAt(blocks, address);
                    if (!visited.contains(&returnTo)) {
                        work.push_back(PathBlockState{&returnTo, PathBlockState::StateKind::Visit, 0, MergeType::Brk});
                    }
                    break;
                }
                // The pop consumes the push being propagated.
                const SyncTarget syncTarget{&push, static_cast<int32_t>(current.MergeTargets.Count())};
                if (current.MergeTargets.TryAdd(pushOp.Address, syncTarget)) {
                    IntermediateRepresentation::Operand* local =
                        IntermediateRepresentation::OperandHelper::LocalVariable(context.Arena);
                    push.Consumers.TryAdd(&current, local);
                    current.Successors.push_back(&target);
                    target.Predecessors.push_back(&current);
                }
                break;
            }
        } else {
            successors.assign(current.Successors.begin() + (hasNext ? 1 : 0), current.Successors.end());
            std::stable_sort(successors.begin(), successors.end(),
                             [](const Block* a, const Block* b) { return a->StartAddress > b->StartAddress; });
            for (Block* successor : successors) {
                pushVisit(successor);
            }
        }
    }
}

} // namespace Tarnvale::Graphics::Shader::Decoders
