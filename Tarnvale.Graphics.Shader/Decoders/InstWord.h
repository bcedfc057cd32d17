#pragma once
// The raw 64-bit instruction word and the fields that all Maxwell instruction
// forms share. Every form has a value type Inst<Form> (InstFaddR, InstShlI,
// ...) derived from InstWord that adds the getters of its own fields; see
// InstForms.h.

#include <cstdint>

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstWord {
    uint64_t RawOpCode = 0;

    constexpr InstWord() noexcept = default;
    constexpr explicit InstWord(uint64_t word) noexcept : RawOpCode(word) {}

    // Bits Lo to Lo + Width - 1 of the word, as an unsigned value.
    template <int Lo, int Width>
    constexpr uint32_t Bits() const noexcept {
        static_assert(Width >= 1 && Width <= 32 && Lo >= 0 && Lo + Width <= 64, "field outside the word");
        return static_cast<uint32_t>((RawOpCode >> Lo) & ((uint64_t{1} << Width) - 1));
    }

    // Bits Lo to Lo + Width - 1 of the word, sign-extended from the top one.
    template <int Lo, int Width>
    constexpr int32_t SignedBits() const noexcept {
        const int64_t value = static_cast<int64_t>(Bits<Lo, Width>());
        const int64_t top = int64_t{1} << (Width - 1);
        return static_cast<int32_t>((value ^ top) - top);
    }

    template <int Position>
    constexpr bool Bit() const noexcept {
        return Bits<Position, 1>() != 0;
    }

    // Destination register; 255 is RZ.
    constexpr int32_t Dest() const noexcept { return static_cast<int32_t>(Bits<0, 8>()); }
    // Condition-code test of the flow-control instructions; 15 is always.
    // Shares its bits with Dest.
    constexpr int32_t ConditionCode() const noexcept { return static_cast<int32_t>(Bits<0, 5>()); }
    constexpr int32_t SrcA() const noexcept { return static_cast<int32_t>(Bits<8, 8>()); }
    // Guard predicate; 7 is PT.
    constexpr int32_t Pred() const noexcept { return static_cast<int32_t>(Bits<16, 3>()); }
    // The instruction runs when the guard predicate is false.
    constexpr bool PredInv() const noexcept { return Bit<19>(); }
    constexpr int32_t SrcB() const noexcept { return static_cast<int32_t>(Bits<20, 8>()); }
    // The raw 20-bit immediate: bits 20-38 are its bits 0-18, bit 56 its bit 19.
    constexpr int32_t Imm20() const noexcept {
        return static_cast<int32_t>(Bits<20, 19>() | (Bits<56, 1>() << 19));
    }
    // The 32-bit immediate of the 32I forms, as a bit pattern.
    constexpr int32_t Imm32() const noexcept { return static_cast<int32_t>(Bits<20, 32>()); }
    // Index of a 32-bit word in the constant buffer.
    constexpr int32_t CbufOffset() const noexcept { return static_cast<int32_t>(Bits<20, 14>()); }
    constexpr int32_t CbufSlot() const noexcept { return static_cast<int32_t>(Bits<34, 5>()); }
    constexpr int32_t SrcC() const noexcept { return static_cast<int32_t>(Bits<39, 8>()); }
};

} // namespace Tarnvale::Graphics::Shader::Decoders
