/*
 * Keeps a phi's source list and the links held by its operands in step. AddSource fills sources_
 * with at most one entry per block, using SourceBlocks as the filter. SetSource and ReplaceSource
 * later swap operands in place, so blocks and order stay as they were. Both write sources_ first
 * and update UseNodes afterwards, because whether a use ends depends on what the list still holds.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

PhiNode::PhiNode(Common::Arena& arena, Operand* dest)
    : INode(NodeKind::Phi), SourceBlocks(arena), sources_(Common::ArenaAllocator<PhiSource>(arena)) {
    if (dest == nullptr) {
        throw Common::ArgumentException("A phi node needs a destination.");
    }
    dest->AssigningNode = this;
    Dest = dest;
}

// Sets only the link and hands dest back; Dest itself is not written here, so the caller stores
// the result.
Operand* PhiNode::AssignDest(Operand* dest) {
    if (dest != nullptr && dest->IsLocal()) {
        dest->AssigningNode = this;
    }
    return dest;
}

void PhiNode::AddSource(BasicBlock* block, Operand* operand) {
    if (operand == nullptr) {
        throw Common::ArgumentException("A phi source must not be null.");
    }
    // The null check comes before this, so a rejected operand leaves no block recorded without a
    // source. For a repeated block the first operand stays and the new one gains no use.
    if (!SourceBlocks.Add(block)) {
        return;
    }
    if (operand->IsLocal()) {
        operand->UseNodes.Add(this);
    }
    sources_.push_back(PhiSource{block, operand});
}

void PhiNode::ReserveSources(std::size_t count) {
    sources_.reserve(count);
}

void PhiNode::CheckSourceIndex(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= sources_.size()) {
        Common::ThrowArgumentOutOfRange("index");
    }
}

bool PhiNode::HoldsSource(const Operand* operand) const noexcept {
    for (const PhiSource& source : sources_) {
        if (source.Operand == operand) {
            return true;
        }
    }
    return false;
}

BasicBlock* PhiNode::GetBlock(int32_t index) const {
    CheckSourceIndex(index);
    return sources_[static_cast<size_t>(index)].Block;
}

Operand* PhiNode::GetDest(int32_t index) const {
    if (index != 0) {
        Common::ThrowArgumentOutOfRange("index");
    }
    return Dest;
}

Operand* PhiNode::GetSource(int32_t index) const {
    CheckSourceIndex(index);
    return sources_[static_cast<size_t>(index)].Operand;
}

void PhiNode::SetSource(int32_t index, Operand* operand) {
    CheckSourceIndex(index);
    Operand* old = sources_[static_cast<size_t>(index)].Operand;
    if (old == operand) {
        return;
    }
    sources_[static_cast<size_t>(index)].Operand = operand;
    // The slot is already overwritten, so HoldsSource sees only the remaining holders. With
    // sources a, a, setting index 0 to b keeps the use of a; setting index 1 to b as well removes
    // it.
    if (old != nullptr && old->IsLocal() && !HoldsSource(old)) {
        old->UseNodes.Remove(this);
    }
    if (operand != nullptr && operand->IsLocal()) {
        operand->UseNodes.Add(this);
    }
}

void PhiNode::ReplaceSource(Operand* from, Operand* to) {
    if (from == nullptr || from == to) {
        return;
    }
    bool replaced = false;
    for (PhiSource& source : sources_) {
        if (source.Operand == from) {
            source.Operand = to;
            replaced = true;
        }
    }
    // A phi that never held from must not be listed as a use of to.
    if (!replaced) {
        return;
    }
    // No source holds from any more.
    if (from->IsLocal()) {
        from->UseNodes.Remove(this);
    }
    if (to != nullptr && to->IsLocal()) {
        to->UseNodes.Add(this);
    }
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
