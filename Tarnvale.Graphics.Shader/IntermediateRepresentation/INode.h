#pragma once
// INode: a node of a block's list, implemented by Operation and PhiNode.
//
// Nodes live in the translation's arena and are linked by plain pointers:
// operands name the nodes that assign and read them, blocks hold them in an
// intrusive NodeList. A node is compared by identity. Taking a node out of its
// list never frees it; it stays valid (and keeps whatever links still name
// it) until the arena dies.

#include <cstdint>

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

class NodeList;
class Operand;
class Operation;
class PhiNode;

class INode {
public:
    // Virtual so that passes can tell the operation subclasses apart with
    // dynamic_cast; it does no work, so the arena keeps no record to run it.
    virtual ~INode() = default;
    using ArenaSkipsDestructor = void;

    INode(const INode&) = delete;
    INode& operator=(const INode&) = delete;

    // The accessors below dispatch on the node's kind without a virtual call
    // (they run in every pass's inner loop); Operation and PhiNode define
    // them for their own kind. Defined inline at the end of Operation.h.
    inline int32_t DestsCount() const;
    inline int32_t SourcesCount() const;
    inline Operand* GetDest(int32_t index) const;
    inline Operand* GetSource(int32_t index) const;
    // Replaces a source and moves the use link: the node leaves the old
    // local's uses (unless another of its sources still holds it) and joins
    // the new one's; a null source only unlinks.
    inline void SetSource(int32_t index, Operand* source);
    // Every source that holds from reads to instead, and the use link moves
    // once, as replacing those sources one by one would move it: the node
    // leaves from's uses and joins to's (at the end, unless it is there
    // already). Nothing changes when no source holds from.
    inline void ReplaceSource(Operand* from, Operand* to);

    // The node as an operation (texture and comment operations included) or
    // as a phi node; null when it is the other kind. Defined inline at the end
    // of Operation.h (they run in every pass's inner loop).
    inline Operation* AsOperation() noexcept;
    inline const Operation* AsOperation() const noexcept;
    inline PhiNode* AsPhi() noexcept;
    inline const PhiNode* AsPhi() const noexcept;

    // Neighbours in the list that holds the node; null at the ends and when
    // the node is in no list.
    INode* NextNode() const noexcept { return next_; }
    INode* PreviousNode() const noexcept { return previous_; }
    // The list that holds the node, or null.
    NodeList* List() const noexcept { return list_; }

protected:
    enum class NodeKind : uint8_t { Operation, Phi };
    explicit INode(NodeKind kind) noexcept : kind_(kind) {}

private:
    friend class NodeList;

    INode* previous_ = nullptr;
    INode* next_ = nullptr;
    NodeList* list_ = nullptr;
    NodeKind kind_;
};

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
