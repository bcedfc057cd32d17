#pragma once
// A map that enumerates its entries in the order their keys were first added.
//
// Replacing the value of a key keeps the entry where it is; entries are never
// removed. Lookups go through a hash index by key value, so nothing depends on
// the hash order, and enumeration is as deterministic as the insertions.

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tarnvale::Common {

template <typename K, typename V, typename Hash = std::hash<K>>
class OrderedMap {
public:
    using Entry = std::pair<K, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    std::size_t Count() const noexcept { return entries_.size(); }
    bool Empty() const noexcept { return entries_.empty(); }

    bool ContainsKey(const K& key) const { return index_.find(key) != index_.end(); }

    // The value stored under the key, or null. The pointer stays valid until
    // the next insertion of a new key.
    const V* TryGet(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    V* TryGet(const K& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }

    // Position of the key in enumeration order, or -1.
    std::ptrdiff_t IndexOf(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    }

    // Adds the entry unless the key is present; returns whether it was added.
    bool TryAdd(const K& key, V value) {
        auto [it, inserted] = index_.try_emplace(key, entries_.size());
        if (inserted) {
            entries_.emplace_back(key, std::move(value));
        }
        return inserted;
    }

    // Stores the value under the key; an existing entry keeps its position.
    void AddOrUpdate(const K& key, V value) {
        auto [it, inserted] = index_.try_emplace(key, entries_.size());
        if (inserted) {
            entries_.emplace_back(key, std::move(value));
        } else {
            entries_[it->second].second = std::move(value);
        }
    }

    // Entries in insertion order.
    const Entry& EntryAt(std::size_t position) const { return entries_.at(position); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    std::unordered_map<K, std::size_t, Hash> index_;
};

} // namespace Tarnvale::Common
