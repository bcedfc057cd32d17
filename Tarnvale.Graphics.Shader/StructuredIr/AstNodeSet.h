#pragma once
// AstNodeSet: the definitions or the readers of one local variable: a set of
// nodes that iterates in insertion order, compared by identity.
//
// Nearly every local of a structured function has one definition and one or
// two readers, so the set holds its first elements in place and allocates
// nothing for them; past that it moves into an arena OrderedSet, which keeps
// the same order and the same rules: removing an element while iterating is
// safe, adding one invalidates iterators.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Common/OrderedSet.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

class IAstNode;

class AstNodeSet {
public:
    using Iterator = Common::OrderedSet<IAstNode*>::Iterator;

    explicit AstNodeSet(Common::Arena& arena) noexcept : arena_(&arena) {}
    AstNodeSet(const AstNodeSet&) = delete;
    AstNodeSet& operator=(const AstNodeSet&) = delete;

    // Adds the element at the end; false when it is already present.
    bool Add(IAstNode* element) {
        if (IsLarge()) {
            return large_->Add(element);
        }
        if (element == nullptr) {
            throw Common::ArgumentException("An ordered set cannot hold a null element.");
        }
        if (ContainsInPlace(element)) {
            return false;
        }
        if (used_ == InPlaceCapacity && count_ < used_) {
            Compact();
        }
        if (used_ < InPlaceCapacity) {
            inPlace_[used_++] = element;
            ++count_;
            return true;
        }
        auto* large = arena_->New<Common::OrderedSet<IAstNode*>>(*arena_);
        for (uint32_t i = 0; i < used_; ++i) {
            large->Add(inPlace_[i]);
        }
        large->Add(element);
        large_ = large;
        used_ = LargeMark;
        return true;
    }

    // Removes the element; false when it was not present.
    bool Remove(IAstNode* element) {
        if (IsLarge()) {
            return large_->Remove(element);
        }
        if (element == nullptr) {
            return false;
        }
        for (uint32_t i = 0; i < used_; ++i) {
            if (inPlace_[i] == element) {
                inPlace_[i] = nullptr;
                if (--count_ == 0) {
                    used_ = 0;
                }
                return true;
            }
        }
        return false;
    }

    bool Contains(IAstNode* element) const {
        if (IsLarge()) {
            return large_->Contains(element);
        }
        return element != nullptr && ContainsInPlace(element);
    }

    std::size_t Count() const noexcept { return IsLarge() ? large_->Count() : count_; }
    bool Empty() const noexcept { return Count() == 0; }

    // The first element in insertion order; the set must not be empty.
    IAstNode* First() const {
        if (IsLarge()) {
            return large_->First();
        }
        for (uint32_t i = 0; i < used_; ++i) {
            if (inPlace_[i] != nullptr) {
                return inPlace_[i];
            }
        }
        throw Common::InvalidOperationException("Sequence contains no elements");
    }

    // A copy of the elements in order, for loops that change the set.
    std::vector<IAstNode*> ToVector() const {
        if (IsLarge()) {
            return large_->ToVector();
        }
        std::vector<IAstNode*> copy;
        copy.reserve(count_);
        for (IAstNode* element : *this) {
            copy.push_back(element);
        }
        return copy;
    }

    Iterator begin() const { return IsLarge() ? large_->begin() : Iterator(inPlace_, inPlace_ + used_); }
    Iterator end() const { return IsLarge() ? large_->end() : Iterator(inPlace_ + used_, inPlace_ + used_); }

private:
    static constexpr uint32_t InPlaceCapacity = 2;
    // used_ once the elements live in large_.
    static constexpr uint32_t LargeMark = UINT32_MAX;

    bool IsLarge() const noexcept { return used_ == LargeMark; }

    bool ContainsInPlace(const IAstNode* element) const noexcept {
        for (uint32_t i = 0; i < used_; ++i) {
            if (inPlace_[i] == element) {
                return true;
            }
        }
        return false;
    }

    // Closes the holes left by removals, keeping the order.
    void Compact() noexcept {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < used_; ++i) {
            if (inPlace_[i] != nullptr) {
                inPlace_[kept++] = inPlace_[i];
            }
        }
        for (uint32_t i = kept; i < used_; ++i) {
            inPlace_[i] = nullptr;
        }
        used_ = kept;
    }

    Common::Arena* arena_;
    union {
        IAstNode* inPlace_[InPlaceCapacity] = {};
        Common::OrderedSet<IAstNode*>* large_;
    };
    uint32_t used_ = 0;  // in-place slots in use, holes included; LargeMark
    uint32_t count_ = 0; // in-place elements present
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
