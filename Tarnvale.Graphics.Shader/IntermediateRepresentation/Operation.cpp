/*
 * Implements construction and editing of operations over one packed operand array, destinations
 * first and sources directly behind them. Changes that add operands first reserve room, then open
 * a gap if the new ones do not go at the end, fill it and raise the count. The helpers compute the
 * array's end from the two counts, so a count may change only once the elements have moved. Each
 * edit also updates the assigning node of destinations and the use sets of local sources.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

#include <algorithm>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

namespace {

// The span only borrows the list's array, which lives until the end of the calling expression.
// That is enough because the constructors and append methods copy the elements.
Operation::Operands ToSpan(std::initializer_list<Operand*> list) noexcept {
    return {list.begin(), list.size()};
}

// Every pass walks the operations; keep them from growing unnoticed.
static_assert(sizeof(void*) != 8 || sizeof(Operation) == 80, "an operation is meant to fill 80 bytes");

// Nodes fill a lane of their own, so that the passes' walks over the node
// lists read them densely.
constexpr Common::Arena::Lane NodeLane = Common::Arena::Lane::Nodes;

} // namespace

Operation* Operation::New(Common::Arena& arena, Instruction inst, int32_t index, Operands dests, Operands sources) {
    return arena.NewIn<Operation>(NodeLane, arena, inst, index, dests, sources);
}

Operation* Operation::New(Common::Arena& arena, Instruction inst, int32_t index, std::initializer_list<Operand*> dests,
                          std::initializer_list<Operand*> sources) {
    return arena.NewIn<Operation>(NodeLane, arena, inst, index, ToSpan(dests), ToSpan(sources));
}

Operation* Operation::New(Common::Arena& arena, Instruction inst, Operand* dest, Operands sources) {
    return arena.NewIn<Operation>(NodeLane, arena, inst, IntermediateRepresentation::StorageKind::None, dest, sources);
}

Operation* Operation::New(Common::Arena& arena, Instruction inst, Operand* dest,
                          std::initializer_list<Operand*> sources) {
    return arena.NewIn<Operation>(NodeLane, arena, inst, IntermediateRepresentation::StorageKind::None, dest,
                                  ToSpan(sources));
}

Operation* Operation::New(Common::Arena& arena, Instruction inst, IntermediateRepresentation::StorageKind storageKind,
                          Operand* dest, Operands sources) {
    return arena.NewIn<Operation>(NodeLane, arena, inst, storageKind, dest, sources);
}

Operation* Operation::New(Common::Arena& arena, Instruction inst, IntermediateRepresentation::StorageKind storageKind,
                          Operand* dest, std::initializer_list<Operand*> sources) {
    return arena.NewIn<Operation>(NodeLane, arena, inst, storageKind, dest, ToSpan(sources));
}

// Shared first half of both public forms: the sources are stored at the front while there are no
// destinations, and the delegating constructor then shifts them up. The null check comes first, so
// a rejected list leaves no use links behind.
Operation::Operation(Common::Arena& arena, Operands sources) : INode(NodeKind::Operation), arena_(&arena) {
    CheckSources(sources);
    Reserve(sources.size());
    std::copy(sources.begin(), sources.end(), Data());
    sourcesCount_ = static_cast<uint16_t>(sources.size());
    for (Operand* source : sources) {
        LinkUse(source);
    }
}

Operation::Operation(Common::Arena& arena, Instruction inst, int32_t index, Operands dests, Operands sources)
    : Operation(arena, sources) {
    Inst = inst;
    Index = index;
    // With three sources and two destinations, the sources fill the inline slots, this call spills
    // to a capacity of 8, and OpenSlots moves the sources to slots 2 to 4. destsCount_ stays 0
    // until then, because OpenSlots takes the current end from it.
    Reserve(dests.size());
    OpenSlots(0, static_cast<uint32_t>(dests.size()));
    std::copy(dests.begin(), dests.end(), Data());
    destsCount_ = static_cast<uint16_t>(dests.size());
    for (Operand* dest : dests) {
        if (dest != nullptr && dest->IsLocal()) {
            dest->AssigningNode = this;
        }
    }
}

Operation::Operation(Common::Arena& arena, Instruction inst, IntermediateRepresentation::StorageKind storageKind,
                     Operand* dest, Operands sources)
    : Operation(arena, sources) {
    Inst = inst;
    StorageKind = storageKind;
    if (dest != nullptr) {
        Reserve(1);
        OpenSlots(0, 1);
        Data()[0] = dest;
        destsCount_ = 1;
        dest->AssigningNode = this;
    }
}

void Operation::CheckSources(Operands sources) {
    for (const Operand* source : sources) {
        if (source == nullptr) {
            throw Common::ArgumentException("An operation source must not be null.");
        }
    }
}

void Operation::Spill(std::size_t count) {
    // Reserve keeps used + count within MaxOperands.
    const std::size_t used = std::size_t{destsCount_} + sourcesCount_;
    // The first spill starts from capacity 4, later ones from the present capacity. With 3
    // operands used and 2 more wanted, 4 is too small and log2 becomes 3, for 8 slots.
    uint8_t log2 = capacityLog2_ == 0 ? 2 : capacityLog2_;
    while ((std::size_t{1} << log2) < used + count) {
        ++log2;
    }
    std::span<Operand*> storage = arena_->NewArray<Operand*>(std::size_t{1} << log2);
    Operand** operands = Data();
    // The copy must be finished before spilled_ is written: it shares its storage with the inline
    // slots, so the pointer would overwrite the first operands. Data() also picks the array by
    // capacityLog2_, which is therefore changed last. A former arena array is simply left in the
    // arena.
    std::copy(operands, operands + used, storage.data());
    spilled_ = storage.data();
    capacityLog2_ = log2;
}

void Operation::ThrowTooManyOperands() {
    throw Common::ArgumentException("An operation cannot hold more than 65535 operands.");
}

void Operation::OpenSlots(uint32_t position, uint32_t count) {
    Operand** operands = Data();
    Operand** end = operands + destsCount_ + sourcesCount_;
    // Copies from the back because the ranges overlap. Opening one slot at position 1 of [d, a, b]
    // gives [d, a, a, b]; the slot keeps its stale value until the caller writes it. Room must
    // already be reserved, and the counts are raised by the caller.
    std::copy_backward(operands + position, end, end + count);
}

bool Operation::HoldsSource(const Operand* operand) const noexcept {
    Operands sources = Sources();
    return std::find(sources.begin(), sources.end(), operand) != sources.end();
}

bool Operation::HoldsDest(const Operand* operand) const noexcept {
    Operands dests = Dests();
    return std::find(dests.begin(), dests.end(), operand) != dests.end();
}

void Operation::LinkUse(Operand* source) {
    if (source != nullptr && source->IsLocal()) {
        // A use set holds each node once, so a local that fills two sources still gives one entry.
        source->UseNodes.Add(this);
    }
}

void Operation::UnlinkUse(Operand* source) {
    // Call this only after the slot has been overwritten; otherwise the scan finds the operand in
    // its old slot and the use is never dropped.
    if (source != nullptr && source->IsLocal() && !HoldsSource(source)) {
        source->UseNodes.Remove(this);
    }
}

void Operation::SetDest(Operand* value) {
    const uint32_t kept = value != nullptr ? 1 : 0;
    if (destsCount_ < kept) {
        Reserve(1);
        OpenSlots(0, 1);
    } else if (destsCount_ > kept) {
        Operand** operands = Data();
        Operand** end = operands + destsCount_ + sourcesCount_;
        // Closes the gap left by surplus destinations. Setting v on [d0, d1, d2, a, b] moves the
        // sources down to [d0, a, b, a, b], clears the last two slots, and v then replaces d0.
        // With a null value the sources move to the very front.
        std::copy(operands + destsCount_, end, operands + kept);
        std::fill(end - (destsCount_ - kept), end, nullptr);
    }
    destsCount_ = static_cast<uint16_t>(kept);
    if (value != nullptr) {
        Data()[0] = value;
        if (value->IsLocal()) {
            value->AssigningNode = this;
        }
    }
}

void Operation::SetDest(int32_t index, Operand* dest) {
    if (index < 0 || static_cast<uint32_t>(index) >= destsCount_) {
        Common::ThrowIndexOutOfRange();
    }
    Operand*& slot = Data()[index];
    Operand* old = slot;
    // Written before the check below, so that HoldsDest sees only the destinations that remain.
    slot = dest;
    // A destination that another node has taken over, or that another slot
    // of this operation still writes, keeps its assigning node.
    if (old != nullptr && old->IsLocal() && old->AssigningNode == this && !HoldsDest(old)) {
        old->AssigningNode = nullptr;
    }
    if (dest != nullptr && dest->IsLocal()) {
        dest->AssigningNode = this;
    }
}

void Operation::SetSource(int32_t index, Operand* source) {
    if (index < 0 || static_cast<uint32_t>(index) >= sourcesCount_) {
        Common::ThrowIndexOutOfRange();
    }
    Operand*& slot = Data()[destsCount_ + static_cast<uint32_t>(index)];
    Operand* old = slot;
    if (old == source) {
        return;
    }
    // The slot changes before the links do. With sources [a, a], replacing the first by b keeps
    // the use of a, since the second still holds it; replacing the second as well drops it. A null
    // source is accepted here, and RemoveSource relies on that.
    slot = source;
    UnlinkUse(old);
    LinkUse(source);
}

void Operation::ReplaceSource(Operand* from, Operand* to) {
    if (from == nullptr || from == to) {
        return;
    }
    bool replaced = false;
    Operand** sources = Data() + destsCount_;
    for (uint32_t i = 0; i < sourcesCount_; ++i) {
        if (sources[i] == from) {
            sources[i] = to;
            replaced = true;
        }
    }
    // Without a match the links must stay untouched, or the new operand would list a node that
    // does not read it.
    if (!replaced) {
        return;
    }
    // No source holds from any more.
    if (from->IsLocal()) {
        from->UseNodes.Remove(this);
    }
    LinkUse(to);
}

void Operation::AppendDests(Operands dests) {
    Reserve(dests.size());
    // The gap opens between the two groups: appending e to destination d with sources a and b
    // gives [d, e, a, b]. The indices of the sources stay the same, since they count from
    // destsCount_.
    OpenSlots(destsCount_, static_cast<uint32_t>(dests.size()));
    std::copy(dests.begin(), dests.end(), Data() + destsCount_);
    destsCount_ = static_cast<uint16_t>(destsCount_ + dests.size());
    for (Operand* dest : dests) {
        if (dest != nullptr && dest->IsLocal()) {
            dest->AssigningNode = this;
        }
    }
}

void Operation::AppendDests(std::initializer_list<Operand*> dests) {
    AppendDests(ToSpan(dests));
}

void Operation::AppendSources(Operands sources) {
    // The whole list is checked before anything is stored, so a null entry leaves the operation
    // unchanged.
    CheckSources(sources);
    Reserve(sources.size());
    for (Operand* source : sources) {
        Data()[destsCount_ + sourcesCount_] = source;
        ++sourcesCount_;
        LinkUse(source);
    }
}

void Operation::AppendSources(std::initializer_list<Operand*> sources) {
    AppendSources(ToSpan(sources));
}

void Operation::InsertSource(int32_t index, Operand* source) {
    if (index < 0 || static_cast<uint32_t>(index) > sourcesCount_) {
        Common::ThrowIndexOutOfRange();
    }
    if (source == nullptr) {
        throw Common::ArgumentException("An operation source must not be null.");
    }
    Reserve(1);
    // The index counts sources only, so the destinations are added: with one destination, index 1
    // is slot 2. An index equal to the source count appends.
    const uint32_t position = destsCount_ + static_cast<uint32_t>(index);
    OpenSlots(position, 1);
    Data()[position] = source;
    ++sourcesCount_;
    LinkUse(source);
}

void Operation::RemoveSource(int32_t index) {
    // Checks the index and drops the use while the counts still cover every source. Removing index
    // 1 of sources [a, b, c] then goes through [a, null, c] and [a, c, c] to [a, c, null], and the
    // count falls to 2.
    SetSource(index, nullptr);
    Operand** operands = Data();
    Operand** end = operands + destsCount_ + sourcesCount_;
    Operand** removed = operands + destsCount_ + static_cast<uint32_t>(index);
    std::copy(removed + 1, end, removed);
    end[-1] = nullptr;
    --sourcesCount_;
}

void Operation::TurnInto(Instruction inst, Operand* source) {
    if (source == nullptr) {
        throw Common::ArgumentException("An operation source must not be null.");
    }
    Inst = inst;
    // Only an operation without sources can lack a slot for the new one. The array pointer is
    // taken afterwards because reserving may move the array.
    if (sourcesCount_ == 0) {
        Reserve(1);
    }
    // The sources become [source]: every former local source other than it
    // loses this operation as a use, and one that stays the source keeps its
    // place among its uses.
    Operand** sources = Data() + destsCount_;
    for (uint32_t i = 0; i < sourcesCount_; ++i) {
        Operand* previous = sources[i];
        if (previous != nullptr && previous != source && previous->IsLocal()) {
            previous->UseNodes.Remove(this);
        }
        // Clears every old slot, so those beyond the single remaining source do not keep stale
        // pointers.
        sources[i] = nullptr;
    }
    sources[0] = source;
    sourcesCount_ = 1;
    LinkUse(source);
}

void Operation::TurnDoubleIntoFloat() {
    // Applies when the bits outside the code mask are exactly FP64; the code is kept and only the
    // type is swapped. Conversions name their types in the code itself and so need the switch.
    if ((Inst & ~Instruction::Mask) == Instruction::FP64) {
        Inst = (Inst & Instruction::Mask) | Instruction::FP32;
        return;
    }
    switch (Inst) {
    case Instruction::ConvertFP32ToFP64:
    case Instruction::ConvertFP64ToFP32:
        // With doubles held as floats, both directions convert a float to a float, which leaves
        // just a copy.
        Inst = Instruction::Copy;
        break;
    case Instruction::ConvertFP64ToS32:
        Inst = Instruction::ConvertFP32ToS32;
        break;
    case Instruction::ConvertFP64ToU32:
        Inst = Instruction::ConvertFP32ToU32;
        break;
    case Instruction::ConvertS32ToFP64:
        Inst = Instruction::ConvertS32ToFP32;
        break;
    case Instruction::ConvertU32ToFP64:
        Inst = Instruction::ConvertU32ToFP32;
        break;
    // Instructions without a double-precision form here stay as they are.
    default:
        break;
    }
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
