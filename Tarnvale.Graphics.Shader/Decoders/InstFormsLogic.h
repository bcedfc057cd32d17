#pragma once
// Instruction-word value types: logic operations and LOP3.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// The operation of LOP; PassB gives operand B.
enum class LogicOp : int32_t { And = 0, Or = 1, Xor = 2, PassB = 3 };

// What the predicate destination of LOP and LOP3 receives: false, true,
// whether the result is 0, whether it is not.
enum class PredicateOp : int32_t { F = 0, T = 1, Zero = 2, NonZero = 3 };

struct InstLopBase : InstWord {
    using InstWord::InstWord;
    constexpr Decoders::LogicOp LogicOp() const noexcept { return static_cast<Decoders::LogicOp>(Bits<41, 2>()); }
    constexpr Decoders::PredicateOp PredicateOp() const noexcept {
        return static_cast<Decoders::PredicateOp>(Bits<44, 2>());
    }
    constexpr int32_t DestPred() const noexcept { return static_cast<int32_t>(Bits<48, 3>()); }
    // Invert A and B bitwise.
    constexpr bool NegA() const noexcept { return Bit<39>(); }
    constexpr bool NegB() const noexcept { return Bit<40>(); }
    // Extended zero flag: Z stays set only if it was set.
    constexpr bool X() const noexcept { return Bit<43>(); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

struct InstLopR : InstLopBase {
    using InstLopBase::InstLopBase;
};

struct InstLopI : InstLopBase {
    using InstLopBase::InstLopBase;
};

struct InstLopC : InstLopBase {
    using InstLopBase::InstLopBase;
};

// No predicate destination.
struct InstLop32i : InstWord {
    using InstWord::InstWord;
    constexpr Decoders::LogicOp LogicOp() const noexcept { return static_cast<Decoders::LogicOp>(Bits<53, 2>()); }
    constexpr bool NegA() const noexcept { return Bit<55>(); }
    constexpr bool NegB() const noexcept { return Bit<56>(); }
    constexpr bool X() const noexcept { return Bit<57>(); }
    constexpr bool WriteCC() const noexcept { return Bit<52>(); }
};

// Bit i of a truth table is the result for a = bit 2 of i, b = bit 1 and
// c = bit 0, taken bitwise from A, B and C.
struct InstLop3R : InstWord {
    using InstWord::InstWord;
    constexpr int32_t TruthTable() const noexcept { return static_cast<int32_t>(Bits<28, 8>()); }
    constexpr Decoders::PredicateOp PredicateOp() const noexcept {
        return static_cast<Decoders::PredicateOp>(Bits<36, 2>());
    }
    constexpr int32_t DestPred() const noexcept { return static_cast<int32_t>(Bits<48, 3>()); }
    constexpr bool X() const noexcept { return Bit<38>(); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

// The immediate and the constant-buffer word take the bits of the table of
// the R form: these forms keep it higher up and have no predicate
// destination.
struct InstLop3I : InstWord {
    using InstWord::InstWord;
    constexpr int32_t TruthTable() const noexcept { return static_cast<int32_t>(Bits<48, 8>()); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

struct InstLop3C : InstWord {
    using InstWord::InstWord;
    constexpr int32_t TruthTable() const noexcept { return static_cast<int32_t>(Bits<48, 8>()); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

} // namespace Tarnvale::Graphics::Shader::Decoders
