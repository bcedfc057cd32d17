#pragma once
// What a program does with its inputs and outputs, in sum: the features it
// uses, the clip distances and the output user attributes it writes.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/FeatureFlags.h"

namespace Tarnvale::Graphics::Shader::Translation {

struct IoUsage {
    FeatureFlags UsedFeatures = FeatureFlags::None;
    // Bit i: clip distance i is written.
    uint8_t ClipDistancesWritten = 0;
    // Bit i: output user attribute i is written.
    uint32_t UsedOutputAttributes = 0;

    constexpr IoUsage() = default;
    constexpr IoUsage(FeatureFlags usedFeatures, uint8_t clipDistancesWritten, uint32_t usedOutputAttributes)
        : UsedFeatures(usedFeatures),
          ClipDistancesWritten(clipDistancesWritten),
          UsedOutputAttributes(usedOutputAttributes) {}

    constexpr bool UsesRtLayer() const noexcept { return HasFlag(UsedFeatures, FeatureFlags::RtLayer); }
    constexpr bool UsesViewportIndex() const noexcept { return HasFlag(UsedFeatures, FeatureFlags::ViewportIndex); }
    constexpr bool UsesViewportMask() const noexcept { return HasFlag(UsedFeatures, FeatureFlags::ViewportMask); }

    // Everything either of the two uses.
    constexpr IoUsage Combine(const IoUsage& other) const noexcept {
        return IoUsage(UsedFeatures | other.UsedFeatures,
                       static_cast<uint8_t>(ClipDistancesWritten | other.ClipDistancesWritten),
                       UsedOutputAttributes | other.UsedOutputAttributes);
    }

    friend constexpr bool operator==(const IoUsage&, const IoUsage&) = default;
};

} // namespace Tarnvale::Graphics::Shader::Translation
