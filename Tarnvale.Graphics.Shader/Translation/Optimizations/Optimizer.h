#pragma once
// Optimizer: the optimisation pipeline of one function.
//
// RunPass recovers 32-bit multiplies from XMAD sequences, runs the fixed-point
// loop (dead-node removal, phi and copy propagation, constant folding,
// simplification, the half-pack and derivative idioms, redundant branches),
// resolves global-memory and bindless accesses, drops the fragment-w
// division idiom, lowers 64-bit floats for hosts without them, and runs the
// loop once more. Everything is rewritten in place.
//
// Removal never frees: RemoveNode unlinks one node and strips the use links
// of what became dead behind it; those nodes stay in their blocks until a
// later sweep of the loop finds them without uses and unlinks them.

#include <span>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"

namespace Tarnvale::Graphics::Shader::Translation {
class ResourceManager;
}

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

class Optimizer {
public:
    using BasicBlock = IntermediateRepresentation::BasicBlock;
    using INode = IntermediateRepresentation::INode;
    using Operation = IntermediateRepresentation::Operation;
    using PhiNode = IntermediateRepresentation::PhiNode;

    Optimizer() = delete;

    static void RunPass(const TransformContext& context);

    // Sweeps over the blocks until a sweep changes nothing.
    static void RunOptimizationPasses(Common::Arena& arena, std::span<BasicBlock* const> blocks,
                                      ResourceManager& resourceManager);

    // At least one destination, and every destination present is a local.
    static bool DestIsLocalVar(const INode* node);
    // No destination present has a use (true without destinations).
    static bool DestHasNoUses(const INode* node);

    // Every use of the copy's destination reads the copy's source instead.
    static void PropagateCopy(Operation* copy);
    // When all sources are the same operand, every use of the destination
    // reads it instead; the caller then removes the phi.
    static bool PropagatePhi(PhiNode* phi);
    // Unpacks of the pack's result become copies of the packed value.
    static bool PropagatePack(Operation* pack);
    // SwizzleAdd(ShuffleXor(x, 1 or 2, 0x1C03), x, 0x99 or 0xA5) becomes a
    // horizontal or vertical derivative of x.
    static bool MatchDdxOrDdy(Operation* shuffle);

    // (v * w) * (1.0 / w), w the fragment coordinate's w and v an input,
    // becomes v.
    static void EliminateMultiplyByFragmentCoordW(BasicBlock* block);
    static void EliminateMultiplyByFragmentCoordW(Operation* operation);

    // Unlinks the node from the block and strips the use links of every node
    // that became dead through it (see the file comment).
    static void RemoveNode(BasicBlock* block, INode* node);
    // Atomics, calls and image atomics, whose effect is more than their
    // result.
    static bool HasSideEffects(const INode* node);
};

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
