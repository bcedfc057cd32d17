#pragma once
// A declared texture, separate sampler or image.

#include <cstdint>
#include <string>

#include "Tarnvale.Graphics.Shader/SamplerType.h"
#include "Tarnvale.Graphics.Shader/TextureDescriptor.h"
#include "Tarnvale.Graphics.Shader/TextureFormat.h"

namespace Tarnvale::Graphics::Shader {

struct TextureDefinition {
    int32_t Set = 0;
    // For an array, the first of ArrayLength consecutive bindings.
    int32_t Binding = 0;
    int32_t ArrayLength = 1;
    // Declared as a separate texture (or sampler) rather than a combined
    // texture and sampler.
    bool Separate = false;
    std::string Name;
    // None for a separate sampler.
    SamplerType Type = SamplerType::None;
    // Unknown for textures, samplers and images declared without a format.
    TextureFormat Format = TextureFormat::Unknown;
    TextureUsageFlags Flags = TextureUsageFlags::None;

    friend bool operator==(const TextureDefinition&, const TextureDefinition&) = default;
};

} // namespace Tarnvale::Graphics::Shader
