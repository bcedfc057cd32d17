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
// The set itself is two words (every IR operand carries one, used or not).
// Its first element lives in the second word, beside the arena: most sets
// (the uses of one local) never hold more than one, and need no storage.
// From the second element on, the elements move to storage from the arena,
// with their capacity, index and arena in a small header in front of them;
// storage is never freed on its own. Removing an element while iterating is
// safe (the slot becomes a hole the iterator skips); adding one may move the
// storage and invalidates iterators.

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

    explicit OrderedSet(Arena& arena) noexcept
        : state_(reinterpret_cast<std::uintptr_t>(&arena)), inline_(nullptr) {}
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
        Storage* storage = GetStorage();
        if (storage == nullptr && inline_ == nullptr) {
            inline_ = element;
            return true;
        }
        if (storage == nullptr || counts_.Used == storage->Capacity) {
            storage = MakeRoom();
        }
        Slots(storage)[counts_.Used] = element;
        if (IndexOf(storage) != nullptr) {
            if ((counts_.Count + 1) * 2 > storage->IndexCapacity) {
                ++counts_.Used;
                ++counts_.Count;
                BuildIndex(storage);
                return true;
            }
            IndexInsert(storage, counts_.Used);
        }
        ++counts_.Used;
        ++counts_.Count;
        if (IndexOf(storage) == nullptr && counts_.Count > LinearLimit) {
            BuildIndex(storage);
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
        Storage* storage = GetStorage();
        if (storage == nullptr) {
            inline_ = nullptr;
            return true;
        }
        if (IndexOf(storage) != nullptr) {
            IndexErase(storage, slot);
        }
        Slots(storage)[slot] = nullptr;
        --counts_.Count;
        if (counts_.Count == 0) {
            counts_.Used = 0;
        }
        return true;
    }

    bool Contains(T element) const { return element != nullptr && Find(element) != NotFound; }

    void Clear() {
        Storage* storage = GetStorage();
        if (storage == nullptr) {
            inline_ = nullptr;
            return;
        }
        T* slots = Slots(storage);
        for (uint32_t i = 0; i < counts_.Used; ++i) {
            slots[i] = nullptr;
        }
        counts_.Used = 0;
        counts_.Count = 0;
        uint32_t* index = IndexOf(storage);
        for (uint32_t i = 0; i < storage->IndexCapacity; ++i) {
            index[i] = NotFound;
        }
    }

    std::size_t Count() const noexcept {
        if (GetStorage() == nullptr) {
            return inline_ != nullptr ? 1 : 0;
        }
        return counts_.Count;
    }
    bool Empty() const noexcept { return Count() == 0; }

    // The first element in insertion order; the set must not be empty.
    T First() const {
        const T* slots = Data();
        const uint32_t used = Used();
        for (uint32_t i = 0; i < used; ++i) {
            if (slots[i] != nullptr) {
                return slots[i];
            }
        }
        throw InvalidOperationException("Sequence contains no elements");
    }

    // A copy of the elements in order, for loops that change the set.
    std::vector<T> ToVector() const {
        std::vector<T> copy;
        copy.reserve(Count());
        for (T element : *this) {
            copy.push_back(element);
        }
        return copy;
    }

    Iterator begin() const { return Iterator(Data(), Data() + Used()); }
    Iterator end() const { return Iterator(Data() + Used(), Data() + Used()); }

private:
    static constexpr uint32_t NotFound = UINT32_MAX;
    static constexpr std::size_t LinearLimit = 8;
    static constexpr uint32_t FirstCapacity = 2;
    // Marks state_ as holding the storage rather than the arena.
    static constexpr std::uintptr_t StorageTag = 1;

    // In front of the elements, in the same arena block. Only storage with
    // room for more than LinearLimit elements can need an index, and only it
    // has the longer header with the index pointer: most sets (the uses of
    // one local) stay small.
    struct Storage {
        Arena* Owner;
        uint32_t Capacity;
        uint32_t IndexCapacity; // a power of two, at least twice count_; 0 without an index
    };
    struct IndexedStorage : Storage {
        uint32_t* Index; // slot numbers, NotFound where free; null until built
    };
    static_assert(sizeof(Storage) % alignof(T) == 0 && alignof(Storage) >= alignof(T));
    static_assert(sizeof(IndexedStorage) % alignof(T) == 0);

    static constexpr bool CanIndex(uint32_t capacity) noexcept { return capacity > LinearLimit; }
    static constexpr std::size_t HeaderSize(uint32_t capacity) noexcept {
        return CanIndex(capacity) ? sizeof(IndexedStorage) : sizeof(Storage);
    }
    // The index, or null when there is none.
    static uint32_t* IndexOf(const Storage* storage) noexcept {
        return CanIndex(storage->Capacity) ? static_cast<const IndexedStorage*>(storage)->Index : nullptr;
    }

    Storage* GetStorage() const noexcept {
        return (state_ & StorageTag) != 0 ? reinterpret_cast<Storage*>(state_ & ~StorageTag) : nullptr;
    }
    // The slots in use, holes included: the inline one, or those of the
    // storage.
    uint32_t Used() const noexcept { return GetStorage() == nullptr ? 1 : counts_.Used; }
    Arena& GetArena() const noexcept {
        Storage* storage = GetStorage();
        return storage != nullptr ? *storage->Owner : *reinterpret_cast<Arena*>(state_);
    }
    static T* Slots(Storage* storage) noexcept {
        return reinterpret_cast<T*>(reinterpret_cast<std::byte*>(storage) + HeaderSize(storage->Capacity));
    }
    const T* Data() const noexcept {
        Storage* storage = GetStorage();
        return storage != nullptr ? Slots(storage) : &inline_;
    }

    static uint32_t Home(const Storage* storage, T element) noexcept {
        return static_cast<uint32_t>(FlatHash(element) >> (64 - std::countr_zero(storage->IndexCapacity)));
    }

    uint32_t Find(T element) const {
        Storage* storage = GetStorage();
        if (storage == nullptr) {
            return inline_ == element ? 0 : NotFound;
        }
        const T* slots = Slots(storage);
        if (const uint32_t* index = IndexOf(storage); index != nullptr) {
            const uint32_t mask = storage->IndexCapacity - 1;
            for (uint32_t i = Home(storage, element);; i = (i + 1) & mask) {
                const uint32_t slot = index[i];
                if (slot == NotFound || slots[slot] == element) {
                    return slot;
                }
            }
        }
        for (uint32_t i = 0; i < counts_.Used; ++i) {
            if (slots[i] == element) {
                return i;
            }
        }
        return NotFound;
    }

    // Closes the holes left by removals when they fill half the storage,
    // otherwise doubles it; without storage, makes the first, holding the
    // inline element. Returns the storage, which has room for one more
    // element.
    Storage* MakeRoom() {
        Storage* storage = GetStorage();
        if (storage != nullptr && counts_.Used - counts_.Count >= counts_.Used / 2 &&
            counts_.Used != counts_.Count) {
            T* slots = Slots(storage);
            uint32_t kept = 0;
            for (uint32_t i = 0; i < counts_.Used; ++i) {
                if (slots[i] != nullptr) {
                    slots[kept++] = slots[i];
                }
            }
            for (uint32_t i = kept; i < counts_.Used; ++i) {
                slots[i] = nullptr;
            }
            counts_.Used = kept;
            if (IndexOf(storage) != nullptr) {
                RefillIndex(storage);
            }
            return storage;
        }
        const uint32_t capacity = storage == nullptr ? 0 : storage->Capacity;
        if (capacity > UINT32_MAX / 2 / sizeof(T)) {
            throw std::bad_alloc();
        }
        const uint32_t newCapacity = capacity == 0 ? FirstCapacity : capacity * 2;
        // Without storage the one element is inline; the counts take its
        // place once the storage exists.
        const T first = storage == nullptr ? inline_ : nullptr;
        const uint32_t used = storage == nullptr ? 1 : counts_.Used;
        const uint32_t count = storage == nullptr ? 1 : counts_.Count;
        Arena& arena = GetArena();
        const std::size_t header = HeaderSize(newCapacity);
        void* block = arena.Allocate(header + std::size_t{newCapacity} * sizeof(T), alignof(IndexedStorage));
        Storage* grown;
        if (CanIndex(newCapacity)) {
            auto* indexed = ::new (block) IndexedStorage{};
            indexed->Owner = &arena;
            indexed->Capacity = newCapacity;
            indexed->IndexCapacity = 0;
            // The index holds slot numbers, which the copy keeps.
            indexed->Index = storage != nullptr ? IndexOf(storage) : nullptr;
            if (indexed->Index != nullptr) {
                indexed->IndexCapacity = storage->IndexCapacity;
            }
            grown = indexed;
        } else {
            grown = ::new (block) Storage{&arena, newCapacity, 0};
        }
        T* slots = Slots(grown);
        const T* old = storage != nullptr ? Slots(storage) : &first;
        for (uint32_t i = 0; i < used; ++i) {
            ::new (slots + i) T(old[i]);
        }
        for (uint32_t i = used; i < newCapacity; ++i) {
            ::new (slots + i) T(nullptr);
        }
        state_ = reinterpret_cast<std::uintptr_t>(grown) | StorageTag;
        counts_ = Counts{used, count};
        return grown;
    }

    // A new index, filled, at most half full even after one more Add (the
    // index of a large set outweighs its elements, so it is not made
    // sparser). Called once count_ passes LinearLimit, so the storage has
    // the longer header.
    void BuildIndex(Storage* storage) {
        if (counts_.Count > UINT32_MAX / 4) {
            throw std::bad_alloc();
        }
        uint32_t capacity = 16;
        while (capacity < (counts_.Count + 1) * 2) {
            capacity *= 2;
        }
        static_cast<IndexedStorage*>(storage)->Index = storage->Owner->template NewArray<uint32_t>(capacity).data();
        storage->IndexCapacity = capacity;
        RefillIndex(storage);
    }

    void RefillIndex(Storage* storage) {
        uint32_t* index = IndexOf(storage);
        for (uint32_t i = 0; i < storage->IndexCapacity; ++i) {
            index[i] = NotFound;
        }
        const T* slots = Slots(storage);
        for (uint32_t i = 0; i < counts_.Used; ++i) {
            if (slots[i] != nullptr) {
                IndexInsert(storage, i);
            }
        }
    }

    // Enters the element in a slot into the index, which has room.
    static void IndexInsert(Storage* storage, uint32_t slot) {
        const uint32_t mask = storage->IndexCapacity - 1;
        uint32_t* index = IndexOf(storage);
        uint32_t i = Home(storage, Slots(storage)[slot]);
        while (index[i] != NotFound) {
            i = (i + 1) & mask;
        }
        index[i] = slot;
    }

    // Takes the slot out of the index (its element still in place), moving
    // back the later entries of its probe run.
    static void IndexErase(Storage* storage, uint32_t slot) {
        const uint32_t mask = storage->IndexCapacity - 1;
        uint32_t* index = IndexOf(storage);
        const T* slots = Slots(storage);
        uint32_t hole = Home(storage, slots[slot]);
        while (index[hole] != slot) {
            hole = (hole + 1) & mask;
        }
        for (uint32_t next = (hole + 1) & mask; index[next] != NotFound; next = (next + 1) & mask) {
            const uint32_t home = Home(storage, slots[index[next]]);
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                index[hole] = index[next];
                hole = next;
            }
        }
        index[hole] = NotFound;
    }

    struct Counts {
        uint32_t Used;  // slots in use, holes included
        uint32_t Count; // elements present
    };

    // The arena until the set needs storage, then the storage tagged with
    // StorageTag (both are at least 8-byte aligned).
    std::uintptr_t state_;
    union {
        // Without storage: the one element, or null.
        T inline_;
        // With storage.
        Counts counts_;
    };
};

} // namespace Tarnvale::Common
