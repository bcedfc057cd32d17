/*
 * Expands one macro list three times: into the enumerators, into a switch that gives a value's
 * member name, and into a switch that gives its GLSL qualifier. The component type has no column
 * in the list; it is worked out from the ending of the member name, so renaming a format can
 * change its type as well as its text. The functions are constexpr, keep no state and accept
 * values outside the list.
 */
#pragma once
// The image formats. Member names are part of the job format and of the
// result file, and each member's GLSL image format qualifier sits beside it,
// so everything comes from one list.

#include <cstdint>
#include <string_view>

#include "Tarnvale.Graphics.Shader/AggregateType.h"

namespace Tarnvale::Graphics::Shader {

// X(name, value, GLSL image format qualifier)
#define TARNVALE_TEXTURE_FORMATS(X)                                                         \
    X(Unknown, 0, "")                                                                       \
    X(R8Unorm, 1, "r8")                                                                     \
    X(R8Snorm, 2, "r8_snorm")                                                               \
    X(R8Uint, 3, "r8ui")                                                                    \
    X(R8Sint, 4, "r8i")                                                                     \
    X(R16Float, 5, "r16f")                                                                  \
    X(R16Unorm, 6, "r16")                                                                   \
    X(R16Snorm, 7, "r16_snorm")                                                             \
    X(R16Uint, 8, "r16ui")                                                                  \
    X(R16Sint, 9, "r16i")                                                                   \
    X(R32Float, 10, "r32f")                                                                 \
    X(R32Uint, 11, "r32ui")                                                                 \
    X(R32Sint, 12, "r32i")                                                                  \
    X(R8G8Unorm, 13, "rg8")                                                                 \
    X(R8G8Snorm, 14, "rg8_snorm")                                                           \
    X(R8G8Uint, 15, "rg8ui")                                                                \
    X(R8G8Sint, 16, "rg8i")                                                                 \
    X(R16G16Float, 17, "rg16f")                                                             \
    X(R16G16Unorm, 18, "rg16")                                                              \
    X(R16G16Snorm, 19, "rg16_snorm")                                                        \
    X(R16G16Uint, 20, "rg16ui")                                                             \
    X(R16G16Sint, 21, "rg16i")                                                              \
    X(R32G32Float, 22, "rg32f")                                                             \
    X(R32G32Uint, 23, "rg32ui")                                                             \
    X(R32G32Sint, 24, "rg32i")                                                              \
    X(R8G8B8A8Unorm, 25, "rgba8")                                                           \
    X(R8G8B8A8Snorm, 26, "rgba8_snorm")                                                     \
    X(R8G8B8A8Uint, 27, "rgba8ui")                                                          \
    X(R8G8B8A8Sint, 28, "rgba8i")                                                           \
    X(R16G16B16A16Float, 29, "rgba16f")                                                     \
    X(R16G16B16A16Unorm, 30, "rgba16")                                                      \
    X(R16G16B16A16Snorm, 31, "rgba16_snorm")                                                \
    X(R16G16B16A16Uint, 32, "rgba16ui")                                                     \
    X(R16G16B16A16Sint, 33, "rgba16i")                                                      \
    X(R32G32B32A32Float, 34, "rgba32f")                                                     \
    X(R32G32B32A32Uint, 35, "rgba32ui")                                                     \
    X(R32G32B32A32Sint, 36, "rgba32i")                                                      \
    X(R10G10B10A2Unorm, 37, "rgb10_a2")                                                     \
    X(R10G10B10A2Uint, 38, "rgb10_a2ui")                                                    \
    X(R11G11B10Float, 39, "r11f_g11f_b10f")

// The values are written out in the list instead of following from position, so moving a row
// leaves its number unchanged. The fixed underlying type lets any int32_t be cast to this enum,
// which is why the lookups below also handle values that match no row.
enum class TextureFormat : int32_t {
// Takes the first two columns of a row: X(R8Uint, 3, "r8ui") becomes "R8Uint = 3,". The macro is
// undefined after the expansion because the switches below define it again with other bodies.
#define TARNVALE_X(name, value, glsl) name = value,
    TARNVALE_TEXTURE_FORMATS(TARNVALE_X)
#undef TARNVALE_X
};

// The list's values run from 0 to 39 without gaps, which makes 40. This number is not derived from
// the list, so a new row must be matched by a change here.
inline constexpr int32_t TextureFormatCount = 40;

// The member name of a format, or the empty text for a value that is no member.
constexpr std::string_view TextureFormatName(TextureFormat format) noexcept {
    // Each row supplies one case, so a new format is covered without an edit here. Two rows with
    // the same value would produce equal case labels and fail to compile.
    switch (format) {
// The # operator turns the member's own token into a literal, so the text cannot drift from the
// enumerator. The returned view points at static storage and never expires.
#define TARNVALE_X(name, value, glsl) \
    case TextureFormat::name:         \
        return #name;
        TARNVALE_TEXTURE_FORMATS(TARNVALE_X)
#undef TARNVALE_X
    }
    // Reached when no case matched, for example for a value of 40.
    return {};
}

namespace TextureFormatExtensions {

// The GLSL image format qualifier, e.g. "rgba8"; the empty text for Unknown
// and for any value that is no member.
constexpr std::string_view ToGlslFormat(TextureFormat format) noexcept {
    switch (format) {
// The qualifier is already a string literal in the list, so it is returned as it stands, without
// #.
#define TARNVALE_X(name, value, glsl) \
    case TextureFormat::name:         \
        return glsl;
        TARNVALE_TEXTURE_FORMATS(TARNVALE_X)
#undef TARNVALE_X
    }
    // A caller cannot tell this result from that of Unknown; TextureFormatName can, since it gives
    // "Unknown" for the member and empty text here.
    return {};
}

// U32 for the ...Uint formats, S32 for the ...Sint formats, FP32 for every
// other value (Unknown included).
constexpr AggregateType GetComponentType(TextureFormat format) noexcept {
    // R10G10B10A2Uint gives "R10G10B10A2Uint", whose ending selects U32; the digits and channel
    // letters before it play no part. A new integer format must keep one of the two endings, with
    // this capitalisation, or it is typed as FP32.
    std::string_view name = TextureFormatName(format);
    if (name.ends_with("Uint")) {
        return AggregateType::U32;
    }
    if (name.ends_with("Sint")) {
        return AggregateType::S32;
    }
    // Unorm, Snorm and Float names end up here, as does the empty name of a value outside the
    // list, since it has neither ending.
    return AggregateType::FP32;
}

} // namespace TextureFormatExtensions

} // namespace Tarnvale::Graphics::Shader
