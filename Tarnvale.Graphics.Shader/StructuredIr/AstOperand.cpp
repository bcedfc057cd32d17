/*
 * Builds operand leaves: two constructors delegate to the one taking a type and value, so the node
 * kind and the arena behind Defs and Uses are set in one place.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

AstOperand::AstOperand(Common::Arena& arena) : AstOperand(arena, OperandType::Argument, 0) {}

AstOperand::AstOperand(Common::Arena& arena, const IntermediateRepresentation::Operand& operand)
    : AstOperand(arena, operand.Type, operand.Value) {}

AstOperand::AstOperand(Common::Arena& arena, OperandType type, int32_t value)
    : IAstNode(AstNodeKind::Operand), Type(type), Defs(arena), Uses(arena), Value(value) {}

} // namespace Tarnvale::Graphics::Shader::StructuredIr
