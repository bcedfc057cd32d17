#pragma once
// Instruction-word value types: warp votes and shuffles, barriers and miscellaneous instructions.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include <string>

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// What VOTE computes across the lanes; 3 has no member.
#define TARNVALE_VOTE_MODES(X) \
    X(All, 0) \
    X(Any, 1) \
    X(Eq, 2) /* all lanes agree */

// The operation of BAR; 5-7 have no member.
#define TARNVALE_BAR_OPS(X) \
    X(Sync, 0) \
    X(Arv, 1) \
    X(Red, 2) \
    X(Scan, 3) \
    X(SyncAll, 4)

#define TARNVALE_X(name, value) name = value,
enum class VoteMode : int32_t { TARNVALE_VOTE_MODES(TARNVALE_X) };
enum class BarOp : int32_t { TARNVALE_BAR_OPS(TARNVALE_X) };
#undef TARNVALE_X

// The member name, or the decimal value for a value that names no member.
std::string ToString(VoteMode value);
std::string ToString(BarOp value);

// Which lane SHFL reads from.
enum class ShuffleMode : int32_t { Index = 0, Up = 1, Down = 2, Butterfly = 3 };

struct InstBar : InstWord {
    using InstWord::InstWord;
    constexpr Decoders::BarOp BarOp() const noexcept { return static_cast<Decoders::BarOp>(Bits<32, 3>()); }
};

struct InstDepbar : InstWord {
    using InstWord::InstWord;
};

struct InstFswzadd : InstWord {
    using InstWord::InstWord;
    // Two bits per lane of the quad: the operation applied for that lane.
    constexpr int32_t SwizzleMask() const noexcept { return static_cast<int32_t>(Bits<28, 8>()); }
    constexpr bool WriteCC() const noexcept { return Bit<47>(); }
};

struct InstMembar : InstWord {
    using InstWord::InstWord;
    // 0: the workgroup; 1-3: wider scopes.
    constexpr int32_t MembarLevel() const noexcept { return static_cast<int32_t>(Bits<8, 2>()); }
};

struct InstNop : InstWord {
    using InstWord::InstWord;
};

struct InstShfl : InstWord {
    using InstWord::InstWord;
    // Operand B is the 5-bit immediate SrcBImm instead of register SrcB.
    constexpr bool BImm() const noexcept { return Bit<28>(); }
    constexpr int32_t SrcBImm() const noexcept { return static_cast<int32_t>(Bits<20, 5>()); }
    // Operand C is the 13-bit immediate SrcCImm instead of register SrcC.
    constexpr bool CImm() const noexcept { return Bit<29>(); }
    constexpr int32_t SrcCImm() const noexcept { return static_cast<int32_t>(Bits<34, 13>()); }
    constexpr Decoders::ShuffleMode ShuffleMode() const noexcept {
        return static_cast<Decoders::ShuffleMode>(Bits<30, 2>());
    }
    // Receives whether the source lane was valid.
    constexpr int32_t ShuffleValidDest() const noexcept { return static_cast<int32_t>(Bits<48, 3>()); }
};

struct InstVote : InstWord {
    using InstWord::InstWord;
    // Receives the vote.
    constexpr int32_t VoteDest() const noexcept { return static_cast<int32_t>(Bits<45, 3>()); }
    // The predicate voted on.
    constexpr int32_t SrcPred() const noexcept { return static_cast<int32_t>(Bits<39, 3>()); }
    constexpr bool SrcPredInv() const noexcept { return Bit<42>(); }
    constexpr Decoders::VoteMode VoteMode() const noexcept { return static_cast<Decoders::VoteMode>(Bits<48, 2>()); }
};

} // namespace Tarnvale::Graphics::Shader::Decoders
