#pragma once
// Utils: IR queries shared by the optimiser and the transform passes, and the
// node deletion that a pass uses after inserting an operation's replacement.
//
// Every query only reads the IR. Operand identity is pointer identity, except
// that constants and constant-buffer words with equal value count as the same
// operand (the IR makes a new constant object for every use).

#include <cstdint>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

class Utils {
public:
    using BasicBlock = IntermediateRepresentation::BasicBlock;
    using INode = IntermediateRepresentation::INode;
    using IoVariable = IntermediateRepresentation::IoVariable;
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;
    using PhiNode = IntermediateRepresentation::PhiNode;

    Utils() = delete;

    // A Load of an input (any variable); false for null.
    static bool IsInputLoad(const INode* node) noexcept;
    // A Load of that input variable's component: exactly the two constant
    // sources (variable, component).
    static bool IsInputLoad(const INode* node, IoVariable variable, int32_t component) noexcept;

    // Equal kind and value, and either the same object or a constant or
    // constant-buffer word. Two distinct locals are never the same.
    static bool IsSameOperand(const Operand* a, const Operand* b) noexcept;
    // Equally many sources, pairwise IsSameOperand.
    static bool AreAllSourcesEqual(const Operation* x, const Operation* y) noexcept;
    // Every source IsSameOperand with the first (true for one source).
    static bool AreAllSourcesTheSameOperand(const PhiNode* phi) noexcept;

    // The conditional branch that ends the first predecessor falling through
    // into the block; null when none does.
    static Operation* FindBranchSource(const BasicBlock* block) noexcept;
    // The same operand, or both written by operations of equal instruction
    // and equal sources.
    static bool IsSameCondition(const Operand* a, const Operand* b) noexcept;
    // Both blocks are entered by falling through a conditional branch of the
    // same instruction on the same condition.
    static bool BlockConditionsMatch(const BasicBlock* x, const BasicBlock* y) noexcept;

    // Sees through the phi that merges a value written on one path with
    // nothing, or with the value of a path guarded like the block: returns
    // the operand the block reads, or the operand itself when that is not
    // clear. searchNested looks one phi further on each source.
    static Operand* FindLastOperation(Operand* operand, const BasicBlock* block, bool searchNested = true) noexcept;

    // Unlinks the operation from its list (when it is in one), drops every
    // source (and its use link) and clears the destination array; the
    // destination operands are left as they are, for the replacement that
    // already writes them.
    static void DeleteNode(Operation* operation);
};

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
