/*
 * Maintains a doubly linked list whose links live inside the nodes, so a node can be in one list
 * at a time. Each public change first checks its arguments and only then touches pointers, so a
 * throw leaves the list as it was.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/NodeList.h"

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

void NodeList::CheckFree(const INode* node) const {
    if (node == nullptr) {
        throw Common::ArgumentException("A null node cannot be added to a list.");
    }
    if (node->list_ != nullptr) {
        throw Common::InvalidOperationException("The node already belongs to a list.");
    }
}

void NodeList::CheckMember(const INode* node) const {
    if (node == nullptr || node->list_ != this) {
        throw Common::InvalidOperationException("The node does not belong to this list.");
    }
}

// The two neighbours must be adjacent, with null standing for an end of the list. In an empty list
// both are null, so first_ and last_ both become the node.
void NodeList::Link(INode* previous, INode* node, INode* next) noexcept {
    node->previous_ = previous;
    node->next_ = next;
    node->list_ = this;
    if (previous != nullptr) {
        previous->next_ = node;
    } else {
        first_ = node;
    }
    if (next != nullptr) {
        next->previous_ = node;
    } else {
        last_ = node;
    }
    ++count_;
}

void NodeList::AddFirst(INode* node) {
    CheckFree(node);
    Link(nullptr, node, first_);
}

void NodeList::AddLast(INode* node) {
    CheckFree(node);
    Link(last_, node, nullptr);
}

void NodeList::AddBefore(INode* position, INode* node) {
    CheckMember(position);
    // Also rejects inserting a node before itself, since position is already in a list.
    CheckFree(node);
    Link(position->previous_, node, position);
}

void NodeList::AddAfter(INode* position, INode* node) {
    CheckMember(position);
    CheckFree(node);
    Link(position, node, position->next_);
}

void NodeList::Remove(INode* node) {
    CheckMember(node);
    if (node->previous_ != nullptr) {
        node->previous_->next_ = node->next_;
    } else {
        first_ = node->next_;
    }
    if (node->next_ != nullptr) {
        node->next_->previous_ = node->previous_;
    } else {
        last_ = node->previous_;
    }
    // Clearing list_ lets the node be added again, here or elsewhere. A loop that removes nodes
    // must read NextNode beforehand, because it is null afterwards.
    node->previous_ = nullptr;
    node->next_ = nullptr;
    node->list_ = nullptr;
    --count_;
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
