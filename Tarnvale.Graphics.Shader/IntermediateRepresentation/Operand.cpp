/*
 * Builds operands and packs a register into the single 32-bit Value, then splits it again in
 * GetRegister; the two must agree on the bit layout.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

namespace {

int32_t PackRegister(Decoders::Register reg) {
    // A larger index would run into the type byte, and a negative one would set it entirely.
    if (reg.Index < 0 || reg.Index > 0xffffff) {
        Common::ThrowArgumentOutOfRange("reg");
    }
    uint32_t type = static_cast<uint32_t>(reg.Type) & 0xff;
    // Index 5 with type value 1 gives 0x01000005.
    return static_cast<int32_t>(static_cast<uint32_t>(reg.Index) | type << 24);
}

} // namespace

Operand::Operand(Common::Arena& arena, OperandType type, int32_t value)
    : UseNodes(arena), Type(type), Value(value) {}

Operand::Operand(Common::Arena& arena, Decoders::Register reg)
    : UseNodes(arena), Type(OperandType::Register), Value(PackRegister(reg)) {}

Operand::Operand(Common::Arena& arena) : UseNodes(arena), Type(OperandType::LocalVariable), Value(0) {}

Decoders::Register Operand::GetRegister() const {
    if (Type != OperandType::Register) {
        throw Common::InvalidOperationException("The operand is not a register.");
    }
    // Unsigned, so that a type of 0x80 or above comes back without copies of the sign bit.
    auto bits = static_cast<uint32_t>(Value);
    return Decoders::Register(static_cast<int32_t>(bits & 0xffffff), static_cast<Decoders::RegisterType>(bits >> 24));
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
