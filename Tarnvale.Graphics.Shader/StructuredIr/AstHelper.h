#pragma once
// Def/use bookkeeping of the tree, negation and neighbours within a block.

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/IAstNode.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

class AstOperation;

namespace AstHelper {

// When node is a local variable operand, adds user to its Uses (or Defs);
// nothing otherwise, and nothing when user is already there.
void AddUse(IAstNode* node, IAstNode* user);
void AddDef(IAstNode* node, IAstNode* user);
// When node is a local variable operand, removes user from its Uses.
void RemoveUse(IAstNode* node, IAstNode* user);

// A new LogicalNot of cond; a double negation is not folded.
AstOperation* InverseCond(Common::Arena& arena, IAstNode* cond);

// The node after (before) node in its parent block, null at the end (start).
// The node must be attached: ArgumentException otherwise. Next is inline:
// every walk over a block calls it once per statement.
[[noreturn]] void ThrowNotAttached();
inline IAstNode* Next(const IAstNode* node) {
    const AstLinkedListNode* link = node != nullptr ? node->LLNode() : nullptr;
    if (link == nullptr) {
        ThrowNotAttached();
    }
    return link->Next != nullptr ? link->Next->Value : nullptr;
}
IAstNode* Previous(const IAstNode* node);

} // namespace AstHelper

} // namespace Tarnvale::Graphics::Shader::StructuredIr
