#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

#include <bit>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

Operand* OperandHelper::Argument(Common::Arena& arena, int32_t index) {
    return arena.New<Operand>(arena, OperandType::Argument, index);
}

Operand* OperandHelper::Constant(Common::Arena& arena, int32_t value) {
    return arena.New<Operand>(arena, OperandType::Constant, value);
}

Operand* OperandHelper::ConstantFloat(Common::Arena& arena, float value) {
    return arena.New<Operand>(arena, OperandType::Constant, std::bit_cast<int32_t>(value));
}

Operand* OperandHelper::ConstantBuffer(Common::Arena& arena, int32_t slot, int32_t wordIndex) {
    // Out-of-range parts would spill into each other's bits.
    if (slot < 0 || slot > 31) {
        Common::ThrowArgumentOutOfRange("slot");
    }
    if (wordIndex < 0 || wordIndex > 0x7ffffff) {
        Common::ThrowArgumentOutOfRange("wordIndex");
    }
    auto value = static_cast<int32_t>(static_cast<uint32_t>(slot) << 27 | static_cast<uint32_t>(wordIndex));
    return arena.New<Operand>(arena, OperandType::ConstantBuffer, value);
}

Operand* OperandHelper::Label(Common::Arena& arena) {
    return arena.New<Operand>(arena, OperandType::Label, 0);
}

Operand* OperandHelper::LocalVariable(Common::Arena& arena) {
    return arena.New<Operand>(arena);
}

Operand* OperandHelper::Undefined(Common::Arena& arena) {
    return arena.New<Operand>(arena, OperandType::Undefined, 0);
}

Operand* OperandHelper::Register(Common::Arena& arena, Decoders::Register reg) {
    if (reg.Type == Decoders::RegisterType::Gpr && reg.Index == Decoders::RegisterZeroIndex) {
        return Constant(arena, 0);
    }
    if (reg.Type == Decoders::RegisterType::Predicate && reg.Index == Decoders::PredicateTrueIndex) {
        return Constant(arena, -1);
    }
    return arena.New<Operand>(arena, reg);
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
