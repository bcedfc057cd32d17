/*
 * Keeps predecessor lists in step with the successor links, and keeps a block's ending instruction
 * last when nodes are appended.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"

#include <algorithm>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

BasicBlock* BasicBlock::AddSuccessor(BasicBlock* oldBlock, BasicBlock* newBlock) {
    if (oldBlock != nullptr) {
        auto found = std::find(oldBlock->Predecessors.begin(), oldBlock->Predecessors.end(), this);
        if (found != oldBlock->Predecessors.end()) {
            // Erases one entry only: when Next and Branch lead to the same block it is listed
            // twice, and dropping one edge must leave the other.
            oldBlock->Predecessors.erase(found);
        }
    }
    if (newBlock != nullptr) {
        newBlock->Predecessors.push_back(this);
    }
    return newBlock;
}

void BasicBlock::Append(INode* node) {
    INode* last = GetLastOp();
    const Operation* lastOperation = last != nullptr ? last->AsOperation() : nullptr;
    if (lastOperation != nullptr && IsControlFlowInst(lastOperation->Inst)) {
        // The position comes from this block's own list, so AddBefore's membership check holds; a
        // node that is null or already listed makes either call throw.
        Operations.AddBefore(last, node);
    } else {
        Operations.AddLast(node);
    }
}

bool BasicBlock::IsControlFlowInst(Instruction inst) noexcept {
    switch (inst) {
    case Instruction::Branch:
    case Instruction::BranchIfFalse:
    case Instruction::BranchIfTrue:
    case Instruction::Discard:
    case Instruction::Return:
        return true;
    default:
        return false;
    }
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
