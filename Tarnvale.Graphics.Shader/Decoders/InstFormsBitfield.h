#pragma once
// Instruction-word value types: bitfields, shifts, bit counts and integer minimum/maximum.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// Width and signedness of SHF: U32 and S32 shift within 32 bits (alike),
// U64 and S64 shift the 64-bit pair, S64 filling a right shift with the high
// word's sign.
enum class MaxShift : int32_t { U32 = 0, S32 = 1, U64 = 2, S64 = 3 };

// --- BFE and BFI --------------------------------------------------------------
// Operand B is a bitfield descriptor: the start position in bits 0-7, the
// width in bits 8-15.

struct InstBfeBase : InstWord {
    using InstWord::InstWord;
    // Sign-extends the extracted field.
    constexpr bool Signed() const noexcept { return Bit<48>(); }
    // Bit-reverses A before extracting.
    constexpr bool Brev() const noexcept { return Bit<40>(); }
};

struct InstBfeR : InstBfeBase {
    using InstBfeBase::InstBfeBase;
};

struct InstBfeI : InstBfeBase {
    using InstBfeBase::InstBfeBase;
};

struct InstBfeC : InstBfeBase {
    using InstBfeBase::InstBfeBase;
};

struct InstBfiR : InstWord {
    using InstWord::InstWord;
};

struct InstBfiI : InstWord {
    using InstWord::InstWord;
    // Read by the library-routine matcher; no flags are written.
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

struct InstBfiC : InstWord {
    using InstWord::InstWord;
};

struct InstBfiRc : InstWord {
    using InstWord::InstWord;
};

// --- FLO and POPC -------------------------------------------------------------

struct InstFloBase : InstWord {
    using InstWord::InstWord;
    // Inverts B bitwise first.
    constexpr bool NegB() const noexcept { return Bit<40>(); }
    // Gives the position counted from bit 31.
    constexpr bool Sh() const noexcept { return Bit<41>(); }
    constexpr bool Signed() const noexcept { return Bit<48>(); }
};

struct InstFloR : InstFloBase {
    using InstFloBase::InstFloBase;
    // Read by the library-routine matcher; no flags are written.
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

struct InstFloI : InstFloBase {
    using InstFloBase::InstFloBase;
};

struct InstFloC : InstFloBase {
    using InstFloBase::InstFloBase;
};

struct InstPopcBase : InstWord {
    using InstWord::InstWord;
    constexpr bool NegB() const noexcept { return Bit<40>(); }
};

struct InstPopcR : InstPopcBase {
    using InstPopcBase::InstPopcBase;
};

struct InstPopcI : InstPopcBase {
    using InstPopcBase::InstPopcBase;
};

struct InstPopcC : InstPopcBase {
    using InstPopcBase::InstPopcBase;
};

// --- IMNMX --------------------------------------------------------------------

struct InstImnmxBase : InstWord {
    using InstWord::InstWord;
    // True selects the minimum, false the maximum.
    constexpr int32_t SrcPred() const noexcept { return static_cast<int32_t>(Bits<39, 3>()); }
    constexpr bool SrcPredInv() const noexcept { return Bit<42>(); }
    constexpr bool Signed() const noexcept { return Bit<48>(); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

struct InstImnmxR : InstImnmxBase {
    using InstImnmxBase::InstImnmxBase;
};

struct InstImnmxI : InstImnmxBase {
    using InstImnmxBase::InstImnmxBase;
};

struct InstImnmxC : InstImnmxBase {
    using InstImnmxBase::InstImnmxBase;
};

// --- SHF ----------------------------------------------------------------------
// The 64-bit pair C:A (C the high word) shifted; the L forms give the high
// word of a left shift, the R forms the low word of a right shift.

struct InstShfBase : InstWord {
    using InstWord::InstWord;
    constexpr Decoders::MaxShift MaxShift() const noexcept { return static_cast<Decoders::MaxShift>(Bits<37, 2>()); }
    // Masks the amount to 31 (32-bit) or 63 (64-bit).
    constexpr bool M() const noexcept { return Bit<50>(); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

struct InstShfLR : InstShfBase {
    using InstShfBase::InstShfBase;
};

struct InstShfRR : InstShfBase {
    using InstShfBase::InstShfBase;
};

struct InstShfLI : InstShfBase {
    using InstShfBase::InstShfBase;
    // The shift amount of the immediate forms, unsigned.
    constexpr int32_t Imm6() const noexcept { return static_cast<int32_t>(Bits<20, 6>()); }
};

struct InstShfRI : InstShfBase {
    using InstShfBase::InstShfBase;
    constexpr int32_t Imm6() const noexcept { return static_cast<int32_t>(Bits<20, 6>()); }
};

// --- SHL and SHR --------------------------------------------------------------

struct InstShlBase : InstWord {
    using InstWord::InstWord;
    // Masks the amount to 31.
    constexpr bool M() const noexcept { return Bit<39>(); }
};

struct InstShlR : InstShlBase {
    using InstShlBase::InstShlBase;
};

struct InstShlI : InstShlBase {
    using InstShlBase::InstShlBase;
};

struct InstShlC : InstShlBase {
    using InstShlBase::InstShlBase;
};

struct InstShrBase : InstWord {
    using InstWord::InstWord;
    constexpr bool M() const noexcept { return Bit<39>(); }
    // Bit-reverses A first.
    constexpr bool Brev() const noexcept { return Bit<40>(); }
    // Arithmetic shift.
    constexpr bool Signed() const noexcept { return Bit<48>(); }
};

struct InstShrR : InstShrBase {
    using InstShrBase::InstShrBase;
};

struct InstShrI : InstShrBase {
    using InstShrBase::InstShrBase;
};

struct InstShrC : InstShrBase {
    using InstShrBase::InstShrBase;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
