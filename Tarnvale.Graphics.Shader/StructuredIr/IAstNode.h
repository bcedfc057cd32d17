#pragma once
// IAstNode: every node of a structured function's tree.
//
// Ownership: every node lives in the translation's arena and is linked by
// plain pointers. A block's child list is intrusive: each node carries its own
// list element (LLNode), so moving, removing and finding the neighbours of a
// node take constant time. A node belongs to at most one block; detaching it
// clears Parent and LLNode but frees nothing and leaves every def/use set as
// it was, so a detached node stays valid for the links that still name it.
//
// There are no virtual functions: the concrete class is told by Kind, and
// AstCast / AstIs test it the way dynamic_cast would.

#include <cstdint>

namespace Tarnvale::Graphics::Shader::StructuredIr {

class AstBlock;
class IAstNode;

enum class AstNodeKind : uint8_t {
    Block,
    Assignment,
    Comment,
    Operand,
    Operation,
    TextureOperation,
};

// The element of a block's child list that holds one node.
struct AstLinkedListNode {
    IAstNode* Value = nullptr;
    AstLinkedListNode* Previous = nullptr;
    AstLinkedListNode* Next = nullptr;
};

class IAstNode {
public:
    IAstNode(const IAstNode&) = delete;
    IAstNode& operator=(const IAstNode&) = delete;

    AstNodeKind Kind() const noexcept { return kind_; }

    // The block whose child list holds the node; null when it is detached and
    // for a function's main block.
    AstBlock* Parent() const noexcept { return parent_; }

    // The node's element in its parent's child list; null when detached.
    AstLinkedListNode* LLNode() noexcept { return parent_ != nullptr ? &link_ : nullptr; }
    const AstLinkedListNode* LLNode() const noexcept { return parent_ != nullptr ? &link_ : nullptr; }

protected:
    explicit IAstNode(AstNodeKind kind) noexcept : kind_(kind) { link_.Value = this; }
    ~IAstNode() = default;

private:
    friend class AstBlock;

    AstBlock* parent_ = nullptr;
    AstLinkedListNode link_;
    AstNodeKind kind_;
};

// AstCast<T>(node): node as a T, or null when it is null or of another kind.
template <typename T>
T* AstCast(IAstNode* node) noexcept {
    return node != nullptr && T::IsKind(node->Kind()) ? static_cast<T*>(node) : nullptr;
}

template <typename T>
const T* AstCast(const IAstNode* node) noexcept {
    return node != nullptr && T::IsKind(node->Kind()) ? static_cast<const T*>(node) : nullptr;
}

template <typename T>
bool AstIs(const IAstNode* node) noexcept {
    return node != nullptr && T::IsKind(node->Kind());
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr
