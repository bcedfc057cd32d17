#pragma once
// Instruction-word value types: texture sampling and queries.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.
//
// Every texture form names two register runs, A from SrcA and B from SrcB
// (TXQ has no B run), and writes one register per set bit of its 4-bit
// component mask from Dest on.

#include <cstdint>
#include <string>

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// Texture dimension; the odd values are the arrays.
#define TARNVALE_TEX_DIMS(X) \
    X(_1d, 0) \
    X(Array1d, 1) \
    X(_2d, 2) \
    X(Array2d, 3) \
    X(_3d, 4) \
    X(Array3d, 5) \
    X(Cube, 6) \
    X(ArrayCube, 7)

// Texel offsets of a gather: none, one per coordinate, or four per
// coordinate (one set per gathered texel); 3 means none as well.
#define TARNVALE_TEX_OFFSETS(X) \
    X(None, 0) \
    X(Offset, 1) \
    X(Offsets, 2) \
    X(Invalid, 3)

// Colour component a gather returns.
#define TARNVALE_TEX_COMPS(X) \
    X(R, 0) \
    X(G, 1) \
    X(B, 2) \
    X(A, 3)

// What TXQ reads of the texture header or the sampler.
#define TARNVALE_TEX_QUERIES(X) \
    X(TexHeaderDimension, 1) \
    X(TexHeaderTextureType, 2) \
    X(TexHeaderSamplerPos, 5) \
    X(TexSamplerFilter, 16) \
    X(TexSamplerLod, 18) \
    X(TexSamplerWrap, 20) \
    X(TexSamplerBorderColor, 22)

#define TARNVALE_X(name, value) name = value,
enum class TexDim : int32_t { TARNVALE_TEX_DIMS(TARNVALE_X) };
enum class TexOffset : int32_t { TARNVALE_TEX_OFFSETS(TARNVALE_X) };
enum class TexComp : int32_t { TARNVALE_TEX_COMPS(TARNVALE_X) };
enum class TexQuery : int32_t { TARNVALE_TEX_QUERIES(TARNVALE_X) };
#undef TARNVALE_X

// The member name, or the decimal value for a value that names no member.
std::string ToString(TexDim value);
std::string ToString(TexOffset value);
std::string ToString(TexComp value);
std::string ToString(TexQuery value);

// The fields every sampling form but TXQ has at the same place.
struct InstTextureWord : InstWord {
    using InstWord::InstWord;
    constexpr TexDim Dim() const noexcept { return static_cast<TexDim>(Bits<28, 3>()); }
    // Bit i set: result component i (x, y, z, w) is written.
    constexpr int32_t ComponentMask() const noexcept { return static_cast<int32_t>(Bits<31, 4>()); }
};

// The 13-bit handle of the bound forms.
struct InstBoundTextureWord : InstTextureWord {
    using InstTextureWord::InstTextureWord;
    constexpr int32_t Handle() const noexcept { return static_cast<int32_t>(Bits<36, 13>()); }
};

struct InstTex : InstBoundTextureWord {
    using InstBoundTextureWord::InstBoundTextureWord;
    // Depth comparison: the reference is in run B.
    constexpr bool Dc() const noexcept { return Bit<50>(); }
    // Packed texel offsets are in run B.
    constexpr bool Aoffi() const noexcept { return Bit<54>(); }
    // 0 none, 1 level zero, 2 and 6 bias, 3 and 7 explicit level, 4 and 5 no
    // level (a run-B register is still taken above 1).
    constexpr int32_t LodMode() const noexcept { return static_cast<int32_t>(Bits<55, 3>()); }
};

struct InstTexB : InstTextureWord {
    using InstTextureWord::InstTextureWord;
    constexpr bool Aoffib() const noexcept { return Bit<36>(); }
    constexpr int32_t LodMode() const noexcept { return static_cast<int32_t>(Bits<37, 3>()); }
    constexpr bool Dc() const noexcept { return Bit<50>(); }
};

// The texel fetches, bound and bindless alike but for the handle.
struct InstTexelFetchWord : InstTextureWord {
    using InstTextureWord::InstTextureWord;
    constexpr bool Toff() const noexcept { return Bit<35>(); }
    // Multisample fetch: the sample index is in run B.
    constexpr bool Ms() const noexcept { return Bit<50>(); }
    // An explicit level in run B; else level zero.
    constexpr bool Lod() const noexcept { return Bit<55>(); }
};

struct InstTld : InstTexelFetchWord {
    using InstTexelFetchWord::InstTexelFetchWord;
    constexpr int32_t Handle() const noexcept { return static_cast<int32_t>(Bits<36, 13>()); }
};

struct InstTldB : InstTexelFetchWord {
    using InstTexelFetchWord::InstTexelFetchWord;
};

struct InstTld4 : InstBoundTextureWord {
    using InstBoundTextureWord::InstBoundTextureWord;
    constexpr bool Dc() const noexcept { return Bit<50>(); }
    constexpr TexOffset OffsetMode() const noexcept { return static_cast<TexOffset>(Bits<54, 2>()); }
    constexpr TexComp GatherComponent() const noexcept { return static_cast<TexComp>(Bits<56, 2>()); }
};

struct InstTld4B : InstTextureWord {
    using InstTextureWord::InstTextureWord;
    constexpr TexOffset OffsetMode() const noexcept { return static_cast<TexOffset>(Bits<36, 2>()); }
    constexpr TexComp GatherComponent() const noexcept { return static_cast<TexComp>(Bits<38, 2>()); }
    constexpr bool Dc() const noexcept { return Bit<50>(); }
};

struct InstTmml : InstBoundTextureWord {
    using InstBoundTextureWord::InstBoundTextureWord;
};

struct InstTmmlB : InstTextureWord {
    using InstTextureWord::InstTextureWord;
};

struct InstTxd : InstBoundTextureWord {
    using InstBoundTextureWord::InstBoundTextureWord;
    constexpr bool Toff() const noexcept { return Bit<35>(); }
};

struct InstTxdB : InstTextureWord {
    using InstTextureWord::InstTextureWord;
    constexpr bool Toff() const noexcept { return Bit<35>(); }
};

// TXQ keeps its query where other forms have SrcB.
struct InstTextureQueryWord : InstWord {
    using InstWord::InstWord;
    constexpr TexQuery Query() const noexcept { return static_cast<TexQuery>(Bits<22, 6>()); }
    constexpr int32_t ComponentMask() const noexcept { return static_cast<int32_t>(Bits<31, 4>()); }
};

struct InstTxq : InstTextureQueryWord {
    using InstTextureQueryWord::InstTextureQueryWord;
    constexpr int32_t Handle() const noexcept { return static_cast<int32_t>(Bits<36, 13>()); }
};

struct InstTxqB : InstTextureQueryWord {
    using InstTextureQueryWord::InstTextureQueryWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
