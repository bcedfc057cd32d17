#pragma once
// One-thread compute shaders for the arithmetic execution tables: the inputs
// are words of constant buffer 3 (so nothing the translator folds at compile
// time decides a result), every result is stored with STG as the next word of
// the storage buffer whose address the shader reads from c0[0x110], and the
// case expects, word by word, what the instruction semantics say. Every word
// is named after its check, so a failure names the check that failed.

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Vulkan {

inline uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }
inline uint64_t DoubleBits(double value) { return std::bit_cast<uint64_t>(value); }

// The binary16 bits of a float that binary16 holds exactly as a normal
// number or zero; anything else is a mistake in a table and throws.
uint32_t Half(float value);

// A register of two binary16 values: h0 in bits 0-15, h1 in bits 16-31.
inline uint32_t HalfPair(uint32_t h0, uint32_t h1) { return (h1 & 0xFFFFu) << 16 | (h0 & 0xFFFFu); }
inline uint32_t HalfPair(float h0, float h1) { return HalfPair(Half(h0), Half(h1)); }

class ResultShader {
public:
    // The storage buffer's address lives in R2 and R3 from the first line on;
    // the code of the checks leaves those two registers alone.
    ResultShader();

    // Adds a word to constant buffer 3 and returns its operand, "c[3][0x..]".
    std::string Input(uint32_t bits);
    std::string Input(float value) { return Input(FloatBits(value)); }
    // Adds a double as two words (low first, at an even word) and returns the
    // operand of the low word.
    std::string InputDouble(double value);

    // Loads an input into a register (a double into the pair reg, reg + 1).
    void Load(int reg, uint32_t bits);
    void Load(int reg, float value) { Load(reg, FloatBits(value)); }
    void LoadDouble(int reg, double value);

    // Appends a line of code.
    void Code(std::string_view line);

    // Stores register reg as the next result word, which must hold expected;
    // what names the check in failures.
    void Expect(int reg, uint32_t expected, std::string_view what);
    void Expect(int reg, float expected, std::string_view what) { Expect(reg, FloatBits(expected), what); }
    // Stores the pair reg, reg + 1 as the next two words.
    void ExpectDouble(int reg, double expected, std::string_view what);

    // A one-thread case of this code with its inputs and expected words.
    ExecutionCase Build(std::string name) const;

private:
    std::string code_;
    std::vector<uint32_t> constants_;
    std::vector<uint32_t> expected_;
    std::vector<std::string> checks_;
};

} // namespace TestSupport::Vulkan
