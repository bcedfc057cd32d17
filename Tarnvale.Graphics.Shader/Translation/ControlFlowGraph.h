#pragma once
// ControlFlowGraph: cuts the flat operation list of one function into basic
// blocks linked by fall-through and branch edges, drops the blocks that
// nothing reaches, and orders the reachable blocks in depth-first post-order.
//
// Blocks start at labels and after branches; Return and Discard end the
// fall-through without starting a block. MarkLabel operations mark where a
// block starts and are not placed in any block. The graph's arrays and blocks
// live in the arena that built it.

#include <cstdint>
#include <span>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Tarnvale::Graphics::Shader::Translation {

class ControlFlowGraph {
public:
    // Keeps the blocks (their Index must be their position) and computes the
    // post-order. No blocks raises IndexOutOfRangeException.
    ControlFlowGraph(Common::Arena& arena, std::span<IntermediateRepresentation::BasicBlock* const> blocks);

    // Builds, links and prunes the blocks of an operation list. A branch to a
    // label that no MarkLabel of the list marks raises
    // InvalidOperationException; a label marked twice ArgumentException.
    static ControlFlowGraph Create(Common::Arena& arena,
                                   std::span<IntermediateRepresentation::Operation* const> operations);

    // True when the node is an operation whose instruction is Branch, Discard
    // or Return; false for anything else, no node and phi nodes included.
    static bool EndsWithUnconditionalInst(const IntermediateRepresentation::INode* node) noexcept;

    // The reachable blocks in creation order; position i has Index i and
    // position 0 is the entry. (Cycles that nothing enters stay as well.)
    std::span<IntermediateRepresentation::BasicBlock*> Blocks;
    // The blocks reached from the entry, in depth-first post-order (Next
    // before Branch, the entry last).
    std::span<IntermediateRepresentation::BasicBlock*> PostOrderBlocks;
    // Indexed by block Index: the block's position in PostOrderBlocks, -1 for
    // a block the entry does not reach.
    std::span<int32_t> PostOrderMap;
    // The Call operations of the blocks when the graph was made, in block
    // order, so that the passes that complete calls need not walk every
    // operation to find them.
    std::span<IntermediateRepresentation::Operation*> Calls;

private:
    ControlFlowGraph(Common::Arena& arena, std::span<IntermediateRepresentation::BasicBlock* const> blocks,
                     std::span<IntermediateRepresentation::Operation* const> calls);
};

} // namespace Tarnvale::Graphics::Shader::Translation
