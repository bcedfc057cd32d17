/*
 * Builds the IR operands of floating-point sources out of registers, constant-buffer words and
 * immediates. A double is fetched as two 32-bit operands and joined by PackDouble2x32. A half pair
 * starts as one 32-bit operand, is split by GetHalfUnpacked and then takes its modifiers from
 * FPAbsNeg, so the modifiers act on single-precision values and not on the packed word.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitFloatOperands.h"

#include "Tarnvale.Graphics.Shader/Instructions/InstEmitOperands.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmitFloatOperands {

using Translation::EmitterContext;

Operand* GetFloatImm(EmitterContext& context, int32_t imm20) {
    // The immediate 0x3F800 becomes 0x3F800000, which is 1.0f.
    return InstEmitOperands::Const(context, Imm20ToHigh(imm20));
}

Operand* GetDoubleRegister(EmitterContext& context, int32_t r) {
    Operand* low = InstEmitOperands::Gpr(context, r);
    Operand* high = InstEmitOperands::Gpr(context, r | 1);
    return Translation::EmitterContextInsts::PackDouble2x32(context, low, high);
}

Operand* GetDoubleCbuf(EmitterContext& context, int32_t slot, int32_t offset) {
    Operand* low = InstEmitOperands::Cbuf(context, slot, offset);
    Operand* high = InstEmitOperands::Cbuf(context, slot, offset + 1);
    return Translation::EmitterContextInsts::PackDouble2x32(context, low, high);
}

Operand* GetDoubleImm(EmitterContext& context, int32_t imm20) {
    Operand* low = InstEmitOperands::Const(context, 0);
    // The immediate 0x3FF00 gives the high word 0x3FF00000, and with a zero low word that is the
    // double 1.0.
    Operand* high = InstEmitOperands::Const(context, Imm20ToHigh(imm20));
    return Translation::EmitterContextInsts::PackDouble2x32(context, low, high);
}

InstEmitHelper::HalfPair GetHalfRegister(EmitterContext& context, int32_t reg, Decoders::HalfSwizzle swizzle,
                                         bool abs, bool neg) {
    Operand* source = InstEmitOperands::Gpr(context, reg);
    InstEmitHelper::HalfPair pair = InstEmitHelper::GetHalfUnpacked(context, source, swizzle);
    // FPAbsNeg replaces the elements of pair in place, so its returned span can be ignored.
    InstEmitHelper::FPAbsNeg(context, pair, abs, neg);
    return pair;
}

InstEmitHelper::HalfPair GetHalfCbuf(EmitterContext& context, int32_t slot, int32_t offset, bool abs, bool neg) {
    Operand* source = InstEmitOperands::Cbuf(context, slot, offset);
    // F32 puts the same operand in both elements without unpacking it.
    InstEmitHelper::HalfPair pair = InstEmitHelper::GetHalfUnpacked(context, source, Decoders::HalfSwizzle::F32);
    InstEmitHelper::FPAbsNeg(context, pair, abs, neg);
    return pair;
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmitFloatOperands
