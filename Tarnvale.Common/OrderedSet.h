#pragma once
// OrderedSet: a set of pointers that iterates in insertion order.
//
// The IR keeps its use sets, phi source blocks and dominance frontiers in
// these, because their order can reach the generated code and pointer values
// differ from run to run. Membership is by identity. Small sets are searched
// linearly; once a set grows past a few elements it also keeps a hash index
// (open addressing over slot numbers, probed linearly), which is only ever
// looked up, never iterated, so it cannot leak pointer order into the output.
//
// Storage comes from an arena and is never freed on its own. Removing an
// element while iterating is safe (the slot becomes a hole the iterator
// skips); adding one may move the storage and invalidates iterators.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Common/FlatHashMap.h"

namespace Tarnvale::Common {

template <typename T>
class OrderedSet {
    static_assert(std::is_pointer_v<T>, "OrderedSet holds pointers");

public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        Iterator() = default;
        Iterator(const T* current, const T* end) : current_(current), end_(end) { SkipHoles(); }

        reference operator*() const { return *current_; }
        Iterator& operator++() {
            ++current_;
            SkipHoles();
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.current_ == b.current_; }

    private:
        void SkipHoles() {
            while (current_ != end_ && *current_ == nullptr) {
                ++current_;
            }
        }

        const T* current_ = nullptr;
        const T* end_ = nullptr;
    };

    explicit OrderedSet(Arena& arena) noexcept : arena_(&arena) {}
    OrderedSet(const OrderedSet&) = delete;
    OrderedSet& operator=(const OrderedSet&) = delete;

    // Adds the element at the end; false when it is already present.
    bool Add(T element) {
        if (element == nullptr) {
            throw ArgumentException("An ordered set cannot hold a null element.");
        }
        if (Contains(element)) {
            return false;
        }
        if (used_ == capacity_) {
            MakeRoom();
        }
        slots_[used_] = element;
        if (index_ != nullptr) {
            if ((count_ + 1) * 2 > indexCapacity_) {
                ++used_;
                ++count_;
                BuildIndex();
                return true;
            }
            IndexInsert(used_);
        }
        ++used_;
        ++count_;
        if (index_ == nullptr && count_ > LinearLimit) {
            BuildIndex();
        }
        return true;
    }

    // Removes the element; false when it was not present.
    bool Remove(T element) {
        if (element == nullptr) {
            return false;
        }
        uint32_t slot = Find(element);
        if (slot == NotFound) {
            return false;
        }
        if (index_ != nullptr) {
            IndexErase(slot);
        }
        slots_[slot] = nullptr;
        --count_;
        if (count_ == 0) {
            used_ = 0;
        }
        return true;
    }

    bool Contains(T element) const { return element != nullptr && Find(element) != NotFound; }

    void Clear() {
        for (uint32_t i = 0; i < used_; ++i) {
            slots_[i] = nullptr;
        }
        used_ = 0;
        count_ = 0;
        if (index_ != nullptr) {
            for (uint32_t i = 0; i < indexCapacity_; ++i) {
                index_[i] = NotFound;
            }
        }
    }

    std::size_t Count() const noexcept { return count_; }
    bool Empty() const noexcept { return count_ == 0; }

    // The first element in insertion order; the set must not be empty.
    T First() const {
        for (uint32_t i = 0; i < used_; ++i) {
            if (slots_[i] != nullptr) {
                return slots_[i];
            }
        }
        throw InvalidOperationException("Sequence contains no elements");
    }

    // A copy of the elements in order, for loops that change the set.
    std::vector<T> ToVector() const {
        std::vector<T> copy;
        copy.reserve(count_);
        for (T element : *this) {
            copy.push_back(element);
        }
        return copy;
    }

    Iterator begin() const { return Iterator(slots_, slots_ + used_); }
    Iterator end() const { return Iterator(slots_ + used_, slots_ + used_); }

private:
    static constexpr uint32_t NotFound = UINT32_MAX;
    static constexpr std::size_t LinearLimit = 8;

    uint32_t Home(T element) const noexcept {
        return static_cast<uint32_t>(FlatHash(element) >> (64 - std::countr_zero(indexCapacity_)));
    }

    uint32_t Find(T element) const {
        if (index_ != nullptr) {
            const uint32_t mask = indexCapacity_ - 1;
            for (uint32_t i = Home(element);; i = (i + 1) & mask) {
                const uint32_t slot = index_[i];
                if (slot == NotFound || slots_[slot] == element) {
                    return slot;
                }
            }
        }
        for (uint32_t i = 0; i < used_; ++i) {
            if (slots_[i] == element) {
                return i;
            }
        }
        return NotFound;
    }

    // Closes the holes left by removals when they fill half the storage,
    // otherwise doubles it.
    void MakeRoom() {
        if (used_ - count_ >= used_ / 2 && used_ != count_) {
            uint32_t kept = 0;
            for (uint32_t i = 0; i < used_; ++i) {
                if (slots_[i] != nullptr) {
                    slots_[kept++] = slots_[i];
                }
            }
            for (uint32_t i = kept; i < used_; ++i) {
                slots_[i] = nullptr;
            }
            used_ = kept;
            if (index_ != nullptr) {
                RefillIndex();
            }
            return;
        }
        if (capacity_ > UINT32_MAX / 2) {
            throw std::bad_alloc();
        }
        uint32_t newCapacity = capacity_ == 0 ? 4 : capacity_ * 2;
        std::span<T> storage = arena_->NewArray<T>(newCapacity);
        for (uint32_t i = 0; i < used_; ++i) {
            storage[i] = slots_[i];
        }
        slots_ = storage.data();
        capacity_ = newCapacity;
    }

    // A new index with room for twice the elements present, filled.
    void BuildIndex() {
        if (count_ > UINT32_MAX / 4) {
            throw std::bad_alloc();
        }
        uint32_t capacity = 16;
        while (capacity < count_ * 4) {
            capacity *= 2;
        }
        index_ = arena_->NewArray<uint32_t>(capacity).data();
        indexCapacity_ = capacity;
        RefillIndex();
    }

    void RefillIndex() {
        for (uint32_t i = 0; i < indexCapacity_; ++i) {
            index_[i] = NotFound;
        }
        for (uint32_t i = 0; i < used_; ++i) {
            if (slots_[i] != nullptr) {
                IndexInsert(i);
            }
        }
    }

    // Enters the element in a slot into the index, which has room.
    void IndexInsert(uint32_t slot) {
        const uint32_t mask = indexCapacity_ - 1;
        uint32_t i = Home(slots_[slot]);
        while (index_[i] != NotFound) {
            i = (i + 1) & mask;
        }
        index_[i] = slot;
    }

    // Takes the slot out of the index (its element still in place), moving
    // back the later entries of its probe run.
    void IndexErase(uint32_t slot) {
        const uint32_t mask = indexCapacity_ - 1;
        uint32_t hole = Home(slots_[slot]);
        while (index_[hole] != slot) {
            hole = (hole + 1) & mask;
        }
        for (uint32_t next = (hole + 1) & mask; index_[next] != NotFound; next = (next + 1) & mask) {
            const uint32_t home = Home(slots_[index_[next]]);
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                index_[hole] = index_[next];
                hole = next;
            }
        }
        index_[hole] = NotFound;
    }

    Arena* arena_;
    T* slots_ = nullptr;
    uint32_t used_ = 0;     // slots in use, holes included
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;    // elements present
    uint32_t indexCapacity_ = 0; // a power of two, at least twice count_
    uint32_t* index_ = nullptr;  // slot numbers, NotFound where free
};

} // namespace Tarnvale::Common
