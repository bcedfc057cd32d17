#pragma once
// Instruction-word value types: single- and double-precision add, multiply and fused multiply-add.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include <cstdint>
#include <string>

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// The factor by which FMUL multiplies its first operand; 7 names no factor.
#define TARNVALE_MULTIPLY_SCALES(X) \
    X(NoScale, 0) \
    X(D2, 1) /* 0.5 */ \
    X(D4, 2) /* 0.25 */ \
    X(D8, 3) /* 0.125 */ \
    X(M8, 4) /* 8.0 */ \
    X(M4, 5) /* 4.0 */ \
    X(M2, 6) /* 2.0 */

#define TARNVALE_X(name, value) name = value,
enum class MultiplyScale : int32_t { TARNVALE_MULTIPLY_SCALES(TARNVALE_X) };
#undef TARNVALE_X

// The member name, or the decimal value for a value that names no member.
std::string ToString(MultiplyScale value);

// --- DADD, FADD ---------------------------------------------------------------

// The modifiers of the register, immediate and constant-buffer forms of the
// adds; single precision also saturates.
struct InstFloatAddBase : InstWord {
    using InstWord::InstWord;
    constexpr bool NegA() const noexcept { return Bit<48>(); }
    constexpr bool AbsA() const noexcept { return Bit<46>(); }
    constexpr bool NegB() const noexcept { return Bit<45>(); }
    constexpr bool AbsB() const noexcept { return Bit<49>(); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

struct InstDaddR : InstFloatAddBase {
    using InstFloatAddBase::InstFloatAddBase;
};

struct InstDaddI : InstFloatAddBase {
    using InstFloatAddBase::InstFloatAddBase;
};

struct InstDaddC : InstFloatAddBase {
    using InstFloatAddBase::InstFloatAddBase;
};

struct InstFaddBase : InstFloatAddBase {
    using InstFloatAddBase::InstFloatAddBase;
    constexpr bool Sat() const noexcept { return Bit<50>(); }
};

struct InstFaddR : InstFaddBase {
    using InstFaddBase::InstFaddBase;
};

struct InstFaddI : InstFaddBase {
    using InstFaddBase::InstFaddBase;
};

struct InstFaddC : InstFaddBase {
    using InstFaddBase::InstFaddBase;
};

// The modifiers sit above the 32-bit immediate; there is no saturation (bit
// 50 is an immediate bit).
struct InstFadd32i : InstWord {
    using InstWord::InstWord;
    constexpr bool NegA() const noexcept { return Bit<56>(); }
    constexpr bool AbsA() const noexcept { return Bit<54>(); }
    constexpr bool NegB() const noexcept { return Bit<53>(); }
    constexpr bool AbsB() const noexcept { return Bit<57>(); }
    constexpr bool WriteCC() const noexcept { return Bit<52>(); }
};

// --- DFMA, FFMA ---------------------------------------------------------------

// NegA negates the second factor (and so the product).
struct InstFloatFmaBase : InstWord {
    using InstWord::InstWord;
    constexpr bool NegA() const noexcept { return Bit<48>(); }
    constexpr bool NegC() const noexcept { return Bit<49>(); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

struct InstDfmaR : InstFloatFmaBase {
    using InstFloatFmaBase::InstFloatFmaBase;
};

struct InstDfmaI : InstFloatFmaBase {
    using InstFloatFmaBase::InstFloatFmaBase;
};

struct InstDfmaC : InstFloatFmaBase {
    using InstFloatFmaBase::InstFloatFmaBase;
};

struct InstDfmaRc : InstFloatFmaBase {
    using InstFloatFmaBase::InstFloatFmaBase;
};

struct InstFfmaBase : InstFloatFmaBase {
    using InstFloatFmaBase::InstFloatFmaBase;
    constexpr bool Sat() const noexcept { return Bit<50>(); }
};

struct InstFfmaR : InstFfmaBase {
    using InstFfmaBase::InstFfmaBase;
};

struct InstFfmaI : InstFfmaBase {
    using InstFfmaBase::InstFfmaBase;
};

struct InstFfmaC : InstFfmaBase {
    using InstFfmaBase::InstFfmaBase;
};

struct InstFfmaRc : InstFfmaBase {
    using InstFfmaBase::InstFfmaBase;
};

// The addend is the destination register's old value.
struct InstFfma32i : InstWord {
    using InstWord::InstWord;
    constexpr bool NegA() const noexcept { return Bit<56>(); }
    constexpr bool NegC() const noexcept { return Bit<57>(); }
    constexpr bool Sat() const noexcept { return Bit<55>(); }
    constexpr bool WriteCC() const noexcept { return Bit<52>(); }
};

// --- DMUL, FMUL ---------------------------------------------------------------

// NegA negates the second factor (and so the product).
struct InstFloatMulBase : InstWord {
    using InstWord::InstWord;
    constexpr bool NegA() const noexcept { return Bit<48>(); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

struct InstDmulR : InstFloatMulBase {
    using InstFloatMulBase::InstFloatMulBase;
};

struct InstDmulI : InstFloatMulBase {
    using InstFloatMulBase::InstFloatMulBase;
};

struct InstDmulC : InstFloatMulBase {
    using InstFloatMulBase::InstFloatMulBase;
};

struct InstFmulBase : InstFloatMulBase {
    using InstFloatMulBase::InstFloatMulBase;
    constexpr Decoders::MultiplyScale Scale() const noexcept {
        return static_cast<Decoders::MultiplyScale>(Bits<41, 3>());
    }
    constexpr bool Sat() const noexcept { return Bit<50>(); }
};

struct InstFmulR : InstFmulBase {
    using InstFmulBase::InstFmulBase;
};

struct InstFmulI : InstFmulBase {
    using InstFmulBase::InstFmulBase;
};

struct InstFmulC : InstFmulBase {
    using InstFmulBase::InstFmulBase;
};

// No scale and no negation.
struct InstFmul32i : InstWord {
    using InstWord::InstWord;
    constexpr bool Sat() const noexcept { return Bit<55>(); }
    constexpr bool WriteCC() const noexcept { return Bit<52>(); }
};

} // namespace Tarnvale::Graphics::Shader::Decoders
