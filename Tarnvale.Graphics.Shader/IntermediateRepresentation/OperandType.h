#pragma once
// The kind of an IR operand.

#include <cstdint>
#include <string_view>

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

// X(name, value)
#define TARNVALE_IR_OPERAND_TYPES(X) \
    X(Argument, 0)       /* function argument: inputs first, then outputs */ \
    X(Constant, 1)       /* 32 bits: integer or single-precision float bits */ \
    X(ConstantBuffer, 2) /* slot << 27 | 32-bit word index */ \
    X(Label, 3)          /* a branch target, identified by the object */ \
    X(LocalVariable, 4)  /* an SSA value, identified by the object */ \
    X(Register, 5)       /* a Maxwell register before SSA: index | type << 24 */ \
    X(Undefined, 6)      /* a value that nothing defined */

enum class OperandType : int32_t {
#define TARNVALE_X(name, value) name = value,
    TARNVALE_IR_OPERAND_TYPES(TARNVALE_X)
#undef TARNVALE_X
};

// The member name of a kind, or the empty text for a value that is no member.
constexpr std::string_view OperandTypeName(OperandType type) noexcept {
    switch (type) {
#define TARNVALE_X(name, value) \
    case OperandType::name:     \
        return #name;
        TARNVALE_IR_OPERAND_TYPES(TARNVALE_X)
#undef TARNVALE_X
    }
    return {};
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
