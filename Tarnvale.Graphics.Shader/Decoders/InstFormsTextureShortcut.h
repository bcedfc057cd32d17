#pragma once
// Instruction-word value types: texture shortcut forms (TEXS, TLDS, TLD4S).
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.
//
// A shortcut form writes its results to two register pairs: results 0 and 1
// from Dest, results 2 and 3 from Dest2. TEXS and TLDS pick a fixed operand
// layout with their target field.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// TEXS targets: the sampler type, the level of detail (none, level zero or
// from a register) and the depth comparison. 14 and 15 name nothing.
enum class TexsTarget : int32_t {
    Texture1DLodZero = 0,
    Texture2D = 1,
    Texture2DLodZero = 2,
    Texture2DLodLevel = 3,
    Texture2DDepthCompare = 4,
    Texture2DLodLevelDepthCompare = 5,
    Texture2DLodZeroDepthCompare = 6,
    Texture2DArray = 7,
    Texture2DArrayLodZero = 8,
    Texture2DArrayLodZeroDepthCompare = 9,
    Texture3D = 10,
    Texture3DLodZero = 11,
    TextureCube = 12,
    TextureCubeLodLevel = 13,
};

// TLDS targets; 3, 9-11 and 13-15 name nothing.
enum class TldsTarget : int32_t {
    Texture1DLodZero = 0,
    Texture1DLodLevel = 1,
    Texture2DLodZero = 2,
    Texture2DLodZeroOffset = 4,
    Texture2DLodLevel = 5,
    Texture2DLodZeroMultisample = 6,
    Texture3DLodZero = 7,
    Texture2DArrayLodZero = 8,
    Texture2DLodLevelOffset = 12,
};

// The fields all shortcut forms share.
struct InstTextureShortcutWord : InstWord {
    using InstWord::InstWord;
    // The second destination pair; 255 (RZ) when there is none.
    constexpr int32_t Dest2() const noexcept { return static_cast<int32_t>(Bits<28, 8>()); }
    constexpr int32_t Handle() const noexcept { return static_cast<int32_t>(Bits<36, 13>()); }
};

// TEXS and TLDS: a column of the component-mask table and the target.
struct InstTexsWord : InstTextureShortcutWord {
    using InstTextureShortcutWord::InstTextureShortcutWord;
    constexpr int32_t MaskIndex() const noexcept { return static_cast<int32_t>(Bits<50, 3>()); }
    constexpr int32_t TargetValue() const noexcept { return static_cast<int32_t>(Bits<53, 4>()); }
};

struct InstTexs : InstTexsWord {
    using InstTexsWord::InstTexsWord;
    constexpr TexsTarget Target() const noexcept { return static_cast<TexsTarget>(TargetValue()); }
};

struct InstTexsF16 : InstTexs {
    using InstTexs::InstTexs;
};

struct InstTlds : InstTexsWord {
    using InstTexsWord::InstTexsWord;
    constexpr TldsTarget Target() const noexcept { return static_cast<TldsTarget>(TargetValue()); }
};

struct InstTldsF16 : InstTlds {
    using InstTlds::InstTlds;
};

struct InstTld4s : InstTextureShortcutWord {
    using InstTextureShortcutWord::InstTextureShortcutWord;
    // Depth comparison: the reference follows in run B.
    constexpr bool Dc() const noexcept { return Bit<50>(); }
    // Two packed offsets in run B.
    constexpr bool Aoffi() const noexcept { return Bit<51>(); }
    // Colour component 0-3 gathered.
    constexpr int32_t GatherComponent() const noexcept { return static_cast<int32_t>(Bits<52, 2>()); }
};

struct InstTld4sF16 : InstTld4s {
    using InstTld4s::InstTld4s;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
