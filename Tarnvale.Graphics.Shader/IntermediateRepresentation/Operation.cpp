#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

#include <algorithm>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

namespace {

Operation::Operands ToSpan(std::initializer_list<Operand*> list) noexcept {
    return {list.begin(), list.size()};
}

} // namespace

Operation* Operation::New(Common::Arena& arena, Instruction inst, int32_t index, Operands dests, Operands sources) {
    return arena.New<Operation>(arena, inst, index, dests, sources);
}

Operation* Operation::New(Common::Arena& arena, Instruction inst, int32_t index, std::initializer_list<Operand*> dests,
                          std::initializer_list<Operand*> sources) {
    return arena.New<Operation>(arena, inst, index, ToSpan(dests), ToSpan(sources));
}

Operation* Operation::New(Common::Arena& arena, Instruction inst, Operand* dest, Operands sources) {
    return arena.New<Operation>(arena, inst, IntermediateRepresentation::StorageKind::None, dest, sources);
}

Operation* Operation::New(Common::Arena& arena, Instruction inst, Operand* dest,
                          std::initializer_list<Operand*> sources) {
    return arena.New<Operation>(arena, inst, IntermediateRepresentation::StorageKind::None, dest, ToSpan(sources));
}

Operation* Operation::New(Common::Arena& arena, Instruction inst, IntermediateRepresentation::StorageKind storageKind,
                          Operand* dest, Operands sources) {
    return arena.New<Operation>(arena, inst, storageKind, dest, sources);
}

Operation* Operation::New(Common::Arena& arena, Instruction inst, IntermediateRepresentation::StorageKind storageKind,
                          Operand* dest, std::initializer_list<Operand*> sources) {
    return arena.New<Operation>(arena, inst, storageKind, dest, ToSpan(sources));
}

Operation::Operation(Common::Arena& arena, Operands sources)
    : INode(NodeKind::Operation),
      dests_(Common::ArenaAllocator<Operand*>(arena)),
      sources_(Common::ArenaAllocator<Operand*>(arena)) {
    CheckSources(sources);
    sources_.assign(sources.begin(), sources.end());
    for (Operand* source : sources_) {
        LinkUse(source);
    }
}

Operation::Operation(Common::Arena& arena, Instruction inst, int32_t index, Operands dests, Operands sources)
    : Operation(arena, sources) {
    Inst = inst;
    Index = index;
    dests_.assign(dests.begin(), dests.end());
    for (Operand* dest : dests_) {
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
        dests_.push_back(dest);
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

bool Operation::HoldsSource(const Operand* operand) const noexcept {
    return std::find(sources_.begin(), sources_.end(), operand) != sources_.end();
}

bool Operation::HoldsDest(const Operand* operand) const noexcept {
    return std::find(dests_.begin(), dests_.end(), operand) != dests_.end();
}

void Operation::LinkUse(Operand* source) {
    if (source != nullptr && source->IsLocal()) {
        source->UseNodes.Add(this);
    }
}

void Operation::UnlinkUse(Operand* source) {
    if (source != nullptr && source->IsLocal() && !HoldsSource(source)) {
        source->UseNodes.Remove(this);
    }
}

void Operation::SetDest(Operand* value) {
    dests_.clear();
    if (value != nullptr) {
        dests_.push_back(value);
        if (value->IsLocal()) {
            value->AssigningNode = this;
        }
    }
}

Operand* Operation::GetDest(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= dests_.size()) {
        Common::ThrowIndexOutOfRange();
    }
    return dests_[static_cast<size_t>(index)];
}

Operand* Operation::GetSource(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= sources_.size()) {
        Common::ThrowIndexOutOfRange();
    }
    return sources_[static_cast<size_t>(index)];
}

void Operation::SetDest(int32_t index, Operand* dest) {
    if (index < 0 || static_cast<size_t>(index) >= dests_.size()) {
        Common::ThrowIndexOutOfRange();
    }
    Operand* old = dests_[static_cast<size_t>(index)];
    dests_[static_cast<size_t>(index)] = dest;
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
    if (index < 0 || static_cast<size_t>(index) >= sources_.size()) {
        Common::ThrowIndexOutOfRange();
    }
    Operand* old = sources_[static_cast<size_t>(index)];
    if (old == source) {
        return;
    }
    sources_[static_cast<size_t>(index)] = source;
    UnlinkUse(old);
    LinkUse(source);
}

void Operation::AppendDests(Operands dests) {
    for (Operand* dest : dests) {
        dests_.push_back(dest);
        if (dest != nullptr && dest->IsLocal()) {
            dest->AssigningNode = this;
        }
    }
}

void Operation::AppendDests(std::initializer_list<Operand*> dests) {
    AppendDests(ToSpan(dests));
}

void Operation::AppendSources(Operands sources) {
    CheckSources(sources);
    for (Operand* source : sources) {
        sources_.push_back(source);
        LinkUse(source);
    }
}

void Operation::AppendSources(std::initializer_list<Operand*> sources) {
    AppendSources(ToSpan(sources));
}

void Operation::InsertSource(int32_t index, Operand* source) {
    if (index < 0 || static_cast<size_t>(index) > sources_.size()) {
        Common::ThrowIndexOutOfRange();
    }
    if (source == nullptr) {
        throw Common::ArgumentException("An operation source must not be null.");
    }
    sources_.insert(sources_.begin() + index, source);
    LinkUse(source);
}

void Operation::RemoveSource(int32_t index) {
    SetSource(index, nullptr);
    sources_.erase(sources_.begin() + index);
}

void Operation::TurnInto(Instruction inst, Operand* source) {
    if (source == nullptr) {
        throw Common::ArgumentException("An operation source must not be null.");
    }
    Inst = inst;
    Common::ArenaVector<Operand*> old(sources_.get_allocator());
    old.swap(sources_);
    sources_.push_back(source);
    // A local that stays the source keeps its place among its uses.
    for (Operand* previous : old) {
        UnlinkUse(previous);
    }
    LinkUse(source);
}

void Operation::TurnDoubleIntoFloat() {
    if ((Inst & ~Instruction::Mask) == Instruction::FP64) {
        Inst = (Inst & Instruction::Mask) | Instruction::FP32;
        return;
    }
    switch (Inst) {
    case Instruction::ConvertFP32ToFP64:
    case Instruction::ConvertFP64ToFP32:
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
    default:
        break;
    }
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
