#pragma once
// Instruction-word value types: video instructions.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.
//
// The operands are parts of registers (InstFieldTypes.h, VectorSelect): A is
// always a part of register SrcA; B a part of register SrcB when BVideo is
// set, otherwise the 16-bit immediate at bits 20-35 (whose bits 8-10 then
// fill the low bits of BSelect).

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstFieldTypes.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsIntegerCompare.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// The shift of VMAD's 64-bit result; 3 shifts nothing.
enum class VideoScale : int32_t { None = 0, Shr7 = 1, Shr15 = 2 };

// A*B + C, A*B - C, -(A*B) + C, A*B + C + 1.
enum class VmadMode : int32_t { Add = 0, Subtract = 1, NegateProduct = 2, AddPlusOne = 3 };

// What VMNMX does with register C after the minimum or maximum r: r into a
// half or byte of C, r + C, the minimum or maximum of r and C, or r itself.
enum class SecondaryOp : int32_t {
    MergeHigh16 = 0,
    MergeLow16 = 1,
    MergeByte0 = 2,
    MergeByte2 = 3,
    Accumulate = 4,
    Minimum = 5,
    Maximum = 6,
    None = 7,
};

// The selectors and the B operand kind that all three share.
struct InstVideoBase : InstWord {
    using InstWord::InstWord;
    constexpr VectorSelect ASelect() const noexcept {
        return static_cast<VectorSelect>(Bits<36, 3>() | (Bits<48, 1>() << 3));
    }
    constexpr VectorSelect BSelect() const noexcept {
        return static_cast<VectorSelect>(Bits<28, 3>() | (Bits<49, 1>() << 3));
    }
    // B is a part of register SrcB; clear: the immediate.
    constexpr bool BVideo() const noexcept { return Bit<50>(); }
    constexpr int32_t Imm16() const noexcept { return static_cast<int32_t>(Bits<20, 16>()); }
};

struct InstVmad : InstVideoBase {
    using InstVideoBase::InstVideoBase;
    constexpr bool Sat() const noexcept { return Bit<55>(); }
    constexpr Decoders::VideoScale VideoScale() const noexcept {
        return static_cast<Decoders::VideoScale>(Bits<51, 2>());
    }
    constexpr Decoders::VmadMode VmadMode() const noexcept { return static_cast<Decoders::VmadMode>(Bits<53, 2>()); }
};

struct InstVmnmx : InstVideoBase {
    using InstVideoBase::InstVideoBase;
    constexpr bool Sat() const noexcept { return Bit<55>(); }
    // Set: the maximum; clear: the minimum.
    constexpr bool Mn() const noexcept { return Bit<56>(); }
    // Signed treatment of the secondary operation and of saturation.
    constexpr bool DFormat() const noexcept { return Bit<54>(); }
    constexpr Decoders::SecondaryOp SecondaryOp() const noexcept {
        return static_cast<Decoders::SecondaryOp>(Bits<51, 3>());
    }
};

struct InstVsetp : InstVideoBase {
    using InstVideoBase::InstVideoBase;
    constexpr IComp VComp() const noexcept { return static_cast<IComp>(Bits<43, 2>() | (Bits<47, 1>() << 2)); }
    constexpr int32_t SrcPred() const noexcept { return static_cast<int32_t>(Bits<39, 3>()); }
    constexpr bool SrcPredInv() const noexcept { return Bit<42>(); }
    constexpr Decoders::BoolOp BoolOp() const noexcept { return static_cast<Decoders::BoolOp>(Bits<45, 2>()); }
    // Receives the combined comparison.
    constexpr int32_t DestPred() const noexcept { return static_cast<int32_t>(Bits<3, 3>()); }
    // Receives the combined negated comparison.
    constexpr int32_t DestPredInv() const noexcept { return static_cast<int32_t>(Bits<0, 3>()); }
};

} // namespace Tarnvale::Graphics::Shader::Decoders
