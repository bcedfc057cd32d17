#pragma once
// A Maxwell register: index and type, compared and hashed by value.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "Tarnvale.Graphics.Shader/Decoders/RegisterType.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// The hard-wired registers: RZ reads as zero, PT as true.
inline constexpr int32_t RegisterZeroIndex = 255;
inline constexpr int32_t PredicateTrueIndex = 7;

struct Register {
    int32_t Index = 0;
    RegisterType Type = RegisterType::Flag;

    constexpr Register() = default;
    constexpr Register(int32_t index, RegisterType type) : Index(index), Type(type) {}

    friend constexpr bool operator==(const Register&, const Register&) = default;

    // The low 16 bits of the type above the low 16 bits of the index:
    // register 5 of type Gpr hashes to 0x10005.
    constexpr int32_t GetHashCode() const noexcept {
        uint32_t type = static_cast<uint32_t>(Type) & 0xffff;
        uint32_t index = static_cast<uint32_t>(Index) & 0xffff;
        return static_cast<int32_t>(type << 16 | index);
    }
};

} // namespace Tarnvale::Graphics::Shader::Decoders

template <>
struct std::hash<Tarnvale::Graphics::Shader::Decoders::Register> {
    std::size_t operator()(const Tarnvale::Graphics::Shader::Decoders::Register& reg) const noexcept {
        return static_cast<std::size_t>(static_cast<uint32_t>(reg.GetHashCode()));
    }
};
