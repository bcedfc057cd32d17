#pragma once
// The three kinds of Maxwell registers.

#include <cstdint>
#include <string_view>

namespace Tarnvale::Graphics::Shader::Decoders {

// X(name, value)
#define TARNVALE_REGISTER_TYPES(X) \
    X(Flag, 0)      /* 0-3: the condition flags Z, N, C, V */ \
    X(Gpr, 1)       /* 0-255; 255 is RZ, which reads as zero and drops writes */ \
    X(Predicate, 2) /* 0-7; 7 is PT, which reads as true */

enum class RegisterType : int32_t {
#define TARNVALE_X(name, value) name = value,
    TARNVALE_REGISTER_TYPES(TARNVALE_X)
#undef TARNVALE_X
};

// The member name of a type, or the empty text for a value that is no member.
constexpr std::string_view RegisterTypeName(RegisterType type) noexcept {
    switch (type) {
#define TARNVALE_X(name, value) \
    case RegisterType::name:    \
        return #name;
        TARNVALE_REGISTER_TYPES(TARNVALE_X)
#undef TARNVALE_X
    }
    return {};
}

} // namespace Tarnvale::Graphics::Shader::Decoders
