/*
 * Records which nodes read and write each local variable, builds negated conditions and finds a
 * node's neighbour in its block. The bookkeeping functions all filter through AsLocal, so callers
 * can pass any kind of operand or expression without testing it first.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/AstHelper.h"

#include <array>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Tarnvale::Graphics::Shader::StructuredIr::AstHelper {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;

namespace {

AstOperand* AsLocal(IAstNode* node) noexcept {
    auto* operand = AstCast<AstOperand>(node);
    return operand != nullptr && operand->Type == OperandType::LocalVariable ? operand : nullptr;
}

const AstLinkedListNode* CheckAttached(const IAstNode* node) {
    const AstLinkedListNode* link = node != nullptr ? node->LLNode() : nullptr;
    if (link == nullptr) {
        // This call does not return, so callers can use the resulting link without a null test.
        ThrowNotAttached();
    }
    return link;
}

} // namespace

void ThrowNotAttached() {
    throw Common::ArgumentException("Node does not belong to a block.");
}

void AddUse(IAstNode* node, IAstNode* user) {
    if (AstOperand* local = AsLocal(node)) {
        local->Uses.Add(user);
    }
}

void AddDef(IAstNode* node, IAstNode* user) {
    if (AstOperand* local = AsLocal(node)) {
        local->Defs.Add(user);
    }
}

void RemoveUse(IAstNode* node, IAstNode* user) {
    if (AstOperand* local = AsLocal(node)) {
        local->Uses.Remove(user);
    }
}

AstOperation* InverseCond(Common::Arena& arena, IAstNode* cond) {
    std::array<IAstNode*, 1> sources{cond};
    // The new node belongs to no block yet. To negate a block's condition, the caller must hand
    // the result to SetCondition, which also updates the uses.
    return arena.New<AstOperation>(arena, Instruction::LogicalNot, StorageKind::None, /*forcePrecise=*/false,
                                   sources, /*inputsCount=*/1);
}

IAstNode* Previous(const IAstNode* node) {
    // A detached node throws here, so a null result can only mean that node is the first child.
    const AstLinkedListNode* previous = CheckAttached(node)->Previous;
    return previous != nullptr ? previous->Value : nullptr;
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr::AstHelper
