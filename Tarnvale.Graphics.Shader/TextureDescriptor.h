#pragma once

#include <cstdint>

#include "Tarnvale.Common/Flags.h"
#include "Tarnvale.Graphics.Shader/SamplerType.h"
#include "Tarnvale.Graphics.Shader/TextureFormat.h"

namespace Tarnvale::Graphics::Shader {

enum class TextureUsageFlags : int32_t {
    None = 0,
    ResScaleUnsupported = 1,
    NeedsScaleValue = 2,
    ImageStore = 4,
    ImageCoherent = 8,
};
TARNVALE_FLAGS(TextureUsageFlags)

// One texture, separate sampler or image of a translated program.
struct TextureDescriptor {
    int32_t Set = 0;
    int32_t Binding = 0; // first binding; an array takes ArrayLength consecutive ones
    SamplerType Type = SamplerType::None;
    TextureFormat Format = TextureFormat::Unknown;
    int32_t CbufSlot = -1; // -1 when the handle does not come from a constant buffer
    int32_t Handle = 0;
    int32_t ArrayLength = 1;
    bool Separate = false;
    TextureUsageFlags Flags = TextureUsageFlags::None;
};

} // namespace Tarnvale::Graphics::Shader
