#include "Tarnvale.Graphics.Shader/Translation/Optimizations/SweepSchedule.h"

#include <algorithm>

#include "Tarnvale.Common/SmallVector.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

SweepSchedule::SweepSchedule(std::span<BasicBlock* const> blocks)
    : blocks_(blocks), now_(blocks.size(), 0), next_(blocks.size(), 0) {
    indexOf_.Reserve(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        indexOf_.Set(&blocks[i]->Operations, static_cast<int32_t>(i));
    }
}

void SweepSchedule::MarkAll() {
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        Mark(static_cast<int32_t>(i), Nodes | Branch);
    }
}

void SweepSchedule::BeginSweep() {
    // Every flag of the last sweep was served when it passed its block, so
    // only the ones left for this sweep remain.
    now_.swap(next_);
    std::fill(next_.begin(), next_.end(), uint8_t{0});
    current_ = -1;
    sweeping_ = true;
    branchPending_ = false;
    nodesPending_ = false;
    lastRemoval_ = nullptr;
}

uint8_t SweepSchedule::Enter(std::size_t index) {
    const uint8_t flags = now_[index];
    if (flags == 0) {
        return 0;
    }
    now_[index] = 0;
    current_ = static_cast<int64_t>(index);
    branchPending_ = true;
    nodesPending_ = (flags & Nodes) != 0;
    handled_.clear();
    walking_ = nullptr;
    lastRemoval_ = nullptr;
    return flags;
}

void SweepSchedule::Mark(int32_t index, uint8_t flags) {
    if (!sweeping_ || index > current_) {
        (sweeping_ ? now_ : next_)[static_cast<std::size_t>(index)] |= flags;
        return;
    }
    if (index == current_ && branchPending_) {
        // The entered block's branch test is still to run, and serves this.
        flags = static_cast<uint8_t>(flags & ~Branch);
    }
    next_[static_cast<std::size_t>(index)] |= flags;
}

int32_t SweepSchedule::BlockOf(const INode* node) const {
    const IntermediateRepresentation::NodeList* list = node != nullptr ? node->List() : nullptr;
    if (list == nullptr) {
        return -1;
    }
    const int32_t* index = indexOf_.Find(list);
    return index != nullptr ? *index : -1;
}

void SweepSchedule::MarkNode(const INode* node) {
    const int32_t index = BlockOf(node);
    if (index >= 0) {
        MarkNodeInBlock(node, index);
    }
}

namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operation;

bool Is(const IntermediateRepresentation::INode* node, Instruction inst) noexcept {
    const Operation* operation = node != nullptr ? node->AsOperation() : nullptr;
    return operation != nullptr && operation->Inst == inst;
}

// Handlers that look at the uses of their destination beyond whether there
// are any: the half-pack and derivative idioms.
bool ReadsItsUses(const IntermediateRepresentation::INode* node) noexcept {
    return Is(node, Instruction::PackHalf2x16) || Is(node, Instruction::ShuffleXor);
}

// Handlers that look at the operations writing their sources: the xor-swap
// idiom and the comparison test of a compare-not-equal.
bool ReadsItsWriters(const IntermediateRepresentation::INode* node) noexcept {
    return Is(node, Instruction::BitwiseExclusiveOr) || Is(node, Instruction::CompareNotEqual);
}

} // namespace

void SweepSchedule::MarkNodeInBlock(const INode* node, int32_t index) {
    if (sweeping_ && index == current_ && nodesPending_) {
        // A node the walk of this block has yet to reach needs nothing more.
        if (node != walking_ && std::find(handled_.rbegin(), handled_.rend(), node) == handled_.rend() &&
            handled_.size() < MaxHandled) {
            return;
        }
    }
    Mark(index, Nodes);
}

void SweepSchedule::MarkUseWriter(const Operand* operand) {
    if (operand != nullptr && ReadsItsUses(operand->AssigningNode)) {
        MarkNode(operand->AssigningNode);
    }
}

void SweepSchedule::MarkDeadWriter(const Operand* operand) {
    if (operand != nullptr && operand->IsLocal() && operand->UseNodes.Empty() && operand->AssigningNode != nullptr) {
        MarkNode(operand->AssigningNode);
    }
}

void SweepSchedule::MarkSwapReaders(const Operand* operand) {
    // The idiom needs exactly two uses: a count that moves away from two
    // only stops it, so only a count that arrives at two matters.
    if (operand == nullptr || !operand->IsLocal() || operand->UseNodes.Count() != 2) {
        return;
    }
    for (const INode* use : operand->UseNodes) {
        if (Is(use, Instruction::BitwiseExclusiveOr)) {
            MarkNode(use);
        }
    }
}

void SweepSchedule::MarkAround(const INode* node) {
    MarkNode(node);
    MarkWriterReaders(node);
    for (int32_t i = 0; i < node->SourcesCount(); ++i) {
        const Operand* source = node->GetSource(i);
        MarkUseWriter(source);
        MarkSwapReaders(source);
    }
}

void SweepSchedule::MarkSourceChanged(const INode* use) {
    MarkNode(use);
    // Of the nodes that look at this one, the xor-swap idiom reads a xor's
    // sources, and the half-pack and derivative idioms the sources of their
    // unpacks and swizzled adds; a compare-not-equal reads only the
    // instruction, which stays.
    if (Is(use, Instruction::BitwiseExclusiveOr)) {
        MarkWriterReaders(use);
    }
    if (Is(use, Instruction::UnpackHalf2x16) || Is(use, Instruction::SwizzleAdd)) {
        for (int32_t i = 0; i < use->SourcesCount(); ++i) {
            MarkUseWriter(use->GetSource(i));
        }
    }
}

void SweepSchedule::MarkRewritten(const Operation* operation, Instruction oldInst, std::span<Operand* const> before) {
    MarkNode(operation);
    // Readers that look at their writers care whether this was a xor or a
    // comparison.
    if (oldInst == Instruction::BitwiseExclusiveOr ||
        IntermediateRepresentation::InstructionExtensions::IsComparison(oldInst) || ReadsItsWriters(operation)) {
        MarkWriterReaders(operation);
    }
    if (Is(operation, Instruction::UnpackHalf2x16) || Is(operation, Instruction::SwizzleAdd)) {
        for (const Operand* source : operation->Sources()) {
            MarkUseWriter(source);
        }
    }
    MarkLost(before);
    for (const Operand* source : operation->Sources()) {
        MarkSwapReaders(source);
    }
}

void SweepSchedule::MarkWriterReaders(const INode* node) {
    for (int32_t i = 0; i < node->DestsCount(); ++i) {
        const Operand* dest = node->GetDest(i);
        if (dest == nullptr || !dest->IsLocal()) {
            continue;
        }
        for (const INode* use : dest->UseNodes) {
            if (ReadsItsWriters(use)) {
                MarkNode(use);
            }
        }
    }
}

void SweepSchedule::MarkLost(std::span<Operand* const> sources) {
    for (const Operand* source : sources) {
        MarkDeadWriter(source);
        MarkSwapReaders(source);
    }
}

void SweepSchedule::MarkRemoval(const BasicBlock* block, bool first, bool last) {
    // A block's branch test reads its last node and the first node of the
    // block it falls through to (past empty blocks).
    if (last) {
        const int32_t* index = indexOf_.Find(&block->Operations);
        if (index != nullptr) {
            Mark(*index, Branch);
        }
    }
    // The same flags again, while nothing that decides where they go moved.
    if (!first || block == lastRemoval_) {
        return;
    }
    lastRemoval_ = block;
    // The blocks whose fall-through successor, seen past empty blocks, is
    // this one. Bounded by the block count, as a chain of empty blocks could
    // in principle loop.
    Common::SmallVector<const BasicBlock*, 8> queue;
    queue.push_back(block);
    for (std::size_t head = 0; head < queue.size() && head <= blocks_.size(); ++head) {
        const BasicBlock* target = queue[head];
        for (const BasicBlock* predecessor : target->Predecessors) {
            if (predecessor->Next() != target) {
                continue;
            }
            const int32_t* index = indexOf_.Find(&predecessor->Operations);
            if (index == nullptr) {
                continue;
            }
            Mark(*index, Branch);
            if (predecessor->Operations.Empty()) {
                queue.push_back(predecessor);
            }
        }
    }
}

void SweepSchedule::Handling(const INode* node) {
    if (walking_ != nullptr && handled_.size() < MaxHandled) {
        handled_.push_back(walking_);
    }
    walking_ = node;
}

void SweepSchedule::StartCensus() {
    takingCensus_ = true;
    census_ = Census{};
    census_.HasBindless.assign(blocks_.size(), 0);
    census_.HasFloatMultiply.assign(blocks_.size(), 0);
}

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
