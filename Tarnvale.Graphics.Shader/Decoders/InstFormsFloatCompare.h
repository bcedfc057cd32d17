#pragma once
// Instruction-word value types: floating-point compares.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include <cstdint>
#include <string>

#include "Tarnvale.Graphics.Shader/Decoders/InstFieldTypes.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// The floating-point comparison. 9-14 are 1-6 made true also when either
// operand is a NaN (the unordered comparisons).
#define TARNVALE_FCOMPS(X) \
    X(F, 0) /* false */ \
    X(Lt, 1) \
    X(Eq, 2) \
    X(Le, 3) \
    X(Gt, 4) \
    X(Ne, 5) \
    X(Ge, 6) \
    X(Num, 7) /* neither operand is a NaN */ \
    X(Nan, 8) /* either operand is a NaN */ \
    X(Ltu, 9) \
    X(Equ, 10) \
    X(Leu, 11) \
    X(Gtu, 12) \
    X(Neu, 13) \
    X(Geu, 14) \
    X(T, 15) /* true */

#define TARNVALE_X(name, value) name = value,
enum class FComp : int32_t { TARNVALE_FCOMPS(TARNVALE_X) };
#undef TARNVALE_X

// The member name, or the decimal value for a value that names no member.
std::string ToString(FComp value);

// --- DSET, FSET ---------------------------------------------------------------

struct InstFsetBase : InstWord {
    using InstWord::InstWord;
    constexpr bool NegB() const noexcept { return Bit<53>(); }
    constexpr bool AbsA() const noexcept { return Bit<54>(); }
    constexpr int32_t SrcPred() const noexcept { return static_cast<int32_t>(Bits<39, 3>()); }
    constexpr bool SrcPredInv() const noexcept { return Bit<42>(); }
    constexpr bool NegA() const noexcept { return Bit<43>(); }
    constexpr bool AbsB() const noexcept { return Bit<44>(); }
    constexpr Decoders::BoolOp BoolOp() const noexcept { return static_cast<Decoders::BoolOp>(Bits<45, 2>()); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
    constexpr Decoders::FComp FComp() const noexcept { return static_cast<Decoders::FComp>(Bits<48, 4>()); }
    // Writes 1.0 or 0.0 instead of an all-ones or zero mask.
    constexpr bool BVal() const noexcept { return Bit<52>(); }
};

struct InstDsetR : InstFsetBase {
    using InstFsetBase::InstFsetBase;
};

struct InstDsetI : InstFsetBase {
    using InstFsetBase::InstFsetBase;
};

struct InstDsetC : InstFsetBase {
    using InstFsetBase::InstFsetBase;
};

struct InstFsetR : InstFsetBase {
    using InstFsetBase::InstFsetBase;
};

struct InstFsetI : InstFsetBase {
    using InstFsetBase::InstFsetBase;
};

struct InstFsetC : InstFsetBase {
    using InstFsetBase::InstFsetBase;
};

// --- DSETP, FSETP -------------------------------------------------------------

struct InstFsetpBase : InstWord {
    using InstWord::InstWord;
    // Receives the complemented comparison combined with the source predicate.
    constexpr int32_t DestPredInv() const noexcept { return static_cast<int32_t>(Bits<0, 3>()); }
    constexpr int32_t DestPred() const noexcept { return static_cast<int32_t>(Bits<3, 3>()); }
    constexpr bool NegB() const noexcept { return Bit<6>(); }
    constexpr bool AbsA() const noexcept { return Bit<7>(); }
    constexpr int32_t SrcPred() const noexcept { return static_cast<int32_t>(Bits<39, 3>()); }
    constexpr bool SrcPredInv() const noexcept { return Bit<42>(); }
    constexpr bool NegA() const noexcept { return Bit<43>(); }
    constexpr bool AbsB() const noexcept { return Bit<44>(); }
    constexpr Decoders::BoolOp BoolOp() const noexcept { return static_cast<Decoders::BoolOp>(Bits<45, 2>()); }
    constexpr Decoders::FComp FComp() const noexcept { return static_cast<Decoders::FComp>(Bits<48, 4>()); }
};

struct InstDsetpR : InstFsetpBase {
    using InstFsetpBase::InstFsetpBase;
};

struct InstDsetpI : InstFsetpBase {
    using InstFsetpBase::InstFsetpBase;
};

struct InstDsetpC : InstFsetpBase {
    using InstFsetpBase::InstFsetpBase;
};

struct InstFsetpR : InstFsetpBase {
    using InstFsetpBase::InstFsetpBase;
};

struct InstFsetpI : InstFsetpBase {
    using InstFsetpBase::InstFsetpBase;
};

struct InstFsetpC : InstFsetpBase {
    using InstFsetpBase::InstFsetpBase;
};

// --- FCMP ---------------------------------------------------------------------
// No modifiers: a comparison of a third operand with zero selects one of two.

struct InstFcmpBase : InstWord {
    using InstWord::InstWord;
    constexpr Decoders::FComp FComp() const noexcept { return static_cast<Decoders::FComp>(Bits<48, 4>()); }
};

struct InstFcmpR : InstFcmpBase {
    using InstFcmpBase::InstFcmpBase;
};

struct InstFcmpI : InstFcmpBase {
    using InstFcmpBase::InstFcmpBase;
};

struct InstFcmpC : InstFcmpBase {
    using InstFcmpBase::InstFcmpBase;
};

struct InstFcmpRc : InstFcmpBase {
    using InstFcmpBase::InstFcmpBase;
};

// --- HSET2, HSETP2 ------------------------------------------------------------

// The fields of every form at the same place.
struct InstHsetBase : InstWord {
    using InstWord::InstWord;
    constexpr int32_t SrcPred() const noexcept { return static_cast<int32_t>(Bits<39, 3>()); }
    constexpr bool SrcPredInv() const noexcept { return Bit<42>(); }
    constexpr bool NegA() const noexcept { return Bit<43>(); }
    constexpr bool AbsA() const noexcept { return Bit<44>(); }
    constexpr Decoders::BoolOp BoolOp() const noexcept { return static_cast<Decoders::BoolOp>(Bits<45, 2>()); }
    constexpr HalfSwizzle ASwizzle() const noexcept { return static_cast<HalfSwizzle>(Bits<47, 2>()); }
};

// The register form's B operand and comparison.
struct InstHsetRBase : InstHsetBase {
    using InstHsetBase::InstHsetBase;
    constexpr HalfSwizzle BSwizzle() const noexcept { return static_cast<HalfSwizzle>(Bits<28, 2>()); }
    constexpr bool AbsB() const noexcept { return Bit<30>(); }
    constexpr bool NegB() const noexcept { return Bit<31>(); }
    constexpr Decoders::FComp FComp() const noexcept { return static_cast<Decoders::FComp>(Bits<35, 4>()); }
};

// The comparison of the immediate and constant-buffer forms.
struct InstHsetIcBase : InstHsetBase {
    using InstHsetBase::InstHsetBase;
    constexpr Decoders::FComp FComp() const noexcept { return static_cast<Decoders::FComp>(Bits<49, 4>()); }
};

// The two 10-bit immediates: the upper ten bits of each binary16 half.
struct InstHsetImmBase : InstHsetIcBase {
    using InstHsetIcBase::InstHsetIcBase;
    constexpr int32_t BimmH0() const noexcept { return static_cast<int32_t>(Bits<20, 10>()); }
    constexpr int32_t BimmH1() const noexcept {
        return static_cast<int32_t>(Bits<30, 9>() | (Bits<56, 1>() << 9));
    }
};

// Bval writes binary16 1.0 or 0.0 halves instead of 0xFFFF or 0 masks.
struct InstHset2R : InstHsetRBase {
    using InstHsetRBase::InstHsetRBase;
    constexpr bool Bval() const noexcept { return Bit<49>(); }
};

struct InstHset2I : InstHsetImmBase {
    using InstHsetImmBase::InstHsetImmBase;
    constexpr bool Bval() const noexcept { return Bit<53>(); }
};

// B has a negation but no absolute value.
struct InstHset2C : InstHsetIcBase {
    using InstHsetIcBase::InstHsetIcBase;
    constexpr bool NegB() const noexcept { return Bit<56>(); }
    constexpr bool Bval() const noexcept { return Bit<53>(); }
};

// HAnd joins the comparisons of the two halves.
struct InstHsetp2R : InstHsetRBase {
    using InstHsetRBase::InstHsetRBase;
    constexpr int32_t DestPredInv() const noexcept { return static_cast<int32_t>(Bits<0, 3>()); }
    constexpr int32_t DestPred() const noexcept { return static_cast<int32_t>(Bits<3, 3>()); }
    constexpr bool HAnd() const noexcept { return Bit<49>(); }
};

struct InstHsetp2I : InstHsetImmBase {
    using InstHsetImmBase::InstHsetImmBase;
    constexpr int32_t DestPredInv() const noexcept { return static_cast<int32_t>(Bits<0, 3>()); }
    constexpr int32_t DestPred() const noexcept { return static_cast<int32_t>(Bits<3, 3>()); }
    constexpr bool HAnd() const noexcept { return Bit<53>(); }
};

struct InstHsetp2C : InstHsetIcBase {
    using InstHsetIcBase::InstHsetIcBase;
    constexpr int32_t DestPredInv() const noexcept { return static_cast<int32_t>(Bits<0, 3>()); }
    constexpr int32_t DestPred() const noexcept { return static_cast<int32_t>(Bits<3, 3>()); }
    constexpr bool AbsB() const noexcept { return Bit<54>(); }
    constexpr bool NegB() const noexcept { return Bit<56>(); }
    constexpr bool HAnd() const noexcept { return Bit<53>(); }
};

} // namespace Tarnvale::Graphics::Shader::Decoders
