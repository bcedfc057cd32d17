#pragma once
// ArenaOrderedMap: a map whose storage lives in an arena and that enumerates
// its entries in the order their keys were first added.
//
// Keys are compared by value (for pointer keys, that is identity). Small maps
// are searched linearly; past a few entries a hash index by key is kept as
// well (a flat open-addressing table for pointer keys), which is only looked
// up, never iterated, so pointer keys cannot leak their order into the output. Replacing a value or a key keeps the entry in
// its place. Adding an entry may move the storage and invalidates iterators
// and pointers to values.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Common/FlatHashMap.h"

namespace Tarnvale::Common {

template <typename K, typename V, typename Hash = std::hash<K>>
class ArenaOrderedMap {
public:
    using Entry = std::pair<K, V>;
    using const_iterator = typename ArenaVector<Entry>::const_iterator;

    explicit ArenaOrderedMap(Arena& arena) : arena_(&arena), entries_(ArenaAllocator<Entry>(arena)) {}
    ArenaOrderedMap(const ArenaOrderedMap&) = delete;
    ArenaOrderedMap& operator=(const ArenaOrderedMap&) = delete;

    std::size_t Count() const noexcept { return entries_.size(); }
    bool Empty() const noexcept { return entries_.empty(); }

    bool ContainsKey(const K& key) const { return Find(key) != NotFound; }

    // The value stored under the key, or null. Valid until the next addition.
    const V* TryGet(const K& key) const {
        const std::size_t position = Find(key);
        return position == NotFound ? nullptr : &entries_[position].second;
    }
    V* TryGet(const K& key) {
        const std::size_t position = Find(key);
        return position == NotFound ? nullptr : &entries_[position].second;
    }

    // Adds the entry at the end unless the key is present; returns whether it
    // was added.
    bool TryAdd(const K& key, V value) {
        if (Find(key) != NotFound) {
            return false;
        }
        Append(key, std::move(value));
        return true;
    }

    // Adds the entry; a key that is present raises ArgumentException.
    void Add(const K& key, V value) {
        if (!TryAdd(key, std::move(value))) {
            throw ArgumentException("An item with the same key has already been added.");
        }
    }

    // Stores the value under the key; an existing entry keeps its position.
    void AddOrUpdate(const K& key, V value) {
        const std::size_t position = Find(key);
        if (position == NotFound) {
            Append(key, std::move(value));
        } else {
            entries_[position].second = std::move(value);
        }
    }

    // Gives the entry of oldKey the key newKey, in place. False when oldKey
    // is absent; newKey already present raises ArgumentException.
    bool ReplaceKey(const K& oldKey, const K& newKey) {
        const std::size_t position = Find(oldKey);
        if (position == NotFound) {
            return false;
        }
        if (Find(newKey) != NotFound) {
            throw ArgumentException("An item with the same key has already been added.");
        }
        entries_[position].first = newKey;
        if (index_ != nullptr) {
            IndexErase(oldKey);
            IndexAdd(newKey, position);
        }
        return true;
    }

    void Clear() {
        entries_.clear();
        if (index_ != nullptr) {
            IndexClear();
        }
    }

    // Entries in insertion order.
    const Entry& EntryAt(std::size_t position) const {
        if (position >= entries_.size()) {
            throw ArgumentOutOfRangeException("Index was out of range.");
        }
        return entries_[position];
    }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }

private:
    static constexpr std::size_t NotFound = static_cast<std::size_t>(-1);
    static constexpr std::size_t LinearLimit = 8;

    // Pointer keys with the default hash are indexed in a flat table whose
    // free slots hold an address no object has (all bits set), so that even a
    // null key can be stored.
    static constexpr bool FlatIndex = std::is_pointer_v<K> && std::is_same_v<Hash, std::hash<K>>;
    using Index = std::conditional_t<
        FlatIndex, FlatHashMap<K, std::size_t>,
        std::unordered_map<K, std::size_t, Hash, std::equal_to<K>, ArenaAllocator<std::pair<const K, std::size_t>>>>;

    Index* NewIndex() {
        if constexpr (FlatIndex) {
            return arena_->New<Index>(reinterpret_cast<K>(UINTPTR_MAX));
        } else {
            return arena_->New<Index>(0, Hash(), std::equal_to<K>(),
                                      ArenaAllocator<std::pair<const K, std::size_t>>(*arena_));
        }
    }

    std::size_t IndexFind(const K& key) const {
        if constexpr (FlatIndex) {
            const std::size_t* found = index_->Find(key);
            return found == nullptr ? NotFound : *found;
        } else {
            auto found = index_->find(key);
            return found == index_->end() ? NotFound : found->second;
        }
    }

    void IndexAdd(const K& key, std::size_t position) {
        if constexpr (FlatIndex) {
            index_->TryEmplace(key, position);
        } else {
            index_->emplace(key, position);
        }
    }

    void IndexErase(const K& key) {
        if constexpr (FlatIndex) {
            index_->Erase(key);
        } else {
            index_->erase(key);
        }
    }

    void IndexClear() {
        if constexpr (FlatIndex) {
            index_->Clear();
        } else {
            index_->clear();
        }
    }

    std::size_t Find(const K& key) const {
        if (index_ != nullptr) {
            return IndexFind(key);
        }
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].first == key) {
                return i;
            }
        }
        return NotFound;
    }

    void Append(const K& key, V value) {
        entries_.emplace_back(key, std::move(value));
        if (index_ != nullptr) {
            IndexAdd(key, entries_.size() - 1);
        } else if (entries_.size() > LinearLimit) {
            index_ = NewIndex();
            for (std::size_t i = 0; i < entries_.size(); ++i) {
                IndexAdd(entries_[i].first, i);
            }
        }
    }

    Arena* arena_;
    ArenaVector<Entry> entries_;
    Index* index_ = nullptr;
};

} // namespace Tarnvale::Common
