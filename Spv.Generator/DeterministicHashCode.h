#pragma once
// Hash functions with a fixed starting state. The builder's lookup tables
// hash with these so that nothing about a build depends on a per-process seed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Spv::Generator {

class DeterministicHashCode {
public:
    DeterministicHashCode() = delete;

    // Hash of a text, one code unit per character.
    static int32_t GetHashCode(std::string_view text) noexcept;

    // Combination of already hashed values, in order.
    static int32_t Combine(uint32_t value1, uint32_t value2) noexcept;
    static int32_t Combine(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4) noexcept;
    static int32_t Combine(std::span<const uint32_t> values) noexcept;

    // The value a 64-bit integer contributes to a combination.
    static constexpr uint32_t HashOf(uint64_t value) noexcept {
        return static_cast<uint32_t>(value) ^ static_cast<uint32_t>(value >> 32);
    }
    // The value an object's signed hash contributes to a combination.
    static constexpr uint32_t HashOf(int32_t hash) noexcept { return static_cast<uint32_t>(hash); }

    // Incremental form of Combine, for sequences that are not in an array:
    // the count must be known up front and exactly that many values added.
    class Combiner {
    public:
        explicit Combiner(std::size_t count) noexcept;
        void Add(uint32_t value) noexcept;
        int32_t Finish() const noexcept;

    private:
        uint32_t state_;
    };

private:
    static int32_t FinalMix(uint32_t hash) noexcept;
};

} // namespace Spv::Generator
