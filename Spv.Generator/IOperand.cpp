/*
 * Turns an operand type into its member name, through a switch expanded from the same list that
 * defines the enum.
 */
#include "Spv.Generator/IOperand.h"

namespace Spv::Generator {

std::string_view OperandTypeName(OperandType type) noexcept {
    switch (type) {
#define SPV_GENERATOR_OPERAND_TYPE_NAME(name, value) \
    case OperandType::name:                          \
        return #name;
        SPV_GENERATOR_OPERAND_TYPES(SPV_GENERATOR_OPERAND_TYPE_NAME)
#undef SPV_GENERATOR_OPERAND_TYPE_NAME
    }
    return {};
}

} // namespace Spv::Generator
