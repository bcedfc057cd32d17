#pragma once
// SmallVector: a vector of trivially copyable elements that keeps its first N
// elements inline and moves to the heap only beyond them. Passes use it for
// short-lived work lists (use-set snapshots, removal queues) that are almost
// always tiny, so that the common case allocates nothing.

#include <array>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Common {

template <typename T, std::size_t N>
class SmallVector {
    static_assert(std::is_trivially_copyable_v<T>, "SmallVector holds trivially copyable elements");
    static_assert(N > 0, "SmallVector needs inline room");

public:
    SmallVector() = default;
    SmallVector(const SmallVector&) = delete;
    SmallVector& operator=(const SmallVector&) = delete;

    void push_back(T value) {
        if (size_ < N) {
            inline_[size_] = value;
        } else {
            if (size_ == N) {
                heap_.assign(inline_.begin(), inline_.end());
            }
            heap_.push_back(value);
        }
        ++size_;
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    T operator[](std::size_t index) const {
        if (index >= size_) {
            ThrowIndexOutOfRange();
        }
        return data()[index];
    }

    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + size_; }

    void clear() noexcept {
        size_ = 0;
        heap_.clear();
    }

private:
    const T* data() const noexcept { return size_ <= N ? inline_.data() : heap_.data(); }

    std::array<T, N> inline_{};
    std::vector<T> heap_;
    std::size_t size_ = 0;
};

} // namespace Tarnvale::Common
