/*
 * Writes 32-bit constants as GLSL literals whose text also fixes their type: unsigned values end
 * in "u", and floats carry a decimal point or an exponent. TryFormat receives raw bits and passes
 * them to the formatter for the requested type. FormatFloat is the throwing form of
 * TryFormatFloat, which takes the digits from snprintf and lays them out itself. AggregateTypeName
 * supplies the type text for the exceptions.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {

namespace {

[[noreturn]] void ThrowInvalidType(AggregateType type) {
    throw Common::ArgumentException("Invalid variable type \"" + AggregateTypeName(type) + "\".");
}

// Digits are taken from the lowest four bits upward and inserted at the front, so 257 becomes
// "0x101". The loop tests at its end so that zero would still yield one digit.
std::string Hex(uint32_t value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), Digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "0x" + text;
}

} // namespace

std::string AggregateTypeName(AggregateType type) {
    std::string name;
    switch (type & AggregateType::ElementTypeMask) {
    case AggregateType::Invalid: name = "Invalid"; break;
    case AggregateType::Void: name = "Void"; break;
    case AggregateType::Bool: name = "Bool"; break;
    case AggregateType::FP32: name = "FP32"; break;
    case AggregateType::FP64: name = "FP64"; break;
    case AggregateType::S32: name = "S32"; break;
    case AggregateType::U32: name = "U32"; break;
    // An element type without a name is shown as its number, so the error message still identifies
    // it.
    default: name = std::to_string(static_cast<int32_t>(type & AggregateType::ElementTypeMask)); break;
    }
    std::string prefix;
    switch (type & AggregateType::ElementCountMask) {
    case AggregateType::Vector2: prefix = "Vector2 | "; break;
    case AggregateType::Vector3: prefix = "Vector3 | "; break;
    case AggregateType::Vector4: prefix = "Vector4 | "; break;
    default: break;
    }
    if (HasFlag(type, AggregateType::Array)) {
        prefix = "Array | " + prefix;
    }
    // Bits outside the three known groups would vanish from a composed name, so such a type is
    // printed whole as a decimal number.
    AggregateType known = AggregateType::ElementTypeMask | AggregateType::ElementCountMask | AggregateType::Array;
    if ((type & ~known) != AggregateType::Invalid) {
        return std::to_string(static_cast<int32_t>(type));
    }
    return prefix + name;
}

std::optional<std::string> NumberFormatter::TryFormat(int32_t value, AggregateType type) {
    // The whole type is compared, flags included, so a vector or array of a supported element also
    // raises the exception. An empty result can come only from FP32.
    switch (type) {
    case AggregateType::Bool:
        return std::string(value != 0 ? "true" : "false");
    case AggregateType::FP32:
        return TryFormatFloat(std::bit_cast<float>(value));
    case AggregateType::S32:
        return FormatInt(value);
    case AggregateType::U32:
        return FormatUint(static_cast<uint32_t>(value));
    default:
        ThrowInvalidType(type);
    }
}

std::string NumberFormatter::FormatFloat(float value) {
    std::optional<std::string> text = TryFormatFloat(value);
    if (!text) {
        throw Common::ArgumentException("Failed to convert float value to string.");
    }
    return *text;
}

std::optional<std::string> NumberFormatter::TryFormatFloat(float value) {
    // GLSL has no literal for NaN or infinity, so the caller has to express them in another way.
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // Nine significant digits, rounded from the exact value: "d.dddddddde+XX".
    // Only the digits and the exponent are taken from it, so the locale's
    // decimal separator never reaches the text.
    char buffer[64];
    // The sign is removed here and put back with signbit, which also sees it on negative zero:
    // -0.0f ends as "-0.0".
    std::snprintf(buffer, sizeof buffer, "%.8e", static_cast<double>(std::fabs(value)));
    std::string digits;
    const char* p = buffer;
    for (; *p != '\0' && *p != 'e' && *p != 'E'; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits += *p;
        }
    }
    int exponent = 0;
    if (*p != '\0') {
        exponent = static_cast<int>(std::strtol(p + 1, nullptr, 10));
    }
    // One digit is always kept, so zero stays "0" instead of becoming empty; 1.5 shrinks from
    // "150000000" to "15".
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    std::string text = std::signbit(value) ? "-" : "";
    // Exponents from -4 to 8 use positional notation. At 8 the nine digits exactly fill the
    // integer part, so larger values would need invented zeros.
    if (exponent >= -4 && exponent <= 8) {
        if (exponent >= 0) {
            std::string integer = digits.substr(0, std::min<std::size_t>(digits.size(), exponent + 1));
            // Restores zeros that were trimmed but hold a place: 1000 has the digit "1" and
            // exponent 3, and is padded to "1000".
            while (integer.size() < static_cast<std::size_t>(exponent) + 1) {
                integer += '0';
            }
            std::string fraction = digits.size() > integer.size() ? digits.substr(integer.size()) : "";
            text += integer;
            if (!fraction.empty()) {
                text += "." + fraction;
            }
        } else {
            // The exponent counts the first digit's place, so one zero fewer is written: exponent
            // -3 with digits "123" gives "0.00123".
            text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        text += digits.substr(0, 1);
        if (digits.size() > 1) {
            text += "." + digits.substr(1);
        }
        int magnitude = exponent < 0 ? -exponent : exponent;
        text += exponent < 0 ? "E-" : "E+";
        // The exponent has at least two digits: 1e9 is written "1E+09".
        if (magnitude < 10) {
            text += '0';
        }
        text += std::to_string(magnitude);
    }
    // Without a point or an exponent GLSL would read an integer, so "3" becomes "3.0" while
    // "1E+10" stays as it is.
    if (text.find_first_of(".eE") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string NumberFormatter::FormatInt(int32_t value, AggregateType type) {
    // Only the two integer types pass; Bool and FP32, which TryFormat accepts, raise the exception
    // here.
    if (type == AggregateType::S32) {
        return FormatInt(value);
    }
    if (type == AggregateType::U32) {
        return FormatUint(static_cast<uint32_t>(value));
    }
    ThrowInvalidType(type);
}

std::string NumberFormatter::FormatInt(int32_t value) {
    if (value >= -256 && value <= 256) {
        return std::to_string(value);
    }
    // Negative values appear as their two's complement bits, which GLSL accepts for an int: -257
    // becomes 0xFFFFFEFF.
    return Hex(static_cast<uint32_t>(value));
}

std::string NumberFormatter::FormatUint(uint32_t value) {
    // The suffix is needed in both forms, since GLSL takes an unsuffixed literal as signed: 256
    // gives "256u" and 257 gives "0x101u".
    if (value <= 256) {
        return std::to_string(value) + "u";
    }
    return Hex(value) + "u";
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl
