#pragma once
// Texture dimension in the low byte, modifier bits above it.

#include <cstdint>
#include <string>

#include "Tarnvale.Common/Flags.h"
#include "Tarnvale.Graphics.Shader/AggregateType.h"

namespace Tarnvale::Graphics::Shader {

#define TARNVALE_SAMPLER_TYPES(X)                                                           \
    X(None, 0) /* no texture: a separate sampler */                                         \
    X(Texture1D, 1) X(TextureBuffer, 2) X(Texture2D, 3) X(Texture3D, 4) X(TextureCube, 5)    \
    X(Mask, 0xFF) /* the dimension bits */                                                  \
    X(Array, 0x100) X(Multisample, 0x200) X(Shadow, 0x400)

enum class SamplerType : int32_t {
#define TARNVALE_X(name, value) name = value,
    TARNVALE_SAMPLER_TYPES(TARNVALE_X)
#undef TARNVALE_X
};
TARNVALE_FLAGS(SamplerType)

// The member name of a sampler type, or its decimal value when it is no
// single member (a dimension combined with modifiers, or an unknown value).
std::string SamplerTypeName(SamplerType type);

// Names and sizes by the dimension in the low byte, with the modifier bits
// appended. A dimension that the function has no name for raises
// ArgumentException naming the whole value.
namespace SamplerTypeExtensions {

// Coordinate count: 1, 2 or 3.
int32_t Dimensions(SamplerType type);

// The short name used in resource names, e.g. "2dmsa".
std::string ShortTypeName(SamplerType type);

// The GLSL combined sampler type, e.g. "sampler2DArrayShadow"; None gives
// "sampler".
std::string GlslSamplerTypeName(SamplerType type);

// The GLSL texture type of a separate texture; Shadow has no effect.
std::string GlslTextureTypeName(SamplerType type);

// The GLSL image type, prefixed by "i" or "u" for S32 and U32 components.
std::string GetGlslImageTypeName(SamplerType type, AggregateType componentType);

} // namespace SamplerTypeExtensions

} // namespace Tarnvale::Graphics::Shader
