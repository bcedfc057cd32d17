/*
 * Exercises an insertion-ordered map that takes its storage from an arena, at sizes with and
 * without the hash index. The tests read the map both by key and by position, since each change
 * has to leave the two views in agreement.
 */
#include "Tarnvale.Common/ArenaOrderedMap.h"

#include <gtest/gtest.h>

#include <vector>

namespace Tarnvale::Common {
namespace {

std::vector<int> Keys(const ArenaOrderedMap<int, int>& map) {
    std::vector<int> keys;
    for (const auto& [key, value] : map) {
        keys.push_back(key);
    }
    return keys;
}

TEST(ArenaOrderedMap, KeepsInsertionOrderPastTheLinearSearch) {
    Arena arena;
    ArenaOrderedMap<int, int> map(arena);
    // Unsorted on purpose, so that sorted order cannot pass for insertion order.
    const std::vector<int> keys = {50, 3, 17, 99, 4, 8, 1, 23, 42, 7, 0, -5};
    for (int key : keys) {
        EXPECT_TRUE(map.TryAdd(key, key * 10));
    }
    EXPECT_EQ(Keys(map), keys);
    EXPECT_FALSE(map.TryAdd(42, 1));
    EXPECT_EQ(*map.TryGet(42), 420);
    EXPECT_EQ(map.TryGet(43), nullptr);
    EXPECT_THROW(map.Add(3, 0), ArgumentException);

    map.AddOrUpdate(3, 7);
    EXPECT_EQ(*map.TryGet(3), 7);
    EXPECT_EQ(Keys(map), keys);
}

TEST(ArenaOrderedMap, ReplaceKeyKeepsThePlace) {
    Arena arena;
    for (int count : {3, 12}) { // with and without the hash index
        ArenaOrderedMap<int, int> map(arena);
        for (int i = 0; i < count; i++) {
            map.Add(i, i);
        }
        EXPECT_TRUE(map.ReplaceKey(1, 100));
        EXPECT_FALSE(map.ReplaceKey(1, 101));
        // Key 2 is still present, so renaming 100 to it would leave two entries under one key.
        EXPECT_THROW(map.ReplaceKey(100, 2), ArgumentException);
        EXPECT_EQ(map.EntryAt(1).first, 100);
        EXPECT_EQ(*map.TryGet(100), 1);
        EXPECT_FALSE(map.ContainsKey(1));
        // The old key is free again and is appended as a new entry, so it lands at index count,
        // behind the original entries.
        EXPECT_TRUE(map.TryAdd(1, 5));
        EXPECT_EQ(map.EntryAt(static_cast<size_t>(count)).first, 1);
    }
}

TEST(ArenaOrderedMap, ClearEmptiesBothViews) {
    Arena arena;
    ArenaOrderedMap<int, int> map(arena);
    for (int i = 0; i < 20; i++) {
        map.Add(i, i);
    }
    map.Clear();
    EXPECT_TRUE(map.Empty());
    EXPECT_FALSE(map.ContainsKey(5));
    EXPECT_TRUE(map.TryAdd(5, 1));
    EXPECT_EQ(map.Count(), 1u);
    // Only index 0 is in use after the single insertion.
    EXPECT_THROW(map.EntryAt(1), ArgumentOutOfRangeException);
}

} // namespace
} // namespace Tarnvale::Common
