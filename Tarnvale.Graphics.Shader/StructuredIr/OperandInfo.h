#pragma once
// OperandInfo: the value type of a structured-program operand.

#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

class AstOperand;

namespace OperandInfo {

// A local variable's VarType; for other operands the type of their kind.
AggregateType GetVarType(const AstOperand& operand);

// S32 for arguments, constants and the undefined value; any other kind raises
// ArgumentException "Invalid operand type \"{type}\".".
AggregateType GetVarType(IntermediateRepresentation::OperandType type);

} // namespace OperandInfo

} // namespace Tarnvale::Graphics::Shader::StructuredIr
