#pragma once
// GLSL literal text of 32-bit constants, independent of the locale. Every
// finite float is written with nine significant digits, which reads back to
// the same bits; integers above 256 or below -256 are written in hexadecimal.

#include <cstdint>
#include <optional>
#include <string>

#include "Tarnvale.Graphics.Shader/AggregateType.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {

class NumberFormatter {
public:
    NumberFormatter() = delete;

    // Bool ("true"/"false"), FP32 (the bits as a float; nothing for NaN and
    // infinities), S32, U32; any other type raises ArgumentException
    // "Invalid variable type \"{type}\".".
    static std::optional<std::string> TryFormat(int32_t value, AggregateType type);

    // ArgumentException "Failed to convert float value to string." for NaN and
    // infinities.
    static std::string FormatFloat(float value);
    static std::optional<std::string> TryFormatFloat(float value);

    // S32 or U32 form; other types raise ArgumentException.
    static std::string FormatInt(int32_t value, AggregateType type);
    static std::string FormatInt(int32_t value);
    static std::string FormatUint(uint32_t value);
};

// The member name of the element type with its vector size and array bit
// ("FP32", "Vector4 | FP32"), as the error messages show a type.
std::string AggregateTypeName(AggregateType type);

} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl
