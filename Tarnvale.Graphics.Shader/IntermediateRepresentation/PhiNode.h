#pragma once
// PhiNode: an SSA phi with one destination and one source per block that the
// value comes from, in the order the sources were added.
//
// Like an operation, a phi keeps the operand links exact: a local destination
// names the phi as its assigning node, and a local source lists the phi among
// its uses once, however many sources hold it; replacing one source drops the
// use only when no other source still holds the operand.

#include <cstddef>
#include <cstdint>
#include <span>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/OrderedSet.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

class BasicBlock;

class PhiNode : public INode {
public:
    struct PhiSource {
        // The block the value comes from.
        BasicBlock* Block;
        IntermediateRepresentation::Operand* Operand;
    };

    // The destination must not be null; it records the phi as its assigning
    // node whatever its kind.
    static PhiNode* New(Common::Arena& arena, Operand* dest) {
        return arena.NewIn<PhiNode>(Common::Arena::Lane::Nodes, arena, dest);
    }

    // The local the phi defines, or null once a pass detached it.
    Operand* Dest = nullptr;
    // The blocks that already have a source.
    Common::OrderedSet<BasicBlock*> SourceBlocks;

    std::span<const PhiSource> Sources() const noexcept { return {sources_.data(), sources_.size()}; }

    // A local destination records the phi as its assigning node; returns dest.
    Operand* AssignDest(Operand* dest);
    // Adds (block, operand) unless the block already has a source; the
    // operand must not be null.
    void AddSource(BasicBlock* block, Operand* operand);
    // Room for count sources in all, so that adding that many moves nothing.
    void ReserveSources(std::size_t count);
    // The block of source index; an index outside the list raises
    // ArgumentOutOfRangeException.
    BasicBlock* GetBlock(int32_t index) const;

    int32_t DestsCount() const noexcept { return Dest == nullptr ? 0 : 1; }
    int32_t SourcesCount() const noexcept { return static_cast<int32_t>(sources_.size()); }
    // Index 0 only; any other raises ArgumentOutOfRangeException.
    Operand* GetDest(int32_t index) const;
    // The operand of source index; outside the list ArgumentOutOfRangeException.
    Operand* GetSource(int32_t index) const;
    // Replaces the operand of source index; its block stays.
    void SetSource(int32_t index, Operand* operand);
    // See INode::ReplaceSource.
    void ReplaceSource(Operand* from, Operand* to);

protected:
    friend class Common::Arena;

    PhiNode(Common::Arena& arena, Operand* dest);

private:
    void CheckSourceIndex(int32_t index) const;
    bool HoldsSource(const Operand* operand) const noexcept;

    Common::ArenaVector<PhiSource> sources_;
};

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
