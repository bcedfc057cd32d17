/*
 * Holds the name and byte size of each texel format in one table and answers lookups by format or
 * by name. It also builds the name that failure messages give a texture or image, and works out
 * how many 32-bit words a texel list takes. Lookups by format share one scan that throws when no
 * row matches, while the lookup by name reports a miss as an empty optional. Nothing here keeps
 * state: the functions work from their arguments and the constant table.
 */
#include "support/Vulkan/TextureData.h"

#include <algorithm>

#include "Tarnvale.Common/Exceptions.h"

namespace TestSupport::Vulkan {
namespace {

struct FormatRow {
    TexelFormat Format;
    std::string_view Name;
    uint32_t Bytes;
};

constexpr FormatRow FormatRows[] = {
    {TexelFormat::R8Unorm, "R8Unorm", 1},
    {TexelFormat::R8Snorm, "R8Snorm", 1},
    {TexelFormat::R8Uint, "R8Uint", 1},
    {TexelFormat::R8Sint, "R8Sint", 1},
    {TexelFormat::R16Float, "R16Float", 2},
    {TexelFormat::R16Unorm, "R16Unorm", 2},
    {TexelFormat::R16Snorm, "R16Snorm", 2},
    {TexelFormat::R16Uint, "R16Uint", 2},
    {TexelFormat::R16Sint, "R16Sint", 2},
    {TexelFormat::R32Float, "R32Float", 4},
    {TexelFormat::R32Uint, "R32Uint", 4},
    {TexelFormat::R32Sint, "R32Sint", 4},
    {TexelFormat::R8G8Unorm, "R8G8Unorm", 2},
    {TexelFormat::R8G8Snorm, "R8G8Snorm", 2},
    {TexelFormat::R8G8Uint, "R8G8Uint", 2},
    {TexelFormat::R8G8Sint, "R8G8Sint", 2},
    {TexelFormat::R16G16Float, "R16G16Float", 4},
    {TexelFormat::R16G16Unorm, "R16G16Unorm", 4},
    {TexelFormat::R16G16Snorm, "R16G16Snorm", 4},
    {TexelFormat::R16G16Uint, "R16G16Uint", 4},
    {TexelFormat::R16G16Sint, "R16G16Sint", 4},
    {TexelFormat::R32G32Float, "R32G32Float", 8},
    {TexelFormat::R32G32Uint, "R32G32Uint", 8},
    {TexelFormat::R32G32Sint, "R32G32Sint", 8},
    {TexelFormat::R8G8B8A8Unorm, "R8G8B8A8Unorm", 4},
    {TexelFormat::R8G8B8A8Snorm, "R8G8B8A8Snorm", 4},
    {TexelFormat::R8G8B8A8Uint, "R8G8B8A8Uint", 4},
    {TexelFormat::R8G8B8A8Sint, "R8G8B8A8Sint", 4},
    {TexelFormat::R16G16B16A16Float, "R16G16B16A16Float", 8},
    {TexelFormat::R16G16B16A16Unorm, "R16G16B16A16Unorm", 8},
    {TexelFormat::R16G16B16A16Snorm, "R16G16B16A16Snorm", 8},
    {TexelFormat::R16G16B16A16Uint, "R16G16B16A16Uint", 8},
    {TexelFormat::R16G16B16A16Sint, "R16G16B16A16Sint", 8},
    {TexelFormat::R32G32B32A32Float, "R32G32B32A32Float", 16},
    {TexelFormat::R32G32B32A32Uint, "R32G32B32A32Uint", 16},
    {TexelFormat::R32G32B32A32Sint, "R32G32B32A32Sint", 16},
    {TexelFormat::R10G10B10A2Unorm, "R10G10B10A2Unorm", 4},
    {TexelFormat::R10G10B10A2Uint, "R10G10B10A2Uint", 4},
    {TexelFormat::R11G11B10Float, "R11G11B10Float", 4},
    {TexelFormat::D16Unorm, "D16Unorm", 2},
    {TexelFormat::D32Float, "D32Float", 4},
};

// Returns a reference into the static table, so the view handed out by TexelFormatName stays valid
// for the whole run. A format without a row throws, so a new enumerator needs a row as well.
const FormatRow& Row(TexelFormat format) {
    for (const FormatRow& row : FormatRows) {
        if (row.Format == format) {
            return row;
        }
    }
    throw Tarnvale::Common::ArgumentException("Texel format " + std::to_string(static_cast<int>(format)) +
                                              " is no format the host has.");
}

} // namespace

uint32_t TexelBytes(TexelFormat format) { return Row(format).Bytes; }

std::string_view TexelFormatName(TexelFormat format) { return Row(format).Name; }

// The spelling must match exactly, case included. A miss is an ordinary answer here, which lets
// the planning code fall back to another format instead of catching an exception.
std::optional<TexelFormat> TexelFormatFromName(std::string_view name) {
    for (const FormatRow& row : FormatRows) {
        if (row.Name == name) {
            return row.Format;
        }
    }
    return std::nullopt;
}

std::string TextureName(bool image, int32_t handle, std::optional<int32_t> cbufSlot, int32_t element) {
    std::string name = std::string(image ? "image " : "texture ") + std::to_string(handle);
    if (cbufSlot.has_value() && *cbufSlot >= 0) {
        name += " (c" + std::to_string(*cbufSlot) + ")";
    }
    if (element != 0) {
        name += " element " + std::to_string(element);
    }
    return name;
}

// With R8Unorm, 3 by 3, two levels, one layer and one sample, level 0 takes 9 bytes and level 1
// takes 1; the 10 bytes round up to 3 words.
std::size_t TexelWords(TexelFormat format, uint32_t width, uint32_t height, uint32_t depth, uint32_t layers,
                       uint32_t levels, uint32_t samples) {
    // A shift of 32 or more would be undefined; such a level is 1 wide.
    auto levelSize = [](uint32_t size, uint32_t level) { return level >= 32 ? 1u : std::max(1u, size >> level); };
    uint64_t bytes = 0;
    for (uint32_t level = 0; level < levels; ++level) {
        // The cast comes first so that the whole product is formed in 64 bits; in 32 bits a large
        // size would wrap.
        bytes += static_cast<uint64_t>(levelSize(width, level)) * levelSize(height, level) * levelSize(depth, level) *
                 layers * samples * TexelBytes(format);
    }
    // Rounding happens once, on the total, because the levels are packed without gaps and just the
    // last word is padded.
    return static_cast<std::size_t>((bytes + 3) / 4);
}

} // namespace TestSupport::Vulkan
