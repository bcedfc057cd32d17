#pragma once
// BasicBlock: a block of IR nodes with its successors, predecessors and
// dominance data.
//
// Blocks live in the translation's arena and are linked by plain pointers;
// a Function names its blocks but does not own them, and the node list does
// not own the nodes. Successor links are set through SetNext and SetBranch so
// that the successors' predecessor lists follow them (a block is listed once
// per edge, in the order the edges were made).

#include <cstdint>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/OrderedSet.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/NodeList.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

class BasicBlock {
public:
    static BasicBlock* New(Common::Arena& arena) { return arena.New<BasicBlock>(arena); }

    // Its containers live in the arena, so nothing needs to run when it dies.
    using ArenaSkipsDestructor = void;

    BasicBlock(const BasicBlock&) = delete;
    BasicBlock& operator=(const BasicBlock&) = delete;

    // Position of the block in its function's block array.
    int32_t Index = 0;
    // The block's nodes in execution order, phi nodes first.
    NodeList Operations;
    // Blocks that have this block as Next or Branch, once per edge.
    Common::ArenaVector<BasicBlock*> Predecessors;
    Common::OrderedSet<BasicBlock*> DominanceFrontiers;
    // The entry block is its own immediate dominator; null until computed
    // and for blocks the entry does not reach.
    BasicBlock* ImmediateDominator = nullptr;

    // Fall-through successor, or null.
    BasicBlock* Next() const noexcept { return next_; }
    void SetNext(BasicBlock* block) { next_ = AddSuccessor(next_, block); }
    // Branch-target successor, or null.
    BasicBlock* Branch() const noexcept { return branch_; }
    void SetBranch(BasicBlock* block) { branch_ = AddSuccessor(branch_, block); }

    // Moves this block from oldBlock's predecessors (first occurrence) to
    // newBlock's; either may be null. Returns newBlock, which the caller
    // stores as Next or Branch.
    BasicBlock* AddSuccessor(BasicBlock* oldBlock, BasicBlock* newBlock);

    // The last node, or null for an empty block.
    INode* GetLastOp() const noexcept { return Operations.Last(); }
    // Appends the node, but before a last node that ends the block (a branch,
    // Discard or Return), so that code added at the end stays before it.
    void Append(INode* node);

    // Branch, BranchIfFalse, BranchIfTrue, Discard and Return, compared on the
    // whole value.
    static bool IsControlFlowInst(Instruction inst) noexcept;

protected:
    friend class Common::Arena;

    explicit BasicBlock(Common::Arena& arena)
        : Predecessors(Common::ArenaAllocator<BasicBlock*>(arena)), DominanceFrontiers(arena) {}

private:
    BasicBlock* next_ = nullptr;
    BasicBlock* branch_ = nullptr;
};

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
