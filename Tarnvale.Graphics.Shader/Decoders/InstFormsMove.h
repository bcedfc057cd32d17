#pragma once
// Instruction-word value types: moves, selects and special registers.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstMovR : InstWord {
    using InstWord::InstWord;
};

struct InstMovI : InstWord {
    using InstWord::InstWord;
};

struct InstMovC : InstWord {
    using InstWord::InstWord;
};

struct InstMov32i : InstWord {
    using InstWord::InstWord;
};

struct InstR2pR : InstWord {
    using InstWord::InstWord;
    // Write the four condition flags instead of predicates P0-P6.
    constexpr bool Ccpr() const noexcept { return Bit<40>(); }
    // The byte of SrcA that supplies the bits.
    constexpr int32_t ByteSel() const noexcept { return static_cast<int32_t>(Bits<41, 2>()); }
};

struct InstR2pI : InstWord {
    using InstWord::InstWord;
    // Write the four condition flags instead of predicates P0-P6.
    constexpr bool Ccpr() const noexcept { return Bit<40>(); }
    // The byte of SrcA that supplies the bits.
    constexpr int32_t ByteSel() const noexcept { return static_cast<int32_t>(Bits<41, 2>()); }
};

struct InstR2pC : InstWord {
    using InstWord::InstWord;
    // Write the four condition flags instead of predicates P0-P6.
    constexpr bool Ccpr() const noexcept { return Bit<40>(); }
    // The byte of SrcA that supplies the bits.
    constexpr int32_t ByteSel() const noexcept { return static_cast<int32_t>(Bits<41, 2>()); }
};

struct InstS2r : InstWord {
    using InstWord::InstWord;
    // The special register read.
    constexpr int32_t SReg() const noexcept { return static_cast<int32_t>(Bits<20, 8>()); }
};

struct InstSelR : InstWord {
    using InstWord::InstWord;
    // The predicate that chooses SrcA (true) or B (false).
    constexpr int32_t SrcPred() const noexcept { return static_cast<int32_t>(Bits<39, 3>()); }
    constexpr bool SrcPredInv() const noexcept { return Bit<42>(); }
};

struct InstSelI : InstWord {
    using InstWord::InstWord;
    // The predicate that chooses SrcA (true) or B (false).
    constexpr int32_t SrcPred() const noexcept { return static_cast<int32_t>(Bits<39, 3>()); }
    constexpr bool SrcPredInv() const noexcept { return Bit<42>(); }
};

struct InstSelC : InstWord {
    using InstWord::InstWord;
    // The predicate that chooses SrcA (true) or B (false).
    constexpr int32_t SrcPred() const noexcept { return static_cast<int32_t>(Bits<39, 3>()); }
    constexpr bool SrcPredInv() const noexcept { return Bit<42>(); }
};

} // namespace Tarnvale::Graphics::Shader::Decoders
