#pragma once
// The floating-point operands of the arithmetic, compare and minimum/maximum
// emitters: single-precision immediates, and double-precision values made of
// a low and a high 32-bit word.
//
// A double is read from the register pair r (low word) and r | 1 (high word):
// a bitwise OR, so an odd r gives the same register twice. From a constant
// buffer it is words offset and offset + 1 of the slot. Each double operand
// appends its PackDouble2x32 when it is built, so build the operands of an
// instruction in operand order.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstFieldTypes.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmitFloatOperands {

using IntermediateRepresentation::Operand;

// The bits of the 20-bit immediate placed at the top of a 32-bit word (the
// float's sign, exponent and upper mantissa bits, or a double's high word).
constexpr int32_t Imm20ToHigh(int32_t imm20) noexcept {
    return static_cast<int32_t>((static_cast<uint32_t>(imm20) & 0xFFFFFu) << 12);
}

// The single-precision immediate of an I form. Appends nothing.
Operand* GetFloatImm(Translation::EmitterContext& context, int32_t imm20);

// The double in registers r and r | 1.
Operand* GetDoubleRegister(Translation::EmitterContext& context, int32_t r);
// The double in words offset and offset + 1 of the constant buffer slot.
Operand* GetDoubleCbuf(Translation::EmitterContext& context, int32_t slot, int32_t offset);
// The double immediate of an I form: the immediate at the top of the high
// word, every lower bit zero.
Operand* GetDoubleImm(Translation::EmitterContext& context, int32_t imm20);

// Register reg read as a half pair with the swizzle, then |x| and -x of each
// element as asked.
InstEmitHelper::HalfPair GetHalfRegister(Translation::EmitterContext& context, int32_t reg,
                                         Decoders::HalfSwizzle swizzle, bool abs, bool neg);
// The constant-buffer word as one single-precision value for both halves,
// then |x| and -x of each element as asked.
InstEmitHelper::HalfPair GetHalfCbuf(Translation::EmitterContext& context, int32_t slot, int32_t offset, bool abs,
                                     bool neg);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmitFloatOperands
