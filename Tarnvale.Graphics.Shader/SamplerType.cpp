/*
 * Derives coordinate counts and GLSL or short names from a sampler type. The low byte selects a
 * row of DimensionTable through Find, and the modifier bits then add suffixes in a fixed order:
 * multisample, array, shadow. FindTexture is the stricter lookup that also refuses None; only the
 * combined sampler name goes through Find directly. Failed lookups end in ThrowInvalid, which
 * prints the whole value and not just its dimension.
 */
#include "Tarnvale.Graphics.Shader/SamplerType.h"

#include <string_view>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader {

using Tarnvale::Common::ArgumentException;

// Matches whole values only, so Texture2D with Array, 3 + 0x100, falls through to "259".
std::string SamplerTypeName(SamplerType type) {
    switch (type) {
#define TARNVALE_X(name, value) \
    case SamplerType::name:     \
        return #name;
        TARNVALE_SAMPLER_TYPES(TARNVALE_X)
#undef TARNVALE_X
    }
    return std::to_string(static_cast<int32_t>(type));
}

namespace {

// Everything the name functions know about one dimension. None has only a
// combined-sampler name.
struct Dimension {
    SamplerType Type;
    int32_t Coordinates;
    std::string_view ShortName;
    std::string_view GlslSampler;
    std::string_view GlslTexture;
    std::string_view GlslImage;
};

constexpr Dimension DimensionTable[] = {
    {SamplerType::None, 0, {}, "sampler", {}, {}},
    {SamplerType::Texture1D, 1, "1d", "sampler1D", "texture1D", "image1D"},
    {SamplerType::TextureBuffer, 1, "b", "samplerBuffer", "textureBuffer", "imageBuffer"},
    {SamplerType::Texture2D, 2, "2d", "sampler2D", "texture2D", "image2D"},
    {SamplerType::Texture3D, 3, "3d", "sampler3D", "texture3D", "image3D"},
    {SamplerType::TextureCube, 3, "cube", "samplerCube", "textureCube", "imageCube"},
};

[[noreturn]] void ThrowInvalid(std::string_view what, SamplerType type) {
    throw ArgumentException("Invalid " + std::string(what) + " type \"" + SamplerTypeName(type) + "\".");
}

// The dimension's entry, or nullptr when the low byte has none.
const Dimension* Find(SamplerType type) noexcept {
    // Dropping the modifiers lets 0x703 find the Texture2D row. A low byte outside 0 to 5 matches
    // no row.
    SamplerType dimension = type & SamplerType::Mask;
    for (const Dimension& entry : DimensionTable) {
        if (entry.Type == dimension) {
            return &entry;
        }
    }
    return nullptr;
}

// The entry of a texture dimension (None excluded).
const Dimension& FindTexture(SamplerType type, std::string_view what) {
    const Dimension* entry = Find(type);
    if (entry == nullptr || entry->Type == SamplerType::None) {
        ThrowInvalid(what, type);
    }
    return *entry;
}

} // namespace

// Counts the coordinates of the dimension alone: an array layer is not included, so Texture2D with
// Array still gives 2.
int32_t SamplerTypeExtensions::Dimensions(SamplerType type) {
    return FindTexture(type, "sampler").Coordinates;
}

std::string SamplerTypeExtensions::ShortTypeName(SamplerType type) {
    std::string name(FindTexture(type, "sampler").ShortName);
    if (HasFlag(type, SamplerType::Multisample)) {
        name += "ms";
    }
    if (HasFlag(type, SamplerType::Array)) {
        name += "a";
    }
    if (HasFlag(type, SamplerType::Shadow)) {
        name += "s";
    }
    return name;
}

std::string SamplerTypeExtensions::GlslSamplerTypeName(SamplerType type) {
    // Find is used here because None is valid for a combined sampler: None gives "sampler", and
    // None with Shadow gives "samplerShadow".
    const Dimension* entry = Find(type);
    if (entry == nullptr) {
        ThrowInvalid("sampler", type);
    }
    std::string name(entry->GlslSampler);
    if (HasFlag(type, SamplerType::Multisample)) {
        name += "MS";
    }
    if (HasFlag(type, SamplerType::Array)) {
        name += "Array";
    }
    if (HasFlag(type, SamplerType::Shadow)) {
        name += "Shadow";
    }
    return name;
}

// In GLSL the depth comparison belongs to the sampler and not to a separate texture, so Shadow
// adds no suffix.
std::string SamplerTypeExtensions::GlslTextureTypeName(SamplerType type) {
    std::string name(FindTexture(type, "texture").GlslTexture);
    if (HasFlag(type, SamplerType::Multisample)) {
        name += "MS";
    }
    if (HasFlag(type, SamplerType::Array)) {
        name += "Array";
    }
    return name;
}

std::string SamplerTypeExtensions::GetGlslImageTypeName(SamplerType type, AggregateType componentType) {
    std::string name(FindTexture(type, "sampler").GlslImage);
    if (HasFlag(type, SamplerType::Multisample)) {
        name += "MS";
    }
    if (HasFlag(type, SamplerType::Array)) {
        name += "Array";
    }
    // The prefix goes in front of the finished name: Texture2D with Array and U32 gives
    // "uimage2DArray". Any other component type leaves the name without a prefix, and Shadow is
    // ignored.
    if (componentType == AggregateType::S32) {
        name.insert(0, "i");
    } else if (componentType == AggregateType::U32) {
        name.insert(0, "u");
    }
    return name;
}

} // namespace Tarnvale::Graphics::Shader
