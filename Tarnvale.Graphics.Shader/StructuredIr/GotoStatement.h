#pragma once
// GotoStatement: a branch that the construction could not turn into an If or
// DoWhile block, waiting for goto elimination.

#include "Tarnvale.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

struct GotoStatement {
    // The node that stands for the branch: its Inst is the IR branch
    // instruction and it has no sources. Directly before it an assignment
    // stores the branch condition in the goto's Bool temporary.
    AstOperation* Goto = nullptr;
    // The assignment "temporary = false" at the start of the target's
    // statements; its Destination is the temporary.
    AstAssignment* Label = nullptr;
    // The jump goes backwards (the target's index is not above the branch's).
    bool IsLoop = false;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
