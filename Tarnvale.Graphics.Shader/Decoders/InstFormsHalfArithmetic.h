#pragma once
// Instruction-word value types: half-precision arithmetic.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.
//
// A 32-bit register holds two binary16 values, H0 in bits 0-15 and H1 in bits
// 16-31. The swizzles say how a source register is read as such a pair, the
// output format how the pair of results is written back.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstFieldTypes.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// The fields every HADD2, HMUL2 and HFMA2 form has at the same place.
struct InstHalfBase : InstWord {
    using InstWord::InstWord;
    constexpr HalfSwizzle ASwizzle() const noexcept { return static_cast<HalfSwizzle>(Bits<47, 2>()); }
};

// The two 10-bit immediates of the I forms: the upper ten bits (sign,
// exponent, top four mantissa bits) of each binary16 half.
struct InstHalfImmBase : InstHalfBase {
    using InstHalfBase::InstHalfBase;
    constexpr int32_t BimmH0() const noexcept { return static_cast<int32_t>(Bits<20, 10>()); }
    constexpr int32_t BimmH1() const noexcept {
        return static_cast<int32_t>(Bits<30, 9>() | (Bits<56, 1>() << 9));
    }
};

// --- HADD2, HMUL2 -------------------------------------------------------------

struct InstHadd2R : InstHalfBase {
    using InstHalfBase::InstHalfBase;
    constexpr HalfSwizzle BSwizzle() const noexcept { return static_cast<HalfSwizzle>(Bits<28, 2>()); }
    constexpr Decoders::OFmt OFmt() const noexcept { return static_cast<Decoders::OFmt>(Bits<49, 2>()); }
    constexpr bool Sat() const noexcept { return Bit<32>(); }
    constexpr bool AbsA() const noexcept { return Bit<44>(); }
    constexpr bool NegA() const noexcept { return Bit<43>(); }
    constexpr bool AbsB() const noexcept { return Bit<30>(); }
    constexpr bool NegB() const noexcept { return Bit<31>(); }
};

struct InstHadd2I : InstHalfImmBase {
    using InstHalfImmBase::InstHalfImmBase;
    constexpr Decoders::OFmt OFmt() const noexcept { return static_cast<Decoders::OFmt>(Bits<49, 2>()); }
    constexpr bool Sat() const noexcept { return Bit<52>(); }
    constexpr bool AbsA() const noexcept { return Bit<44>(); }
    constexpr bool NegA() const noexcept { return Bit<43>(); }
};

struct InstHadd2C : InstHalfBase {
    using InstHalfBase::InstHalfBase;
    constexpr Decoders::OFmt OFmt() const noexcept { return static_cast<Decoders::OFmt>(Bits<49, 2>()); }
    constexpr bool Sat() const noexcept { return Bit<52>(); }
    constexpr bool AbsA() const noexcept { return Bit<44>(); }
    constexpr bool NegA() const noexcept { return Bit<43>(); }
    constexpr bool AbsB() const noexcept { return Bit<54>(); }
    constexpr bool NegB() const noexcept { return Bit<56>(); }
};

// The swizzle of A sits above the 32-bit immediate; the result is always
// both halves packed.
struct InstHadd232i : InstWord {
    using InstWord::InstWord;
    constexpr HalfSwizzle ASwizzle() const noexcept { return static_cast<HalfSwizzle>(Bits<53, 2>()); }
    constexpr bool Sat() const noexcept { return Bit<52>(); }
    constexpr bool NegA() const noexcept { return Bit<56>(); }
};

// HMUL2 has no negation of A in the register and constant-buffer forms.
struct InstHmul2R : InstHalfBase {
    using InstHalfBase::InstHalfBase;
    constexpr HalfSwizzle BSwizzle() const noexcept { return static_cast<HalfSwizzle>(Bits<28, 2>()); }
    constexpr Decoders::OFmt OFmt() const noexcept { return static_cast<Decoders::OFmt>(Bits<49, 2>()); }
    constexpr bool Sat() const noexcept { return Bit<32>(); }
    constexpr bool AbsA() const noexcept { return Bit<44>(); }
    constexpr bool AbsB() const noexcept { return Bit<30>(); }
    constexpr bool NegB() const noexcept { return Bit<31>(); }
};

struct InstHmul2I : InstHalfImmBase {
    using InstHalfImmBase::InstHalfImmBase;
    constexpr Decoders::OFmt OFmt() const noexcept { return static_cast<Decoders::OFmt>(Bits<49, 2>()); }
    constexpr bool Sat() const noexcept { return Bit<52>(); }
    constexpr bool AbsA() const noexcept { return Bit<44>(); }
    constexpr bool NegA() const noexcept { return Bit<43>(); }
};

// NegA negates B here.
struct InstHmul2C : InstHalfBase {
    using InstHalfBase::InstHalfBase;
    constexpr Decoders::OFmt OFmt() const noexcept { return static_cast<Decoders::OFmt>(Bits<49, 2>()); }
    constexpr bool Sat() const noexcept { return Bit<52>(); }
    constexpr bool AbsA() const noexcept { return Bit<44>(); }
    constexpr bool AbsB() const noexcept { return Bit<54>(); }
    constexpr bool NegA() const noexcept { return Bit<43>(); }
};

struct InstHmul232i : InstWord {
    using InstWord::InstWord;
    constexpr HalfSwizzle ASwizzle() const noexcept { return static_cast<HalfSwizzle>(Bits<53, 2>()); }
    constexpr bool Sat() const noexcept { return Bit<52>(); }
};

// --- HFMA2 --------------------------------------------------------------------
// A has no modifier; NegA negates B (and so the product).

struct InstHfma2R : InstHalfBase {
    using InstHalfBase::InstHalfBase;
    constexpr HalfSwizzle BSwizzle() const noexcept { return static_cast<HalfSwizzle>(Bits<28, 2>()); }
    constexpr HalfSwizzle CSwizzle() const noexcept { return static_cast<HalfSwizzle>(Bits<35, 2>()); }
    constexpr Decoders::OFmt OFmt() const noexcept { return static_cast<Decoders::OFmt>(Bits<49, 2>()); }
    constexpr bool Sat() const noexcept { return Bit<32>(); }
    constexpr bool NegA() const noexcept { return Bit<31>(); }
    constexpr bool NegC() const noexcept { return Bit<30>(); }
};

struct InstHfma2I : InstHalfImmBase {
    using InstHalfImmBase::InstHalfImmBase;
    constexpr HalfSwizzle CSwizzle() const noexcept { return static_cast<HalfSwizzle>(Bits<53, 2>()); }
    constexpr Decoders::OFmt OFmt() const noexcept { return static_cast<Decoders::OFmt>(Bits<49, 2>()); }
    constexpr bool Sat() const noexcept { return Bit<52>(); }
    constexpr bool NegC() const noexcept { return Bit<51>(); }
};

struct InstHfma2C : InstHalfBase {
    using InstHalfBase::InstHalfBase;
    constexpr HalfSwizzle CSwizzle() const noexcept { return static_cast<HalfSwizzle>(Bits<53, 2>()); }
    constexpr Decoders::OFmt OFmt() const noexcept { return static_cast<Decoders::OFmt>(Bits<49, 2>()); }
    constexpr bool Sat() const noexcept { return Bit<52>(); }
    constexpr bool NegA() const noexcept { return Bit<56>(); }
    constexpr bool NegC() const noexcept { return Bit<51>(); }
};

// B is register SrcC with its own swizzle; C is the constant-buffer word.
struct InstHfma2Rc : InstHalfBase {
    using InstHalfBase::InstHalfBase;
    constexpr HalfSwizzle BSwizzle() const noexcept { return static_cast<HalfSwizzle>(Bits<53, 2>()); }
    constexpr Decoders::OFmt OFmt() const noexcept { return static_cast<Decoders::OFmt>(Bits<49, 2>()); }
    constexpr bool Sat() const noexcept { return Bit<52>(); }
    constexpr bool NegA() const noexcept { return Bit<56>(); }
    constexpr bool NegC() const noexcept { return Bit<51>(); }
};

// C is the destination register's old value. The swizzle of A (bits 47-48)
// and the negation of C (bit 51) lie inside the 32-bit immediate and count
// as both. No saturation; the result is always both halves packed.
struct InstHfma232i : InstHalfBase {
    using InstHalfBase::InstHalfBase;
    constexpr bool NegC() const noexcept { return Bit<51>(); }
};

} // namespace Tarnvale::Graphics::Shader::Decoders
