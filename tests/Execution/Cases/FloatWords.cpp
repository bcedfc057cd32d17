/*
 * Splits host floats and doubles into the 32-bit words that test programs take as inputs, expected
 * results or constants, without ever rounding a value.
 */
#include "FloatWords.h"

#include <stdexcept>

namespace TestSupport::Vulkan {

uint32_t Half(float value) {
    const uint32_t bits = Word(value);
    const uint32_t sign = bits >> 31 << 15;
    // Zero's exponent field would fail the range check below; -0.0 leaves here as 0x8000.
    if ((bits & 0x7FFFFFFFu) == 0) {
        return sign;
    }
    const int exponent = static_cast<int>((bits >> 23) & 0xFFu) - 127;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    // Infinities and NaNs reach exponent 128 and throw too; the shift below would drop the low 13
    // mantissa bits.
    if (exponent < -14 || exponent > 15 || (mantissa & 0x1FFFu) != 0) {
        throw std::invalid_argument("binary16 has no exact normal form of " + std::to_string(value));
    }
    // For -2.0 the exponent is 1, giving 0x8000 | 16 << 10 = 0xC000.
    return sign | static_cast<uint32_t>(exponent + 15) << 10 | mantissa >> 13;
}

RegisterWords DoubleAt(int32_t reg, double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    return {{reg, static_cast<uint32_t>(bits)}, {reg + 1, static_cast<uint32_t>(bits >> 32)}};
}

RegisterWords Concat(RegisterWords first, const RegisterWords& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::string DoubleConstant(ResultProgram& program, double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    std::string low = program.Constant(static_cast<uint32_t>(bits));
    // The operand returned is the low word's, so the high word must be added right after it.
    program.Constant(static_cast<uint32_t>(bits >> 32));
    return low;
}

} // namespace TestSupport::Vulkan
