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
#include "Tarnvale.Common/Exceptions.h"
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

    // The result must be computed exactly as written.
    bool ForcePrecise = false;

private:
    // 0 while the operands fit in the inline slots, otherwise log2 of the
    // arena array's capacity. The members from here to the operand counts
    // are declared in this order so that they pack with the node's kind and
    // ForcePrecise: an operation is 80 bytes, and every pass walks them all.
    uint8_t capacityLog2_ = 0;

public:
    // Memory addressed by Load, Store and atomics; None otherwise.
    IntermediateRepresentation::StorageKind StorageKind = IntermediateRepresentation::StorageKind::None;
    // Code, possibly with FP32 or FP64.
    Instruction Inst = static_cast<Instruction>(0);
    // Per instruction: component mask of TextureSample and ImageLoad,
    // component of Lod and TextureQuerySize, word of UnpackDouble2x32, half of
    // UnpackHalf2x16, mask word of Ballot; 0 otherwise.
    int32_t Index = 0;

private:
    // At most MaxOperands in all.
    uint16_t destsCount_ = 0;
    uint16_t sourcesCount_ = 0;

public:

    // Views of the arrays; any change to the number of destinations or
    // sources invalidates them.
    Operands Dests() const noexcept { return {Data(), destsCount_}; }
    Operands Sources() const noexcept { return {Data() + destsCount_, sourcesCount_}; }

    // The first destination, or null when there is none.
    Operand* Dest() const noexcept { return destsCount_ == 0 ? nullptr : Data()[0]; }
    // Null leaves no destinations; otherwise the destinations become [value]
    // and a local records this operation. The former destination keeps its
    // assigning node.
    void SetDest(Operand* value);

    int32_t DestsCount() const noexcept { return static_cast<int32_t>(destsCount_); }
    int32_t SourcesCount() const noexcept { return static_cast<int32_t>(sourcesCount_); }
    // An index outside the array raises IndexOutOfRangeException.
    Operand* GetDest(int32_t index) const {
        if (index < 0 || static_cast<uint32_t>(index) >= destsCount_) {
            Common::ThrowIndexOutOfRange();
        }
        return Data()[index];
    }
    Operand* GetSource(int32_t index) const {
        if (index < 0 || static_cast<uint32_t>(index) >= sourcesCount_) {
            Common::ThrowIndexOutOfRange();
        }
        return Data()[destsCount_ + static_cast<uint32_t>(index)];
    }
    // The old local destination loses this operation as its assigning node
    // (when it still names this operation); a new local gains it.
    void SetDest(int32_t index, Operand* dest);
    void SetSource(int32_t index, Operand* source);
    // See INode::ReplaceSource.
    void ReplaceSource(Operand* from, Operand* to);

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
    // Destinations and sources share one array, destinations first. Nearly
    // all operations have at most three operands in all (a destination and
    // two sources), which fit in the operation itself; larger ones move to
    // the arena, with the capacity doubling from 4, and leave the inline
    // slots unused.
    static constexpr uint32_t InlineCapacity = 3;
    // Destinations and sources together; more raise ArgumentException.
    static constexpr std::size_t MaxOperands = UINT16_MAX;

    Operand* const* Data() const noexcept { return capacityLog2_ == 0 ? inline_ : spilled_; }
    Operand** Data() noexcept { return capacityLog2_ == 0 ? inline_ : spilled_; }
    static void CheckSources(Operands sources);
    // Room for count more operands; may move the array.
    void Reserve(std::size_t count) {
        const std::size_t used = std::size_t{destsCount_} + sourcesCount_;
        if (count > MaxOperands - used) {
            ThrowTooManyOperands();
        }
        const std::size_t capacity = capacityLog2_ == 0 ? InlineCapacity : std::size_t{1} << capacityLog2_;
        if (count > capacity - used) {
            Spill(count);
        }
    }
    [[noreturn]] static void ThrowTooManyOperands();
    // Moves the operands to an arena array with room for count more.
    void Spill(std::size_t count);
    // Opens count slots at position (of the whole array), moving later ones
    // up; the new slots are left to the caller.
    void OpenSlots(uint32_t position, uint32_t count);
    void LinkUse(Operand* source);
    // Drops this operation from the operand's uses unless a source still
    // holds it.
    void UnlinkUse(Operand* source);
    bool HoldsSource(const Operand* operand) const noexcept;
    bool HoldsDest(const Operand* operand) const noexcept;

    Common::Arena* arena_;
    // The inline slots while capacityLog2_ is 0, then the arena array.
    union {
        Operand* inline_[InlineCapacity] = {};
        Operand** spilled_;
    };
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

inline int32_t INode::DestsCount() const {
    return kind_ == NodeKind::Operation ? static_cast<const Operation*>(this)->DestsCount()
                                        : static_cast<const PhiNode*>(this)->DestsCount();
}

inline int32_t INode::SourcesCount() const {
    return kind_ == NodeKind::Operation ? static_cast<const Operation*>(this)->SourcesCount()
                                        : static_cast<const PhiNode*>(this)->SourcesCount();
}

inline Operand* INode::GetDest(int32_t index) const {
    return kind_ == NodeKind::Operation ? static_cast<const Operation*>(this)->GetDest(index)
                                        : static_cast<const PhiNode*>(this)->GetDest(index);
}

inline Operand* INode::GetSource(int32_t index) const {
    return kind_ == NodeKind::Operation ? static_cast<const Operation*>(this)->GetSource(index)
                                        : static_cast<const PhiNode*>(this)->GetSource(index);
}

inline void INode::SetSource(int32_t index, Operand* source) {
    if (kind_ == NodeKind::Operation) {
        static_cast<Operation*>(this)->SetSource(index, source);
    } else {
        static_cast<PhiNode*>(this)->SetSource(index, source);
    }
}

inline void INode::ReplaceSource(Operand* from, Operand* to) {
    if (kind_ == NodeKind::Operation) {
        static_cast<Operation*>(this)->ReplaceSource(from, to);
    } else {
        static_cast<PhiNode*>(this)->ReplaceSource(from, to);
    }
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
