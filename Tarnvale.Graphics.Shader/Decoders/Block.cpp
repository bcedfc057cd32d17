/*
 * Cuts a filled block in two at an address inside it, and reports whether control can run on past
 * its last op. Split finds the cut by binary search, so Ops must be in address order, then moves
 * ops, edges, merge targets and push records in turn. Neighbouring blocks and push records hold
 * pointers back to the block, so those are redirected too. The one failure comes before anything
 * is changed.
 */
#include "Tarnvale.Graphics.Shader/Decoders/Block.h"

#include <algorithm>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/Decoder.h"

namespace Tarnvale::Graphics::Shader::Decoders {

Block::Block(Common::Arena& arena, uint64_t address)
    : StartAddress(address),
      Predecessors(Common::ArenaAllocator<Block*>(arena)),
      Successors(Common::ArenaAllocator<Block*>(arena)),
      Ops(Common::ArenaAllocator<InstOp>(arena)),
      PushOps(Common::ArenaAllocator<PushOpInfo*>(arena)),
      MergeTargets(arena) {}

void Block::Split(Block& right) {
    // On a miss the search returns its last probe, a neighbour of the cut, so one step up may be
    // needed. With ops at 24, 40 and 48 and a cut at 32 it probes 40, then 24, and returns 0; the
    // step gives 1, the op at 40.
    size_t splitIndex = BinarySearch(Ops, right.StartAddress);
    if (splitIndex < Ops.size() && Ops[splitIndex].Address < right.StartAddress) {
        splitIndex++;
    }
    if (splitIndex >= Ops.size()) {
        throw Common::ArgumentException("Can't split at right block address.");
    }

    right.EndAddress = EndAddress;
    right.Successors.insert(right.Successors.end(), Successors.begin(), Successors.end());
    right.Predecessors.push_back(this);
    // The moved edges now leave from right, so a successor's predecessor list
    // names right, where its incoming code now is (once per edge).
    for (Block* successor : Successors) {
        auto edge = std::find(successor->Predecessors.begin(), successor->Predecessors.end(), this);
        if (edge != successor->Predecessors.end()) {
            *edge = &right;
        }
    }

    EndAddress = right.StartAddress;
    Successors.clear();
    Successors.push_back(&right);

    const auto tail = Ops.begin() + static_cast<std::ptrdiff_t>(splitIndex);
    right.Ops.insert(right.Ops.end(), tail, Ops.end());
    Ops.erase(tail, Ops.end());

    // Push records are keyed by consumer, and the final pop now sits in right, so the key must
    // follow it.
    for (const auto& [address, target] : MergeTargets) {
        static_cast<void>(address);
        target.PushOp->Consumers.ReplaceKey(this, &right);
    }
    for (const auto& [address, target] : MergeTargets) {
        right.MergeTargets.AddOrUpdate(address, target);
    }
    MergeTargets.Clear();

    auto firstMoved = std::find_if(PushOps.begin(), PushOps.end(),
                                   [&](const PushOpInfo* push) { return push->Op.Address >= right.StartAddress; });
    right.PushOps.insert(right.PushOps.end(), firstMoved, PushOps.end());
    PushOps.erase(firstMoved, PushOps.end());
}

size_t Block::BinarySearch(std::span<const InstOp> ops, uint64_t address) noexcept {
    // Signed bounds: hi may drop below lo (to -1 for no ops).
    ptrdiff_t lo = 0;
    ptrdiff_t hi = static_cast<ptrdiff_t>(ops.size()) - 1;
    ptrdiff_t mid = 0;
    while (lo <= hi) {
        mid = lo + (hi - lo) / 2;
        const uint64_t probed = ops[static_cast<size_t>(mid)].Address;
        if (probed == address) {
            break;
        }
        if (address > probed) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return static_cast<size_t>(mid);
}

InstOp Block::GetLastOp() const noexcept { return Ops.empty() ? InstOp{} : Ops.back(); }

// A block ending in a call, or cut short by the next block, also runs on.
bool Block::HasNext() const noexcept { return !Ops.empty() && !Decoder::IsUnconditionalBranch(Ops.back()); }

} // namespace Tarnvale::Graphics::Shader::Decoders
