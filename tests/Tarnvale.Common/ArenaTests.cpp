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
    EXPECT_EQ(big[99999], 0u);
    int* next = arena.New<int>(8);
    EXPECT_EQ(*small, 7);
    EXPECT_EQ(*next, 8);
    // Small objects keep coming from the same chunk after a large one.
    EXPECT_EQ(reinterpret_cast<char*>(next) - reinterpret_cast<char*>(small), static_cast<std::ptrdiff_t>(sizeof(int)));
}

TEST(Arena, ContainersCanLiveInTheArena) {
    Arena arena;
    ArenaVector<std::string> names{ArenaAllocator<std::string>(arena)};
    for (int i = 0; i < 1000; ++i) {
        names.push_back("name" + std::to_string(i));
    }
    EXPECT_EQ(names[999], "name999");
}

} // namespace
} // namespace Tarnvale::Common
