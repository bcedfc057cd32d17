#pragma once
// ObjectPool: a store of idle objects that are expensive to make, handed out
// and taken back whole so that their memory is reused across jobs.
//
// The store is guarded by its own mutex, so several threads may take and
// return objects at once. It keeps at most MaxCount idle objects (a negative
// count means no limit); an object returned to a full store is destroyed.
// Which idle object Allocate hands out is not specified.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Tarnvale::Common {

template <typename T>
class ObjectPool {
public:
    using Factory = std::function<std::unique_ptr<T>()>;

    ObjectPool(Factory factory, int32_t maxCount) : factory_(std::move(factory)), maxCount_(maxCount) {}
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // An idle object if there is one, otherwise a new one from the factory.
    std::unique_ptr<T> Allocate() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!idle_.empty()) {
                std::unique_ptr<T> object = std::move(idle_.back());
                idle_.pop_back();
                return object;
            }
        }
        return factory_();
    }

    // Keeps the object for a later Allocate unless the store is full.
    void Release(std::unique_ptr<T> object) {
        if (object == nullptr) {
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (maxCount_ < 0 || idle_.size() < static_cast<std::size_t>(maxCount_)) {
            idle_.push_back(std::move(object));
        }
    }

    // The number of idle objects in the store.
    std::size_t IdleCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return idle_.size();
    }

private:
    Factory factory_;
    int32_t maxCount_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<T>> idle_;
};

} // namespace Tarnvale::Common
