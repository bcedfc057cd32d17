#include "Tarnvale.Common/OrderedSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace Tarnvale::Common {
namespace {

// Runs the same script on a small set (linear search) and one large enough to
// keep a hash index, so both paths keep insertion order.
class OrderedSetTest : public ::testing::TestWithParam<int> {};

TEST_P(OrderedSetTest, KeepsInsertionOrderThroughRemovalsAndReAdds) {
    Arena arena;
    std::vector<int> values(GetParam() + 3);
    OrderedSet<int*> set(arena);
    for (int& v : values) {
        EXPECT_TRUE(set.Add(&v));
    }
    EXPECT_FALSE(set.Add(&values[1]));
    EXPECT_EQ(set.Count(), values.size());

    EXPECT_TRUE(set.Remove(&values[1]));
    EXPECT_FALSE(set.Remove(&values[1]));
    EXPECT_FALSE(set.Contains(&values[1]));
    EXPECT_TRUE(set.Add(&values[1])); // goes to the end now

    std::vector<int*> expected;
    expected.push_back(&values[0]);
    for (size_t i = 2; i < values.size(); ++i) {
        expected.push_back(&values[i]);
    }
    expected.push_back(&values[1]);
    EXPECT_EQ(set.ToVector(), expected);
    EXPECT_EQ(set.First(), &values[0]);
}

TEST_P(OrderedSetTest, RemovingWhileIteratingVisitsTheRest) {
    Arena arena;
    std::vector<int> values(GetParam() + 3);
    OrderedSet<int*> set(arena);
    for (int& v : values) {
        set.Add(&v);
    }
    size_t visited = 0;
    for (int* element : set) {
        EXPECT_TRUE(set.Remove(element));
        ++visited;
    }
    EXPECT_EQ(visited, values.size());
    EXPECT_TRUE(set.Empty());
    EXPECT_THROW(set.First(), InvalidOperationException);
}

TEST_P(OrderedSetTest, ManyRemovalsAndAddsCompactWithoutLosingOrder) {
    Arena arena;
    std::vector<int> values(GetParam() + 40);
    OrderedSet<int*> set(arena);
    std::vector<int*> model;
    for (int round = 0; round < 5; ++round) {
        for (int& v : values) {
            if (set.Add(&v)) {
                model.push_back(&v);
            }
        }
        for (size_t i = round % 2; i < values.size(); i += 2) {
            if (set.Remove(&values[i])) {
                std::erase(model, &values[i]);
            }
        }
        EXPECT_EQ(set.ToVector(), model);
        for (int* p : model) {
            EXPECT_TRUE(set.Contains(p));
        }
    }
}

TEST_P(OrderedSetTest, ClearedSetStartsOverAndFindsItsElementsAgain) {
    Arena arena;
    std::vector<int> values(GetParam() + 3);
    OrderedSet<int*> set(arena);
    // A set that never held anything has no storage yet.
    EXPECT_TRUE(set.Empty());
    EXPECT_FALSE(set.Contains(&values[0]));
    EXPECT_EQ(set.begin(), set.end());
    set.Clear();
    for (int& v : values) {
        set.Add(&v);
    }
    set.Clear();
    EXPECT_TRUE(set.Empty());
    EXPECT_FALSE(set.Contains(&values[0]));
    EXPECT_EQ(set.begin(), set.end());
    std::vector<int*> model;
    for (size_t i = values.size(); i-- > 0;) {
        EXPECT_TRUE(set.Add(&values[i]));
        model.push_back(&values[i]);
    }
    EXPECT_EQ(set.ToVector(), model);
    EXPECT_FALSE(set.Add(&values[0]));
}

INSTANTIATE_TEST_SUITE_P(Sizes, OrderedSetTest, ::testing::Values(1, 64));

// A set holds its first element without storage; the script walks it in and
// out of that state, with the same answers as a set with storage.
TEST(OrderedSet, FirstElementAloneAndThenWithOthers) {
    Arena arena;
    int a = 0;
    int b = 0;
    int c = 0;
    OrderedSet<int*> set(arena);
    EXPECT_TRUE(set.Add(&a));
    EXPECT_FALSE(set.Add(&a));
    EXPECT_TRUE(set.Contains(&a));
    EXPECT_FALSE(set.Contains(&b));
    EXPECT_FALSE(set.Remove(&b));
    EXPECT_EQ(set.Count(), 1u);
    EXPECT_EQ(set.First(), &a);
    EXPECT_EQ(set.ToVector(), (std::vector<int*>{&a}));

    // Removed while iterating, then empty.
    size_t visited = 0;
    for (int* element : set) {
        EXPECT_TRUE(set.Remove(element));
        ++visited;
    }
    EXPECT_EQ(visited, 1u);
    EXPECT_TRUE(set.Empty());
    EXPECT_EQ(set.begin(), set.end());
    EXPECT_THROW(set.First(), InvalidOperationException);

    // A new first element, then more: the order is kept across the move to
    // storage and through removals there.
    EXPECT_TRUE(set.Add(&b));
    EXPECT_TRUE(set.Add(&a));
    EXPECT_TRUE(set.Add(&c));
    EXPECT_EQ(set.ToVector(), (std::vector<int*>{&b, &a, &c}));
    EXPECT_TRUE(set.Remove(&b));
    EXPECT_TRUE(set.Add(&b));
    EXPECT_EQ(set.ToVector(), (std::vector<int*>{&a, &c, &b}));
    EXPECT_EQ(set.Count(), 3u);

    set.Clear();
    EXPECT_TRUE(set.Empty());
    EXPECT_TRUE(set.Add(&c));
    EXPECT_EQ(set.ToVector(), (std::vector<int*>{&c}));
}

TEST(OrderedSet, NullIsRefused) {
    Arena arena;
    OrderedSet<int*> set(arena);
    EXPECT_THROW(set.Add(nullptr), ArgumentException);
    EXPECT_FALSE(set.Contains(nullptr));
    EXPECT_FALSE(set.Remove(nullptr));
}

} // namespace
} // namespace Tarnvale::Common
