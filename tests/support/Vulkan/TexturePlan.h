#pragma once
// What every host makes for the "textures" and "images" entries of a result
// file, whatever its API: each element of each entry matched with the case's
// texture or image (TextureData.h), the entries of one handle sharing one
// image or buffer, the formats they are made and viewed in, and the case's
// sizes and texels checked against the entries. The hosts turn the plan into
// their API's objects (Vulkan: TextureResources; OpenGL: GlComputeHost).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/Vulkan/ResourceDescription.h"
#include "support/Vulkan/TextureData.h"

namespace TestSupport::Vulkan {

// The bits of an entry's "type" (the sampler type).
namespace SamplerTypeBits {
inline constexpr int32_t DimensionMask = 0xFF;
inline constexpr int32_t None = 0;
inline constexpr int32_t OneD = 1;
inline constexpr int32_t Buffer = 2;
inline constexpr int32_t TwoD = 3;
inline constexpr int32_t ThreeD = 4;
inline constexpr int32_t Cube = 5;
inline constexpr int32_t Array = 0x100;
inline constexpr int32_t Multisample = 0x200;
inline constexpr int32_t Shadow = 0x400;
} // namespace SamplerTypeBits

// What a binding holds.
enum class TextureBindingKind {
    Sampler,            // a sampler alone (an entry of no dimension)
    CombinedTexture,    // a texture with its sampler
    SeparateTexture,    // a texture without a sampler
    TexelBuffer,        // a buffer texture
    StorageImage,
    StorageTexelBuffer,
};

TextureBindingKind BindingKindOf(const TextureEntry& entry, bool image);

bool IsDepthFormat(TexelFormat format);
bool IsIntegerFormat(TexelFormat format);

// The size of a level: at least 1.
uint32_t LevelSize(uint32_t size, uint32_t level);

// Bytes of one level of all layers (and samples).
uint64_t LevelBytes(const TextureInput& input, TexelFormat format, uint32_t level, uint32_t samples);

// One element of one entry.
struct PlannedBinding {
    bool Image = false;
    const TextureEntry* Entry = nullptr;
    const TextureInput* Input = nullptr;
    std::size_t InputIndex = 0; // in its list (textures or images)
    std::string Name;
    TextureBindingKind Kind = TextureBindingKind::Sampler;
    // The entry's binding; the element is not added.
    uint32_t Binding = 0;
    // The format the image or buffer is made in, and that this binding views
    // it in (the same except for images of another entry format). Unset for
    // samplers.
    TexelFormat Format = TexelFormat::R8G8B8A8Unorm;
    TexelFormat ViewFormat = TexelFormat::R8G8B8A8Unorm;
    // The earlier binding whose image or buffer this one shares; none: its
    // own.
    std::optional<std::size_t> Owner;
    // Samples of the image: 1 unless multisample.
    uint32_t Samples = 1;
    // Whether another binding sees this one's image in another format.
    bool MutableFormat = false;
};

// The bindings of the entries in their order, textures before images, each
// element of an array after the one before. A case that does not fit the
// entries is an ArgumentException (naming the texture or image and the
// key); what no host makes (a shared image of two texel sizes, a depth
// image, a multisample image that is read back) is a
// NotImplementedException.
std::vector<PlannedBinding> PlanTextureBindings(const ResourceDescription& resources,
                                                std::span<const TextureInput> textures,
                                                std::span<const TextureInput> images);

} // namespace TestSupport::Vulkan
