#pragma once
// Instruction-word value types: integer compares, condition-code tests and predicate moves.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstFieldTypes.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// Integer comparison of ICMP, ISET, ISETP (and the video compares).
enum class IComp : int32_t { F = 0, Lt = 1, Eq = 2, Le = 3, Gt = 4, Ne = 5, Ge = 6, T = 7 };

// Condition-code test of CSET, CSETP and the flow-control instructions;
// 24-29 have no member.
enum class Ccc : int32_t {
    F = 0,
    Lt = 1,
    Eq = 2,
    Le = 3,
    Gt = 4,
    Ne = 5,
    Ge = 6,
    Num = 7,
    Nan = 8,
    Ltu = 9,
    Equ = 10,
    Leu = 11,
    Gtu = 12,
    Neu = 13,
    Geu = 14,
    T = 15,
    OverflowClear = 16,
    CarryClear = 17,
    SignClear = 18,
    LowerOrSame = 19,
    Higher = 20,
    SignSet = 21,
    CarrySet = 22,
    OverflowSet = 23,
    SignOrZero = 30,
    NotSignOrZero = 31,
};

// ICMP: A when C compared with zero holds, else B.
struct InstIcmpBase : InstWord {
    using InstWord::InstWord;
    constexpr Decoders::IComp IComp() const noexcept { return static_cast<Decoders::IComp>(Bits<49, 3>()); }
    constexpr bool Signed() const noexcept { return Bit<48>(); }
};

// ISET and ISETP: A compared with B, combined with a source predicate.
struct InstIsetBase : InstWord {
    using InstWord::InstWord;
    constexpr Decoders::IComp IComp() const noexcept { return static_cast<Decoders::IComp>(Bits<49, 3>()); }
    constexpr bool Signed() const noexcept { return Bit<48>(); }
    // Extended: the high word of a multi-word comparison, decided by the
    // flags of the comparison of the lower words when the words are equal.
    constexpr bool X() const noexcept { return Bit<43>(); }
    constexpr BoolOp Bop() const noexcept { return static_cast<BoolOp>(Bits<45, 2>()); }
    constexpr int32_t SrcPred() const noexcept { return static_cast<int32_t>(Bits<39, 3>()); }
    constexpr bool SrcPredInv() const noexcept { return Bit<42>(); }
};

struct InstIsetFields : InstIsetBase {
    using InstIsetBase::InstIsetBase;
    // 1.0 or 0.0 instead of -1 or 0.
    constexpr bool BVal() const noexcept { return Bit<44>(); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

struct InstIsetpFields : InstIsetBase {
    using InstIsetBase::InstIsetBase;
    // Receives the combined comparison.
    constexpr int32_t DestPred() const noexcept { return static_cast<int32_t>(Bits<3, 3>()); }
    // Receives the negated comparison, combined the same way.
    constexpr int32_t DestPredInv() const noexcept { return static_cast<int32_t>(Bits<0, 3>()); }
};

// CSET and CSETP: a condition-code test combined with a source predicate.
struct InstCsetBase : InstWord {
    using InstWord::InstWord;
    constexpr Decoders::Ccc Ccc() const noexcept { return static_cast<Decoders::Ccc>(Bits<8, 5>()); }
    constexpr BoolOp Bop() const noexcept { return static_cast<BoolOp>(Bits<45, 2>()); }
    constexpr int32_t SrcPred() const noexcept { return static_cast<int32_t>(Bits<39, 3>()); }
    constexpr bool SrcPredInv() const noexcept { return Bit<42>(); }
};

// PSET and PSETP: (first OP second) OP third, the first read first.
struct InstPsetBase : InstWord {
    using InstWord::InstWord;
    // The first predicate.
    constexpr int32_t Src2Pred() const noexcept { return static_cast<int32_t>(Bits<12, 3>()); }
    constexpr bool Src2PredInv() const noexcept { return Bit<15>(); }
    // The second predicate.
    constexpr int32_t Src1Pred() const noexcept { return static_cast<int32_t>(Bits<29, 3>()); }
    constexpr bool Src1PredInv() const noexcept { return Bit<32>(); }
    // Combines the first and the second predicate.
    constexpr BoolOp BoolOpAB() const noexcept { return static_cast<BoolOp>(Bits<24, 2>()); }
    // The third predicate.
    constexpr int32_t SrcPred() const noexcept { return static_cast<int32_t>(Bits<39, 3>()); }
    constexpr bool SrcPredInv() const noexcept { return Bit<42>(); }
    // Combines the first result with the third predicate.
    constexpr BoolOp BoolOpC() const noexcept { return static_cast<BoolOp>(Bits<45, 2>()); }
};

// P2R: predicates or condition flags packed into one byte of a register.
struct InstP2rBase : InstWord {
    using InstWord::InstWord;
    constexpr int32_t ByteSel() const noexcept { return static_cast<int32_t>(Bits<41, 2>()); }
    // The four condition flags instead of the predicates.
    constexpr bool Ccpr() const noexcept { return Bit<40>(); }
};

struct InstCset : InstCsetBase {
    using InstCsetBase::InstCsetBase;
    constexpr bool BVal() const noexcept { return Bit<44>(); }
};

struct InstCsetp : InstCsetBase {
    using InstCsetBase::InstCsetBase;
    constexpr int32_t DestPred() const noexcept { return static_cast<int32_t>(Bits<3, 3>()); }
    constexpr int32_t DestPredInv() const noexcept { return static_cast<int32_t>(Bits<0, 3>()); }
};

struct InstIcmpR : InstIcmpBase {
    using InstIcmpBase::InstIcmpBase;
};

struct InstIcmpI : InstIcmpBase {
    using InstIcmpBase::InstIcmpBase;
};

struct InstIcmpC : InstIcmpBase {
    using InstIcmpBase::InstIcmpBase;
};

struct InstIcmpRc : InstIcmpBase {
    using InstIcmpBase::InstIcmpBase;
};

struct InstIsetR : InstIsetFields {
    using InstIsetFields::InstIsetFields;
};

struct InstIsetI : InstIsetFields {
    using InstIsetFields::InstIsetFields;
};

struct InstIsetC : InstIsetFields {
    using InstIsetFields::InstIsetFields;
};

struct InstIsetpR : InstIsetpFields {
    using InstIsetpFields::InstIsetpFields;
};

struct InstIsetpI : InstIsetpFields {
    using InstIsetpFields::InstIsetpFields;
};

struct InstIsetpC : InstIsetpFields {
    using InstIsetpFields::InstIsetpFields;
};

struct InstP2rR : InstP2rBase {
    using InstP2rBase::InstP2rBase;
};

struct InstP2rI : InstP2rBase {
    using InstP2rBase::InstP2rBase;
};

struct InstP2rC : InstP2rBase {
    using InstP2rBase::InstP2rBase;
};

struct InstPset : InstPsetBase {
    using InstPsetBase::InstPsetBase;
    constexpr bool BVal() const noexcept { return Bit<44>(); }
};

struct InstPsetp : InstPsetBase {
    using InstPsetBase::InstPsetBase;
    constexpr int32_t DestPred() const noexcept { return static_cast<int32_t>(Bits<3, 3>()); }
    constexpr int32_t DestPredInv() const noexcept { return static_cast<int32_t>(Bits<0, 3>()); }
};

} // namespace Tarnvale::Graphics::Shader::Decoders
