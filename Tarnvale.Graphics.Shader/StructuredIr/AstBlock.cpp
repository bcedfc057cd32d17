/*
 * Keeps a block's children as a doubly linked list threaded through the nodes themselves, along
 * with the block's condition. Each insertion runs its checks first and then goes through Link, so
 * a rejected node leaves the list untouched, and Remove undoes what Link did. Link and Remove keep
 * the head, the tail, both counters and the node's parent in step, so no other code should change
 * just one of them. Conditions are replaced through SetCondition, also when AndCondition or
 * OrCondition wraps the old one.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlock.h"

#include <array>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::StorageKind;

AstBlock::AstBlock(AstBlockType type, IAstNode* condition) : IAstNode(AstNodeKind::Block), Type(type) {
    SetCondition(condition);
}

void AstBlock::SetCondition(IAstNode* condition) {
    // Removal has to come first: when the same local is set again, adding first would find the use
    // already there and the removal would then delete it.
    AstHelper::RemoveUse(condition_, this);
    AstHelper::AddUse(condition, this);
    condition_ = condition;
}

void AstBlock::CheckInsertable(IAstNode* node) const {
    if (node == nullptr) {
        throw Common::ArgumentException("A block cannot hold a null node.");
    }
    if (node->parent_ != nullptr) {
        throw Common::ArgumentException("Node already belongs to a block.");
    }
    // A root block has no parent and so passes the check above, even when it is this block or one
    // of its ancestors. Walking up from this block catches both cases, which would otherwise close
    // the tree into a loop.
    if (node->Kind() == AstNodeKind::Block) {
        for (const AstBlock* block = this; block != nullptr; block = block->parent_) {
            if (block == node) {
                throw Common::ArgumentException("A block cannot contain itself.");
            }
        }
    }
}

void AstBlock::CheckChild(IAstNode* node) const {
    if (node == nullptr || node->parent_ != this) {
        throw Common::ArgumentException("Node does not belong to this block.");
    }
}

// Links node in front of `before` (at the end when before is null).
void AstBlock::Link(IAstNode* node, AstLinkedListNode* before) {
    AstLinkedListNode* link = &node->link_;
    // In an empty block both neighbours are null, so the node becomes head and tail at once.
    AstLinkedListNode* after = before != nullptr ? before->Previous : tail_;
    link->Previous = after;
    link->Next = before;
    if (after != nullptr) {
        after->Next = link;
    } else {
        head_ = link;
    }
    if (before != nullptr) {
        before->Previous = link;
    } else {
        tail_ = link;
    }
    node->parent_ = this;
    ++count_;
    childBlocks_ += node->Kind() == AstNodeKind::Block ? 1 : 0;
}

void AstBlock::AddFirst(IAstNode* node) {
    CheckInsertable(node);
    Link(node, head_);
}

void AstBlock::AddLast(IAstNode* node) {
    CheckInsertable(node);
    Link(node, nullptr);
}

void AstBlock::AddBefore(IAstNode* oldNode, IAstNode* newNode) {
    CheckChild(oldNode);
    CheckInsertable(newNode);
    Link(newNode, &oldNode->link_);
}

void AstBlock::AddAfter(IAstNode* oldNode, IAstNode* newNode) {
    CheckChild(oldNode);
    CheckInsertable(newNode);
    // Next is null when oldNode is the last child, which Link takes as the end of the list.
    Link(newNode, oldNode->link_.Next);
}

void AstBlock::Remove(IAstNode* node) {
    CheckChild(node);
    AstLinkedListNode* link = &node->link_;
    if (link->Previous != nullptr) {
        link->Previous->Next = link->Next;
    } else {
        head_ = link->Next;
    }
    if (link->Next != nullptr) {
        link->Next->Previous = link->Previous;
    } else {
        tail_ = link->Previous;
    }
    // Clearing the parent lets the node be inserted again. An Iterator still standing on the node
    // would now step to null and end its loop early, so advance it before removing.
    link->Previous = nullptr;
    link->Next = nullptr;
    node->parent_ = nullptr;
    --count_;
    childBlocks_ -= node->Kind() == AstNodeKind::Block ? 1 : 0;
}

void AstBlock::AndCondition(Common::Arena& arena, IAstNode* cond) {
    std::array<IAstNode*, 2> sources{condition_, cond};
    auto* combined = arena.New<AstOperation>(arena, Instruction::LogicalAnd, StorageKind::None,
                                             /*forcePrecise=*/false, sources, /*inputsCount=*/2);
    SetCondition(combined);
}

void AstBlock::OrCondition(Common::Arena& arena, IAstNode* cond) {
    std::array<IAstNode*, 2> sources{condition_, cond};
    auto* combined = arena.New<AstOperation>(arena, Instruction::LogicalOr, StorageKind::None,
                                             /*forcePrecise=*/false, sources, /*inputsCount=*/2);
    SetCondition(combined);
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr
