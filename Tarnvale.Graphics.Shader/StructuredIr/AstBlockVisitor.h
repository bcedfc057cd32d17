#pragma once
// AstBlockVisitor: the walk over one function's tree that the code generators
// use. It yields every node that is not a block, in source order, and raises
// BlockEntered and BlockLeft around the contents of every block below the
// main block (none for the main block itself). While a node is handed out,
// Block is that node's parent; the caller may remove the node just yielded
// from Block, because the walk has already taken its successor.
//
//     AstBlockVisitor visitor(function.MainBlock);
//     visitor.BlockEntered.push_back(onEnter);
//     for (IAstNode* node : visitor.Visit()) { ... }

#include <functional>
#include <vector>

#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlock.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

class AstBlockVisitor;

struct BlockVisitationEventArgs {
    AstBlock* Block;
};

class AstBlockVisitor {
public:
    using Handler = std::function<void(AstBlockVisitor&, const BlockVisitationEventArgs&)>;

    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = IAstNode*;
        using difference_type = std::ptrdiff_t;
        using pointer = IAstNode* const*;
        using reference = IAstNode*;

        Iterator() = default;
        Iterator(AstBlockVisitor* visitor, IAstNode* current) noexcept : visitor_(visitor), current_(current) {}

        IAstNode* operator*() const noexcept { return current_; }
        Iterator& operator++() {
            current_ = visitor_->MoveNext();
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const Iterator& a, const Iterator& b) noexcept { return a.current_ == b.current_; }

    private:
        AstBlockVisitor* visitor_ = nullptr;
        IAstNode* current_ = nullptr;
    };

    class Range {
    public:
        explicit Range(AstBlockVisitor* visitor) noexcept : visitor_(visitor) {}
        // Starts the walk; a range is walked once.
        Iterator begin() { return Iterator(visitor_, visitor_->MoveNext()); }
        Iterator end() noexcept { return Iterator(visitor_, nullptr); }

    private:
        AstBlockVisitor* visitor_;
    };

    explicit AstBlockVisitor(AstBlock* mainBlock) noexcept : Block(mainBlock), root_(mainBlock) {}

    // The block the walk is in; the main block before and after the walk.
    AstBlock* Block;

    // Handlers run in the order they were added.
    std::vector<Handler> BlockEntered;
    std::vector<Handler> BlockLeft;

    Range Visit() noexcept { return Range(this); }

    // The next node of the walk, or null when it has ended.
    IAstNode* MoveNext();

private:
    enum class State { NotStarted, Running, Done };

    void Raise(const std::vector<Handler>& handlers, AstBlock* block);
    // Leaves every block that has no more nodes; node becomes the node after
    // the block left last, or stays null at the end of the walk.
    void Climb(IAstNode*& node);

    AstBlock* root_;
    IAstNode* next_ = nullptr;
    State state_ = State::NotStarted;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
