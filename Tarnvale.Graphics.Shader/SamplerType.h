#pragma once
// Texture dimension in the low byte, modifier bits above it.

#include <cstdint>

#include "Tarnvale.Common/Flags.h"

namespace Tarnvale::Graphics::Shader {

enum class SamplerType : int32_t {
    None = 0, // no texture: a separate sampler
    Texture1D = 1,
    TextureBuffer = 2,
    Texture2D = 3,
    Texture3D = 4,
    TextureCube = 5,
    Mask = 0xFF,
    Array = 0x100,
    Multisample = 0x200,
    Shadow = 0x400,
};
TARNVALE_FLAGS(SamplerType)

} // namespace Tarnvale::Graphics::Shader
