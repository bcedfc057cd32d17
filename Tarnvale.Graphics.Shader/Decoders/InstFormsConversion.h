#pragma once
// Instruction-word value types: conversions between integer and floating-point formats.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields. The fields are the same in the
// register, immediate and constant-buffer form of each instruction.

#include <cstdint>
#include <string>

#include "Tarnvale.Graphics.Shader/Decoders/InstFieldTypes.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// A floating-point format; 0 names no format.
#define TARNVALE_DST_FMTS(X) \
    X(F16, 1) \
    X(F32, 2) \
    X(F64, 3)

#define TARNVALE_X(name, value) name = value,
enum class DstFmt : int32_t { TARNVALE_DST_FMTS(TARNVALE_X) };
#undef TARNVALE_X

// The member name, or the decimal value for a value that names no member.
std::string ToString(DstFmt value);

// --- F2F ----------------------------------------------------------------------

struct InstF2fBase : InstWord {
    using InstWord::InstWord;
    constexpr Decoders::DstFmt DstFmt() const noexcept { return static_cast<Decoders::DstFmt>(Bits<8, 2>()); }
    constexpr Decoders::DstFmt SrcFmt() const noexcept { return static_cast<Decoders::DstFmt>(Bits<10, 2>()); }
    // 4-7 round to an integral value in the same format (nearest even, down,
    // up, toward zero); 0-3 leave the value alone.
    constexpr int32_t RoundMode() const noexcept { return static_cast<int32_t>(Bits<39, 2>() | (Bits<42, 1>() << 2)); }
    // A binary16 source is the high half of the register.
    constexpr bool Sh() const noexcept { return Bit<41>(); }
    constexpr bool NegB() const noexcept { return Bit<45>(); }
    constexpr bool AbsB() const noexcept { return Bit<49>(); }
    constexpr bool Sat() const noexcept { return Bit<50>(); }
};

struct InstF2fR : InstF2fBase {
    using InstF2fBase::InstF2fBase;
};

struct InstF2fI : InstF2fBase {
    using InstF2fBase::InstF2fBase;
};

struct InstF2fC : InstF2fBase {
    using InstF2fBase::InstF2fBase;
};

// --- F2I ----------------------------------------------------------------------

struct InstF2iBase : InstWord {
    using InstWord::InstWord;
    constexpr Decoders::IDstFmt IDstFmt() const noexcept {
        return static_cast<Decoders::IDstFmt>(Bits<8, 2>() | (Bits<12, 1>() << 2));
    }
    constexpr Decoders::DstFmt SrcFmt() const noexcept { return static_cast<Decoders::DstFmt>(Bits<10, 2>()); }
    // Rounding before the conversion: nearest even, down, up, toward zero.
    constexpr int32_t RoundMode() const noexcept { return static_cast<int32_t>(Bits<39, 2>()); }
    constexpr bool Sh() const noexcept { return Bit<41>(); }
    constexpr bool NegB() const noexcept { return Bit<45>(); }
    constexpr bool AbsB() const noexcept { return Bit<49>(); }
};

struct InstF2iR : InstF2iBase {
    using InstF2iBase::InstF2iBase;
};

struct InstF2iI : InstF2iBase {
    using InstF2iBase::InstF2iBase;
};

struct InstF2iC : InstF2iBase {
    using InstF2iBase::InstF2iBase;
};

// --- I2F ----------------------------------------------------------------------

struct InstI2fBase : InstWord {
    using InstWord::InstWord;
    constexpr Decoders::DstFmt DstFmt() const noexcept { return static_cast<Decoders::DstFmt>(Bits<8, 2>()); }
    constexpr ISrcDstFmt ISrcFmt() const noexcept {
        return static_cast<ISrcDstFmt>(Bits<10, 2>() | (Bits<13, 1>() << 2));
    }
    // The byte at which an 8- or 16-bit source starts.
    constexpr int32_t ByteSel() const noexcept { return static_cast<int32_t>(Bits<41, 2>()); }
    constexpr bool NegB() const noexcept { return Bit<45>(); }
    constexpr bool AbsB() const noexcept { return Bit<49>(); }
};

struct InstI2fR : InstI2fBase {
    using InstI2fBase::InstI2fBase;
};

struct InstI2fI : InstI2fBase {
    using InstI2fBase::InstI2fBase;
};

struct InstI2fC : InstI2fBase {
    using InstI2fBase::InstI2fBase;
};

// --- I2I ----------------------------------------------------------------------

struct InstI2iBase : InstWord {
    using InstWord::InstWord;
    constexpr ISrcDstFmt IDstFmt() const noexcept {
        return static_cast<ISrcDstFmt>(Bits<8, 2>() | (Bits<12, 1>() << 2));
    }
    constexpr ISrcDstFmt ISrcFmt() const noexcept {
        return static_cast<ISrcDstFmt>(Bits<10, 2>() | (Bits<13, 1>() << 2));
    }
    constexpr int32_t ByteSel() const noexcept { return static_cast<int32_t>(Bits<41, 2>()); }
    constexpr bool NegB() const noexcept { return Bit<45>(); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
    constexpr bool AbsB() const noexcept { return Bit<49>(); }
    constexpr bool Sat() const noexcept { return Bit<50>(); }
};

struct InstI2iR : InstI2iBase {
    using InstI2iBase::InstI2iBase;
};

struct InstI2iI : InstI2iBase {
    using InstI2iBase::InstI2iBase;
};

struct InstI2iC : InstI2iBase {
    using InstI2iBase::InstI2iBase;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
