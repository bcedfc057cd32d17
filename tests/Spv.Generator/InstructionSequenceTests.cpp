#include "Spv.Generator/InstructionSequence.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <span>

namespace {

using Spv::Generator::Instruction;
using Spv::Generator::InstructionSequence;

// Every length around the block boundaries: the first block, the growing
// ones, and several of the largest.
TEST(InstructionSequenceTests, KeepsEveryInstructionOnceInOrderAcrossBlocks) {
    constexpr std::size_t Count = 4 * InstructionSequence::MaxBlockSize + 3;
    auto instructions = std::make_unique<Instruction[]>(Count);
    InstructionSequence sequence;
    EXPECT_TRUE(sequence.empty());
    EXPECT_EQ(sequence.BlockCount(), 0u);
    std::size_t walks = 0;
    for (std::size_t length = 1; length <= Count; ++length) {
        sequence.push_back(&instructions[length - 1]);
        ASSERT_EQ(sequence.size(), length);
        // Every block ends at a multiple of the first block's size: the walk
        // is checked there and next to it.
        const std::size_t offset = length % InstructionSequence::FirstBlockSize;
        if (offset > 1 && offset < InstructionSequence::FirstBlockSize - 1 && length != Count) {
            continue;
        }
        ++walks;
        std::size_t index = 0;
        for (std::size_t block = 0; block < sequence.BlockCount(); ++block) {
            const std::span<Instruction* const> items = sequence.Block(block);
            ASSERT_FALSE(items.empty()) << "length " << length << ", block " << block;
            ASSERT_LE(items.size(), InstructionSequence::MaxBlockSize);
            for (Instruction* instruction : items) {
                ASSERT_LT(index, length);
                ASSERT_EQ(instruction, &instructions[index]) << "length " << length << ", index " << index;
                ++index;
            }
        }
        ASSERT_EQ(index, length);
    }
    EXPECT_FALSE(sequence.empty());
    EXPECT_GT(walks, 3 * Count / InstructionSequence::FirstBlockSize - 3);
}

} // namespace
