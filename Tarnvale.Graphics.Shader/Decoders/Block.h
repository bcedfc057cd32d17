#pragma once
// A basic block of decoded Maxwell code, and the synchronisation-stack
// records that tie its pops (SYNC, BRK, CONT) to the pushes (SSY, PBK, PCNT)
// they return to.
//
// Ownership: blocks and push records live in the arena of the translation
// and link to each other by plain pointers; nothing here frees anything. The
// decoder fills, splits and links them; after decoding they are only read.

#include <cstddef>
#include <cstdint>
#include <span>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/ArenaOrderedMap.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstOp.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {
class Operand;
} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation

namespace Tarnvale::Graphics::Shader::Decoders {

class Block;

// One SSY, PBK or PCNT and the blocks whose final pop consumes it.
class PushOpInfo {
public:
    PushOpInfo(Common::Arena& arena, const InstOp& op) : Op(op), Consumers(arena) {}
    PushOpInfo(const PushOpInfo&) = delete;
    PushOpInfo& operator=(const PushOpInfo&) = delete;

    const InstOp Op;
    // Per consuming block, the local variable that carries the push id into
    // it; in the order the decoder found them.
    Common::ArenaOrderedMap<Block*, IntermediateRepresentation::Operand*> Consumers;
};

// Where a pop can return to.
struct SyncTarget {
    PushOpInfo* PushOp = nullptr;
    // The number of merge targets the consumer block had before this one.
    int32_t PushOpId = 0;
};

class Block {
public:
    Block(Common::Arena& arena, uint64_t address);
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // Byte address, from the start of the code, of the block's first word.
    const uint64_t StartAddress;
    // Byte address just past the last word the block covers (scheduling
    // words included); 0 until the block is filled.
    uint64_t EndAddress = 0;
    // In the order the edges were made.
    Common::ArenaVector<Block*> Predecessors;
    // The fall-through block, when there is one, first; then the branch
    // target, jump-table targets, or the blocks a final pop returns to.
    Common::ArenaVector<Block*> Successors;
    // In address order; scheduling words are not in it.
    Common::ArenaVector<InstOp> Ops;
    // One per SSY, PBK or PCNT of the block, in address order.
    Common::ArenaVector<PushOpInfo*> PushOps;
    // For a block ending in a pop: per push it can return to, keyed by the
    // push's address, in insertion order.
    Common::ArenaOrderedMap<uint64_t, SyncTarget> MergeTargets;

    // Moves the tail of this block, from right's start address on, into
    // right, a new empty block whose start lies inside this block: right
    // takes the ops, the end address, the successors (whose predecessor lists
    // then name right), the merge targets and the later push records, and
    // this block falls through to right. A start past the last op raises
    // ArgumentException "Can't split at right block address.".
    void Split(Block& right);

    // The index of the op at the address, or the index probed last when no
    // op has it (0 for no ops).
    static std::size_t BinarySearch(std::span<const InstOp> ops, uint64_t address) noexcept;

    // The last op, or an all-zero op (null emitter, Invalid) for no ops.
    InstOp GetLastOp() const noexcept;

    // Whether control can fall through to the block at EndAddress: there are
    // ops and the last is not an unconditional branch.
    bool HasNext() const noexcept;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
