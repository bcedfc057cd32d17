/*
 * Computes the dominator tree and then the frontiers in place, on the blocks themselves. The first
 * step repeats over the post-order until no dominator changes; the second climbs the finished
 * tree, so it must run after the first. Both take a null ImmediateDominator to mean a block that
 * has not been reached.
 */
#include "Tarnvale.Graphics.Shader/Translation/Dominance.h"

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::Translation {

using namespace IntermediateRepresentation;

void Dominance::FindDominators(const ControlFlowGraph& graph) {
    if (graph.Blocks.empty() || graph.PostOrderBlocks.empty()) {
        Common::ThrowIndexOutOfRange();
    }
    for (BasicBlock* block : graph.Blocks) {
        block->ImmediateDominator = nullptr;
    }
    BasicBlock* entry = graph.Blocks[0];
    entry->ImmediateDominator = entry;

    auto position = [&](const BasicBlock* block) { return graph.PostOrderMap[static_cast<size_t>(block->Index)]; };
    // A higher position lies nearer the entry, so the lower side climbs until both meet. In a
    // diamond with the join at 0, the arms at 1 and 2 and the entry at 3, both arms climb to 3.
    auto intersect = [&](BasicBlock* x, BasicBlock* y) {
        while (x != y) {
            while (position(x) < position(y)) {
                x = x->ImmediateDominator;
            }
            while (position(y) < position(x)) {
                y = y->ImmediateDominator;
            }
        }
        return y;
    };

    bool changed;
    do {
        changed = false;
        // The first i is size - 2, as the entry is last and stays its own dominator. Going down,
        // each block comes after at least one of its predecessors, so the first pass finds a
        // candidate for it.
        for (size_t i = graph.PostOrderBlocks.size() - 1; i-- > 0;) {
            BasicBlock* block = graph.PostOrderBlocks[i];
            BasicBlock* newDominator = nullptr;
            for (BasicBlock* predecessor : block->Predecessors) {
                if (predecessor->ImmediateDominator == nullptr) {
                    continue;
                }
                newDominator = newDominator == nullptr ? predecessor : intersect(predecessor, newDominator);
            }
            if (newDominator != block->ImmediateDominator) {
                block->ImmediateDominator = newDominator;
                changed = true;
            }
        }
    } while (changed);
}

void Dominance::FindDominanceFrontiers(std::span<BasicBlock* const> blocks) {
    // Cleared in a pass of its own, because the walk below adds to blocks other than the one it
    // visits.
    for (BasicBlock* block : blocks) {
        block->DominanceFrontiers.Clear();
    }
    for (BasicBlock* block : blocks) {
        if (block->Predecessors.size() < 2 || block->ImmediateDominator == nullptr) {
            continue;
        }
        for (BasicBlock* predecessor : block->Predecessors) {
            if (predecessor->ImmediateDominator == nullptr) {
                continue; // not reached from the entry
            }
            BasicBlock* runner = predecessor;
            while (runner != nullptr && runner != block->ImmediateDominator) {
                runner->DominanceFrontiers.Add(block);
                if (runner->ImmediateDominator == runner) {
                    break; // the entry: nothing dominates it
                }
                runner = runner->ImmediateDominator;
            }
        }
    }
}

} // namespace Tarnvale::Graphics::Shader::Translation
