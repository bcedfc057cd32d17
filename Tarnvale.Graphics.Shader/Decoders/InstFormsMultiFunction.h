#pragma once
// Instruction-word value types: multi-function operations, range reduction and floating-point minimum/maximum.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include <cstdint>
#include <string>

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// The operation of the special-function unit; 9-15 name none.
#define TARNVALE_MUFU_OPS(X) \
    X(Cos, 0) \
    X(Sin, 1) \
    X(Ex2, 2) \
    X(Lg2, 3) \
    X(Rcp, 4) \
    X(Rsq, 5) \
    X(Rcp64h, 6) /* on the high word of a double */ \
    X(Rsq64h, 7) /* on the high word of a double */ \
    X(Sqrt, 8)

#define TARNVALE_X(name, value) name = value,
enum class MufuOp : int32_t { TARNVALE_MUFU_OPS(TARNVALE_X) };
#undef TARNVALE_X

// The member name, or the decimal value for a value that names no member.
std::string ToString(MufuOp value);

// --- DMNMX, FMNMX -------------------------------------------------------------

// The predicate chooses: true selects the minimum, false the maximum.
struct InstFloatMnmxBase : InstWord {
    using InstWord::InstWord;
    constexpr bool AbsA() const noexcept { return Bit<46>(); }
    constexpr bool NegA() const noexcept { return Bit<48>(); }
    constexpr bool AbsB() const noexcept { return Bit<49>(); }
    constexpr bool NegB() const noexcept { return Bit<45>(); }
    constexpr int32_t SrcPred() const noexcept { return static_cast<int32_t>(Bits<39, 3>()); }
    constexpr bool SrcPredInv() const noexcept { return Bit<42>(); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

struct InstDmnmxR : InstFloatMnmxBase {
    using InstFloatMnmxBase::InstFloatMnmxBase;
};

struct InstDmnmxI : InstFloatMnmxBase {
    using InstFloatMnmxBase::InstFloatMnmxBase;
};

struct InstDmnmxC : InstFloatMnmxBase {
    using InstFloatMnmxBase::InstFloatMnmxBase;
};

struct InstFmnmxR : InstFloatMnmxBase {
    using InstFloatMnmxBase::InstFloatMnmxBase;
};

struct InstFmnmxI : InstFloatMnmxBase {
    using InstFloatMnmxBase::InstFloatMnmxBase;
};

struct InstFmnmxC : InstFloatMnmxBase {
    using InstFloatMnmxBase::InstFloatMnmxBase;
};

// --- MUFU ---------------------------------------------------------------------

struct InstMufu : InstWord {
    using InstWord::InstWord;
    constexpr Decoders::MufuOp MufuOp() const noexcept { return static_cast<Decoders::MufuOp>(Bits<20, 4>()); }
    constexpr bool AbsA() const noexcept { return Bit<46>(); }
    constexpr bool NegA() const noexcept { return Bit<48>(); }
    constexpr bool Sat() const noexcept { return Bit<50>(); }
};

// --- RRO ----------------------------------------------------------------------
// The reduction itself is left to the operations that take the plain
// argument; only the sign modifiers of B apply. The mode bit is not read.

struct InstRroBase : InstWord {
    using InstWord::InstWord;
    constexpr bool AbsB() const noexcept { return Bit<49>(); }
    constexpr bool NegB() const noexcept { return Bit<45>(); }
};

struct InstRroR : InstRroBase {
    using InstRroBase::InstRroBase;
};

struct InstRroI : InstRroBase {
    using InstRroBase::InstRroBase;
};

struct InstRroC : InstRroBase {
    using InstRroBase::InstRroBase;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
