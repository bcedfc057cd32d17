#pragma once
// The image formats. Member names are part of the job format and of the
// result file, so they come from one list.

#include <cstdint>
#include <string_view>

namespace Tarnvale::Graphics::Shader {

#define TARNVALE_TEXTURE_FORMATS(X)                                                        \
    X(Unknown, 0) X(R8Unorm, 1) X(R8Snorm, 2) X(R8Uint, 3) X(R8Sint, 4) X(R16Float, 5)     \
    X(R16Unorm, 6) X(R16Snorm, 7) X(R16Uint, 8) X(R16Sint, 9) X(R32Float, 10)              \
    X(R32Uint, 11) X(R32Sint, 12) X(R8G8Unorm, 13) X(R8G8Snorm, 14) X(R8G8Uint, 15)        \
    X(R8G8Sint, 16) X(R16G16Float, 17) X(R16G16Unorm, 18) X(R16G16Snorm, 19)               \
    X(R16G16Uint, 20) X(R16G16Sint, 21) X(R32G32Float, 22) X(R32G32Uint, 23)               \
    X(R32G32Sint, 24) X(R8G8B8A8Unorm, 25) X(R8G8B8A8Snorm, 26) X(R8G8B8A8Uint, 27)        \
    X(R8G8B8A8Sint, 28) X(R16G16B16A16Float, 29) X(R16G16B16A16Unorm, 30)                  \
    X(R16G16B16A16Snorm, 31) X(R16G16B16A16Uint, 32) X(R16G16B16A16Sint, 33)               \
    X(R32G32B32A32Float, 34) X(R32G32B32A32Uint, 35) X(R32G32B32A32Sint, 36)               \
    X(R10G10B10A2Unorm, 37) X(R10G10B10A2Uint, 38) X(R11G11B10Float, 39)

enum class TextureFormat : int32_t {
#define TARNVALE_X(name, value) name = value,
    TARNVALE_TEXTURE_FORMATS(TARNVALE_X)
#undef TARNVALE_X
};

inline constexpr int32_t TextureFormatCount = 40;

// The member name of a format, or the empty text for a value that is no member.
constexpr std::string_view TextureFormatName(TextureFormat format) noexcept {
    switch (format) {
#define TARNVALE_X(name, value) \
    case TextureFormat::name:   \
        return #name;
        TARNVALE_TEXTURE_FORMATS(TARNVALE_X)
#undef TARNVALE_X
    }
    return {};
}

} // namespace Tarnvale::Graphics::Shader
