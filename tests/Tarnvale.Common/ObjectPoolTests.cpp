/*
 * Exercises a pool that keeps released objects for reuse and calls its factory when it has none to
 * give. The tests count factory calls and read IdleCount to tell reuse from creation, first on one
 * thread and then with four threads on one pool.
 */
#include "Tarnvale.Common/ObjectPool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace Tarnvale::Common {
namespace {

struct Counted {
    explicit Counted(int& made) { ++made; }
};

TEST(ObjectPoolTest, ReleasedObjectsAreHandedOutAgain) {
    int made = 0;
    ObjectPool<Counted> pool([&] { return std::make_unique<Counted>(made); }, 1);
    std::unique_ptr<Counted> first = pool.Allocate();
    Counted* address = first.get();
    pool.Release(std::move(first));
    EXPECT_EQ(pool.IdleCount(), 1u);
    // This object goes out as a temporary and is destroyed at the end of the statement instead of
    // being released, so the store is empty afterwards.
    EXPECT_EQ(pool.Allocate().get(), address);
    EXPECT_EQ(made, 1);
}

TEST(ObjectPoolTest, AFullStoreDropsWhatComesBack) {
    int made = 0;
    ObjectPool<Counted> pool([&] { return std::make_unique<Counted>(made); }, 1);
    std::unique_ptr<Counted> a = pool.Allocate();
    std::unique_ptr<Counted> b = pool.Allocate();
    EXPECT_EQ(made, 2);
    pool.Release(std::move(a));
    pool.Release(std::move(b));
    EXPECT_EQ(pool.IdleCount(), 1u);

    // A negative count keeps everything.
    ObjectPool<Counted> unlimited([&] { return std::make_unique<Counted>(made); }, -1);
    for (int i = 0; i < 5; ++i) {
        unlimited.Release(std::make_unique<Counted>(made));
    }
    EXPECT_EQ(unlimited.IdleCount(), 5u);
    // Nothing comes of releasing nothing.
    unlimited.Release(nullptr);
    EXPECT_EQ(unlimited.IdleCount(), 5u);
}

TEST(ObjectPoolTest, ThreadsShareOneStore) {
    int made = 0;
    // The factory guards its own count, so the test does not rely on the pool calling it from one
    // thread at a time.
    std::mutex madeLock;
    ObjectPool<int> pool(
        [&] {
            std::lock_guard<std::mutex> lock(madeLock);
            ++made;
            return std::make_unique<int>(0);
        },
        4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                std::unique_ptr<int> object = pool.Allocate();
                ++*object;
                pool.Release(std::move(object));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Each thread holds at most one object at a time, so at most four exist and a store of four
    // has room for each one that returns.
    EXPECT_LE(made, 4);
    EXPECT_LE(pool.IdleCount(), 4u);
}

} // namespace
} // namespace Tarnvale::Common
