// Jump-table targets of indirect branches.
//
// Compilers produce BRX for switch statements: the case index is clamped with
// an unsigned IMNMX against the highest case, multiplied by 4 with SHL, used
// to load a 32-bit entry from a jump table in constant buffer 1 with LDC, and
// the entry is added to the BRX's own target address. Exactly this sequence
// is recognised, by walking backwards from the BRX through the predecessors;
// every distinct entry becomes a successor block of the BRX.

#include <limits>
#include <unordered_set>
#include <vector>

#include "Tarnvale.Graphics.Shader/Decoders/Decoder.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// False for a location without a block, so the result of a walk that found nothing can be tested
// directly. The immediate flag matters because the callers go on to read the word in its immediate
// form.
bool Decoder::BlockLocation::IsImmInst(InstName name) const noexcept {
    if (Block == nullptr || Index < 0 || static_cast<std::size_t>(Index) >= Block->Ops.size()) {
        return false;
    }
    const InstOp& op = Block->Ops[static_cast<std::size_t>(Index)];
    return op.Name == name && HasFlag(op.Props, InstProps::Ib);
}

bool Decoder::WritesToRegister(const InstOp& op, int32_t reg) noexcept {
    if (!HasAny(op.Props, InstProps::Rd | InstProps::Rd2)) {
        return false;
    }
    const InstWord word(op.Word);
    // An instruction can write two registers. The second destination field counts only when the
    // Rd2 flag is set, as its bits may otherwise belong to something else.
    if (HasFlag(op.Props, InstProps::Rd2) && static_cast<int32_t>(word.Bits<28, 8>()) == reg) {
        return true;
    }
    return word.Dest() == reg;
}

// Scans each queued block from just before its index down to its first op, then queues the
// predecessors, so nearer blocks are searched first. The start location must have a block. That
// block counts as visited at once, so a loop back to it does not search the ops after the start.
Decoder::BlockLocation Decoder::FindFirstRegWrite(VisitedBlocks& visited, BlockLocation start, int32_t reg) {
    std::vector<BlockLocation> queue{start};
    std::size_t head = 0;
    visited.insert(start.Block);
    while (head < queue.size()) {
        const BlockLocation location = queue[head++];
        Decoders::Block& block = *location.Block;
        for (int32_t i = location.Index - 1; i >= 0; i--) {
            if (WritesToRegister(block.Ops[static_cast<std::size_t>(i)], reg)) {
                return BlockLocation{&block, i};
            }
        }
        for (Decoders::Block* predecessor : block.Predecessors) {
            if (visited.insert(predecessor).second) {
                // An index one past the last op makes the scan include that last op; an empty
                // block is passed through to its own predecessors.
                queue.push_back(BlockLocation{predecessor, static_cast<int32_t>(predecessor->Ops.size())});
            }
        }
    }
    return BlockLocation{};
}

// Traces the register back through three writes, LDC, SHL and IMNMX, each walk starting at the op
// the previous one found. The walks share one visited set, so a block entered by an earlier walk
// is searched again only if the next walk starts in it.
std::pair<int32_t, int32_t> Decoder::FindBrxTargetRange(Block& block, int32_t brxRegister) {
    constexpr std::pair<int32_t, int32_t> notFound{0, 0};
    if (block.Ops.empty()) {
        return notFound;
    }
    VisitedBlocks visited;
    const BlockLocation brx{&block, static_cast<int32_t>(block.Ops.size()) - 1};

    const BlockLocation load = FindFirstRegWrite(visited, brx, brxRegister);
    if (load.Block == nullptr) {
        return notFound;
    }
    const InstOp& loadOp = load.Block->Ops[static_cast<std::size_t>(load.Index)];
    const InstLdc ldc(loadOp.Word);
    if (loadOp.Name != InstName::Ldc || ldc.Bits<36, 5>() != 1 || ldc.Bits<44, 2>() != 0) {
        return notFound;
    }

    const BlockLocation scale = FindFirstRegWrite(visited, load, ldc.SrcA());
    if (scale.Block == nullptr || !scale.IsImmInst(InstName::Shl)) {
        return notFound;
    }
    const InstShlI shl(scale.Block->Ops[static_cast<std::size_t>(scale.Index)].Word);
    // Table entries are 4 bytes wide, so only a shift by 2 turns a case index into a byte offset.
    if (shl.Imm20() != 2) {
        return notFound;
    }

    const BlockLocation clamp = FindFirstRegWrite(visited, scale, shl.SrcA());
    if (clamp.Block == nullptr || !clamp.IsImmInst(InstName::Imnmx)) {
        return notFound;
    }
    const InstImnmxI imnmx(clamp.Block->Ops[static_cast<std::size_t>(clamp.Index)].Word);
    const bool isSigned = imnmx.Bit<48>();
    // The clamp must be an unsigned minimum: a signed one would let a negative index through, and
    // a predicate other than plain PT could select the maximum.
    if (isSigned || imnmx.Bits<39, 3>() != 7 || imnmx.Bit<42>()) {
        return notFound;
    }

    // The clamp value is itself a valid index, hence the 1 added: a clamp to 5 gives 6 entries.
    return {static_cast<int32_t>(ldc.Bits<20, 16>()), imnmx.Imm20() + 1};
}

bool Decoder::FindBrxTargets(Context& context, std::span<Block* const> blocks, const GetBlockFunction& getBlock) {
    bool foundTargets = false;
    for (Block* block : blocks) {
        const InstOp last = block->GetLastOp();
        if (last.Name != InstName::Brx) {
            continue;
        }
        // Only a BRX without table targets yet: it has at most its fall-through.
        const std::size_t withoutTable = block->HasNext() ? 1 : 0;
        // Table targets add successors beyond the fall-through, so a BRX resolved in an earlier
        // call is skipped here and gains no second set of edges.
        if (block->Successors.size() != withoutTable) {
            continue;
        }

        const auto [tableOffset, count] = FindBrxTargetRange(*block, InstWord(last.Word).SrcA());
        if (count == 0) {
            continue;
        }
        foundTargets = true;

        const uint64_t baseAddress = GetTargetAddress(last);
        std::unordered_set<uint64_t> seen; // looked up only, never iterated
        for (int32_t i = 0; i < count; i++) {
            const int32_t offset = tableOffset + 4 * i;
            // Grows before duplicates are dropped, since every entry read counts. A table at
            // offset 32 with 3 entries reads 32, 36 and 40 and needs 44 bytes.
            if (context.ConstantBuffer1Size < offset + 4) {
                context.ConstantBuffer1Size = offset + 4;
            }
            const uint32_t entry = static_cast<uint32_t>(context.GpuAccessor.ConstantBuffer1Read(offset));
            // Compared by subtraction because the sum itself would already have wrapped.
            if (baseAddress > std::numeric_limits<uint64_t>::max() - entry) {
                ThrowTargetOutsideCode(last.Address);
            }
            const uint64_t target = baseAddress + entry;
            // Several cases may share one target, which must become a single successor edge.
            if (!seen.insert(target).second) {
                continue;
            }
            Block* targetBlock = getBlock(target);
            // Both directions are recorded, as the backward register walks depend on the
            // predecessor lists.
            targetBlock->Predecessors.push_back(block);
            block->Successors.push_back(targetBlock);
        }
    }
    return foundTargets;
}

} // namespace Tarnvale::Graphics::Shader::Decoders
