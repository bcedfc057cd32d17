/*
 * Resolves the value type of an operand: a local answers from its own node, any other operand by
 * its kind alone.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/OperandInfo.h"

#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"

namespace Tarnvale::Graphics::Shader::StructuredIr::OperandInfo {

using IntermediateRepresentation::OperandType;

AggregateType GetVarType(const AstOperand& operand) {
    if (operand.Type == OperandType::LocalVariable) {
        return operand.VarType;
    }
    return GetVarType(operand.Type);
}

AggregateType GetVarType(OperandType type) {
    switch (type) {
    case OperandType::Argument:
    case OperandType::Constant:
    case OperandType::Undefined:
        return AggregateType::S32;
    // A bare LocalVariable kind ends here and throws, since its type lives on the node;
    // VarTypeFromUses therefore tests for locals before it calls this overload.
    default:
        break;
    }
    std::string_view name = IntermediateRepresentation::OperandTypeName(type);
    std::string text = name.empty() ? std::to_string(static_cast<int32_t>(type)) : std::string(name);
    throw Common::ArgumentException("Invalid operand type \"" + text + "\".");
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr::OperandInfo
