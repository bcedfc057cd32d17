/*
 * Moves values between 32-bit register words and the operands that the emitters compute with. For
 * half-precision work, GetHalfUnpacked or GetHalfSrc makes a pair of single-precision operands,
 * FPAbsNeg modifies it in place, and GetHalfPacked turns the computed pair back into one register
 * value. SetDest writes plain and double results, the latter as two words. RequireStage stops
 * translation with an exception when an instruction does not fit the shader stage.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"

#include <bit>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmitHelper {

using namespace Translation::EmitterContextInsts;
using Decoders::HalfSwizzle;
using Decoders::OFmt;
using Decoders::Register;
using Decoders::RegisterType;
using IntermediateRepresentation::OperandHelper;
using Translation::EmitterContext;

namespace {

Operand* Gpr(EmitterContext& context, int32_t index) {
    return context.RegisterOperand(Register(index, RegisterType::Gpr));
}

[[noreturn]] void ThrowInvalidSwizzle(const std::string& name) {
    throw Common::ArgumentException("Invalid swizzle \"" + name + "\".");
}

} // namespace

// Widens by rearranging bits, and every half value has an exact single counterpart, so nothing is
// rounded.
float HalfToSingle(uint16_t half) noexcept {
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
    const uint32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FF;
    uint32_t bits;
    if (exponent == 0x1F) {
        // The all-ones exponent stays all ones: 0x7C00 becomes 0x7F800000 (infinity), and a
        // nonzero mantissa stays nonzero, so a NaN remains a NaN.
        bits = sign | 0x7F800000u | mantissa << 13;
    } else if (exponent != 0) {
        // 112 is the difference of the exponent biases, 127 - 15. For 0x3C00 the exponent 15
        // becomes 127, giving 1.0.
        bits = sign | (exponent + 112) << 23 | mantissa << 13;
    } else if (mantissa == 0) {
        // Keeps the sign, so 0x8000 becomes -0.0.
        bits = sign;
    } else {
        // A subnormal half is a normal single: shift the leading one up to
        // the implicit bit, lowering the exponent by one per step.
        uint32_t singleExponent = 113;
        // Ends because the mantissa is nonzero here. For 0x0001 it takes ten steps, leaving the
        // exponent at 103, which is 2^-24.
        while ((mantissa & 0x400) == 0) {
            mantissa <<= 1;
            --singleExponent;
        }
        bits = sign | singleExponent << 23 | (mantissa & 0x3FF) << 13;
    }
    return std::bit_cast<float>(bits);
}

Operand* GetPredicate(EmitterContext& context, int32_t pred, bool invert) {
    Operand* predicate = context.RegisterOperand(Register(pred, RegisterType::Predicate));
    if (invert) {
        // A bitwise NOT inverts the truth value only when true is held as all ones; a true held as
        // 1 would become -2, which is still nonzero.
        return BitwiseNot(context, predicate);
    }
    return predicate;
}

void SetDest(EmitterContext& context, Operand* value, int32_t rd, bool isFP64) {
    if (!isFP64) {
        Operand* dest = Gpr(context, rd);
        Copy(context, dest, value);
        return;
    }
    Operand* low = UnpackDouble2x32(context, value, 0);
    Operand* lowDest = Gpr(context, rd);
    Copy(context, lowDest, low);
    Operand* high = UnpackDouble2x32(context, value, 1);
    // The high word goes to rd | 1, the same pairing GetDoubleRegister reads: rd 6 fills registers
    // 6 and 7.
    Operand* highDest = Gpr(context, rd | 1);
    Copy(context, highDest, high);
}

Operand* ZeroExtendTo32(EmitterContext& context, Operand* value, int32_t size) {
    // Size 8 gives a shift of 24 and the mask 0xFF; size 32 gives the full mask. The & 31 keeps
    // the shift below the word width, so size 0 also gives the full mask.
    const uint32_t shift = (32u - static_cast<uint32_t>(size)) & 31u;
    Operand* mask = OperandHelper::Constant(context.Arena(), static_cast<int32_t>(0xFFFFFFFFu >> shift));
    return BitwiseAnd(context, value, mask);
}

HalfPair GetHalfSrc(EmitterContext& context, int32_t immH0, int32_t immH1) {
    auto widen = [&context](int32_t imm) {
        // The field holds the top 10 bits of a half, and the 6 low mantissa bits become zero:
        // 0x0F0 becomes 0x3C00, which is 1.0.
        const auto half = static_cast<uint16_t>(static_cast<uint32_t>(imm) << 6);
        return OperandHelper::ConstantFloat(context.Arena(), HalfToSingle(half));
    };
    Operand* low = widen(immH0);
    Operand* high = widen(immH1);
    return {low, high};
}

HalfPair GetHalfSrc(EmitterContext& context, int32_t imm32) {
    const auto bits = static_cast<uint32_t>(imm32);
    // The cast drops the upper half, so 0x40003C00 gives the pair (1.0, 2.0).
    Operand* low = OperandHelper::ConstantFloat(context.Arena(), HalfToSingle(static_cast<uint16_t>(bits)));
    Operand* high = OperandHelper::ConstantFloat(context.Arena(), HalfToSingle(static_cast<uint16_t>(bits >> 16)));
    return {low, high};
}

std::span<Operand*> FPAbsNeg(EmitterContext& context, std::span<Operand*> operands, bool abs, bool neg) {
    // Iterating by reference replaces the caller's own elements. The absolute value must come
    // first: with both flags -2.0 becomes 2.0 and then -2.0, whereas the reverse order would
    // always lose the sign.
    for (Operand*& operand : operands) {
        if (abs) {
            operand = FPAbsolute(context, operand, Instruction::FP32);
        }
        if (neg) {
            operand = FPNegate(context, operand, Instruction::FP32);
        }
    }
    return operands;
}

HalfPair GetHalfUnpacked(EmitterContext& context, Operand* src, HalfSwizzle swizzle) {
    switch (swizzle) {
    case HalfSwizzle::F16: {
        Operand* low = UnpackHalf2x16(context, src, 0);
        Operand* high = UnpackHalf2x16(context, src, 1);
        return {low, high};
    }
    case HalfSwizzle::F32:
        // The word is already one single-precision value, so both halves share the operand.
        return {src, src};
    case HalfSwizzle::H0H0: {
        Operand* first = UnpackHalf2x16(context, src, 0);
        Operand* second = UnpackHalf2x16(context, src, 0);
        return {first, second};
    }
    case HalfSwizzle::H1H1: {
        Operand* first = UnpackHalf2x16(context, src, 1);
        Operand* second = UnpackHalf2x16(context, src, 1);
        return {first, second};
    }
    }
    // Reached only for a value outside the enumerators handled above.
    ThrowInvalidSwizzle(Decoders::ToString(swizzle));
}

Operand* GetHalfPacked(EmitterContext& context, OFmt format, const HalfPair& results, int32_t rd) {
    switch (format) {
    case OFmt::F16:
        return PackHalf2x16(context, results[0], results[1]);
    case OFmt::F32:
        // The first result fills the whole register as a single; the second is dropped.
        return results[0];
    case OFmt::MrgH0: {
        Operand* dest = Gpr(context, rd);
        // Reads the register as it stands, so the caller must not have written rd yet.
        Operand* oldHigh = UnpackHalf2x16(context, dest, 1);
        return PackHalf2x16(context, results[0], oldHigh);
    }
    case OFmt::MrgH1: {
        Operand* dest = Gpr(context, rd);
        Operand* oldLow = UnpackHalf2x16(context, dest, 0);
        return PackHalf2x16(context, oldLow, results[1]);
    }
    }
    ThrowInvalidSwizzle(Decoders::ToString(format));
}

std::string StageName(ShaderStage stage) {
    switch (stage) {
    case ShaderStage::Compute:
        return "Compute";
    case ShaderStage::Vertex:
        return "Vertex";
    case ShaderStage::TessellationControl:
        return "TessellationControl";
    case ShaderStage::TessellationEvaluation:
        return "TessellationEvaluation";
    case ShaderStage::Geometry:
        return "Geometry";
    case ShaderStage::Fragment:
        return "Fragment";
    default:
        return std::to_string(static_cast<int32_t>(stage));
    }
}

void RequireStage(Translation::EmitterContext& context, std::string_view instruction,
                  std::initializer_list<ShaderStage> stages) {
    // An empty stage list matches nothing and therefore always throws.
    const ShaderStage stage = context.Definitions().Stage;
    for (ShaderStage allowed : stages) {
        if (stage == allowed) {
            return;
        }
    }
    throw Common::InvalidOperationException(std::string(instruction) + " cannot be translated in a " +
                                            StageName(stage) + " shader.");
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmitHelper
