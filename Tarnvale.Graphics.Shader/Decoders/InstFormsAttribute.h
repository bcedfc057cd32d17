#pragma once
// Instruction-word value types: attribute loads and stores, interpolation and geometry outputs.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstAl2p : InstWord {
    using InstWord::InstWord;
    // Attribute byte offset.
    constexpr int32_t Imm11() const noexcept { return static_cast<int32_t>(Bits<20, 11>()); }
};

struct InstAld : InstWord {
    using InstWord::InstWord;
    // Attribute byte offset.
    constexpr int32_t Imm11() const noexcept { return static_cast<int32_t>(Bits<20, 11>()); }
    // The per-patch attribute space.
    constexpr bool P() const noexcept { return Bit<31>(); }
    // The number of 32-bit words minus one.
    constexpr int32_t Size() const noexcept { return static_cast<int32_t>(Bits<47, 2>()); }
    // Read what this stage writes instead of its inputs.
    constexpr bool O() const noexcept { return Bit<32>(); }
};

struct InstAst : InstWord {
    using InstWord::InstWord;
    // Attribute byte offset.
    constexpr int32_t Imm11() const noexcept { return static_cast<int32_t>(Bits<20, 11>()); }
    // The per-patch attribute space.
    constexpr bool P() const noexcept { return Bit<31>(); }
    // The number of 32-bit words minus one.
    constexpr int32_t Size() const noexcept { return static_cast<int32_t>(Bits<47, 2>()); }
};

struct InstIpa : InstWord {
    using InstWord::InstWord;
    // Attribute byte offset.
    constexpr int32_t Imm10() const noexcept { return static_cast<int32_t>(Bits<28, 10>()); }
    // The attribute address is in register SrcA.
    constexpr bool Idx() const noexcept { return Bit<38>(); }
    // Clamp the result to 0.0-1.0.
    constexpr bool Sat() const noexcept { return Bit<51>(); }
    // 1: multiply the result by register SrcB.
    constexpr int32_t InterpolationMode() const noexcept { return static_cast<int32_t>(Bits<54, 2>()); }
};

struct InstIsberd : InstWord {
    using InstWord::InstWord;
};

struct InstOutR : InstWord {
    using InstWord::InstWord;
    // Bit 0: emit a vertex; bit 1: end the primitive (after the vertex).
    constexpr int32_t OutType() const noexcept { return static_cast<int32_t>(Bits<39, 2>()); }
};

struct InstOutI : InstWord {
    using InstWord::InstWord;
    // Bit 0: emit a vertex; bit 1: end the primitive (after the vertex).
    constexpr int32_t OutType() const noexcept { return static_cast<int32_t>(Bits<39, 2>()); }
};

struct InstOutC : InstWord {
    using InstWord::InstWord;
    // Bit 0: emit a vertex; bit 1: end the primitive (after the vertex).
    constexpr int32_t OutType() const noexcept { return static_cast<int32_t>(Bits<39, 2>()); }
};

} // namespace Tarnvale::Graphics::Shader::Decoders
