/*
 * Tests the arena's promises to its callers: aligned objects that do not move, destructors run at
 * the end of its life, and neighbouring placement within a lane. Placement is checked through
 * pointer differences, so these tests pin down the memory layout as well as the stored values.
 */
#include "Tarnvale.Common/Arena.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tarnvale::Common {
namespace {

TEST(Arena, ObjectsAreAlignedAndStayPut) {
    Arena arena;
    std::vector<double*> values;
    for (int i = 0; i < 20000; ++i) {
        values.push_back(arena.New<double>(i));
    }
    // Values are read back only after the last allocation, so moving or overwriting an earlier
    // object would show here.
    for (int i = 0; i < 20000; ++i) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values[i]) % alignof(double), 0u);
        EXPECT_EQ(*values[i], i);
    }
}

TEST(Arena, DestructorsRunInReverseOrderWhenTheArenaDies) {
    std::vector<int> order;
    struct Tracked {
        std::vector<int>* order;
        int id;
        // Writes through a pointer to the vector outside, which therefore has to outlive the
        // arena.
        ~Tracked() { order->push_back(id); }
    };
    {
        Arena arena;
        arena.New<Tracked>(&order, 1);
        arena.New<Tracked>(&order, 2);
        arena.New<Tracked>(&order, 3);
        EXPECT_TRUE(order.empty());
    }
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

TEST(Arena, LargeRequestsDoNotDisturbSmallOnes) {
    Arena arena;
    int* small = arena.New<int>(7);
    auto big = arena.NewArray<uint64_t>(100000);
    ASSERT_EQ(big.size(), 100000u);
    // No element was written, so this relies on NewArray zeroing its elements.
    EXPECT_EQ(big[99999], 0u);
    int* next = arena.New<int>(8);
    EXPECT_EQ(*small, 7);
    EXPECT_EQ(*next, 8);
    // Small objects keep coming from the same chunk after a large one.
    EXPECT_EQ(reinterpret_cast<char*>(next) - reinterpret_cast<char*>(small), static_cast<std::ptrdiff_t>(sizeof(int)));
}

TEST(Arena, EachLaneKeepsItsObjectsTogether) {
    Arena arena;
    std::vector<uint64_t*> nodes;
    std::vector<uint64_t*> operands;
    for (uint64_t i = 0; i < 20000; ++i) {
        nodes.push_back(arena.NewIn<uint64_t>(Arena::Lane::Nodes, i));
        arena.New<uint64_t>(i); // in the general lane, between them
        operands.push_back(arena.NewIn<uint64_t>(Arena::Lane::Operands, i));
    }
    // Of the 19999 neighbouring pairs in a lane more than 19980 must be adjacent, so at most 18
    // breaks pass.
    size_t adjacentNodes = 0;
    size_t adjacentOperands = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(*nodes[i], i);
        EXPECT_EQ(*operands[i], i);
        if (i > 0) {
            adjacentNodes += nodes[i] == nodes[i - 1] + 1 ? 1 : 0;
            adjacentOperands += operands[i] == operands[i - 1] + 1 ? 1 : 0;
        }
    }
    // Only a new chunk breaks a lane's run.
    EXPECT_GT(adjacentNodes, nodes.size() - 20);
    EXPECT_GT(adjacentOperands, operands.size() - 20);
}

TEST(Arena, ContainersCanLiveInTheArena) {
    Arena arena;
    // Declared after the arena, so the vector and its strings are destroyed while the arena still
    // exists.
    ArenaVector<std::string> names{ArenaAllocator<std::string>(arena)};
    for (int i = 0; i < 1000; ++i) {
        names.push_back("name" + std::to_string(i));
    }
    EXPECT_EQ(names[999], "name999");
}

} // namespace
} // namespace Tarnvale::Common
