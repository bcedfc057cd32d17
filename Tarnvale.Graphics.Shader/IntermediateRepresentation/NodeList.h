#pragma once
// NodeList: the doubly linked list of a block's nodes, phi nodes first.
//
// The list is intrusive (the links sit in the nodes) and never owns what it
// holds: nodes belong to the translation's arena, and removing one only
// unlinks it. A node is in at most one list at a time. Positions are the nodes
// themselves, so they stay valid across insertions and removals elsewhere.
//
// Iteration fetches the next node before handing out the current one, so the
// loop body may remove the current node; a node inserted right after the
// current one is not visited.

#include <cstddef>
#include <iterator>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/INode.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

class NodeList {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = INode*;
        using difference_type = std::ptrdiff_t;
        using pointer = INode* const*;
        using reference = INode* const&;

        Iterator() = default;
        explicit Iterator(INode* node) noexcept : current_(node), next_(node ? node->NextNode() : nullptr) {}

        reference operator*() const noexcept { return current_; }
        Iterator& operator++() noexcept {
            current_ = next_;
            next_ = current_ ? current_->NextNode() : nullptr;
            return *this;
        }
        Iterator operator++(int) noexcept {
            Iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) noexcept { return a.current_ == b.current_; }

    private:
        INode* current_ = nullptr;
        INode* next_ = nullptr;
    };

    NodeList() = default;
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;

    INode* First() const noexcept { return first_; }
    INode* Last() const noexcept { return last_; }
    std::size_t Count() const noexcept { return count_; }
    bool Empty() const noexcept { return count_ == 0; }
    bool Contains(const INode* node) const noexcept { return node != nullptr && node->List() == this; }

    // Each raises InvalidOperationException when the node is already in a
    // list or the position is not in this one.
    void AddFirst(INode* node);
    void AddLast(INode* node);
    void AddBefore(INode* position, INode* node);
    void AddAfter(INode* position, INode* node);
    // Unlinks the node; it must be in this list.
    void Remove(INode* node);

    Iterator begin() const noexcept { return Iterator(first_); }
    Iterator end() const noexcept { return Iterator(); }

private:
    void CheckFree(const INode* node) const;
    void CheckMember(const INode* node) const;
    void Link(INode* previous, INode* node, INode* next) noexcept;

    INode* first_ = nullptr;
    INode* last_ = nullptr;
    std::size_t count_ = 0;
};

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
