#include "Tarnvale.Graphics.Shader/Translation/ControlFlowGraph.h"

#include <algorithm>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Common/FlatHashMap.h"

namespace Tarnvale::Graphics::Shader::Translation {

using namespace IntermediateRepresentation;

namespace {

bool IsBranch(Instruction inst) {
    return inst == Instruction::Branch || inst == Instruction::BranchIfFalse || inst == Instruction::BranchIfTrue;
}

// Takes out, until none is left, every block but the entry that has no
// predecessor, unlinking it from its successors so that those may follow.
// The surviving blocks keep their order and are renumbered.
void RemoveUnreachableBlocks(std::vector<BasicBlock*>& blocks) {
    std::vector<bool> removed(blocks.size(), false);
    std::vector<BasicBlock*> pending;
    for (size_t i = 1; i < blocks.size(); ++i) {
        blocks[i]->Index = static_cast<int32_t>(i);
        if (blocks[i]->Predecessors.empty()) {
            pending.push_back(blocks[i]);
            removed[i] = true;
        }
    }
    // Every block in the list has Index = its position until compaction, so
    // the flags can be looked up by Index.
    while (!pending.empty()) {
        BasicBlock* block = pending.back();
        pending.pop_back();
        BasicBlock* successors[] = {block->Next(), block->Branch()};
        block->SetNext(nullptr);
        block->SetBranch(nullptr);
        for (BasicBlock* successor : successors) {
            if (successor == nullptr || successor->Index == 0) {
                continue;
            }
            auto index = static_cast<size_t>(successor->Index);
            if (!removed[index] && successor->Predecessors.empty()) {
                removed[index] = true;
                pending.push_back(successor);
            }
        }
    }
    // Blocks before the first removed one keep their place and Index.
    size_t kept = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (removed[i]) {
            continue;
        }
        if (kept != i) {
            blocks[i]->Index = static_cast<int32_t>(kept);
            blocks[kept] = blocks[i];
        }
        ++kept;
    }
    blocks.resize(kept);
}

} // namespace

bool ControlFlowGraph::EndsWithUnconditionalInst(const INode* node) noexcept {
    const Operation* operation = node != nullptr ? node->AsOperation() : nullptr;
    if (operation == nullptr) {
        return false;
    }
    return operation->Inst == Instruction::Branch || operation->Inst == Instruction::Discard ||
           operation->Inst == Instruction::Return;
}

ControlFlowGraph ControlFlowGraph::Create(Common::Arena& arena, std::span<Operation* const> operations) {
    struct LabelBlock {
        BasicBlock* Block;
        bool Marked;
    };
    // Label blocks in order of first mention; the map, looked up only and
    // never walked, finds a label's entry (a MarkLabel without a label marks
    // the one null label).
    std::vector<LabelBlock> labelBlocks;
    Common::FlatHashMap<const Operand*, uint32_t> labels;
    constexpr uint32_t NoLabel = ~uint32_t{0};
    uint32_t nullLabel = NoLabel;
    auto labelIndex = [&](const Operand* label) -> uint32_t {
        const auto next = static_cast<uint32_t>(labelBlocks.size());
        uint32_t index = next;
        if (label == nullptr) {
            if (nullLabel == NoLabel) {
                nullLabel = next;
            }
            index = nullLabel;
        } else {
            index = labels.TryEmplace(label, next).first;
        }
        if (index == next) {
            labelBlocks.push_back(LabelBlock{nullptr, false});
        }
        return index;
    };
    // Labels that a branch names before they are marked.
    std::vector<uint32_t> branchTargets;
    std::vector<BasicBlock*> blocks;
    // Every call with the block it went into, until the unreachable blocks
    // are known.
    std::vector<std::pair<Operation*, BasicBlock*>> calls;
    BasicBlock* current = nullptr;
    bool newBlock = true;

    auto nextBlock = [&](BasicBlock* block) {
        if (current != nullptr && !EndsWithUnconditionalInst(current->GetLastOp())) {
            current->SetNext(block);
        }
        current = block;
    };
    auto placeBlock = [&](BasicBlock* block) {
        block->Index = static_cast<int32_t>(blocks.size());
        blocks.push_back(block);
        nextBlock(block);
    };

    for (Operation* operation : operations) {
        if (operation == nullptr) {
            throw Common::ArgumentException("The operation list holds a null operation.");
        }
        if (operation->Inst == Instruction::MarkLabel) {
            const Operand* label = operation->GetDest(0);
            LabelBlock& entry = labelBlocks[labelIndex(label)];
            if (entry.Marked) {
                throw Common::ArgumentException("An item with the same key has already been added.");
            }
            if (entry.Block == nullptr) {
                entry.Block = BasicBlock::New(arena);
            }
            entry.Marked = true;
            placeBlock(entry.Block);
        } else {
            if (newBlock) {
                placeBlock(BasicBlock::New(arena));
            }
            current->Operations.AddLast(operation);
            if (operation->Inst == Instruction::Call) {
                calls.emplace_back(operation, current);
            }
        }

        newBlock = IsBranch(operation->Inst);
        if (newBlock) {
            const Operand* label = operation->GetDest(0);
            if (label == nullptr) {
                throw Common::InvalidOperationException("A branch has no target label.");
            }
            const uint32_t index = labelIndex(label);
            LabelBlock& entry = labelBlocks[index];
            if (entry.Block == nullptr) {
                entry.Block = BasicBlock::New(arena);
                branchTargets.push_back(index);
            }
            current->SetBranch(entry.Block);
        }
    }

    for (uint32_t target : branchTargets) {
        if (!labelBlocks[target].Marked) {
            throw Common::InvalidOperationException(
                "A branch targets a label that no MarkLabel of the operation list marks.");
        }
    }
    if (blocks.empty()) {
        Common::ThrowIndexOutOfRange();
    }

    // The entry block must not be the target of a branch: a function that
    // starts with a loop (a subroutine, or a helper function) would otherwise
    // have no block without predecessors for its argument copies, and its
    // loop header would double as the function's entry, which structured
    // code cannot express. An empty block in front falls through to it.
    if (!blocks.front()->Predecessors.empty()) {
        BasicBlock* entry = BasicBlock::New(arena);
        entry->SetNext(blocks.front());
        blocks.insert(blocks.begin(), entry);
        for (size_t i = 0; i < blocks.size(); ++i) {
            blocks[i]->Index = static_cast<int32_t>(i);
        }
    }

    RemoveUnreachableBlocks(blocks);
    // A block that was taken out is no longer at its Index.
    std::vector<Operation*> keptCalls;
    keptCalls.reserve(calls.size());
    for (const auto& [call, block] : calls) {
        const auto index = static_cast<size_t>(block->Index);
        if (block->Index >= 0 && index < blocks.size() && blocks[index] == block) {
            keptCalls.push_back(call);
        }
    }
    return ControlFlowGraph(arena, blocks, keptCalls);
}

namespace {

std::vector<Operation*> CallsOf(std::span<BasicBlock* const> blocks) {
    std::vector<Operation*> calls;
    for (BasicBlock* block : blocks) {
        for (INode* node : block->Operations) {
            Operation* operation = node->AsOperation();
            if (operation != nullptr && operation->Inst == Instruction::Call) {
                calls.push_back(operation);
            }
        }
    }
    return calls;
}

} // namespace

ControlFlowGraph::ControlFlowGraph(Common::Arena& arena, std::span<BasicBlock* const> blocks)
    : ControlFlowGraph(arena, blocks, CallsOf(blocks)) {}

ControlFlowGraph::ControlFlowGraph(Common::Arena& arena, std::span<BasicBlock* const> blocks,
                                   std::span<Operation* const> calls) {
    if (blocks.empty()) {
        Common::ThrowIndexOutOfRange();
    }
    Blocks = arena.NewArrayCopy<BasicBlock*>(blocks);
    Calls = arena.NewArrayCopy<Operation*>(calls);
    PostOrderMap = arena.NewArray<int32_t>(blocks.size());
    std::fill(PostOrderMap.begin(), PostOrderMap.end(), -1);

    auto indexOf = [&](const BasicBlock* block) {
        if (block->Index < 0 || static_cast<size_t>(block->Index) >= Blocks.size() ||
            Blocks[static_cast<size_t>(block->Index)] != block) {
            Common::ThrowIndexOutOfRange();
        }
        return static_cast<size_t>(block->Index);
    };

    std::vector<bool> visited(Blocks.size(), false);
    std::vector<BasicBlock*> stack;
    std::vector<BasicBlock*> postOrder;
    postOrder.reserve(Blocks.size());
    visited[indexOf(Blocks[0])] = true;
    stack.push_back(Blocks[0]);
    while (!stack.empty()) {
        BasicBlock* block = stack.back();
        stack.pop_back();
        BasicBlock* next = block->Next();
        BasicBlock* branch = block->Branch();
        if (next != nullptr && !visited[indexOf(next)]) {
            visited[indexOf(next)] = true;
            stack.push_back(block);
            stack.push_back(next);
        } else if (branch != nullptr && !visited[indexOf(branch)]) {
            visited[indexOf(branch)] = true;
            stack.push_back(block);
            stack.push_back(branch);
        } else {
            PostOrderMap[indexOf(block)] = static_cast<int32_t>(postOrder.size());
            postOrder.push_back(block);
        }
    }
    PostOrderBlocks = arena.NewArrayCopy<BasicBlock*>(postOrder);
}

} // namespace Tarnvale::Graphics::Shader::Translation
