#pragma once
// InstructionSequence: an append-only list of instructions in blocks that
// never move, for the module's function definitions.
//
// The function definitions are nearly every instruction of a module; a
// vector of them doubles as it grows, copying itself each time and holding
// up to twice the room it needs while the module is written next to it. The
// blocks here grow from small (a small module stays small) to a fixed size,
// so the room beyond what is used is less than one block, and nothing is
// ever copied. The list is read block by block, each block a span.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Spv.Generator/Instruction.h"

namespace Spv::Generator {

class InstructionSequence {
public:
    static constexpr std::size_t FirstBlockSize = 64;
    static constexpr std::size_t MaxBlockSize = 8192;

    InstructionSequence() = default;
    InstructionSequence(const InstructionSequence&) = delete;
    InstructionSequence& operator=(const InstructionSequence&) = delete;

    // Appends at the end; called once per instruction of a module.
    void push_back(Instruction* instruction) {
        if (cursor_ == limit_) {
            AddBlock();
        }
        *cursor_++ = instruction;
    }

    std::size_t size() const noexcept { return fullBlocksSize_ + LastBlockSize(); }
    bool empty() const noexcept { return size() == 0; }

    std::size_t BlockCount() const noexcept { return blocks_.size(); }
    // The instructions of block index, in order; the blocks in order hold
    // the whole list.
    std::span<Instruction* const> Block(std::size_t index) const noexcept {
        const std::size_t size = index + 1 == blocks_.size() ? LastBlockSize() : blocks_[index].Capacity;
        return {blocks_[index].Items.get(), size};
    }

private:
    struct Storage {
        std::unique_ptr<Instruction*[]> Items;
        std::size_t Capacity = 0;
    };

    std::size_t LastBlockSize() const noexcept {
        return blocks_.empty() ? 0 : static_cast<std::size_t>(cursor_ - blocks_.back().Items.get());
    }

    // Starts the next block, the last one being full.
    void AddBlock() {
        const std::size_t full = blocks_.empty() ? 0 : blocks_.back().Capacity;
        const std::size_t capacity = full == 0 ? FirstBlockSize : (full * 2 < MaxBlockSize ? full * 2 : MaxBlockSize);
        Storage block;
        block.Items = std::make_unique_for_overwrite<Instruction*[]>(capacity);
        block.Capacity = capacity;
        blocks_.push_back(std::move(block));
        // Counted only once the new block is there: a failed allocation
        // leaves the list as it was.
        fullBlocksSize_ += full;
        cursor_ = blocks_.back().Items.get();
        limit_ = cursor_ + capacity;
    }

    std::vector<Storage> blocks_;
    // The next free item of the last block, and its end.
    Instruction** cursor_ = nullptr;
    Instruction** limit_ = nullptr;
    // The items of every block but the last, all of which are full.
    std::size_t fullBlocksSize_ = 0;
};

} // namespace Spv::Generator
