/*
 * Evaluates an operation whose sources are all constants and turns it, in place, into a Copy of
 * the result. RunPass checks the sources, switches on the full instruction code including its type
 * flag, and hands the computed value to one of the Fold helpers. Loads are the exception: they
 * become a Copy of a constant-buffer operand, whose value is still unknown here. Integer work is
 * done mostly on unsigned words so that it wraps, and float values travel as their bit patterns.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/ConstantFolding.h"

#include <bit>
#include <charconv>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;

namespace {

using Operation = ConstantFolding::Operation;

// Cases of the switch on a whole instruction code, type flag included.
constexpr int32_t Code(Instruction inst) noexcept {
    return static_cast<int32_t>(inst);
}

// Gives the single-precision variant its own case label, so an integer Add and a float Add never
// share a case.
constexpr int32_t F32(Instruction inst) noexcept {
    return Code(inst | Instruction::FP32);
}

// The last word a constant-buffer operand can name: above it the index would
// run into the slot bits and read another buffer.
constexpr int64_t MaxConstantBufferWord = 0x7ffffff;

int32_t Int(const Operation* operation, int32_t index) {
    return operation->GetSource(index)->Value;
}

uint32_t Uint(const Operation* operation, int32_t index) {
    return static_cast<uint32_t>(operation->GetSource(index)->Value);
}

float Float(const Operation* operation, int32_t index) {
    return std::bit_cast<float>(operation->GetSource(index)->Value);
}

// The new value is computed by the caller before TurnInto replaces the sources it was read from.
void FoldInt(Common::Arena& arena, Operation* operation, int32_t value) {
    IntermediateRepresentation::Operand* constant = OperandHelper::Constant(arena, value);
    operation->TurnInto(Instruction::Copy, constant);
}

void FoldUint(Common::Arena& arena, Operation* operation, uint32_t value) {
    FoldInt(arena, operation, static_cast<int32_t>(value));
}

// True is all bits set rather than 1, so a BitwiseNot of a folded true gives false, and BitwiseAnd
// with it keeps the other operand whole.
void FoldBool(Common::Arena& arena, Operation* operation, bool value) {
    FoldInt(arena, operation, value ? -1 : 0);
}

void FoldFloat(Common::Arena& arena, Operation* operation, float value) {
    IntermediateRepresentation::Operand* constant = OperandHelper::ConstantFloat(arena, value);
    operation->TurnInto(Instruction::Copy, constant);
}

std::string FloatText(float value) {
    char text[32];
    // to_chars writes the shortest text that reads back as the same float, which fits easily in 32
    // characters. It adds no terminator, so the string must be built from the end pointer.
    std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

[[noreturn]] void ThrowMinAboveMax(const std::string& min, const std::string& max) {
    throw Common::ArgumentException("'" + min + "' cannot be greater than " + max + ".");
}

// The field of count bits at offset, both taken modulo 32 by the shifts.
uint32_t ExtractField(uint32_t value, uint32_t offset, uint32_t count) {
    // A count of 8 shifts right by 24 and leaves the mask 0xff; a count of 32 shifts by 0 and
    // keeps the whole word.
    uint32_t mask = 0xffffffffu >> ((32u - count) & 31u);
    return (value >> (offset & 31u)) & mask;
}

int32_t ExtractSignedField(uint32_t value, uint32_t offset, uint32_t count) {
    // Moves the field's top bit up to bit 31, then shifts back arithmetically to copy it
    // downwards. For value 0xF0, offset 4 and count 4 the field is 0xF, the shift is 28 and the
    // result is -1.
    uint32_t shift = (32u - count) & 31u;
    return static_cast<int32_t>(ExtractField(value, offset, count) << shift) >> shift;
}

// Exact widening of an IEEE half to single precision.
uint32_t HalfToFloatBits(uint32_t half) {
    uint32_t sign = (half & 0x8000u) << 16;
    uint32_t exponent = (half >> 10) & 0x1fu;
    uint32_t mantissa = half & 0x3ffu;
    // The top exponent marks infinity and NaN in both formats; the mantissa moves along, so a NaN
    // stays a NaN.
    if (exponent == 0x1f) {
        return sign | 0x7f800000u | mantissa << 13;
    }
    if (exponent != 0) {
        // The exponent biases are 127 and 15, hence the 112. Half 0x3C00 has exponent 15, which
        // becomes 127 and gives 0x3F800000, or 1.0.
        return sign | (exponent + 112u) << 23 | mantissa << 13;
    }
    if (mantissa == 0) {
        return sign;
    }
    // A subnormal half is a normal float: shift the leading one into the
    // implicit bit.
    uint32_t floatExponent = 113;
    // The loop ends because a zero mantissa has already returned. Half 0x0001 takes ten shifts, so
    // the exponent drops from 113 to 103, which is 2^-24.
    while ((mantissa & 0x400u) == 0) {
        mantissa <<= 1;
        --floatExponent;
    }
    return sign | floatExponent << 23 | (mantissa & 0x3ffu) << 13;
}

// Replaces a load at a fixed position with a direct reference to the constant-buffer word.
// Whatever does not fit the expected form leaves the load as it was.
void FoldConstantBufferLoad(Common::Arena& arena, const ResourceManager& resourceManager, Operation* operation) {
    if (operation->StorageKind != StorageKind::ConstantBuffer || operation->SourcesCount() != 4) {
        return;
    }
    int32_t slot = 0;
    // The first source is a binding number, not a slot, so it has to be translated before an
    // operand can be made from it.
    if (!resourceManager.TryGetConstantBufferSlot(Int(operation, 0), slot) || Int(operation, 1) != 0) {
        return;
    }
    // Four words make a vector, so vector 3 with component 2 is word 14. The 64-bit sum cannot
    // overflow, which lets the range test below catch every index that is too large or negative.
    int64_t word = int64_t{Int(operation, 2)} * 4 + Int(operation, 3);
    if (word < 0 || word > MaxConstantBufferWord) {
        return;
    }
    IntermediateRepresentation::Operand* cbuf = OperandHelper::ConstantBuffer(arena, slot, static_cast<int32_t>(word));
    operation->TurnInto(Instruction::Copy, cbuf);
}

} // namespace

bool ConstantFolding::AreAllSourcesConstant(const Operation* operation) noexcept {
    for (const IntermediateRepresentation::Operand* source : operation->Sources()) {
        // A constant-buffer operand does not count as constant, so the result of a folded load
        // does not make its users foldable. An operation without sources passes this test, and
        // RunPass then relies on its code having no case.
        if (source == nullptr || source->Type != OperandType::Constant) {
            return false;
        }
    }
    return true;
}

int32_t ConstantFolding::BitCount(uint32_t value) noexcept {
    return std::popcount(value);
}

void ConstantFolding::RunPass(Common::Arena& arena, const ResourceManager& resourceManager, Operation* operation) {
    if (!AreAllSourcesConstant(operation)) {
        return;
    }
    Operation* op = operation;

    switch (Code(op->Inst)) {
    case Code(Instruction::Add):
        // Unsigned arithmetic wraps modulo 2^32, whereas signed overflow would be undefined in
        // C++: 0x7fffffff + 1 folds to 0x80000000. Multiply, Negate and Subtract follow the same
        // rule.
        FoldUint(arena, op, Uint(op, 0) + Uint(op, 1));
        break;
    case Code(Instruction::BitCount):
        FoldInt(arena, op, BitCount(Uint(op, 0)));
        break;
    case Code(Instruction::BitfieldExtractS32):
        FoldInt(arena, op, ExtractSignedField(Uint(op, 0), Uint(op, 1), Uint(op, 2)));
        break;
    case Code(Instruction::BitfieldExtractU32):
        FoldUint(arena, op, ExtractField(Uint(op, 0), Uint(op, 1), Uint(op, 2)));
        break;
    case Code(Instruction::BitwiseAnd):
        FoldUint(arena, op, Uint(op, 0) & Uint(op, 1));
        break;
    case Code(Instruction::BitwiseExclusiveOr):
        FoldUint(arena, op, Uint(op, 0) ^ Uint(op, 1));
        break;
    case Code(Instruction::BitwiseNot):
        FoldUint(arena, op, ~Uint(op, 0));
        break;
    case Code(Instruction::BitwiseOr):
        FoldUint(arena, op, Uint(op, 0) | Uint(op, 1));
        break;
    case Code(Instruction::Clamp): {
        int32_t value = Int(op, 0);
        int32_t min = Int(op, 1);
        int32_t max = Int(op, 2);
        // Bounds in the wrong order raise an ArgumentException instead of picking one of them;
        // equal bounds are accepted.
        if (min > max) {
            ThrowMinAboveMax(std::to_string(min), std::to_string(max));
        }
        FoldInt(arena, op, value < min ? min : value > max ? max : value);
        break;
    }
    case Code(Instruction::ClampU32): {
        uint32_t value = Uint(op, 0);
        uint32_t min = Uint(op, 1);
        uint32_t max = Uint(op, 2);
        if (min > max) {
            ThrowMinAboveMax(std::to_string(min), std::to_string(max));
        }
        FoldUint(arena, op, value < min ? min : value > max ? max : value);
        break;
    }
    case Code(Instruction::CompareEqual):
        // Equality does not depend on sign, so unlike the ordered comparisons it has no U32
        // counterpart.
        FoldBool(arena, op, Int(op, 0) == Int(op, 1));
        break;
    case Code(Instruction::CompareGreater):
        FoldBool(arena, op, Int(op, 0) > Int(op, 1));
        break;
    case Code(Instruction::CompareGreaterOrEqual):
        FoldBool(arena, op, Int(op, 0) >= Int(op, 1));
        break;
    case Code(Instruction::CompareGreaterOrEqualU32):
        FoldBool(arena, op, Uint(op, 0) >= Uint(op, 1));
        break;
    case Code(Instruction::CompareGreaterU32):
        FoldBool(arena, op, Uint(op, 0) > Uint(op, 1));
        break;
    case Code(Instruction::CompareLess):
        FoldBool(arena, op, Int(op, 0) < Int(op, 1));
        break;
    case Code(Instruction::CompareLessOrEqual):
        FoldBool(arena, op, Int(op, 0) <= Int(op, 1));
        break;
    case Code(Instruction::CompareLessOrEqualU32):
        FoldBool(arena, op, Uint(op, 0) <= Uint(op, 1));
        break;
    case Code(Instruction::CompareLessU32):
        FoldBool(arena, op, Uint(op, 0) < Uint(op, 1));
        break;
    case Code(Instruction::CompareNotEqual):
        FoldBool(arena, op, Int(op, 0) != Int(op, 1));
        break;
    case Code(Instruction::Divide): {
        int32_t dividend = Int(op, 0);
        int32_t divisor = Int(op, 1);
        // A zero divisor would be undefined in C++, so it is given the result 0. Other quotients
        // round towards zero: -7 / 2 folds to -3.
        if (divisor == 0) {
            FoldInt(arena, op, 0);
        } else if (dividend == INT32_MIN && divisor == -1) {
            // The quotient 2^31 has no 32-bit value; the operation stays for
            // the host to compute.
        } else {
            FoldInt(arena, op, dividend / divisor);
        }
        break;
    }
    case Code(Instruction::Load):
        FoldConstantBufferLoad(arena, resourceManager, op);
        break;
    case Code(Instruction::Maximum):
        FoldInt(arena, op, Int(op, 0) > Int(op, 1) ? Int(op, 0) : Int(op, 1));
        break;
    case Code(Instruction::MaximumU32):
        FoldUint(arena, op, Uint(op, 0) > Uint(op, 1) ? Uint(op, 0) : Uint(op, 1));
        break;
    case Code(Instruction::Minimum):
        FoldInt(arena, op, Int(op, 0) < Int(op, 1) ? Int(op, 0) : Int(op, 1));
        break;
    case Code(Instruction::MinimumU32):
        // Compared as unsigned, -1 is 0xffffffff, so the minimum of -1 and 31 is 31 here but -1 in
        // the signed case.
        FoldUint(arena, op, Uint(op, 0) < Uint(op, 1) ? Uint(op, 0) : Uint(op, 1));
        break;
    case Code(Instruction::Multiply):
        FoldUint(arena, op, Uint(op, 0) * Uint(op, 1));
        break;
    case Code(Instruction::Negate):
        FoldUint(arena, op, 0u - Uint(op, 0));
        break;
    case Code(Instruction::ShiftLeft):
        FoldUint(arena, op, Uint(op, 0) << (Uint(op, 1) & 31u));
        // The mask keeps the amount within 0 to 31, as C++ requires for a 32-bit value; a shift by
        // 33 acts as a shift by 1.
        break;
    case Code(Instruction::ShiftRightS32):
        // The left side is signed, so the sign bit is copied in: -8 shifted by 1 gives -4, where
        // the U32 case would give 0x7ffffffc.
        FoldInt(arena, op, Int(op, 0) >> (Uint(op, 1) & 31u));
        break;
    case Code(Instruction::ShiftRightU32):
        FoldUint(arena, op, Uint(op, 0) >> (Uint(op, 1) & 31u));
        break;
    case Code(Instruction::Subtract):
        FoldUint(arena, op, Uint(op, 0) - Uint(op, 1));
        break;
    case Code(Instruction::UnpackHalf2x16): {
        // The operation's Index selects the half: 0 takes the low 16 bits and 1 the high ones.
        // Word 0x3C000000 with Index 1 gives 1.0.
        uint32_t shift = (static_cast<uint32_t>(op->Index) * 16u) & 31u;
        FoldUint(arena, op, HalfToFloatBits((Uint(op, 0) >> shift) & 0xffffu));
        break;
    }

    case F32(Instruction::Add):
        FoldFloat(arena, op, Float(op, 0) + Float(op, 1));
        break;
    case F32(Instruction::Clamp): {
        float value = Float(op, 0);
        float min = Float(op, 1);
        float max = Float(op, 2);
        // A NaN bound makes this test false, so it does not throw.
        if (min > max) {
            ThrowMinAboveMax(FloatText(min), FloatText(max));
        }
        // Keeps a NaN value: both tests are false for it.
        FoldFloat(arena, op, min > value ? min : value > max ? max : value);
        break;
    }
    case F32(Instruction::CompareEqual):
        // Compares values, not bits: 0.0 equals -0.0, and a NaN equals nothing, itself included.
        FoldBool(arena, op, Float(op, 0) == Float(op, 1));
        break;
    case F32(Instruction::CompareGreater):
        FoldBool(arena, op, Float(op, 0) > Float(op, 1));
        break;
    case F32(Instruction::CompareGreaterOrEqual):
        FoldBool(arena, op, Float(op, 0) >= Float(op, 1));
        break;
    case F32(Instruction::CompareLess):
        FoldBool(arena, op, Float(op, 0) < Float(op, 1));
        break;
    case F32(Instruction::CompareLessOrEqual):
        FoldBool(arena, op, Float(op, 0) <= Float(op, 1));
        break;
    case F32(Instruction::CompareNotEqual): {
        // Ordered, as the generated code compares: a NaN makes it false, so
        // a folded comparison gives what the unfolded one would.
        const float a = Float(op, 0);
        const float b = Float(op, 1);
        FoldBool(arena, op, a < b || a > b);
        break;
    }
    case F32(Instruction::Divide):
        // Needs no zero test like the integer case, since IEEE division yields an infinity or a
        // NaN.
        FoldFloat(arena, op, Float(op, 0) / Float(op, 1));
        break;
    case F32(Instruction::Multiply):
        FoldFloat(arena, op, Float(op, 0) * Float(op, 1));
        break;
    case F32(Instruction::Negate):
        // The sign flips also for zero and NaN.
        FoldUint(arena, op, Uint(op, 0) ^ 0x80000000u);
        break;
    case F32(Instruction::Subtract):
        FoldFloat(arena, op, Float(op, 0) - Float(op, 1));
        break;

    // Instructions without a case, including those with another type flag, stay unchanged. A Copy
    // made by an earlier fold ends up here too, so running the pass again does no harm.
    default:
        break;
    }
}

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
