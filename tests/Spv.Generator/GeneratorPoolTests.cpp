#include "Spv.Generator/GeneratorPool.h"

#include <gtest/gtest.h>

#include <set>

#include "Tarnvale.Common/Exceptions.h"

namespace {

using Spv::Generator::GeneratorPool;

struct Item {
    int Value = 0;
};

TEST(GeneratorPoolTests, GrowsByWholeChunksAndReusesThemAfterRewind) {
    GeneratorPool<Item> pool(1000, 200);
    EXPECT_EQ(pool.ChunkCount(), 1u);

    std::set<Item*> first;
    Item* firstObject = pool.Allocate();
    first.insert(firstObject);
    for (int i = 1; i < 200; ++i) {
        first.insert(pool.Allocate());
    }
    EXPECT_EQ(first.size(), 200u);
    EXPECT_EQ(pool.ChunkCount(), 1u);

    Item* object201 = pool.Allocate();
    EXPECT_EQ(pool.ChunkCount(), 2u);
    EXPECT_EQ(first.count(object201), 0u);

    // Objects keep what their last user left.
    firstObject->Value = 17;
    pool.Rewind();
    Item* again = pool.Allocate();
    EXPECT_EQ(again, firstObject);
    EXPECT_EQ(again->Value, 17);

    // A second pass through the same number of objects makes no new chunk.
    for (int i = 1; i < 201; ++i) {
        pool.Allocate();
    }
    EXPECT_EQ(pool.ChunkCount(), 2u);
    pool.Allocate();
    EXPECT_EQ(pool.ChunkCount(), 2u);
}

TEST(GeneratorPoolTests, TrimmingKeepsTheChunksTheLastUseReached) {
    GeneratorPool<Item> pool(4, 2);
    Item* first = pool.Allocate();
    for (int i = 1; i < 7; ++i) {
        pool.Allocate();
    }
    ASSERT_EQ(pool.ChunkCount(), 4u);
    // In use: its objects are not free yet.
    EXPECT_THROW(pool.Trim(), Tarnvale::Common::InvalidOperationException);

    // A large use, then a small one: the pool keeps what the small one needed.
    pool.Rewind();
    pool.Trim();
    EXPECT_EQ(pool.ChunkCount(), 4u);
    EXPECT_EQ(pool.Allocate(), first);
    pool.Allocate();
    pool.Allocate();
    pool.Rewind();
    pool.Trim();
    EXPECT_EQ(pool.ChunkCount(), 2u);
    EXPECT_EQ(pool.Allocate(), first);

    // Unused since the rewind: one chunk stays.
    pool.Rewind();
    pool.Rewind();
    pool.Trim();
    EXPECT_EQ(pool.ChunkCount(), 1u);
    EXPECT_EQ(pool.Allocate(), first);
}

TEST(GeneratorPoolTests, RejectsSizesThatCannotWork) {
    EXPECT_THROW(GeneratorPool<Item>(1, 0), Tarnvale::Common::ArgumentOutOfRangeException);
    EXPECT_THROW(GeneratorPool<Item>(1, -5), Tarnvale::Common::ArgumentOutOfRangeException);
    EXPECT_THROW(GeneratorPool<Item>(-1, 10), Tarnvale::Common::ArgumentOutOfRangeException);

    GeneratorPool<Item> single(0, 1);
    Item* a = single.Allocate();
    Item* b = single.Allocate();
    EXPECT_NE(a, b);
    EXPECT_EQ(single.ChunkCount(), 2u);
}

} // namespace
