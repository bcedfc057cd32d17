#pragma once
// AstBlock: a structured block with its kind, condition and ordered children.
//
// The child list is intrusive (see IAstNode): inserting attaches the node to
// this block, Remove detaches it; neither frees anything. Assigning Condition
// always goes through the def/use bookkeeping, so the block is a use of its
// condition exactly when the condition is a local variable operand.

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/IAstNode.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

enum class AstBlockType : int32_t {
    DoWhile = 0, // repeats while the condition, tested after each pass, holds
    If = 1,
    Else = 2,    // runs when the If block directly before it did not
    ElseIf = 3,  // never produced
    Main = 4,    // a function's body
    While = 5,   // never produced
};

class AstBlock final : public IAstNode {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = IAstNode*;
        using difference_type = std::ptrdiff_t;
        using pointer = IAstNode* const*;
        using reference = IAstNode*;

        Iterator() = default;
        explicit Iterator(AstLinkedListNode* current) noexcept : current_(current) {}

        IAstNode* operator*() const noexcept { return current_->Value; }
        Iterator& operator++() noexcept {
            current_ = current_->Next;
            return *this;
        }
        Iterator operator++(int) noexcept {
            Iterator old = *this;
            current_ = current_->Next;
            return old;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) noexcept { return a.current_ == b.current_; }

    private:
        AstLinkedListNode* current_ = nullptr;
    };

    AstBlock(AstBlockType type, IAstNode* condition);

    static bool IsKind(AstNodeKind kind) noexcept { return kind == AstNodeKind::Block; }

    AstBlockType Type;

    IAstNode* Condition() const noexcept { return condition_; }
    void SetCondition(IAstNode* condition);

    // The first and last children, null when the block is empty.
    IAstNode* First() const noexcept { return head_ != nullptr ? head_->Value : nullptr; }
    IAstNode* Last() const noexcept { return tail_ != nullptr ? tail_->Value : nullptr; }
    int32_t Count() const noexcept { return count_; }
    // How many of the children are blocks.
    int32_t ChildBlocksCount() const noexcept { return childBlocks_; }

    Iterator begin() const noexcept { return Iterator(head_); }
    Iterator end() const noexcept { return Iterator(nullptr); }

    // Insertions attach the node; a node that already has a parent raises
    // ArgumentException and nothing changes. AddBefore and AddAfter place the
    // new node next to oldNode, which must be a child of this block.
    void AddFirst(IAstNode* node);
    void AddLast(IAstNode* node);
    void AddBefore(IAstNode* oldNode, IAstNode* newNode);
    void AddAfter(IAstNode* oldNode, IAstNode* newNode);

    // Detaches a child of this block.
    void Remove(IAstNode* node);

    // Condition becomes LogicalAnd (or LogicalOr) of the old condition and
    // cond, in this order, so repeated calls build a left-leaning chain.
    void AndCondition(Common::Arena& arena, IAstNode* cond);
    void OrCondition(Common::Arena& arena, IAstNode* cond);

private:
    void CheckInsertable(IAstNode* node) const;
    void CheckChild(IAstNode* node) const;
    void Link(IAstNode* node, AstLinkedListNode* before);

    IAstNode* condition_ = nullptr;
    AstLinkedListNode* head_ = nullptr;
    AstLinkedListNode* tail_ = nullptr;
    int32_t count_ = 0;
    int32_t childBlocks_ = 0;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
