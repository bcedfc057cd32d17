#pragma once
// InstructionSequence: an append-only list of instructions in blocks that
// never move, for the module's function definitions.
//
// The function definitions are nearly every instruction of a module; a
// vector of them doubles as it grows, copying itself each time and holding
// up to twice the room it needs while the module is written next to it. The
// blocks here grow from small (a small module stays small) to a fixed size,
// so the room beyond what is used is less than one block, and nothing is
// ever copied.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "Spv.Generator/Instruction.h"

namespace Spv::Generator {

class InstructionSequence {
public:
    static constexpr std::size_t FirstBlockSize = 64;
    static constexpr std::size_t MaxBlockSize = 8192;

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Instruction*;
        using difference_type = std::ptrdiff_t;
        using pointer = Instruction* const*;
        using reference = Instruction* const&;

        Iterator() = default;

        reference operator*() const noexcept { return sequence_->blocks_[block_].Items[index_]; }
        Iterator& operator++() noexcept {
            if (++index_ == sequence_->blocks_[block_].Size && block_ + 1 < sequence_->blocks_.size()) {
                ++block_;
                index_ = 0;
            }
            return *this;
        }
        Iterator operator++(int) noexcept {
            Iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) noexcept {
            return a.block_ == b.block_ && a.index_ == b.index_;
        }

    private:
        friend class InstructionSequence;
        Iterator(const InstructionSequence* sequence, std::size_t block, std::size_t index) noexcept
            : sequence_(sequence), block_(block), index_(index) {}

        const InstructionSequence* sequence_ = nullptr;
        std::size_t block_ = 0;
        std::size_t index_ = 0;
    };

    InstructionSequence() = default;
    InstructionSequence(const InstructionSequence&) = delete;
    InstructionSequence& operator=(const InstructionSequence&) = delete;

    void push_back(Instruction* instruction) {
        if (blocks_.empty() || blocks_.back().Size == blocks_.back().Capacity) {
            AddBlock();
        }
        Block& block = blocks_.back();
        block.Items[block.Size++] = instruction;
        ++size_;
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    Iterator begin() const noexcept { return Iterator(this, 0, 0); }
    // One past the last item of the last block (0, 0 when empty).
    Iterator end() const noexcept {
        return blocks_.empty() ? Iterator(this, 0, 0) : Iterator(this, blocks_.size() - 1, blocks_.back().Size);
    }

private:
    struct Block {
        std::unique_ptr<Instruction*[]> Items;
        std::size_t Size = 0;
        std::size_t Capacity = 0;
    };

    void AddBlock() {
        const std::size_t capacity =
            blocks_.empty() ? FirstBlockSize
                            : (blocks_.back().Capacity * 2 < MaxBlockSize ? blocks_.back().Capacity * 2 : MaxBlockSize);
        Block block;
        block.Items = std::make_unique_for_overwrite<Instruction*[]>(capacity);
        block.Capacity = capacity;
        blocks_.push_back(std::move(block));
    }

    std::vector<Block> blocks_;
    std::size_t size_ = 0;
};

} // namespace Spv::Generator
