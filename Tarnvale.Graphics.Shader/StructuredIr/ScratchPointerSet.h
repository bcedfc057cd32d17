#pragma once
// ScratchPointerSet: the visited set of a short walk that runs once per
// statement (following copies, collecting the nodes of an expression).
//
// It keeps its storage from one walk to the next, so that once it has grown a
// walk allocates nothing. Small sets are searched linearly; a hash index is
// only built when a walk meets many nodes, so a long walk stays linear. Only
// membership is ever asked, never the order, so no pointer order can reach
// the output. Clear takes time in proportion to what the set holds, not to
// the largest size it ever had.

#include <cstddef>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Common/FlatHashMap.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

class ScratchPointerSet {
public:
    void Clear() noexcept {
        if (indexed_) {
            for (const void* item : items_) {
                index_.Erase(item);
            }
            indexed_ = false;
        }
        items_.clear();
    }

    // Adds a non-null pointer; false when it is already present.
    bool Insert(const void* item) {
        if (indexed_) {
            if (!index_.TryEmplace(item, true).second) {
                return false;
            }
            items_.push_back(item);
            return true;
        }
        if (ContainsLinear(item)) {
            return false;
        }
        items_.push_back(item);
        if (items_.size() > LinearLimit) {
            for (const void* present : items_) {
                index_.TryEmplace(present, true);
            }
            indexed_ = true;
        }
        return true;
    }

    bool Contains(const void* item) const noexcept {
        return indexed_ ? index_.Find(item) != nullptr : ContainsLinear(item);
    }

    // The pointers in the order they were first inserted, so that a breadth
    // first walk can use the set as its own queue.
    std::size_t Count() const noexcept { return items_.size(); }
    const void* At(std::size_t position) const {
        if (position >= items_.size()) {
            Common::ThrowIndexOutOfRange();
        }
        return items_[position];
    }

private:
    static constexpr std::size_t LinearLimit = 16;

    bool ContainsLinear(const void* item) const noexcept {
        for (const void* present : items_) {
            if (present == item) {
                return true;
            }
        }
        return false;
    }

    std::vector<const void*> items_;
    Common::FlatHashMap<const void*, bool> index_;
    bool indexed_ = false;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
