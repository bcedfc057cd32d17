#pragma once
// BranchElimination: drops a branch whose target is also where its
// fall-through path jumps first. When the next non-empty block starts with an
// unconditional branch to the same label, taking the branch or falling
// through ends up at the same place, so the branch changes nothing.

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

class BranchElimination {
public:
    using BasicBlock = IntermediateRepresentation::BasicBlock;
    using Operation = IntermediateRepresentation::Operation;

    BranchElimination() = delete;

    // True when the block's branch is redundant; the block then no longer has
    // a branch successor (and left its predecessor list), and the caller
    // removes the branch operation, the block's last node.
    static bool RunPass(BasicBlock* block);
    // The next block is not null and starts with a Branch to the same label.
    static bool IsRedundantBranch(const Operation* branch, const BasicBlock* next);
    // The first non-empty block along the fall-through links after the block,
    // or null. An empty block with a branch successor on the way is an
    // internal error (InvalidOperationException).
    static BasicBlock* Next(const BasicBlock* block);
};

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
