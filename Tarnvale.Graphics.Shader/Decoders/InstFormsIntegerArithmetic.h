#pragma once
// Instruction-word value types: integer add, multiply, shift-add and XMAD.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include <cstdint>
#include <string>

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// Negation of IADD, IMAD and ISCADD: NegB negates the second addend, NegA
// the first (for IMAD the product); 3 negates nothing.
enum class AvgMode : int32_t { NoNeg = 0, NegB = 1, NegA = 2 };

// Shift of the partial sum A + B of IADD3; 3 shifts nothing.
enum class Lrs : int32_t { None = 0, RightShift = 1, LeftShift = 2 };

// The part of a register an IADD3 operand takes; 3 names no part.
#define TARNVALE_HALF_SELECTS(X) \
    X(B32, 0) /* the whole register */ \
    X(H0, 1)  /* bits 0-15 */ \
    X(H1, 2)  /* bits 16-31 */

// Addend mode of XMAD R and I; 5-7 name no mode.
#define TARNVALE_XMAD_COPS(X) \
    X(Cfull, 0) /* C as it is */ \
    X(Clo, 1)   /* the low half of C */ \
    X(Chi, 2)   /* the high half of C */ \
    X(Csfu, 3)  /* C less the sign corrections of the factors */ \
    X(Cbcc, 4)  /* C plus B shifted left by 16 */

#define TARNVALE_X(name, value) name = value,
enum class HalfSelect : int32_t { TARNVALE_HALF_SELECTS(TARNVALE_X) };
enum class XmadCop : int32_t { TARNVALE_XMAD_COPS(TARNVALE_X) };
#undef TARNVALE_X

// Addend mode of XMAD C and RC: the XmadCop members of the same values.
enum class XmadCop2 : int32_t { Cfull = 0, Clo = 1, Chi = 2, Csfu = 3 };

// The member name, or the decimal value for a value that names no member.
std::string ToString(HalfSelect value);
std::string ToString(XmadCop value);

// --- IADD ---------------------------------------------------------------------

struct InstIaddBase : InstWord {
    using InstWord::InstWord;
    constexpr Decoders::AvgMode AvgMode() const noexcept { return static_cast<Decoders::AvgMode>(Bits<48, 2>()); }
    // Adds the carry flag.
    constexpr bool X() const noexcept { return Bit<43>(); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

struct InstIaddR : InstIaddBase {
    using InstIaddBase::InstIaddBase;
};

struct InstIaddI : InstIaddBase {
    using InstIaddBase::InstIaddBase;
};

struct InstIaddC : InstIaddBase {
    using InstIaddBase::InstIaddBase;
    // Saturation; the emitter does not apply it.
    constexpr bool Sat() const noexcept { return Bit<50>(); }
};

struct InstIadd32i : InstWord {
    using InstWord::InstWord;
    constexpr Decoders::AvgMode AvgMode() const noexcept { return static_cast<Decoders::AvgMode>(Bits<55, 2>()); }
    constexpr bool X() const noexcept { return Bit<53>(); }
    constexpr bool WriteCC() const noexcept { return Bit<52>(); }
    // Saturation; the emitter does not apply it.
    constexpr bool Sat() const noexcept { return Bit<54>(); }
};

// --- IADD3 --------------------------------------------------------------------

struct InstIadd3Base : InstWord {
    using InstWord::InstWord;
    constexpr bool NegA() const noexcept { return Bit<51>(); }
    constexpr bool NegB() const noexcept { return Bit<50>(); }
    constexpr bool NegC() const noexcept { return Bit<49>(); }
};

struct InstIadd3R : InstIadd3Base {
    using InstIadd3Base::InstIadd3Base;
    constexpr Decoders::Lrs Lrs() const noexcept { return static_cast<Decoders::Lrs>(Bits<37, 2>()); }
    constexpr HalfSelect PartA() const noexcept { return static_cast<HalfSelect>(Bits<35, 2>()); }
    constexpr HalfSelect PartB() const noexcept { return static_cast<HalfSelect>(Bits<33, 2>()); }
    constexpr HalfSelect PartC() const noexcept { return static_cast<HalfSelect>(Bits<31, 2>()); }
};

// The immediate and the constant-buffer word take the bits of the shift and
// the parts: these forms add whole registers without shift.
struct InstIadd3I : InstIadd3Base {
    using InstIadd3Base::InstIadd3Base;
};

struct InstIadd3C : InstIadd3Base {
    using InstIadd3Base::InstIadd3Base;
};

// --- IMAD and IMUL ------------------------------------------------------------

struct InstImadBase : InstWord {
    using InstWord::InstWord;
    constexpr Decoders::AvgMode AvgMode() const noexcept { return static_cast<Decoders::AvgMode>(Bits<51, 2>()); }
    constexpr bool ASigned() const noexcept { return Bit<48>(); }
    constexpr bool BSigned() const noexcept { return Bit<53>(); }
    // The high 32 bits of the product instead of the low ones.
    constexpr bool Hilo() const noexcept { return Bit<54>(); }
};

struct InstImadR : InstImadBase {
    using InstImadBase::InstImadBase;
};

struct InstImadI : InstImadBase {
    using InstImadBase::InstImadBase;
};

struct InstImadC : InstImadBase {
    using InstImadBase::InstImadBase;
};

struct InstImadRc : InstImadBase {
    using InstImadBase::InstImadBase;
};

struct InstImad32i : InstWord {
    using InstWord::InstWord;
    constexpr Decoders::AvgMode AvgMode() const noexcept { return static_cast<Decoders::AvgMode>(Bits<55, 2>()); }
    constexpr bool ASigned() const noexcept { return Bit<54>(); }
    constexpr bool BSigned() const noexcept { return Bit<57>(); }
    constexpr bool Hilo() const noexcept { return Bit<53>(); }
};

struct InstImulBase : InstWord {
    using InstWord::InstWord;
    constexpr bool ASigned() const noexcept { return Bit<40>(); }
    constexpr bool BSigned() const noexcept { return Bit<41>(); }
    constexpr bool Hilo() const noexcept { return Bit<39>(); }
};

struct InstImulR : InstImulBase {
    using InstImulBase::InstImulBase;
};

struct InstImulI : InstImulBase {
    using InstImulBase::InstImulBase;
};

struct InstImulC : InstImulBase {
    using InstImulBase::InstImulBase;
};

struct InstImul32i : InstWord {
    using InstWord::InstWord;
    constexpr bool ASigned() const noexcept { return Bit<54>(); }
    constexpr bool BSigned() const noexcept { return Bit<55>(); }
    constexpr bool Hilo() const noexcept { return Bit<53>(); }
};

// --- ISCADD -------------------------------------------------------------------

struct InstIscaddBase : InstWord {
    using InstWord::InstWord;
    // Left shift of A.
    constexpr int32_t ShiftAmount() const noexcept { return static_cast<int32_t>(Bits<39, 5>()); }
    constexpr Decoders::AvgMode AvgMode() const noexcept { return static_cast<Decoders::AvgMode>(Bits<48, 2>()); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

struct InstIscaddR : InstIscaddBase {
    using InstIscaddBase::InstIscaddBase;
};

struct InstIscaddI : InstIscaddBase {
    using InstIscaddBase::InstIscaddBase;
};

struct InstIscaddC : InstIscaddBase {
    using InstIscaddBase::InstIscaddBase;
};

struct InstIscadd32i : InstWord {
    using InstWord::InstWord;
    constexpr int32_t ShiftAmount() const noexcept { return static_cast<int32_t>(Bits<53, 5>()); }
    constexpr bool WriteCC() const noexcept { return Bit<52>(); }
};

// --- LEA and LEA.HI -----------------------------------------------------------

struct InstLeaBase : InstWord {
    using InstWord::InstWord;
    // Negates the shifted value.
    constexpr bool NegA() const noexcept { return Bit<45>(); }
    constexpr int32_t ShiftAmount() const noexcept { return static_cast<int32_t>(Bits<39, 5>()); }
};

struct InstLeaR : InstLeaBase {
    using InstLeaBase::InstLeaBase;
};

struct InstLeaI : InstLeaBase {
    using InstLeaBase::InstLeaBase;
};

struct InstLeaC : InstLeaBase {
    using InstLeaBase::InstLeaBase;
};

// The high word of the 64-bit value C:A shifted left, plus B.
struct InstLeaHiR : InstWord {
    using InstWord::InstWord;
    constexpr bool NegA() const noexcept { return Bit<37>(); }
    constexpr int32_t ShiftAmount() const noexcept { return static_cast<int32_t>(Bits<28, 5>()); }
};

struct InstLeaHiC : InstWord {
    using InstWord::InstWord;
    constexpr bool NegA() const noexcept { return Bit<56>(); }
    constexpr int32_t ShiftAmount() const noexcept { return static_cast<int32_t>(Bits<51, 5>()); }
};

// --- XMAD ---------------------------------------------------------------------

// The fields every XMAD form has at the same bits.
struct InstXmadBase : InstWord {
    using InstWord::InstWord;
    constexpr bool ASigned() const noexcept { return Bit<48>(); }
    constexpr bool BSigned() const noexcept { return Bit<49>(); }
    // The high half of A instead of the low one.
    constexpr bool HiloA() const noexcept { return Bit<53>(); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

struct InstXmadR : InstXmadBase {
    using InstXmadBase::InstXmadBase;
    constexpr XmadCop Mode() const noexcept { return static_cast<XmadCop>(Bits<50, 3>()); }
    constexpr bool HiloB() const noexcept { return Bit<35>(); }
    // Shifts the product left by 16.
    constexpr bool Psl() const noexcept { return Bit<36>(); }
    // Keeps the low half of the result and puts the low half of B above it.
    constexpr bool Mrg() const noexcept { return Bit<37>(); }
    constexpr bool X() const noexcept { return Bit<38>(); }
};

struct InstXmadI : InstXmadBase {
    using InstXmadBase::InstXmadBase;
    constexpr XmadCop Mode() const noexcept { return static_cast<XmadCop>(Bits<50, 3>()); }
    // The second factor, zero-extended.
    constexpr int32_t Imm16() const noexcept { return static_cast<int32_t>(Bits<20, 16>()); }
    constexpr bool Psl() const noexcept { return Bit<36>(); }
    constexpr bool Mrg() const noexcept { return Bit<37>(); }
    constexpr bool X() const noexcept { return Bit<38>(); }
};

struct InstXmadC : InstXmadBase {
    using InstXmadBase::InstXmadBase;
    constexpr XmadCop2 Mode() const noexcept { return static_cast<XmadCop2>(Bits<50, 2>()); }
    constexpr bool HiloB() const noexcept { return Bit<52>(); }
    constexpr bool X() const noexcept { return Bit<54>(); }
    constexpr bool Psl() const noexcept { return Bit<55>(); }
    constexpr bool Mrg() const noexcept { return Bit<56>(); }
};

struct InstXmadRc : InstXmadBase {
    using InstXmadBase::InstXmadBase;
    constexpr XmadCop2 Mode() const noexcept { return static_cast<XmadCop2>(Bits<50, 2>()); }
    constexpr bool HiloB() const noexcept { return Bit<52>(); }
    constexpr bool X() const noexcept { return Bit<54>(); }
};

} // namespace Tarnvale::Graphics::Shader::Decoders
