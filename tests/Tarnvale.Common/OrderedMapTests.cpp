/*
 * Checks that the map enumerates keys in the order they were first added, whichever way a value is
 * later written, and that lookups by key and by position agree. Keys flattens the enumeration into
 * a vector so that the order can be compared at once.
 */
#include "Tarnvale.Common/OrderedMap.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Tarnvale::Common {
namespace {

std::vector<int> Keys(const OrderedMap<int, std::string>& map) {
    std::vector<int> keys;
    for (const auto& [key, value] : map) {
        keys.push_back(key);
    }
    return keys;
}

TEST(OrderedMap, EnumeratesInFirstInsertionOrder) {
    OrderedMap<int, std::string> map;
    // Keys whose hash order differs from insertion order.
    map.AddOrUpdate(42, "a");
    map.AddOrUpdate(3, "b");
    map.AddOrUpdate(1000, "c");
    map.AddOrUpdate(3, "B"); // replaces in place
    EXPECT_EQ(Keys(map), (std::vector<int>{42, 3, 1000}));
    EXPECT_EQ(*map.TryGet(3), "B");
    EXPECT_EQ(map.EntryAt(1).second, "B");
    EXPECT_EQ(map.IndexOf(1000), 2);
    EXPECT_EQ(map.IndexOf(7), -1);
    EXPECT_EQ(map.TryGet(7), nullptr);
    EXPECT_EQ(map.Count(), 3u);
}

TEST(OrderedMap, TryAddKeepsTheFirstValue) {
    OrderedMap<int, std::string> map;
    EXPECT_TRUE(map.TryAdd(5, "first"));
    EXPECT_FALSE(map.TryAdd(5, "second"));
    EXPECT_EQ(*map.TryGet(5), "first");
    EXPECT_TRUE(map.ContainsKey(5));
    // With one entry only index 0 is valid. The cast discards the result, since only the exception
    // matters.
    EXPECT_THROW(static_cast<void>(map.EntryAt(1)), std::out_of_range);
}

} // namespace
} // namespace Tarnvale::Common
