#pragma once
// Operation: one IR instruction with its destinations and sources.
//
// Operations live in the translation's arena; make them with New. Every
// change goes through the members below, which keep the operand links exact:
// a local destination names this operation as its assigning node, and a local
// source lists it among its uses once, however many sources hold that local.
// Replacing or removing one source drops the use only when no other source of
// the operation still holds the operand.

#include <cstdint>
#include <initializer_list>
#include <span>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/StorageKind.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

class Operation : public INode {
public:
    using Operands = std::span<Operand* const>;

    // (inst, index, dests, sources): every local among the destinations (null
    // entries allowed) records the operation as its assigning node.
    static Operation* New(Common::Arena& arena, Instruction inst, int32_t index, Operands dests, Operands sources);
    static Operation* New(Common::Arena& arena, Instruction inst, int32_t index, std::initializer_list<Operand*> dests,
                          std::initializer_list<Operand*> sources);
    // (inst, dest or null, sources): a destination records the operation as
    // its assigning node whatever its kind (register, label or local).
    static Operation* New(Common::Arena& arena, Instruction inst, Operand* dest, Operands sources);
    static Operation* New(Common::Arena& arena, Instruction inst, Operand* dest,
                          std::initializer_list<Operand*> sources = {});
    // As above, with the storage kind of a memory access.
    static Operation* New(Common::Arena& arena, Instruction inst, IntermediateRepresentation::StorageKind storageKind,
                          Operand* dest, Operands sources);
    static Operation* New(Common::Arena& arena, Instruction inst, IntermediateRepresentation::StorageKind storageKind,
                          Operand* dest, std::initializer_list<Operand*> sources = {});

    // Code, possibly with FP32 or FP64.
    Instruction Inst = static_cast<Instruction>(0);
    // Memory addressed by Load, Store and atomics; None otherwise.
    IntermediateRepresentation::StorageKind StorageKind = IntermediateRepresentation::StorageKind::None;
    // Per instruction: component mask of TextureSample and ImageLoad,
    // component of Lod and TextureQuerySize, word of UnpackDouble2x32, half of
    // UnpackHalf2x16, mask word of Ballot; 0 otherwise.
    int32_t Index = 0;
    // The result must be computed exactly as written.
    bool ForcePrecise = false;

    Operands Dests() const noexcept { return {dests_.data(), dests_.size()}; }
    Operands Sources() const noexcept { return {sources_.data(), sources_.size()}; }

    // The first destination, or null when there is none.
    Operand* Dest() const noexcept { return dests_.empty() ? nullptr : dests_.front(); }
    // Null leaves no destinations; otherwise the destinations become [value]
    // and a local records this operation. The former destination keeps its
    // assigning node.
    void SetDest(Operand* value);

    int32_t DestsCount() const override { return static_cast<int32_t>(dests_.size()); }
    int32_t SourcesCount() const override { return static_cast<int32_t>(sources_.size()); }
    // An index outside the array raises IndexOutOfRangeException.
    Operand* GetDest(int32_t index) const override;
    Operand* GetSource(int32_t index) const override;
    // The old local destination loses this operation as its assigning node
    // (when it still names this operation); a new local gains it.
    void SetDest(int32_t index, Operand* dest);
    void SetSource(int32_t index, Operand* source) override;

    // Grow the arrays; appended destinations may be null (an empty result
    // position), appended sources may not.
    void AppendDests(Operands dests);
    void AppendDests(std::initializer_list<Operand*> dests);
    void AppendSources(Operands sources);
    void AppendSources(std::initializer_list<Operand*> sources);
    // Inserts at index 0 to SourcesCount(); later sources move up.
    void InsertSource(int32_t index, Operand* source);
    // Drops the use link, then the element.
    void RemoveSource(int32_t index);

    // Becomes inst with the one source; destinations, storage kind and index
    // stay.
    void TurnInto(Instruction inst, Operand* source);
    // Rewrites a double-precision operation into its single-precision twin;
    // only Inst changes.
    void TurnDoubleIntoFloat();

protected:
    friend class Common::Arena;

    Operation(Common::Arena& arena, Operands sources);
    Operation(Common::Arena& arena, Instruction inst, int32_t index, Operands dests, Operands sources);
    Operation(Common::Arena& arena, Instruction inst, IntermediateRepresentation::StorageKind storageKind,
              Operand* dest, Operands sources);

private:
    static void CheckSources(Operands sources);
    void LinkUse(Operand* source);
    // Drops this operation from the operand's uses unless a source still
    // holds it.
    void UnlinkUse(Operand* source);
    bool HoldsSource(const Operand* operand) const noexcept;
    bool HoldsDest(const Operand* operand) const noexcept;

    Common::ArenaVector<Operand*> dests_;
    Common::ArenaVector<Operand*> sources_;
};

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

inline Operation* INode::AsOperation() noexcept {
    return kind_ == NodeKind::Operation ? static_cast<Operation*>(this) : nullptr;
}

inline const Operation* INode::AsOperation() const noexcept {
    return kind_ == NodeKind::Operation ? static_cast<const Operation*>(this) : nullptr;
}

inline PhiNode* INode::AsPhi() noexcept {
    return kind_ == NodeKind::Phi ? static_cast<PhiNode*>(this) : nullptr;
}

inline const PhiNode* INode::AsPhi() const noexcept {
    return kind_ == NodeKind::Phi ? static_cast<const PhiNode*>(this) : nullptr;
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
