#pragma once
// Instruction-word value types: loads, stores and atomics on memory.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include <cstdint>
#include <string>

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// Operand size of the atomics and reductions (6 and 7 name no size).
#define TARNVALE_ATOM_SIZES(X) \
    X(U32, 0) \
    X(S32, 1) \
    X(U64, 2) \
    X(F32FtzRn, 3) \
    X(F16x2FtzRn, 4) \
    X(S64, 5)

// Operation of the atomics; the reductions use the same values 0-7.
#define TARNVALE_ATOM_OPS(X) \
    X(Add, 0) \
    X(Min, 1) \
    X(Max, 2) \
    X(Inc, 3) \
    X(Dec, 4) \
    X(And, 5) \
    X(Or, 6) \
    X(Xor, 7) \
    X(Exch, 8) \
    X(Safeadd, 10)

// Access size of the constant, local and shared loads and stores (7 names no
// size).
#define TARNVALE_LS_SIZES2(X) \
    X(U8, 0) \
    X(S8, 1) \
    X(U16, 2) \
    X(S16, 3) \
    X(B32, 4) \
    X(B64, 5) \
    X(B128, 6)

// Access size of the global loads and stores; 7 is a second 128-bit size.
#define TARNVALE_LS_SIZES(X) \
    X(U8, 0) \
    X(S8, 1) \
    X(U16, 2) \
    X(S16, 3) \
    X(B32, 4) \
    X(B64, 5) \
    X(B128, 6)

#define TARNVALE_X(name, value) name = value,
enum class AtomSize : int32_t { TARNVALE_ATOM_SIZES(TARNVALE_X) };
enum class AtomOp : int32_t { TARNVALE_ATOM_OPS(TARNVALE_X) };
enum class LsSize2 : int32_t { TARNVALE_LS_SIZES2(TARNVALE_X) };
enum class LsSize : int32_t { TARNVALE_LS_SIZES(TARNVALE_X) };
#undef TARNVALE_X

// The member name, or the decimal value for a value that names no member.
std::string ToString(AtomSize value);
std::string ToString(AtomOp value);
std::string ToString(LsSize2 value);
std::string ToString(LsSize value);

struct InstAtom : InstWord {
    using InstWord::InstWord;
    // Byte offset added to the address.
    constexpr int32_t Offset() const noexcept { return SignedBits<28, 20>(); }
    // The address is 64 bits wide: SrcA and the register after it.
    constexpr bool E() const noexcept { return Bit<48>(); }
    constexpr AtomSize Size() const noexcept { return static_cast<AtomSize>(Bits<49, 3>()); }
    constexpr AtomOp Op() const noexcept { return static_cast<AtomOp>(Bits<52, 4>()); }
};

struct InstAtoms : InstWord {
    using InstWord::InstWord;
    // The 2-bit size field: U32, S32, U64, S64.
    constexpr AtomSize Size() const noexcept {
        constexpr AtomSize sizes[] = {AtomSize::U32, AtomSize::S32, AtomSize::U64, AtomSize::S64};
        return sizes[Bits<28, 2>()];
    }
    // Offset in 32-bit words.
    constexpr int32_t Offset() const noexcept { return SignedBits<30, 22>(); }
    constexpr AtomOp Op() const noexcept { return static_cast<AtomOp>(Bits<52, 4>()); }
};

struct InstLdc : InstWord {
    using InstWord::InstWord;
    // Byte offset added to the index register.
    constexpr int32_t Offset() const noexcept { return SignedBits<20, 16>(); }
    constexpr int32_t Slot() const noexcept { return static_cast<int32_t>(Bits<36, 5>()); }
    // 2 and 3 add bits 16-31 of the index register to the slot.
    constexpr int32_t AddressMode() const noexcept { return static_cast<int32_t>(Bits<44, 2>()); }
    constexpr LsSize2 Size() const noexcept { return static_cast<LsSize2>(Bits<48, 3>()); }
};

// The fields of the global loads and stores.
struct InstGlobalAccess : InstWord {
    using InstWord::InstWord;
    constexpr int32_t Offset() const noexcept { return SignedBits<20, 24>(); }
    constexpr bool E() const noexcept { return Bit<45>(); }
    constexpr LsSize Size() const noexcept { return static_cast<LsSize>(Bits<48, 3>()); }
};

// The fields of the local and shared loads and stores.
struct InstMemoryAccess : InstWord {
    using InstWord::InstWord;
    constexpr int32_t Offset() const noexcept { return SignedBits<20, 24>(); }
    constexpr LsSize2 Size() const noexcept { return static_cast<LsSize2>(Bits<48, 3>()); }
};

struct InstLdg : InstGlobalAccess {
    using InstGlobalAccess::InstGlobalAccess;
    // Cache operation; translation ignores it.
    constexpr int32_t CacheOp() const noexcept { return static_cast<int32_t>(Bits<46, 2>()); }
};

struct InstLdl : InstMemoryAccess {
    using InstMemoryAccess::InstMemoryAccess;
};

struct InstLds : InstMemoryAccess {
    using InstMemoryAccess::InstMemoryAccess;
};

struct InstRed : InstWord {
    using InstWord::InstWord;
    // The operand register sits where other forms have Dest.
    constexpr int32_t SrcB() const noexcept { return Dest(); }
    constexpr AtomSize Size() const noexcept { return static_cast<AtomSize>(Bits<20, 3>()); }
    constexpr AtomOp Op() const noexcept { return static_cast<AtomOp>(Bits<23, 3>()); }
    // Unlike the atomics, the byte offset is not signed.
    constexpr int32_t Offset() const noexcept { return static_cast<int32_t>(Bits<28, 20>()); }
    constexpr bool E() const noexcept { return Bit<48>(); }
};

struct InstStg : InstGlobalAccess {
    using InstGlobalAccess::InstGlobalAccess;
};

struct InstStl : InstMemoryAccess {
    using InstMemoryAccess::InstMemoryAccess;
};

struct InstSts : InstMemoryAccess {
    using InstMemoryAccess::InstMemoryAccess;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
