#pragma once
// The resource description brimcast writes beside each module,
// <key>.res.json, as a host reads it: which constant buffers, storage buffers,
// textures and images the module binds, and at which bindings of set 0.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport::Vulkan {

struct ConstantBufferEntry {
    int32_t Binding = 0;
    int32_t Slot = 0; // the constant-buffer slot the shader code reads
};

struct StorageBufferEntry {
    int32_t Binding = 0;
    int32_t Slot = 0; // storage-buffer index
    // Where the shader code finds the buffer's GPU address: constant-buffer
    // slot and the word offset of the address's low word. The high word
    // follows it and the buffer's size in bytes comes next.
    int32_t CbSlot = 0;
    int32_t CbOffset = 0;
    int32_t Flags = 0; // 1: the shader writes the buffer
};

struct TextureEntry {
    int32_t Binding = 0;
    int32_t Type = 0; // sampler type value
    std::string Format;
    int32_t CbufSlot = -1;
    int32_t Handle = 0;
    int32_t ArrayLength = 1;
    bool Separate = false;
    int32_t Flags = 0;
};

struct ResourceDescription {
    std::string Key;
    std::optional<std::string> Stage;
    std::vector<std::string> Notes;
    std::vector<ConstantBufferEntry> ConstantBuffers;
    std::vector<StorageBufferEntry> StorageBuffers;
    std::vector<TextureEntry> Textures;
    std::vector<TextureEntry> Images;
    bool UsesFragCoord = false;
    int32_t FragmentOutputMap = 0;
    std::vector<int32_t> TexQueried;
    std::vector<int32_t> ImgQueried;
};

// Parses the text of a result file. Every member must be present with its
// kind and range; a member the format does not have is refused too, so that
// a change of the format cannot pass unnoticed. Errors are
// ArgumentExceptions whose message starts with `origin`.
ResourceDescription ParseResourceDescription(std::string_view text, std::string_view origin);

// Reads and parses a result file.
ResourceDescription ReadResourceDescription(const std::filesystem::path& path);

} // namespace TestSupport::Vulkan
