#pragma once
// FlatHashMap: a hash map from integer or pointer keys to small values, kept
// in one array probed linearly.
//
// It takes the place of std::unordered_map on the translator's hot paths,
// where a node allocation per entry and a pointer chase per lookup cost more
// than the work the lookup serves. It can only be looked up and changed, never
// walked: its order depends on key values (pointers differ from run to run),
// so nothing it holds can reach the output in that order.
//
// One key value, Empty, marks free slots and cannot be stored: nullptr for
// pointers, the largest value for integers (the constructor argument changes
// it). Removal shifts later entries back, leaving no tombstones.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Common {

template <typename K>
constexpr K FlatHashEmptyKey() {
    if constexpr (std::is_pointer_v<K>) {
        return nullptr;
    } else {
        return std::numeric_limits<K>::max();
    }
}

// Fibonacci hashing: the key's bits times 2^64 / phi; the top bits index.
template <typename K>
inline uint64_t FlatHash(K key) noexcept {
    uint64_t bits;
    if constexpr (std::is_pointer_v<K>) {
        bits = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    } else {
        bits = static_cast<uint64_t>(key);
    }
    return bits * 0x9E3779B97F4A7C15ull;
}

template <typename K, typename V>
class FlatHashMap {
    static_assert(std::is_pointer_v<K> || std::is_integral_v<K>, "FlatHashMap keys are integers or pointers");
    static_assert(std::is_trivially_copyable_v<V>, "FlatHashMap values are trivially copyable");

public:
    explicit FlatHashMap(K empty = FlatHashEmptyKey<K>()) : empty_(empty) {}

    // The value stored for the key, or null; valid until the next insertion.
    V* Find(K key) noexcept {
        if (count_ == 0) {
            return nullptr;
        }
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.Key == key) {
                return &slot.Value;
            }
            if (slot.Key == empty_) {
                return nullptr;
            }
        }
    }
    const V* Find(K key) const noexcept { return const_cast<FlatHashMap*>(this)->Find(key); }

    // The value stored for the key, inserted as `initial` when absent, and
    // whether it was inserted; the reference is valid until the next
    // insertion.
    std::pair<V&, bool> TryEmplace(K key, V initial = V{}) {
        if (key == empty_) {
            throw ArgumentException("A flat hash map cannot hold its empty key.");
        }
        if ((count_ + 1) * 2 > slots_.size()) {
            Grow();
        }
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.Key == key) {
                return {slot.Value, false};
            }
            if (slot.Key == empty_) {
                slot.Key = key;
                slot.Value = initial;
                ++count_;
                return {slot.Value, true};
            }
        }
    }

    // Stores the value for the key, replacing any earlier one.
    void Set(K key, V value) { TryEmplace(key, value).first = value; }

    // Removes the key; false when it was absent.
    bool Erase(K key) noexcept {
        if (count_ == 0) {
            return false;
        }
        std::size_t hole = Home(key);
        while (slots_[hole].Key != key) {
            if (slots_[hole].Key == empty_) {
                return false;
            }
            hole = (hole + 1) & mask_;
        }
        // Moves back every later entry of the run that may sit in the hole.
        for (std::size_t next = (hole + 1) & mask_; slots_[next].Key != empty_; next = (next + 1) & mask_) {
            const std::size_t home = Home(slots_[next].Key);
            if (((next - home) & mask_) >= ((next - hole) & mask_)) {
                slots_[hole] = slots_[next];
                hole = next;
            }
        }
        slots_[hole].Key = empty_;
        --count_;
        return true;
    }

    void Clear() noexcept {
        for (Slot& slot : slots_) {
            slot.Key = empty_;
        }
        count_ = 0;
    }

    std::size_t Count() const noexcept { return count_; }

    // Room for the number of entries without growing.
    void Reserve(std::size_t entries) {
        while (entries * 2 > slots_.size()) {
            Grow();
        }
    }

private:
    struct Slot {
        K Key;
        V Value;
    };

    std::size_t Home(K key) const noexcept { return static_cast<std::size_t>(FlatHash(key) >> shift_); }

    void Grow() {
        const std::size_t size = slots_.empty() ? 16 : slots_.size() * 2;
        if (size > std::numeric_limits<std::size_t>::max() / (2 * sizeof(Slot))) {
            throw std::bad_alloc();
        }
        std::vector<Slot> old(size, Slot{empty_, V{}});
        old.swap(slots_);
        mask_ = size - 1;
        shift_ = 64 - static_cast<uint32_t>(std::countr_zero(size));
        for (const Slot& slot : old) {
            if (slot.Key != empty_) {
                std::size_t i = Home(slot.Key);
                while (slots_[i].Key != empty_) {
                    i = (i + 1) & mask_;
                }
                slots_[i] = slot;
            }
        }
    }

    K empty_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    uint32_t shift_ = 64;
    std::size_t count_ = 0;
};

} // namespace Tarnvale::Common
