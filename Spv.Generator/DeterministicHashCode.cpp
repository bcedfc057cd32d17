/*
 * Hashes texts and sequences of 32-bit values with wrapping unsigned arithmetic and constant
 * seeds. The Combine overloads run a Combiner that is seeded with the count and fed value by
 * value, so a span of two values hashes like the two-argument form. Texts and combinations both
 * end in FinalMix.
 */
#include "Spv.Generator/DeterministicHashCode.h"

#include <bit>

namespace Spv::Generator {

namespace {

constexpr uint32_t Prime1 = 0x9E3779B1u;
constexpr uint32_t Prime2 = 0x85EBCA77u;
constexpr uint32_t Prime3 = 0xC2B2AE3Du;
constexpr uint32_t Prime4 = 0x27D4EB2Fu;

} // namespace

// Each step can be undone, as the multipliers are odd, so two different states never end in the
// same hash.
int32_t DeterministicHashCode::FinalMix(uint32_t hash) noexcept {
    hash ^= hash >> 15;
    hash *= Prime2;
    hash ^= hash >> 13;
    hash *= Prime3;
    hash ^= hash >> 16;
    return static_cast<int32_t>(hash);
}

int32_t DeterministicHashCode::GetHashCode(std::string_view text) noexcept {
    uint32_t hash = static_cast<uint32_t>(text.size()) + Prime1;
    for (char c : text) {
        // Going through unsigned char adds the byte 0xE9 as 233 whether or not plain char is
        // signed.
        hash += (hash << 7) ^ static_cast<uint32_t>(static_cast<unsigned char>(c));
    }
    return FinalMix(hash);
}

DeterministicHashCode::Combiner::Combiner(std::size_t count) noexcept
    : state_(Prime2 + static_cast<uint32_t>(count) * 4u) {}

void DeterministicHashCode::Combiner::Add(uint32_t value) noexcept {
    // The rotation and multiplication after each addition make the order of the values matter.
    state_ = std::rotl(state_ + value * Prime3, 17) * Prime4;
}

int32_t DeterministicHashCode::Combiner::Finish() const noexcept {
    return FinalMix(state_);
}

int32_t DeterministicHashCode::Combine(uint32_t value1, uint32_t value2) noexcept {
    Combiner combiner(2);
    combiner.Add(value1);
    combiner.Add(value2);
    return combiner.Finish();
}

int32_t DeterministicHashCode::Combine(uint32_t value1, uint32_t value2, uint32_t value3,
                                       uint32_t value4) noexcept {
    Combiner combiner(4);
    combiner.Add(value1);
    combiner.Add(value2);
    combiner.Add(value3);
    combiner.Add(value4);
    return combiner.Finish();
}

int32_t DeterministicHashCode::Combine(std::span<const uint32_t> values) noexcept {
    Combiner combiner(values.size());
    for (uint32_t value : values) {
        combiner.Add(value);
    }
    return combiner.Finish();
}

} // namespace Spv::Generator
