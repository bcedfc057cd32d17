/*
 * Walks a function's tree depth first without recursion: MoveNext descends into blocks until it
 * meets a plain node, and Climb goes back up through finished ones. Between calls the position
 * lives in Block, next_ and state_.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlockVisitor.h"

#include "Tarnvale.Graphics.Shader/StructuredIr/AstHelper.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

void AstBlockVisitor::Raise(const std::vector<Handler>& handlers, AstBlock* block) {
    BlockVisitationEventArgs args{block};
    for (const Handler& handler : handlers) {
        handler(*this, args);
    }
}

void AstBlockVisitor::Climb(IAstNode*& node) {
    while (node == nullptr && Block != root_ && Block->Type != AstBlockType::Main && Block->Parent() != nullptr) {
        Raise(BlockLeft, Block);
        // Read after the handlers ran, so a node they insert right behind the block is still
        // visited. They must leave the block attached, or Next throws.
        node = AstHelper::Next(Block);
        Block = Block->Parent();
    }
}

IAstNode* AstBlockVisitor::MoveNext() {
    IAstNode* node = nullptr;
    switch (state_) {
    case State::Done:
        return nullptr;
    case State::NotStarted:
        state_ = State::Running;
        node = Block != nullptr ? Block->First() : nullptr;
        break;
    case State::Running:
        node = next_;
        Climb(node);
        break;
    }
    while (node != nullptr) {
        while (auto* block = AstCast<AstBlock>(node)) {
            Block = block;
            // Taken before the handlers run, so a node they put in front of it is not visited.
            node = block->First();
            Raise(BlockEntered, block);
        }
        if (node != nullptr) {
            next_ = AstHelper::Next(node);
            return node;
        }
        Climb(node);
    }
    state_ = State::Done;
    next_ = nullptr;
    return nullptr;
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr
