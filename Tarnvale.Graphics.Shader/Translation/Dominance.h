#pragma once
// Dominance: immediate dominators (the iterative algorithm over reverse
// post-order) and dominance frontiers of a function's blocks.
//
// Blocks that the entry does not reach (cycles that nothing enters) get no
// immediate dominator; the frontier walk skips them and never loops on them.

#include <span>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/Translation/ControlFlowGraph.h"

namespace Tarnvale::Graphics::Shader::Translation {

class Dominance {
public:
    Dominance() = delete;

    // Sets ImmediateDominator of every block the entry reaches (the entry is
    // its own); clears it on the others. A graph without blocks raises
    // IndexOutOfRangeException.
    static void FindDominators(const ControlFlowGraph& graph);

    // Fills DominanceFrontiers of the blocks, after FindDominators.
    static void FindDominanceFrontiers(std::span<IntermediateRepresentation::BasicBlock* const> blocks);
};

} // namespace Tarnvale::Graphics::Shader::Translation
