/*
 * Turns the plan for a module's textures and images into Vulkan objects, and moves texels into
 * them before a run and out of them after it. The constructor copies the plan, then makes the
 * samplers, images, buffers and views, and last the compute pipelines that fill multisample
 * images. After that the caller writes the descriptors, records the uploads ahead of the module's
 * work and the read-backs behind it, and calls ReadImages once the commands have finished.
 * Ordinary images travel through a mapped staging buffer, while texel buffers are mapped
 * themselves and need no copy. Destruction of the handles is handed to the device's Defer as they
 * are made.
 */
#include "support/Vulkan/TextureResources.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "Tarnvale.Common/Exceptions.h"
#include "support/TestSupport.h"
#include "support/Vulkan/ComputeDevice.h"
#include "support/Vulkan/GlslCompiler.h"
#include "support/Vulkan/SpirvModule.h"
#include "support/Vulkan/TexturePlan.h"

namespace TestSupport::Vulkan {

namespace {

using Tarnvale::Common::ArgumentException;
using Tarnvale::Common::InvalidOperationException;
using Tarnvale::Common::NotImplementedException;

namespace Bits = SamplerTypeBits;

struct FormatRow {
    TexelFormat Format;
    VkFormat Vulkan;
};

// The packed formats look reversed because Vulkan names their components from the highest bits
// down: R10G10B10A2 with red in the lowest bits is A2B10G10R10 there, and R11G11B10 is B10G11R11.
constexpr FormatRow FormatRows[] = {
    {TexelFormat::R8Unorm, VK_FORMAT_R8_UNORM},
    {TexelFormat::R8Snorm, VK_FORMAT_R8_SNORM},
    {TexelFormat::R8Uint, VK_FORMAT_R8_UINT},
    {TexelFormat::R8Sint, VK_FORMAT_R8_SINT},
    {TexelFormat::R16Float, VK_FORMAT_R16_SFLOAT},
    {TexelFormat::R16Unorm, VK_FORMAT_R16_UNORM},
    {TexelFormat::R16Snorm, VK_FORMAT_R16_SNORM},
    {TexelFormat::R16Uint, VK_FORMAT_R16_UINT},
    {TexelFormat::R16Sint, VK_FORMAT_R16_SINT},
    {TexelFormat::R32Float, VK_FORMAT_R32_SFLOAT},
    {TexelFormat::R32Uint, VK_FORMAT_R32_UINT},
    {TexelFormat::R32Sint, VK_FORMAT_R32_SINT},
    {TexelFormat::R8G8Unorm, VK_FORMAT_R8G8_UNORM},
    {TexelFormat::R8G8Snorm, VK_FORMAT_R8G8_SNORM},
    {TexelFormat::R8G8Uint, VK_FORMAT_R8G8_UINT},
    {TexelFormat::R8G8Sint, VK_FORMAT_R8G8_SINT},
    {TexelFormat::R16G16Float, VK_FORMAT_R16G16_SFLOAT},
    {TexelFormat::R16G16Unorm, VK_FORMAT_R16G16_UNORM},
    {TexelFormat::R16G16Snorm, VK_FORMAT_R16G16_SNORM},
    {TexelFormat::R16G16Uint, VK_FORMAT_R16G16_UINT},
    {TexelFormat::R16G16Sint, VK_FORMAT_R16G16_SINT},
    {TexelFormat::R32G32Float, VK_FORMAT_R32G32_SFLOAT},
    {TexelFormat::R32G32Uint, VK_FORMAT_R32G32_UINT},
    {TexelFormat::R32G32Sint, VK_FORMAT_R32G32_SINT},
    {TexelFormat::R8G8B8A8Unorm, VK_FORMAT_R8G8B8A8_UNORM},
    {TexelFormat::R8G8B8A8Snorm, VK_FORMAT_R8G8B8A8_SNORM},
    {TexelFormat::R8G8B8A8Uint, VK_FORMAT_R8G8B8A8_UINT},
    {TexelFormat::R8G8B8A8Sint, VK_FORMAT_R8G8B8A8_SINT},
    {TexelFormat::R16G16B16A16Float, VK_FORMAT_R16G16B16A16_SFLOAT},
    {TexelFormat::R16G16B16A16Unorm, VK_FORMAT_R16G16B16A16_UNORM},
    {TexelFormat::R16G16B16A16Snorm, VK_FORMAT_R16G16B16A16_SNORM},
    {TexelFormat::R16G16B16A16Uint, VK_FORMAT_R16G16B16A16_UINT},
    {TexelFormat::R16G16B16A16Sint, VK_FORMAT_R16G16B16A16_SINT},
    {TexelFormat::R32G32B32A32Float, VK_FORMAT_R32G32B32A32_SFLOAT},
    {TexelFormat::R32G32B32A32Uint, VK_FORMAT_R32G32B32A32_UINT},
    {TexelFormat::R32G32B32A32Sint, VK_FORMAT_R32G32B32A32_SINT},
    {TexelFormat::R10G10B10A2Unorm, VK_FORMAT_A2B10G10R10_UNORM_PACK32},
    {TexelFormat::R10G10B10A2Uint, VK_FORMAT_A2B10G10R10_UINT_PACK32},
    {TexelFormat::R11G11B10Float, VK_FORMAT_B10G11R11_UFLOAT_PACK32},
    {TexelFormat::D16Unorm, VK_FORMAT_D16_UNORM},
    {TexelFormat::D32Float, VK_FORMAT_D32_SFLOAT},
};

VkFormat VulkanFormat(TexelFormat format) {
    for (const FormatRow& row : FormatRows) {
        if (row.Format == format) {
            return row.Vulkan;
        }
    }
    throw ArgumentException("Texel format " + std::to_string(static_cast<int>(format)) + " is no format the host has.");
}

// Eight hex digits with leading zeros, so 255 reads 0x000000FF. The 10 characters and the
// terminator fit the 16-byte array.
std::string Word(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Rounds up to a multiple: with an alignment of 16, 20 becomes 35 / 16 * 16 = 32, and 32 stays 32.
uint64_t AlignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// Staging buffers keep each level at a 16-byte boundary, which every texel
// size and the copy's alignment rules divide.
constexpr uint64_t LevelAlignment = 16;

VkFilter Filter(TextureFilter filter) { return filter == TextureFilter::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST; }

// The switch has no default, and the throw after it catches a value outside the enumeration.
// MIRROR_CLAMP_TO_EDGE is the one mode here that Vulkan ties to a feature or extension being
// enabled on the device.
VkSamplerAddressMode Address(TextureAddress address) {
    switch (address) {
    case TextureAddress::Repeat:
        return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case TextureAddress::MirroredRepeat:
        return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case TextureAddress::ClampToEdge:
        return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case TextureAddress::ClampToBorder:
        return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    case TextureAddress::MirrorClampToEdge:
        return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
    }
    throw ArgumentException("Unknown texture address mode.");
}

VkCompareOp Compare(CompareOp op) {
    switch (op) {
    case CompareOp::Never:
        return VK_COMPARE_OP_NEVER;
    case CompareOp::Less:
        return VK_COMPARE_OP_LESS;
    case CompareOp::Equal:
        return VK_COMPARE_OP_EQUAL;
    case CompareOp::LessOrEqual:
        return VK_COMPARE_OP_LESS_OR_EQUAL;
    case CompareOp::Greater:
        return VK_COMPARE_OP_GREATER;
    case CompareOp::NotEqual:
        return VK_COMPARE_OP_NOT_EQUAL;
    case CompareOp::GreaterOrEqual:
        return VK_COMPARE_OP_GREATER_OR_EQUAL;
    case CompareOp::Always:
        return VK_COMPARE_OP_ALWAYS;
    }
    throw ArgumentException("Unknown compare operation.");
}

// Vulkan keeps separate border colours for integer and for float formats, so the caller has to say
// which kind the texture has.
VkBorderColor Border(BorderColour colour, bool integer) {
    switch (colour) {
    case BorderColour::TransparentBlack:
        return integer ? VK_BORDER_COLOR_INT_TRANSPARENT_BLACK : VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    case BorderColour::OpaqueBlack:
        return integer ? VK_BORDER_COLOR_INT_OPAQUE_BLACK : VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
    case BorderColour::OpaqueWhite:
        return integer ? VK_BORDER_COLOR_INT_OPAQUE_WHITE : VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
    }
    throw ArgumentException("Unknown border colour.");
}

// Bit i of typeBits says whether the resource may live in memory type i. The first allowed type
// with all wanted properties is taken; with typeBits 6 the search can end at type 1 at the
// earliest. With wanted 0, the first allowed type is enough.
uint32_t MemoryType(VkPhysicalDevice physical, uint32_t typeBits, VkMemoryPropertyFlags wanted) {
    VkPhysicalDeviceMemoryProperties memory{};
    vkGetPhysicalDeviceMemoryProperties(physical, &memory);
    for (uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        if ((typeBits & (1u << i)) != 0 && (memory.memoryTypes[i].propertyFlags & wanted) == wanted) {
            return i;
        }
    }
    throw InvalidOperationException("The device has no memory type for a texture resource.");
}

// The GLSL of the dispatch that fills multisample images: texels cannot be
// copied into them, so the raw words are stored through an unsigned view of
// the same texel size, sample by sample.
std::string FillSource(uint32_t wordsPerTexel) {
    // Expects 1, 2 or 4 words per texel, and treats anything else as 4. MakeImage refuses other
    // texel sizes before a fill is set up.
    std::string format = wordsPerTexel == 1 ? "r32ui" : wordsPerTexel == 2 ? "rg32ui" : "rgba32ui";
    // imageStore takes four components whatever the format, so the ones the format lacks are
    // passed as 0 and dropped.
    std::string value = wordsPerTexel == 1   ? "uvec4(words[at], 0u, 0u, 0u)"
                        : wordsPerTexel == 2 ? "uvec4(words[at], words[at + 1u], 0u, 0u)"
                                             : "uvec4(words[at], words[at + 1u], words[at + 2u], words[at + 3u])";
    // One invocation writes all samples of one texel, with z as the layer. The index follows the
    // order of Texels: for width 4, height 2, 4 samples and 2 words a texel, sample 2 of texel (1,
    // 1) in layer 0 starts at ((1 * 4 + 1) * 4 + 2) * 2 = 44. The push constants must keep the
    // order width, height, samples that RecordUploads sends.
    return "#version 450\n"
           "layout(local_size_x = 1) in;\n"
           "layout(set = 0, binding = 0, " +
           format +
           ") uniform writeonly uimage2DMSArray target;\n"
           "layout(std430, set = 0, binding = 1) readonly buffer Texels { uint words[]; };\n"
           "layout(push_constant) uniform Size { uint width; uint height; uint samples; };\n"
           "void main() {\n"
           "    uvec3 texel = gl_GlobalInvocationID;\n"
           "    for (uint s = 0u; s < samples; ++s) {\n"
           "        uint at = (((texel.z * height + texel.y) * width + texel.x) * samples + s) * " +
           std::to_string(wordsPerTexel) +
           "u;\n"
           "        imageStore(target, ivec3(texel), int(s), " +
           value +
           ");\n"
           "    }\n"
           "}\n";
}

} // namespace

// Used both for the set layout and for the descriptors written into it, which keeps their types
// equal as Vulkan requires.
VkDescriptorType TextureDescriptorType(const TextureEntry& entry, bool image) {
    switch (BindingKindOf(entry, image)) {
    case TextureBindingKind::Sampler:
        return VK_DESCRIPTOR_TYPE_SAMPLER;
    case TextureBindingKind::CombinedTexture:
        return VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    case TextureBindingKind::SeparateTexture:
        return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case TextureBindingKind::TexelBuffer:
        return VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER;
    case TextureBindingKind::StorageImage:
        return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case TextureBindingKind::StorageTexelBuffer:
        return VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER;
    }
    throw ArgumentException("Unknown texture binding kind.");
}

// Everything behind a TextureBindings object: one Bound per array element, the set layout, and the
// pipelines shared by the multisample fills.
struct TextureBindings::State {
    // One descriptor: an element of an entry.
    struct Bound {
        bool Image = false;
        // Entry and Input point into the data given to the constructor. The recording and reading
        // methods still use them, so that data must stay alive and in place as long as this object
        // is used.
        const TextureEntry* Entry = nullptr;
        const TextureInput* Input = nullptr;
        std::size_t InputIndex = 0; // in its list
        std::string Name;
        VkDescriptorType Type = VK_DESCRIPTOR_TYPE_SAMPLER;
        uint32_t Binding = 0;
        // The format of the image or buffer, and that of this binding's view:
        // entries of one handle share the case's texels, each seen in its
        // own format.
        TexelFormat Format = TexelFormat::R8G8B8A8Unorm;
        TexelFormat ViewFormat = TexelFormat::R8G8B8A8Unorm;
        // The binding whose image or buffer this one shares; none: its own.
        std::optional<std::size_t> Owner;
        // Whether another binding views its image in another format.
        bool MutableFormat = false;
        uint32_t Samples = 1;
        // Set just on the binding that owns its image. Sharing bindings, texel buffers and lone
        // samplers leave it null, and the recording methods skip them by that test.
        VkImage Picture = VK_NULL_HANDLE;
        VkImageView View = VK_NULL_HANDLE;
        VkImageAspectFlags Aspect = VK_IMAGE_ASPECT_COLOR_BIT;
        // Kept so that bindings sharing the image can make their views of the same type.
        VkImageViewType ViewType = VK_IMAGE_VIEW_TYPE_2D;
        VkSampler Sampler = VK_NULL_HANDLE;
        VkBuffer TexelBuffer = VK_NULL_HANDLE;
        VkBufferView BufferView = VK_NULL_HANDLE;
        // Set just on the binding that owns the buffer. ReadImages uses it to tell a texel buffer
        // from an image.
        uint8_t* TexelBufferMapped = nullptr;
        uint64_t TexelBufferBytes = 0;
        // Staging for uploads and read-backs (levels at LevelAlignment).
        VkBuffer Staging = VK_NULL_HANDLE;
        uint8_t* StagingMapped = nullptr;
        // Where each level starts in the staging buffer. Uploads and read-backs use the same
        // offsets.
        std::vector<uint64_t> LevelOffsets;
        // Multisample fill: the unsigned view and the descriptor set using it.
        VkImageView FillView = VK_NULL_HANDLE;
        VkDescriptorSet FillSet = VK_NULL_HANDLE;
    };

    TextureDevice Device;
    // Complete before the first Vulkan object is made, because Owner is an index into it and the
    // loops hold references to its elements.
    std::vector<Bound> Bounds;
    std::vector<VkDescriptorSetLayoutBinding> Layout;
    // How many images the case gives, which is the length of what ReadImages returns.
    std::size_t ImageInputs = 0;
    // The fill pipelines, by words per texel (1, 2, 4).
    VkDescriptorSetLayout FillSetLayout = VK_NULL_HANDLE;
    VkPipelineLayout FillLayout = VK_NULL_HANDLE;
    // Indexed directly by the words per texel, so index 4 needs five slots; 0 and 3 stay null.
    std::array<VkPipeline, 5> FillPipelines{};

    // A buffer with its memory already mapped; the pointer is valid until the deferred unmap runs.
    struct Mapped {
        VkBuffer Buffer = VK_NULL_HANDLE;
        uint8_t* Data = nullptr;
    };
    Mapped MakeBuffer(uint64_t bytes, VkBufferUsageFlags usage);
    void MakeImage(Bound& bound, const ResourceDescription& resources);
    void MakeSampler(Bound& bound);
    VkPipeline FillPipeline(uint32_t wordsPerTexel);
};

// Makes a buffer the host can read and write directly, bound to memory of its own, mapped and
// filled with zeros.
TextureBindings::State::Mapped TextureBindings::State::MakeBuffer(uint64_t bytes, VkBufferUsageFlags usage) {
    VkDevice vk = Device.Device;
    Mapped result;
    VkBufferCreateInfo bufferInfo{};
    bufferInfo.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    // Vulkan does not allow a buffer of size 0, so an empty request still gets 4 bytes.
    bufferInfo.size = std::max<uint64_t>(bytes, 4);
    bufferInfo.usage = usage;
    bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    CheckVulkan(vkCreateBuffer(vk, &bufferInfo, nullptr, &result.Buffer), "vkCreateBuffer");
    VkBuffer buffer = result.Buffer;
    // The lambda holds a copy of the handle, not a reference to the local result, which is gone by
    // the time it runs.
    Device.Defer([vk, buffer] { vkDestroyBuffer(vk, buffer, nullptr); });

    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(vk, buffer, &requirements);
    VkMemoryAllocateInfo allocateInfo{};
    allocateInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocateInfo.allocationSize = requirements.size;
    // Host-visible memory can be mapped, and coherent memory needs no flush after writing and no
    // invalidate before reading; no other code here does either.
    allocateInfo.memoryTypeIndex =
        MemoryType(Device.Physical, requirements.memoryTypeBits,
                   VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    VkDeviceMemory memory = VK_NULL_HANDLE;
    CheckVulkan(vkAllocateMemory(vk, &allocateInfo, nullptr, &memory), "vkAllocateMemory");
    Device.Defer([vk, memory] { vkFreeMemory(vk, memory, nullptr); });
    CheckVulkan(vkBindBufferMemory(vk, buffer, memory, 0), "vkBindBufferMemory");
    void* mapped = nullptr;
    CheckVulkan(vkMapMemory(vk, memory, 0, VK_WHOLE_SIZE, 0, &mapped), "vkMapMemory");
    // Registered after the free of the same memory. An unmap must come before the free, so this
    // relies on the deferred calls running last first.
    Device.Defer([vk, memory] { vkUnmapMemory(vk, memory); });
    result.Data = static_cast<uint8_t*>(mapped);
    // The zeros are what an empty Texels list stands for, and the callers skip their copy in that
    // case.
    std::memset(result.Data, 0, static_cast<std::size_t>(bufferInfo.size));
    return result;
}

// Builds the sampler from the case's settings and the entry's type. Each lone sampler and each
// combined texture gets one of its own, even when its image is shared.
void TextureBindings::State::MakeSampler(Bound& bound) {
    const SamplerState& state = bound.Input->Sampler;
    VkSamplerCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    info.magFilter = Filter(state.MagFilter);
    info.minFilter = Filter(state.MinFilter);
    info.mipmapMode =
        state.MipFilter == TextureFilter::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = Address(state.AddressU);
    info.addressModeV = Address(state.AddressV);
    info.addressModeW = Address(state.AddressW);
    info.mipLodBias = state.LodBias;
    info.maxAnisotropy = 1.0f;
    // A shadow entry needs a comparing sampler, so it gets LessOrEqual when the case names no
    // operation. An operation the case does name is used whether or not the entry is a shadow one.
    std::optional<CompareOp> compare = state.Compare;
    if (!compare.has_value() && (bound.Entry->Type & Bits::Shadow) != 0) {
        compare = CompareOp::LessOrEqual;
    }
    info.compareEnable = compare.has_value() ? VK_TRUE : VK_FALSE;
    // With comparison off Vulkan ignores the operation, but the field still has to hold a valid
    // value.
    info.compareOp = compare.has_value() ? Compare(*compare) : VK_COMPARE_OP_NEVER;
    info.minLod = state.MinLod;
    info.maxLod = state.MaxLod;
    // A lone sampler may come without a format, since the plan asks none of it; it then gets the
    // float border colours.
    bool integer = bound.Input->Format.has_value() && IsIntegerFormat(*bound.Input->Format);
    info.borderColor = Border(state.Border, integer);
    VkDevice vk = Device.Device;
    CheckVulkan(vkCreateSampler(vk, &info, nullptr, &bound.Sampler), "vkCreateSampler of " + bound.Name);
    VkSampler sampler = bound.Sampler;
    Device.Defer([vk, sampler] { vkDestroySampler(vk, sampler, nullptr); });
}

// Makes the image, its memory, the module's view and the staging buffer with the texels in it,
// plus an unsigned view if it is multisample. It runs for owners only. No texel reaches the image
// here; that waits for RecordUploads.
void TextureBindings::State::MakeImage(Bound& bound, const ResourceDescription& resources) {
    const bool mutableFormat = bound.MutableFormat;
    const TextureInput& input = *bound.Input;
    const int32_t type = bound.Entry->Type;
    const int32_t dimension = type & Bits::DimensionMask;
    const bool arrayed = (type & Bits::Array) != 0;
    const bool multisample = (type & Bits::Multisample) != 0;
    const std::string& name = bound.Name;
    // The plan has checked the size against the type.
    const bool depth = IsDepthFormat(bound.Format);
    bound.Aspect = depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;

    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    // Vulkan has no cube image type: a cube is a 2D image with 6 layers per cube, marked with the
    // flag below.
    info.imageType = dimension == Bits::OneD ? VK_IMAGE_TYPE_1D : dimension == Bits::ThreeD ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D;
    info.format = VulkanFormat(bound.Format);
    info.extent = {input.Width, input.Height, input.Depth};
    info.mipLevels = input.Levels;
    info.arrayLayers = input.Layers;
    // The flag values equal the counts they stand for, so 1, 2, 4 and 8 can be cast directly.
    info.samples = static_cast<VkSampleCountFlagBits>(bound.Samples);
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    // An image is the source of a copy when it is read back; a texture is just sampled.
    info.usage = bound.Image ? VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT
                             : VK_IMAGE_USAGE_SAMPLED_BIT;
    // A buffer cannot be copied into a multisample image, so that kind gets storage usage for the
    // fill shader instead of being a copy target.
    info.usage |= multisample ? VK_IMAGE_USAGE_STORAGE_BIT : VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (dimension == Bits::Cube) {
        info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
    }
    if (multisample || mutableFormat) {
        // Filled through an unsigned view of the same texel size, or seen in
        // the formats of several entries.
        info.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT | VK_IMAGE_CREATE_EXTENDED_USAGE_BIT;
    }
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkImageFormatProperties properties{};
    // Asks first with exactly the values used for creation, since creating an unsupported image is
    // invalid use rather than an error to be handled. The message then names the format and the
    // image.
    VkResult supported = vkGetPhysicalDeviceImageFormatProperties(Device.Physical, info.format, info.imageType,
                                                                  info.tiling, info.usage, info.flags, &properties);
    // sampleCounts is a bit mask, and the single bit in info.samples has to be in it.
    if (supported != VK_SUCCESS || (properties.sampleCounts & info.samples) == 0 ||
        properties.maxArrayLayers < info.arrayLayers) {
        throw InvalidOperationException("The device makes no " + std::string(TexelFormatName(bound.Format)) +
                                        " image like " + name + " of \"" + resources.Key + "\" (" +
                                        VulkanResultName(supported) + ").");
    }
    VkDevice vk = Device.Device;
    CheckVulkan(vkCreateImage(vk, &info, nullptr, &bound.Picture), "vkCreateImage of " + name);
    VkImage picture = bound.Picture;
    Device.Defer([vk, picture] { vkDestroyImage(vk, picture, nullptr); });
    VkMemoryRequirements requirements{};
    vkGetImageMemoryRequirements(vk, picture, &requirements);
    VkMemoryAllocateInfo allocateInfo{};
    allocateInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocateInfo.allocationSize = requirements.size;
    // No property is asked for, because the host does not map the image; its texels pass through
    // the staging buffer.
    allocateInfo.memoryTypeIndex = MemoryType(Device.Physical, requirements.memoryTypeBits, 0);
    VkDeviceMemory memory = VK_NULL_HANDLE;
    CheckVulkan(vkAllocateMemory(vk, &allocateInfo, nullptr, &memory), "vkAllocateMemory");
    Device.Defer([vk, memory] { vkFreeMemory(vk, memory, nullptr); });
    CheckVulkan(vkBindImageMemory(vk, picture, memory, 0), "vkBindImageMemory");

    VkImageViewCreateInfo viewInfo{};
    viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    viewInfo.image = picture;
    switch (dimension) {
    case Bits::OneD:
        viewInfo.viewType = arrayed ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
        break;
    case Bits::ThreeD:
        viewInfo.viewType = VK_IMAGE_VIEW_TYPE_3D;
        break;
    case Bits::Cube:
        viewInfo.viewType = arrayed ? VK_IMAGE_VIEW_TYPE_CUBE_ARRAY : VK_IMAGE_VIEW_TYPE_CUBE;
        break;
    // Just 2D arrives here, as the plan refuses every other dimension.
    default:
        viewInfo.viewType = arrayed ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
        break;
    }
    viewInfo.format = VulkanFormat(bound.ViewFormat);
    viewInfo.subresourceRange = {bound.Aspect, 0, input.Levels, 0, input.Layers};
    bound.ViewType = viewInfo.viewType;
    // By default a view takes over all the usages of its image. An image with extended usage may
    // have one that the view's format does not support, such as storage added for the fill, so the
    // view is limited to what its descriptor needs.
    VkImageViewUsageCreateInfo viewUsage{};
    viewUsage.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_USAGE_CREATE_INFO;
    viewUsage.usage = bound.Image ? VK_IMAGE_USAGE_STORAGE_BIT : VK_IMAGE_USAGE_SAMPLED_BIT;
    if (multisample || mutableFormat) {
        viewInfo.pNext = &viewUsage;
    }
    CheckVulkan(vkCreateImageView(vk, &viewInfo, nullptr, &bound.View), "vkCreateImageView of " + name);
    VkImageView view = bound.View;
    Device.Defer([vk, view] { vkDestroyImageView(vk, view, nullptr); });

    // Staging: the texels in, the image's texels out.
    uint64_t bytes = 0;
    // Each level starts at the next multiple of 16. A 4 by 4 R8Unorm image with 3 levels has
    // levels of 16, 4 and 1 bytes at the offsets 0, 16 and 32, in a buffer of 48 bytes.
    for (uint32_t level = 0; level < input.Levels; ++level) {
        bound.LevelOffsets.push_back(bytes);
        bytes = AlignUp(bytes + LevelBytes(input, bound.Format, level, bound.Samples), LevelAlignment);
    }
    // Copies go both ways through this buffer, and the multisample fill reads it as a storage
    // buffer.
    Mapped staging = MakeBuffer(bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                                           VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
    bound.Staging = staging.Buffer;
    bound.StagingMapped = staging.Data;
    const auto* texels = reinterpret_cast<const uint8_t*>(input.Texels.data());
    uint64_t from = 0;
    // The source is packed without gaps and the staging buffer is not, so the two positions
    // advance separately: in the example above, level 2 is read at byte 20 and written at 32. With
    // no texels the loop is skipped and the zeros remain.
    for (uint32_t level = 0; level < input.Levels && !input.Texels.empty(); ++level) {
        uint64_t size = LevelBytes(input, bound.Format, level, bound.Samples);
        std::memcpy(bound.StagingMapped + bound.LevelOffsets[level], texels + from, static_cast<std::size_t>(size));
        from += size;
    }

    if (multisample) {
        // The fill stores whole 32-bit words, so a texel has to be 1, 2 or 4 of them. A 2-byte
        // format such as R16Float gives 0 words and is refused here.
        uint32_t words = TexelBytes(bound.Format) / 4;
        if (TexelBytes(bound.Format) % 4 != 0 || words == 3 || words == 0) {
            throw NotImplementedException("The host fills multisample images only of 4, 8 or 16 bytes a texel; " +
                                          name + " of \"" + resources.Key + "\" is " +
                                          std::string(TexelFormatName(bound.Format)) + ".");
        }
        VkImageViewCreateInfo fillInfo{};
        fillInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        fillInfo.image = picture;
        fillInfo.viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
        // The unsigned format has the image's texel size, which a view in another format needs,
        // and stores the words without any conversion.
        fillInfo.format = words == 1 ? VK_FORMAT_R32_UINT : words == 2 ? VK_FORMAT_R32G32_UINT : VK_FORMAT_R32G32B32A32_UINT;
        // One level is all there is, since the plan refuses a multisample image with more. The
        // view is an array even for one layer because the shader declares an array.
        fillInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, input.Layers};
        // Limited to storage, the one use the fill makes of this view.
        VkImageViewUsageCreateInfo fillUsage{};
        fillUsage.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_USAGE_CREATE_INFO;
        fillUsage.usage = VK_IMAGE_USAGE_STORAGE_BIT;
        fillInfo.pNext = &fillUsage;
        CheckVulkan(vkCreateImageView(vk, &fillInfo, nullptr, &bound.FillView), "vkCreateImageView of " + name);
        VkImageView fillView = bound.FillView;
        Device.Defer([vk, fillView] { vkDestroyImageView(vk, fillView, nullptr); });
    }
}

// Compiles the fill shader on the first request for a word count and returns the kept pipeline
// afterwards, so several multisample images of one texel size share it. FillLayout must exist
// before the first call.
VkPipeline TextureBindings::State::FillPipeline(uint32_t wordsPerTexel) {
    if (FillPipelines[wordsPerTexel] != VK_NULL_HANDLE) {
        return FillPipelines[wordsPerTexel];
    }
    VkDevice vk = Device.Device;
    // The GLSL goes through files in a scratch directory, as CompileGlsl takes paths.
    ScratchDir scratch;
    std::filesystem::path source = scratch.Path() / "fill.comp";
    WriteFile(source, FillSource(wordsPerTexel));
    std::vector<uint8_t> bytes = CompileGlsl(source, scratch.Path() / "fill.spv");
    std::vector<uint32_t> words = SpirvWords(bytes, "the multisample fill");
    VkShaderModuleCreateInfo moduleInfo{};
    moduleInfo.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // Vulkan wants this size in bytes although the code pointer is to words.
    moduleInfo.codeSize = words.size() * sizeof(uint32_t);
    moduleInfo.pCode = words.data();
    VkShaderModule shaderModule = VK_NULL_HANDLE;
    CheckVulkan(vkCreateShaderModule(vk, &moduleInfo, nullptr, &shaderModule), "vkCreateShaderModule");
    VkComputePipelineCreateInfo pipelineInfo{};
    pipelineInfo.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    pipelineInfo.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    pipelineInfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    pipelineInfo.stage.module = shaderModule;
    pipelineInfo.stage.pName = "main";
    pipelineInfo.layout = FillLayout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkResult made = vkCreateComputePipelines(vk, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &pipeline);
    // The module is not needed once the pipeline call has returned. Destroying it before the
    // result is checked means that a failure does not leave it behind.
    vkDestroyShaderModule(vk, shaderModule, nullptr);
    CheckVulkan(made, "vkCreateComputePipelines of the multisample fill");
    Device.Defer([vk, pipeline] { vkDestroyPipeline(vk, pipeline, nullptr); });
    FillPipelines[wordsPerTexel] = pipeline;
    return pipeline;
}

// The order of the steps is fixed: plan, layout, objects, then the fill pipelines and sets, each
// using what came before. The shift is added to every binding number, in the layout and in the
// descriptors alike.
TextureBindings::TextureBindings(const TextureDevice& device, const ResourceDescription& resources,
                                 std::span<const TextureInput> textures, std::span<const TextureInput> images,
                                 uint32_t shift, VkShaderStageFlags stages)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.Device = device;
    // Taken from the case rather than from the plan, as several bindings can share one image
    // input.
    s.ImageInputs = images.size();

    // Copies each planned binding and keeps the order, so an Owner index from the plan is also
    // right for Bounds.
    for (const PlannedBinding& plan : PlanTextureBindings(resources, textures, images)) {
        State::Bound bound;
        bound.Image = plan.Image;
        bound.Entry = plan.Entry;
        bound.Input = plan.Input;
        bound.InputIndex = plan.InputIndex;
        bound.Name = plan.Name;
        bound.Type = TextureDescriptorType(*plan.Entry, plan.Image);
        bound.Binding = plan.Binding + shift;
        bound.Format = plan.Format;
        bound.ViewFormat = plan.ViewFormat;
        bound.Owner = plan.Owner;
        bound.Samples = plan.Samples;
        bound.MutableFormat = plan.MutableFormat;
        s.Bounds.push_back(std::move(bound));
    }
    // The layout has one binding per entry, with the array length as its count, while Bounds has
    // one item per element. An array of 4 textures is one layout binding and four items.
    for (bool image : {false, true}) {
        for (const TextureEntry& entry : image ? resources.Images : resources.Textures) {
            VkDescriptorSetLayoutBinding layout{};
            layout.binding = static_cast<uint32_t>(entry.Binding) + shift;
            layout.descriptorType = TextureDescriptorType(entry, image);
            layout.descriptorCount = static_cast<uint32_t>(std::max(entry.ArrayLength, 1));
            layout.stageFlags = stages;
            s.Layout.push_back(layout);
        }
    }

    // An owner precedes the bindings that share with it, so one pass in order finds its image or
    // buffer already made.
    for (State::Bound& bound : s.Bounds) {
        const TextureInput& input = *bound.Input;
        if (bound.Type == VK_DESCRIPTOR_TYPE_SAMPLER) {
            s.MakeSampler(bound);
            continue;
        }
        const bool buffer = bound.Type == VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER ||
                            bound.Type == VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER;
        // A sharing binding makes just a view of its owner's object, in its own format, and leaves
        // Picture and TexelBuffer null. That keeps the uploads and read-backs from handling the
        // object twice.
        if (bound.Owner.has_value()) {
            State::Bound& owner = s.Bounds[*bound.Owner];
            VkDevice vk = device.Device;
            if (buffer) {
                VkBufferViewCreateInfo viewInfo{};
                viewInfo.sType = VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO;
                viewInfo.buffer = owner.TexelBuffer;
                viewInfo.format = VulkanFormat(bound.ViewFormat);
                // The whole buffer, so the number of texels follows from the view's format: 16
                // bytes are 4 texels of R32Float but 2 of R32G32Float.
                viewInfo.range = VK_WHOLE_SIZE;
                CheckVulkan(vkCreateBufferView(vk, &viewInfo, nullptr, &bound.BufferView),
                            "vkCreateBufferView of " + bound.Name);
                VkBufferView view = bound.BufferView;
                s.Device.Defer([vk, view] { vkDestroyBufferView(vk, view, nullptr); });
                continue;
            }
            bound.Aspect = owner.Aspect;
            VkImageViewCreateInfo viewInfo{};
            viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
            viewInfo.image = owner.Picture;
            viewInfo.viewType = owner.ViewType;
            viewInfo.format = VulkanFormat(bound.ViewFormat);
            // The input is the owner's too, so the levels and layers are those the image was made
            // with.
            viewInfo.subresourceRange = {bound.Aspect, 0, input.Levels, 0, input.Layers};
            VkImageViewUsageCreateInfo viewUsage{};
            viewUsage.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_USAGE_CREATE_INFO;
            viewUsage.usage = bound.Image ? VK_IMAGE_USAGE_STORAGE_BIT : VK_IMAGE_USAGE_SAMPLED_BIT;
            viewInfo.pNext = &viewUsage;
            CheckVulkan(vkCreateImageView(vk, &viewInfo, nullptr, &bound.View), "vkCreateImageView of " + bound.Name);
            VkImageView view = bound.View;
            s.Device.Defer([vk, view] { vkDestroyImageView(vk, view, nullptr); });
            // The sampler is not shared, because the entry's own shadow bit can change it.
            if (bound.Type == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER) {
                s.MakeSampler(bound);
            }
            continue;
        }
        if (buffer) {
            VkFormatProperties properties{};
            // Not every format can serve as a texel buffer, so the device is asked before the
            // buffer and its view are made.
            vkGetPhysicalDeviceFormatProperties(device.Physical, VulkanFormat(bound.Format), &properties);
            VkFormatFeatureFlags needed = bound.Image ? VK_FORMAT_FEATURE_STORAGE_TEXEL_BUFFER_BIT
                                                      : VK_FORMAT_FEATURE_UNIFORM_TEXEL_BUFFER_BIT;
            if ((properties.bufferFeatures & needed) == 0) {
                throw InvalidOperationException("The device makes no " + std::string(TexelFormatName(bound.Format)) +
                                                " texel buffer like " + bound.Name + ".");
            }
            // Counted in texel bytes, not in words of Texels. For R8Unorm with a width of 5 the
            // list has 2 words, but just 5 bytes are copied and the padding is left out.
            bound.TexelBufferBytes = static_cast<uint64_t>(input.Width) * TexelBytes(bound.Format);
            State::Mapped mapped = s.MakeBuffer(bound.TexelBufferBytes, bound.Image
                                                                            ? VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT
                                                                            : VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT);
            bound.TexelBuffer = mapped.Buffer;
            bound.TexelBufferMapped = mapped.Data;
            // Writing to the mapped memory is the whole upload; RecordUploads has nothing to do
            // for texel buffers.
            if (!input.Texels.empty()) {
                std::memcpy(mapped.Data, input.Texels.data(), static_cast<std::size_t>(bound.TexelBufferBytes));
            }
            VkBufferViewCreateInfo viewInfo{};
            viewInfo.sType = VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO;
            viewInfo.buffer = mapped.Buffer;
            viewInfo.format = VulkanFormat(bound.ViewFormat);
            viewInfo.range = VK_WHOLE_SIZE;
            VkDevice vk = device.Device;
            CheckVulkan(vkCreateBufferView(vk, &viewInfo, nullptr, &bound.BufferView),
                        "vkCreateBufferView of " + bound.Name);
            VkBufferView view = bound.BufferView;
            s.Device.Defer([vk, view] { vkDestroyBufferView(vk, view, nullptr); });
            continue;
        }
        s.MakeImage(bound, resources);
        if (bound.Type == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER) {
            s.MakeSampler(bound);
        }
    }

    // The fill dispatches' descriptors.
    uint32_t fills = static_cast<uint32_t>(
        std::count_if(s.Bounds.begin(), s.Bounds.end(), [](const State::Bound& b) { return b.FillView != VK_NULL_HANDLE; }));
    // Without multisample images none of the fill objects are needed, and no shader is compiled.
    if (fills == 0) {
        return;
    }
    VkDevice vk = device.Device;
    std::array<VkDescriptorSetLayoutBinding, 2> fillBindings{};
    // The binding numbers and types have to match the declarations in FillSource: the image at 0,
    // the words at 1.
    fillBindings[0] = {0, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr};
    fillBindings[1] = {1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr};
    VkDescriptorSetLayoutCreateInfo setLayoutInfo{};
    setLayoutInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    setLayoutInfo.bindingCount = 2;
    setLayoutInfo.pBindings = fillBindings.data();
    CheckVulkan(vkCreateDescriptorSetLayout(vk, &setLayoutInfo, nullptr, &s.FillSetLayout),
                "vkCreateDescriptorSetLayout");
    VkDescriptorSetLayout fillSetLayout = s.FillSetLayout;
    s.Device.Defer([vk, fillSetLayout] { vkDestroyDescriptorSetLayout(vk, fillSetLayout, nullptr); });
    // Three 32-bit values, 12 bytes in all: width, height and samples.
    VkPushConstantRange push{VK_SHADER_STAGE_COMPUTE_BIT, 0, 12};
    VkPipelineLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &s.FillSetLayout;
    layoutInfo.pushConstantRangeCount = 1;
    layoutInfo.pPushConstantRanges = &push;
    CheckVulkan(vkCreatePipelineLayout(vk, &layoutInfo, nullptr, &s.FillLayout), "vkCreatePipelineLayout");
    VkPipelineLayout fillLayout = s.FillLayout;
    s.Device.Defer([vk, fillLayout] { vkDestroyPipelineLayout(vk, fillLayout, nullptr); });
    // Each fill uses one set with one image and one buffer, so the pool holds exactly as many of
    // each as there are fills.
    std::array<VkDescriptorPoolSize, 2> sizes{{{VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, fills},
                                               {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, fills}}};
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.maxSets = fills;
    poolInfo.poolSizeCount = 2;
    poolInfo.pPoolSizes = sizes.data();
    VkDescriptorPool pool = VK_NULL_HANDLE;
    CheckVulkan(vkCreateDescriptorPool(vk, &poolInfo, nullptr, &pool), "vkCreateDescriptorPool");
    // Destroying the pool also frees its sets, so these have no deferred call of their own.
    s.Device.Defer([vk, pool] { vkDestroyDescriptorPool(vk, pool, nullptr); });
    for (State::Bound& bound : s.Bounds) {
        if (bound.FillView == VK_NULL_HANDLE) {
            continue;
        }
        // The returned pipeline is not used here. The call makes sure it exists, because
        // RecordUploads is const and just looks it up.
        s.FillPipeline(TexelBytes(bound.Format) / 4);
        VkDescriptorSetAllocateInfo setInfo{};
        setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        setInfo.descriptorPool = pool;
        setInfo.descriptorSetCount = 1;
        setInfo.pSetLayouts = &s.FillSetLayout;
        CheckVulkan(vkAllocateDescriptorSets(vk, &setInfo, &bound.FillSet), "vkAllocateDescriptorSets");
        // This has to be the layout the image is in while the fill runs; RecordUploads moves it to
        // GENERAL first.
        VkDescriptorImageInfo imageInfo{VK_NULL_HANDLE, bound.FillView, VK_IMAGE_LAYOUT_GENERAL};
        VkDescriptorBufferInfo bufferInfo{bound.Staging, 0, VK_WHOLE_SIZE};
        std::array<VkWriteDescriptorSet, 2> writes{};
        for (VkWriteDescriptorSet& write : writes) {
            write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
            write.dstSet = bound.FillSet;
            write.descriptorCount = 1;
        }
        writes[0].dstBinding = 0;
        writes[0].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
        writes[0].pImageInfo = &imageInfo;
        writes[1].dstBinding = 1;
        writes[1].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        writes[1].pBufferInfo = &bufferInfo;
        // Vulkan reads the two info structures during this call, so they can be locals of the
        // loop.
        vkUpdateDescriptorSets(vk, 2, writes.data(), 0, nullptr);
    }
}

// Defined here because deleting the state needs its full type. It destroys no Vulkan object; the
// calls handed to Defer do that.
TextureBindings::~TextureBindings() = default;

// The bindings already include the shift. The reference is valid as long as this object lives.
const std::vector<VkDescriptorSetLayoutBinding>& TextureBindings::LayoutBindings() const { return state_->Layout; }

// Adds one descriptor per array element to the caller's list, enough for one set. A type already
// listed is raised instead of listed twice, so counts the caller put there are kept: 2 sampled
// images and 3 from here make 5.
void TextureBindings::AddPoolSizes(std::vector<VkDescriptorPoolSize>& sizes) const {
    for (const State::Bound& bound : state_->Bounds) {
        auto size = std::find_if(sizes.begin(), sizes.end(),
                                 [&](const VkDescriptorPoolSize& candidate) { return candidate.type == bound.Type; });
        if (size == sizes.end()) {
            sizes.push_back({bound.Type, 1});
        } else {
            ++size->descriptorCount;
        }
    }
}

// Fills every element of every binding of the set in one update. The set must have been made from
// a layout that contains LayoutBindings.
void TextureBindings::WriteDescriptors(VkDescriptorSet set) const {
    const std::vector<State::Bound>& bounds = state_->Bounds;
    // Sized in advance, because the writes keep pointers into it that growth would break.
    std::vector<VkDescriptorImageInfo> imageInfos(bounds.size());
    std::vector<VkWriteDescriptorSet> writes;
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        const State::Bound& bound = bounds[i];
        VkWriteDescriptorSet write{};
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.dstSet = set;
        write.dstBinding = bound.Binding;
        // The position within the array; the binding number is the same for all elements of an
        // entry.
        write.dstArrayElement = static_cast<uint32_t>(bound.Input->Element);
        write.descriptorCount = 1;
        write.descriptorType = bound.Type;
        // A buffer view marks a texel buffer of either kind. All other types go through the image
        // info.
        if (bound.BufferView != VK_NULL_HANDLE) {
            write.pTexelBufferView = &bound.BufferView;
        } else {
            VkImageLayout layout = bound.Image ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
            // The fields a type does not use stay null: a lone sampler has no view and so no
            // layout, and a separate texture has no sampler. Otherwise the layout is the one
            // RecordUploads leaves the image in.
            imageInfos[i] = {bound.Sampler, bound.View, bound.View == VK_NULL_HANDLE ? VK_IMAGE_LAYOUT_UNDEFINED : layout};
            write.pImageInfo = &imageInfos[i];
        }
        writes.push_back(write);
    }
    vkUpdateDescriptorSets(state_->Device.Device, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);
}

// Records, for each owned image, a move to a writable layout, the transfer of the texels and a
// move to the layout the module uses. It must come before the module's own work in the command
// buffer.
void TextureBindings::RecordUploads(VkCommandBuffer commands) const {
    const State& s = *state_;
    for (const State::Bound& bound : s.Bounds) {
        if (bound.Picture == VK_NULL_HANDLE) {
            continue;
        }
        const TextureInput& input = *bound.Input;
        const bool fill = bound.FillView != VK_NULL_HANDLE;
        VkImageMemoryBarrier barrier{};
        barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = bound.Picture;
        barrier.subresourceRange = {bound.Aspect, 0, input.Levels, 0, input.Layers};
        // UNDEFINED lets the driver drop the old contents, which is fine because every texel is
        // written next.
        barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        barrier.newLayout = fill ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        barrier.dstAccessMask = fill ? VK_ACCESS_SHADER_WRITE_BIT : VK_ACCESS_TRANSFER_WRITE_BIT;
        VkPipelineStageFlags stage = fill ? VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT : VK_PIPELINE_STAGE_TRANSFER_BIT;
        // Nothing has used the new image yet, so there is nothing to wait for. The host's writes
        // to the staging buffer become visible through the queue submission.
        vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, stage, 0, 0, nullptr, 0, nullptr, 1,
                             &barrier);
        if (fill) {
            uint32_t words = TexelBytes(bound.Format) / 4;
            vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, s.FillPipelines[words]);
            // This replaces the bound compute pipeline, its set 0 and its push constants, so the
            // caller has to bind its own after the uploads.
            vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, s.FillLayout, 0, 1, &bound.FillSet, 0,
                                    nullptr);
            std::array<uint32_t, 3> size{input.Width, input.Height, bound.Samples};
            vkCmdPushConstants(commands, s.FillLayout, VK_SHADER_STAGE_COMPUTE_BIT, 0, 12, size.data());
            // The local size is 1, so the groups are the texels, with the layers as the third
            // dimension.
            vkCmdDispatch(commands, input.Width, input.Height, input.Layers);
        } else {
            std::vector<VkBufferImageCopy> regions;
            for (uint32_t level = 0; level < input.Levels; ++level) {
                VkBufferImageCopy region{};
                // The row length and image height stay 0, which Vulkan takes as tightly packed
                // rows and layers. One region therefore covers all layers of a level, just as
                // Texels lays them out.
                region.bufferOffset = bound.LevelOffsets[level];
                region.imageSubresource = {bound.Aspect, level, 0, input.Layers};
                region.imageExtent = {LevelSize(input.Width, level), LevelSize(input.Height, level),
                                      LevelSize(input.Depth, level)};
                regions.push_back(region);
            }
            // Copied even when the case gives no texels, since the image then has to be filled
            // with the staging buffer's zeros.
            vkCmdCopyBufferToImage(commands, bound.Staging, bound.Picture, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                   static_cast<uint32_t>(regions.size()), regions.data());
        }
        // The same structure is reused for the second move, which starts where the first one ended
        // and waits for the fill or the copy to finish writing.
        barrier.oldLayout = barrier.newLayout;
        barrier.newLayout = bound.Image ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
        barrier.srcAccessMask = barrier.dstAccessMask;
        barrier.dstAccessMask = VK_ACCESS_SHADER_READ_BIT | (bound.Image ? VK_ACCESS_SHADER_WRITE_BIT : 0);
        // The wait covers all commands because the module may read in any shader stage, not just
        // in a compute shader.
        vkCmdPipelineBarrier(commands, stage, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0, nullptr, 1,
                             &barrier);
    }
}

// Copies each storage image back into its staging buffer and makes the results visible to the
// host. The producer is the pipeline stage in which the module wrote its images and buffers.
void TextureBindings::RecordReadbacks(VkCommandBuffer commands, VkPipelineStageFlags producer) const {
    const State& s = *state_;
    for (const State::Bound& bound : s.Bounds) {
        // Skips textures, which the module cannot write, bindings without an image of their own,
        // and multisample images, which cannot be copied to a buffer.
        if (!bound.Image || bound.Picture == VK_NULL_HANDLE || bound.FillView != VK_NULL_HANDLE) {
            continue;
        }
        const TextureInput& input = *bound.Input;
        VkImageMemoryBarrier barrier{};
        barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = bound.Picture;
        barrier.subresourceRange = {bound.Aspect, 0, input.Levels, 0, input.Layers};
        // The image must still be in the layout the uploads left it in. Afterwards it stays in
        // TRANSFER_SRC_OPTIMAL, so the module cannot use it again without another move.
        barrier.oldLayout = VK_IMAGE_LAYOUT_GENERAL;
        barrier.newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
        barrier.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        vkCmdPipelineBarrier(commands, producer, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 1,
                             &barrier);
        std::vector<VkBufferImageCopy> regions;
        for (uint32_t level = 0; level < input.Levels; ++level) {
            VkBufferImageCopy region{};
            // Overwrites the uploaded texels: from here on the staging buffer holds the results,
            // at the same offsets.
            region.bufferOffset = bound.LevelOffsets[level];
            region.imageSubresource = {bound.Aspect, level, 0, input.Layers};
            region.imageExtent = {LevelSize(input.Width, level), LevelSize(input.Height, level),
                                  LevelSize(input.Depth, level)};
            regions.push_back(region);
        }
        vkCmdCopyImageToBuffer(commands, bound.Picture, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, bound.Staging,
                               static_cast<uint32_t>(regions.size()), regions.data());
    }
    // Recorded even when no image was copied, since storage texel buffers are written by the
    // shader straight into mapped memory and need the shader-write part of it.
    VkMemoryBarrier toHost{};
    toHost.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    toHost.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
    toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(commands, producer | VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1,
                         &toHost, 0, nullptr, 0, nullptr);
}

// Reads the mapped memory, so the commands with the read-backs must have completed on the device.
// The result has one item per image of the case, in the case's order.
std::vector<ImageOutput> TextureBindings::ReadImages() const {
    const State& s = *state_;
    std::vector<ImageOutput> output(s.ImageInputs);
    for (const State::Bound& bound : s.Bounds) {
        // Bindings that share an image have the same InputIndex; just the owner fills the item,
        // under its own binding number.
        if (!bound.Image || bound.Owner.has_value()) {
            continue;
        }
        ImageOutput& result = output[bound.InputIndex];
        result.Binding = bound.Binding;
        const TextureInput& input = *bound.Input;
        if (bound.TexelBufferMapped != nullptr) {
            // Filled with zeros first, so that the bytes past the last texel match the zero
            // padding of the expected words.
            result.Words.assign(TexelWords(bound.Format, input.Width, 1, 1, 1, 1, 1), 0);
            std::memcpy(result.Words.data(), bound.TexelBufferMapped, static_cast<std::size_t>(bound.TexelBufferBytes));
            continue;
        }
        // The item keeps its binding number but has no words.
        if (bound.FillView != VK_NULL_HANDLE) {
            continue; // multisample images are not read back
        }
        result.Words.assign(TexelWords(bound.Format, input.Width, input.Height, input.Depth, input.Layers,
                                       input.Levels, 1),
                            0);
        auto* to = reinterpret_cast<uint8_t*>(result.Words.data());
        // Undoes the alignment of the staging buffer. In the 4 by 4 R8Unorm example the levels
        // move from 0, 16 and 32 to 0, 16 and 20; the 21 bytes fill 6 words, the last of them
        // padded.
        uint64_t at = 0;
        for (uint32_t level = 0; level < input.Levels; ++level) {
            uint64_t size = LevelBytes(input, bound.Format, level, 1);
            std::memcpy(to + at, bound.StagingMapped + bound.LevelOffsets[level], static_cast<std::size_t>(size));
            at += size;
        }
    }
    return output;
}

// Returns one line per image that differs, each with a leading line break, or an empty string when
// all match. The two lists are paired by position, which is how ReadImages orders its result.
std::string CompareImages(std::span<const TextureInput> images, std::span<const ImageOutput> output) {
    std::string failures;
    for (std::size_t i = 0; i < images.size() && i < output.size(); ++i) {
        const TextureInput& input = images[i];
        if (!input.Expected.has_value()) {
            continue;
        }
        const std::vector<uint32_t>& expected = *input.Expected;
        const std::vector<uint32_t>& actual = output[i].Words;
        std::string name = TextureName(true, input.Handle, input.CbufSlot, input.Element) + " (binding " +
                           std::to_string(output[i].Binding) + ")";
        // Reported on its own, as the loop below reads both lists up to the expected length.
        if (actual.size() != expected.size()) {
            failures += "\n" + name + ": read back " + std::to_string(actual.size()) + " words, expected " +
                        std::to_string(expected.size());
            continue;
        }
        std::size_t differing = 0;
        std::size_t first = 0;
        // Words are compared bit for bit, without tolerance: a float of -0.0, 0x80000000, does not
        // equal 0.0.
        for (std::size_t w = 0; w < expected.size(); ++w) {
            if (actual[w] != expected[w]) {
                // Keeps the first index and counts the rest, so a wholly wrong image gives one
                // line instead of thousands.
                first = differing == 0 ? w : first;
                ++differing;
            }
        }
        if (differing != 0) {
            failures += "\n" + name + ": word " + std::to_string(first) + " is " + Word(actual[first]) +
                        ", expected " + Word(expected[first]) + " (" + std::to_string(differing) + " of " +
                        std::to_string(expected.size()) + " words differ)";
        }
    }
    return failures;
}

} // namespace TestSupport::Vulkan
