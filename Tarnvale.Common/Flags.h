/*
 * Generates bitwise operators and two bit tests for an enumeration, one macro use per type. The
 * operators compute in the underlying integer type and cast back, the compound forms reuse the
 * binary ones, and both tests build on operator&.
 */
#pragma once
// Bitwise operators for enumerations used as flag sets. An enumeration opts in
// by declaring TARNVALE_FLAGS(Type) in its own namespace.

#include <type_traits>

// The outer cast to U undoes integer promotion: for a uint8_t enumeration, ~ of 1 is computed as
// the int -2 and narrowed to 0xFE, so a complement can hold bits that no enumerator names. HasFlag
// needs every bit of its argument, HasAny at least one: value 1 against 3 gives false and true.
// Against zero, HasFlag is true and HasAny false.
#define TARNVALE_FLAGS(E)                                                                   \
    constexpr E operator|(E a, E b) noexcept {                                              \
        using U = std::underlying_type_t<E>;                                                \
        return static_cast<E>(static_cast<U>(static_cast<U>(a) | static_cast<U>(b)));       \
    }                                                                                       \
    constexpr E operator&(E a, E b) noexcept {                                              \
        using U = std::underlying_type_t<E>;                                                \
        return static_cast<E>(static_cast<U>(static_cast<U>(a) & static_cast<U>(b)));       \
    }                                                                                       \
    constexpr E operator^(E a, E b) noexcept {                                              \
        using U = std::underlying_type_t<E>;                                                \
        return static_cast<E>(static_cast<U>(static_cast<U>(a) ^ static_cast<U>(b)));       \
    }                                                                                       \
    constexpr E operator~(E a) noexcept {                                                   \
        using U = std::underlying_type_t<E>;                                                \
        return static_cast<E>(static_cast<U>(~static_cast<U>(a)));                          \
    }                                                                                       \
    constexpr E& operator|=(E& a, E b) noexcept { return a = a | b; }                       \
    constexpr E& operator&=(E& a, E b) noexcept { return a = a & b; }                       \
    constexpr E& operator^=(E& a, E b) noexcept { return a = a ^ b; }                       \
    constexpr bool HasFlag(E value, E flag) noexcept { return (value & flag) == flag; }    \
    constexpr bool HasAny(E value, E flags) noexcept {                                      \
        return static_cast<std::underlying_type_t<E>>(value & flags) != 0;                  \
    }
