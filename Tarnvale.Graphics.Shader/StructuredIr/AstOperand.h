#pragma once
// AstOperand: a leaf value of the tree (constant, local variable, argument,
// constant-buffer word, undefined value).
//
// Local variables are told apart by identity; each IR local has exactly one
// AstOperand per function. Defs and Uses are kept only for local variables
// (see AstHelper) and keep the order in which the nodes registered, so
// anything that walks them gives the same result on every run.

#include <cstdint>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstNodeSet.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/IAstNode.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

class AstOperand final : public IAstNode {
public:
    using OperandType = IntermediateRepresentation::OperandType;

    // Type 0 (Argument), value 0.
    explicit AstOperand(Common::Arena& arena);
    // The type and value of an IR operand.
    AstOperand(Common::Arena& arena, const IntermediateRepresentation::Operand& operand);
    AstOperand(Common::Arena& arena, OperandType type, int32_t value);

    static bool IsKind(AstNodeKind kind) noexcept { return kind == AstNodeKind::Operand; }

    // What the structuring has found out about the IR local the operand
    // stands for, while it builds the function that declares it: the type
    // that the local's readers expect (TypeFromUses, once TypeFromUsesKnown)
    // and whether the copies and selects behind it pass on a 64-bit value.
    // Nothing reads them afterwards. They sit in padding (the two bytes
    // after the node header, TypeFromUses before the slot), so they cost no
    // space.
    enum class ValueWidth : uint8_t { Unknown, Narrow, Wide };
    bool TypeFromUsesKnown = false;
    ValueWidth DefinedWidth = ValueWidth::Unknown;

    OperandType Type;

    AstNodeSet Defs;
    AstNodeSet Uses;

    // S32 when created; the structuring sets the types of locals.
    AggregateType VarType = AggregateType::S32;
    int32_t Value;
    AggregateType TypeFromUses = AggregateType::Invalid;

    // The operand's slot in the AstLocalSet of the function that declares
    // it, or NoSlot when no function does. A slot is never shared by two
    // locals of one set and stays put while the set is not added to, so the
    // code generators can keep per-local data in arrays indexed by it.
    static constexpr uint32_t NoSlot = UINT32_MAX;
    uint32_t DeclaredSlot() const noexcept { return declaredSlot_; }

private:
    friend class AstLocalSet;
    static constexpr uint32_t NotDeclared = NoSlot;

    // The operand's slot in the AstLocalSet of the function that declares it.
    uint32_t declaredSlot_ = NotDeclared;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
