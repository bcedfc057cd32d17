#pragma once
// The operands the form emitters build from instruction-word fields: general-
// purpose registers, predicates, condition flags, immediates and
// constant-buffer words. None of them appends anything, so they may be called
// in any order: each makes a new operand in the translation's arena, except
// that a register (other than RZ and PT) is one operand shared within the
// function (EmitterContext::RegisterOperand).
//
// RZ reads as the constant 0 and PT as the constant true (-1); a copy into
// either is dropped by EmitterContextInsts::Copy.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/Register.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmitOperands {

using IntermediateRepresentation::Operand;

// The condition flags: the Maxwell condition code as four one-bit registers.
inline constexpr int32_t ZeroFlag = 0;
inline constexpr int32_t NegativeFlag = 1;
inline constexpr int32_t CarryFlag = 2;
inline constexpr int32_t OverflowFlag = 3;

inline Operand* Gpr(Translation::EmitterContext& context, int32_t index) {
    return context.RegisterOperand(Decoders::Register(index, Decoders::RegisterType::Gpr));
}

inline Operand* Predicate(Translation::EmitterContext& context, int32_t index) {
    return context.RegisterOperand(Decoders::Register(index, Decoders::RegisterType::Predicate));
}

inline Operand* Flag(Translation::EmitterContext& context, int32_t index) {
    return context.RegisterOperand(Decoders::Register(index, Decoders::RegisterType::Flag));
}

inline Operand* Const(Translation::EmitterContext& context, int32_t value) {
    return IntermediateRepresentation::OperandHelper::Constant(context.Arena(), value);
}

inline Operand* ConstFloat(Translation::EmitterContext& context, float value) {
    return IntermediateRepresentation::OperandHelper::ConstantFloat(context.Arena(), value);
}

// The 32-bit word of a constant buffer that a C form names.
inline Operand* Cbuf(Translation::EmitterContext& context, int32_t slot, int32_t wordOffset) {
    return IntermediateRepresentation::OperandHelper::ConstantBuffer(context.Arena(), slot, wordOffset);
}

// The 20-bit immediate of the I forms with its bit 19 spread upwards.
constexpr int32_t SignExtendImm20(int32_t imm20) noexcept {
    const uint32_t bits = static_cast<uint32_t>(imm20) & 0xFFFFFu;
    return static_cast<int32_t>((bits ^ 0x80000u) - 0x80000u);
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmitOperands
