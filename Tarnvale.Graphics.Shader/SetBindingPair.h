#pragma once
// A descriptor set and binding number; compared and hashed by value.

#include <cstdint>
#include <functional>
#include <string>

namespace Tarnvale::Graphics::Shader {

struct SetBindingPair {
    int32_t SetIndex = 0;
    int32_t Binding = 0;

    constexpr SetBindingPair() = default;
    constexpr SetBindingPair(int32_t setIndex, int32_t binding) : SetIndex(setIndex), Binding(binding) {}

    friend constexpr bool operator==(const SetBindingPair&, const SetBindingPair&) = default;

    // SetIndex * -1521134295 + Binding in wrapping 32-bit arithmetic.
    constexpr int32_t GetHashCode() const noexcept {
        uint32_t hash = static_cast<uint32_t>(SetIndex) * static_cast<uint32_t>(-1521134295) +
                        static_cast<uint32_t>(Binding);
        return static_cast<int32_t>(hash);
    }

    // "SetBindingPair { SetIndex = 0, Binding = 3 }"
    std::string ToString() const;
};

} // namespace Tarnvale::Graphics::Shader

template <>
struct std::hash<Tarnvale::Graphics::Shader::SetBindingPair> {
    std::size_t operator()(const Tarnvale::Graphics::Shader::SetBindingPair& pair) const noexcept {
        return static_cast<std::size_t>(static_cast<uint32_t>(pair.GetHashCode()));
    }
};
