#pragma once
// Words of floating-point values for the tables that check floating-point
// instructions with ResultProgram: single-precision bits, binary16 halves
// and pairs of them, doubles as register pairs and constant-buffer pairs.

#include <bit>
#include <cstdint>
#include <string>

#include "ResultProgram.h"

namespace TestSupport::Vulkan {

inline uint32_t Word(float value) {
    return std::bit_cast<uint32_t>(value);
}
inline uint32_t Word(uint32_t value) {
    return value;
}

// The binary16 bits of a float that binary16 holds exactly as a normal
// number or zero; anything else is a mistake in a table and throws.
uint32_t Half(float value);

// A register of two binary16 values: h0 in bits 0-15, h1 in bits 16-31.
inline uint32_t HalfPair(uint32_t h0, uint32_t h1) {
    return (h1 & 0xFFFFu) << 16 | (h0 & 0xFFFFu);
}
inline uint32_t HalfPair(float h0, float h1) {
    return HalfPair(Half(h0), Half(h1));
}

// A double in the register pair reg (low word), reg + 1 (high word).
RegisterWords DoubleAt(int32_t reg, double value);

// Both lists of registers, the first one's first.
RegisterWords Concat(RegisterWords first, const RegisterWords& second);

// A double as two consecutive words of constant buffer 3, low word first:
// the operand of the low word.
std::string DoubleConstant(ResultProgram& program, double value);

} // namespace TestSupport::Vulkan
