/*
 * Decides whether the branch that ends a block can go, by comparing its label with that of the
 * jump the fall-through path meets first. RunPass finds that path with Next, lets
 * IsRedundantBranch compare, and unlinks the branch successor only on a match. Any exception from
 * Next comes before the block is changed.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/BranchElimination.h"

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;

bool BranchElimination::RunPass(BasicBlock* block) {
    if (block->Branch() == nullptr) {
        return false;
    }
    INode* last = block->GetLastOp();
    const Operation* branch = last != nullptr ? last->AsOperation() : nullptr;
    if (branch == nullptr) {
        return false;
    }
    const BasicBlock* next = Next(block);
    if (!IsRedundantBranch(branch, next)) {
        return false;
    }
    // Clearing the link also takes the block out of the target's
    // predecessors (its first occurrence).
    block->SetBranch(nullptr);
    return true;
}

bool BranchElimination::IsRedundantBranch(const Operation* branch, const BasicBlock* next) {
    if (next == nullptr) {
        return false;
    }
    const INode* first = next->Operations.First();
    const Operation* jump = first != nullptr ? first->AsOperation() : nullptr;
    if (jump == nullptr || jump->Inst != Instruction::Branch) {
        return false;
    }
    // Labels are compared by pointer, so both operations must share the same operand object. The
    // null test keeps two operations without a destination from counting as a match.
    const IntermediateRepresentation::Operand* target = jump->Dest();
    return target != nullptr && target == branch->Dest();
}

BranchElimination::BasicBlock* BranchElimination::Next(const BasicBlock* block) {
    BasicBlock* next = block->Next();
    while (next != nullptr && next->Operations.Empty()) {
        if (next->Branch() != nullptr) {
            throw Common::InvalidOperationException("Found a bogus empty block that \"ends with a branch\".");
        }
        next = next->Next();
    }
    return next;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
