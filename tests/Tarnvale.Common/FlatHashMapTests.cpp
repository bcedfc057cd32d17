/*
 * Tests FlatHashMap and the hash index of OrderedSet by running random operations on the container
 * and on a simple standard-library model side by side. Each step compares the results and the
 * counts, so a fault shows close to the operation that caused it. The generators have fixed seeds,
 * which makes a failing step repeatable.
 */
#include "Tarnvale.Common/FlatHashMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Common/OrderedSet.h"

namespace {

using Tarnvale::Common::FlatHashMap;

// Random insertions, replacements and removals over a small key range (so
// probe runs collide, wrap and shift back on removal), checked after every
// step against std::map.
TEST(FlatHashMapTest, MatchesAMapThroughInsertionsAndRemovals) {
    FlatHashMap<uint64_t, int32_t> map;
    std::map<uint64_t, int32_t> model;
    std::mt19937 random(7);
    for (int32_t step = 0; step < 20000; ++step) {
        // With 300 keys over 20000 steps, the same keys are inserted, replaced and removed many
        // times.
        const uint64_t key = random() % 300;
        switch (random() % 3) {
        case 0:
            map.Set(key, step);
            model[key] = step;
            break;
        case 1: {
            // Unlike Set, this leaves the value of an existing key alone; the negative step tells
            // the two kinds of write apart.
            auto [value, inserted] = map.TryEmplace(key, -step);
            auto [entry, modelInserted] = model.try_emplace(key, -step);
            EXPECT_EQ(inserted, modelInserted);
            EXPECT_EQ(value, entry->second);
            break;
        }
        default:
            EXPECT_EQ(map.Erase(key), model.erase(key) == 1);
            break;
        }
        ASSERT_EQ(map.Count(), model.size());
        // Samples nine keys, 0, 37, 74 and so on up to 296, to keep the check cheap enough for
        // each step.
        for (uint64_t probe = 0; probe < 300; probe += 37) {
            const int32_t* found = map.Find(probe);
            auto entry = model.find(probe);
            // An ASSERT, because the code below dereferences both results once the key is found.
            ASSERT_EQ(found != nullptr, entry != model.end()) << "key " << probe << " at step " << step;
            if (found != nullptr) {
                EXPECT_EQ(*found, entry->second);
            }
        }
    }
    map.Clear();
    EXPECT_EQ(map.Count(), 0u);
    EXPECT_EQ(map.Find(5), nullptr);
}

TEST(FlatHashMapTest, RefusesItsEmptyKey) {
    // Each map sets one key value aside as empty and cannot store it: by default nullptr for these
    // pointers and UINT64_MAX for uint64_t. Passing 0 to the constructor sets 0 aside instead,
    // which makes UINT64_MAX an ordinary key.
    FlatHashMap<const int*, int32_t> pointers;
    EXPECT_THROW(pointers.Set(nullptr, 1), Tarnvale::Common::ArgumentException);
    FlatHashMap<uint64_t, int32_t> numbers;
    EXPECT_THROW(numbers.Set(UINT64_MAX, 1), Tarnvale::Common::ArgumentException);
    FlatHashMap<uint64_t, int32_t> zeroEmpty(0);
    zeroEmpty.Set(UINT64_MAX, 2);
    EXPECT_EQ(*zeroEmpty.Find(UINT64_MAX), 2);
    EXPECT_THROW(zeroEmpty.Set(0, 1), Tarnvale::Common::ArgumentException);
}

// The ordered set's hash index (built past a few elements) through random
// additions and removals: membership and insertion order as a model says.
TEST(FlatHashMapTest, OrderedSetIndexKeepsMembershipAndOrder) {
    Tarnvale::Common::Arena arena;
    Tarnvale::Common::OrderedSet<int*> set(arena);
    // Never resized, so the element addresses used as set members stay valid.
    std::vector<int> values(200);
    std::vector<int*> model;
    std::mt19937 random(11);
    for (int32_t step = 0; step < 5000; ++step) {
        int* element = &values[random() % values.size()];
        const auto position = std::find(model.begin(), model.end(), element);
        if (random() % 2 == 0) {
            EXPECT_EQ(set.Add(element), position == model.end());
            if (position == model.end()) {
                model.push_back(element);
            }
        } else {
            EXPECT_EQ(set.Remove(element), position != model.end());
            if (position != model.end()) {
                // Erasing keeps the order of the rest, and an element added again later goes to
                // the end; the set has to do the same.
                model.erase(position);
            }
        }
        ASSERT_EQ(set.Count(), model.size());
    }
    EXPECT_EQ(set.ToVector(), model);
    for (int& value : values) {
        EXPECT_EQ(set.Contains(&value), std::find(model.begin(), model.end(), &value) != model.end());
    }
}

} // namespace
