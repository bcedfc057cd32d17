#pragma once
// OrderedHashMap: the builder's lookup tables (types, constants, imports).
//
// Entries live in one array in insertion order, which is the order in which
// a caller iterates them; an open-addressing index of entry positions finds
// them by hash. Nothing is ever removed, and no entry costs an allocation of
// its own. The key type provides GetHashCode() and Equals(const Key&).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Spv::Generator {

template <typename Key, typename Value>
class OrderedHashMap {
public:
    struct Entry {
        Key EntryKey;
        Value EntryValue;
        uint32_t Hash;
    };

    // The value stored under a key equal to the given one, or none.
    Value* Find(const Key& key) {
        if (slots_.empty()) {
            return nullptr;
        }
        uint32_t hash = static_cast<uint32_t>(key.GetHashCode());
        std::size_t slot = FindSlot(key, hash);
        uint32_t position = slots_[slot];
        return position == 0 ? nullptr : &entries_[position - 1].EntryValue;
    }

    // Adds an entry; when an equal key is present, its key and value are
    // replaced instead and it keeps its place in the order.
    void InsertOrAssign(const Key& key, Value value) {
        if ((entries_.size() + 1) * 4 > slots_.size() * 3) {
            Grow();
        }
        uint32_t hash = static_cast<uint32_t>(key.GetHashCode());
        std::size_t slot = FindSlot(key, hash);
        uint32_t position = slots_[slot];
        if (position != 0) {
            Entry& entry = entries_[position - 1];
            entry.EntryKey = key;
            entry.EntryValue = value;
            return;
        }
        entries_.push_back(Entry{key, value, hash});
        slots_[slot] = static_cast<uint32_t>(entries_.size());
    }

    // Every entry, in insertion order.
    std::span<const Entry> Entries() const noexcept { return entries_; }
    std::size_t Count() const noexcept { return entries_.size(); }

private:
    static constexpr std::size_t InitialSlots = 64;

    // The slot holding an equal key, or the empty slot where it would go.
    std::size_t FindSlot(const Key& key, uint32_t hash) const {
        std::size_t mask = slots_.size() - 1;
        std::size_t slot = hash & mask;
        while (true) {
            uint32_t position = slots_[slot];
            if (position == 0) {
                return slot;
            }
            const Entry& entry = entries_[position - 1];
            if (entry.Hash == hash && entry.EntryKey.Equals(key)) {
                return slot;
            }
            slot = (slot + 1) & mask;
        }
    }

    void Grow() {
        std::size_t size = slots_.empty() ? InitialSlots : slots_.size() * 2;
        slots_.assign(size, 0);
        std::size_t mask = size - 1;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            std::size_t slot = entries_[i].Hash & mask;
            while (slots_[slot] != 0) {
                slot = (slot + 1) & mask;
            }
            slots_[slot] = static_cast<uint32_t>(i + 1);
        }
    }

    std::vector<Entry> entries_;
    std::vector<uint32_t> slots_; // 0: empty; otherwise entry position + 1
};

} // namespace Spv::Generator
