#pragma once
// What a case says about the textures and images a module binds: the
// texels each one starts with, its size and, for textures, its sampler.
// The host creates them at the bindings the result file gives (the
// "textures" and "images" entries), uploads the texels and can read storage
// images and storage texel buffers back after the run.
//
// A texture or image is named as the shader code finds it: by the handle of
// its "textures" or "images" entry (and the constant-buffer slot where two
// entries share a handle), plus the element of a texture array. Its kind
// (1D, 2D, 3D, cube, array, buffer, multisample) is the entry's "type"; the
// case gives the size and the texels. A row reads, for a 2D texture of
// handle 8 with linear filtering and wrapping:
//
//     {.Handle = 8, .Format = TexelFormat::R32G32B32A32Float,
//      .Width = 4, .Height = 4, .Texels = ...,
//      .Sampler = {.MagFilter = TextureFilter::Linear, .AddressU = TextureAddress::Repeat}}

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport::Vulkan {

// Texel formats the host creates textures and images in. The names are
// those of the result file's "format" (for images the host takes the
// entry's format when the case gives none), plus the depth formats of
// shadow textures.
enum class TexelFormat {
    R8Unorm,
    R8Snorm,
    R8Uint,
    R8Sint,
    R16Float,
    R16Unorm,
    R16Snorm,
    R16Uint,
    R16Sint,
    R32Float,
    R32Uint,
    R32Sint,
    R8G8Unorm,
    R8G8Snorm,
    R8G8Uint,
    R8G8Sint,
    R16G16Float,
    R16G16Unorm,
    R16G16Snorm,
    R16G16Uint,
    R16G16Sint,
    R32G32Float,
    R32G32Uint,
    R32G32Sint,
    R8G8B8A8Unorm,
    R8G8B8A8Snorm,
    R8G8B8A8Uint,
    R8G8B8A8Sint,
    R16G16B16A16Float,
    R16G16B16A16Unorm,
    R16G16B16A16Snorm,
    R16G16B16A16Uint,
    R16G16B16A16Sint,
    R32G32B32A32Float,
    R32G32B32A32Uint,
    R32G32B32A32Sint,
    R10G10B10A2Unorm,
    R10G10B10A2Uint,
    R11G11B10Float,
    D16Unorm,
    D32Float,
};

// Bytes of one texel (of one sample).
uint32_t TexelBytes(TexelFormat format);

// "R8G8B8A8Unorm"
std::string_view TexelFormatName(TexelFormat format);

// The format of a result-file "format" name; none for "Unknown" and for a
// name the host has no format for.
std::optional<TexelFormat> TexelFormatFromName(std::string_view name);

enum class TextureFilter { Nearest, Linear };

enum class TextureAddress { Repeat, MirroredRepeat, ClampToEdge, ClampToBorder, MirrorClampToEdge };

enum class CompareOp { Never, Less, Equal, LessOrEqual, Greater, NotEqual, GreaterOrEqual, Always };

enum class BorderColour { TransparentBlack, OpaqueBlack, OpaqueWhite };

// The sampler of a texture. The defaults give exact texel reads: nearest
// texel, nearest level, clamped coordinates.
struct SamplerState {
    TextureFilter MagFilter = TextureFilter::Nearest;
    TextureFilter MinFilter = TextureFilter::Nearest;
    TextureFilter MipFilter = TextureFilter::Nearest;
    TextureAddress AddressU = TextureAddress::ClampToEdge;
    TextureAddress AddressV = TextureAddress::ClampToEdge;
    TextureAddress AddressW = TextureAddress::ClampToEdge;
    // Depth compare for shadow reads; a module's compare read needs one.
    std::optional<CompareOp> Compare = std::nullopt;
    float LodBias = 0.0f;
    float MinLod = 0.0f;
    float MaxLod = 1000.0f; // no clamp
    BorderColour Border = BorderColour::TransparentBlack;
};

// One texture or image of the module.
struct TextureInput {
    int32_t Handle = 0;
    // Needed only where two entries of the result file share the handle.
    std::optional<int32_t> CbufSlot = std::nullopt;
    // The element of a texture or image array (an entry whose "array" is
    // more than 1); every element is given.
    int32_t Element = 0;
    // For images: not given, the entry's "format". Textures always give one.
    std::optional<TexelFormat> Format = std::nullopt;
    // Texels of a buffer texture or texel buffer: Width.
    uint32_t Width = 1;
    uint32_t Height = 1;
    uint32_t Depth = 1;
    // Array layers; a cube has 6 per cube (a cube array 6 times its cubes),
    // faces in the order +X, -X, +Y, -Y, +Z, -Z.
    uint32_t Layers = 1;
    uint32_t Levels = 1;
    // Samples of a multisample texture or image: 2, 4 or 8 (4 when left 1).
    uint32_t Samples = 1;
    // The bytes of every texel, packed without gaps, as little-endian words
    // (the last word padded with zeros): level by level from level 0, in
    // each level layer by layer, then slice by slice, row by row, texel by
    // texel; a multisample texel holds its samples one after another. Empty:
    // every byte 0. A shorter or longer list is refused.
    std::vector<uint32_t> Texels{};
    // Textures only.
    SamplerState Sampler{};
    // Images only: the texels after the run, in the form of Texels; not
    // given, the image is not compared.
    std::optional<std::vector<uint32_t>> Expected = std::nullopt;
};

// "texture 8", "image 16 (c2) element 1": how failures name a texture or
// image (a negative slot is left out).
std::string TextureName(bool image, int32_t handle, std::optional<int32_t> cbufSlot, int32_t element);

// The words Texels takes for these dimensions: all levels, layers and samples.
std::size_t TexelWords(TexelFormat format, uint32_t width, uint32_t height, uint32_t depth, uint32_t layers,
                       uint32_t levels, uint32_t samples);

// An image's words after the run, one per ExecutionInputs::Images entry.
struct ImageOutput {
    int32_t Binding = 0;
    std::vector<uint32_t> Words;
};

} // namespace TestSupport::Vulkan
