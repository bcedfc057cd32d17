/*
 * Accumulates a compute shader and its expected results, then packages both as an execution case.
 * Input and Load append words to the constant list, Code appends shader lines, and each Expect
 * adds one store plus one entry to both the expected words and their names. Those two lists
 * therefore stay the same length, and an entry's index times four is its byte offset in the result
 * buffer.
 */
#include "ResultShader.h"

#include <cstdio>
#include <stdexcept>

namespace TestSupport::Vulkan {

namespace {

constexpr int InputSlot = 3;
// Word offset of the result buffer's address in constant buffer 0.
constexpr int ResultAddressWord = 0x110 / 4;

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

std::string Register(int reg) { return "R" + std::to_string(reg); }

} // namespace

uint32_t Half(float value) {
    const uint32_t bits = FloatBits(value);
    const uint32_t sign = bits >> 31 << 15;
    // Zero has no normal exponent, so it is handled before the range check; -0.0 keeps its sign
    // and gives 0x8000.
    if ((bits & 0x7FFFFFFFu) == 0) {
        return sign;
    }
    const int exponent = static_cast<int>((bits >> 23) & 0xFFu) - 127;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    // Infinity and NaN (exponent 128) and binary32 subnormals (-127) fail the range test; the mask
    // catches the 13 mantissa bits that the shift below would drop.
    if (exponent < -14 || exponent > 15 || (mantissa & 0x1FFFu) != 0) {
        throw std::invalid_argument("binary16 has no exact normal form of " + std::to_string(value));
    }
    // For 1.5f the exponent is 0 and the mantissa 0x400000, giving 0x3C00 | 0x200 = 0x3E00.
    return sign | static_cast<uint32_t>(exponent + 15) << 10 | mantissa >> 13;
}

ResultShader::ResultShader() {
    Code("MovC R2, c[0][0x110]");
    Code("MovC R3, c[0][0x114]");
}

std::string ResultShader::Input(uint32_t bits) {
    const auto byteOffset = static_cast<uint32_t>(constants_.size() * 4);
    constants_.push_back(bits);
    return "c[" + std::to_string(InputSlot) + "][" + Hex(byteOffset) + "]";
}

std::string ResultShader::InputDouble(double value) {
    // Pads to an 8-byte boundary: after one word, the double starts at 0x8, not 0x4.
    if (constants_.size() % 2 != 0) {
        constants_.push_back(0);
    }
    const uint64_t bits = DoubleBits(value);
    std::string low = Input(static_cast<uint32_t>(bits));
    Input(static_cast<uint32_t>(bits >> 32));
    return low;
}

void ResultShader::Load(int reg, uint32_t bits) {
    const std::string operand = Input(bits);
    Code("MovC " + Register(reg) + ", " + operand);
}

void ResultShader::LoadDouble(int reg, double value) {
    const uint64_t bits = DoubleBits(value);
    Load(reg, static_cast<uint32_t>(bits));
    Load(reg + 1, static_cast<uint32_t>(bits >> 32));
}

void ResultShader::Code(std::string_view line) {
    code_ += line;
    code_ += '\n';
}

void ResultShader::Expect(int reg, uint32_t expected, std::string_view what) {
    // Taken before the push, so the third check stores at offset 8.
    const auto byteOffset = static_cast<uint32_t>(expected_.size() * 4);
    Code("Stg " + Register(reg) + ", R2 Offset=" + std::to_string(byteOffset) + " Size=4");
    expected_.push_back(expected);
    checks_.emplace_back(what);
}

void ResultShader::ExpectDouble(int reg, double expected, std::string_view what) {
    const uint64_t bits = DoubleBits(expected);
    Expect(reg, static_cast<uint32_t>(bits), std::string(what) + ", low word");
    Expect(reg + 1, static_cast<uint32_t>(bits >> 32), std::string(what) + ", high word");
}

ExecutionCase ResultShader::Build(std::string name) const {
    ExecutionCase executionCase;
    executionCase.Name = std::move(name);
    executionCase.Code = MaxwellCode(code_ + "Exit\n");
    executionCase.Inputs.ConstantBuffers = {{.Slot = InputSlot, .Words = constants_}};
    // A word the shader never stores keeps the fill pattern, so it differs from any other expected
    // value.
    executionCase.Inputs.StorageBuffers = {{.CbSlot = 0,
                                            .CbOffset = ResultAddressWord,
                                            .Initial = std::vector<uint32_t>(expected_.size(), 0xCDCDCDCDu),
                                            .Expected = expected_,
                                            .WordNames = checks_}};
    return executionCase;
}

} // namespace TestSupport::Vulkan
