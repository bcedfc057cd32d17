#pragma once
// AstLocalSet: the local variables a function declares, in the order they
// were first added, without duplicates.
//
// A large function declares tens of thousands of locals, and every one is
// added once and looked up on removal; a hash index over them would cost a
// cache miss per local. Instead each operand remembers its slot in the set
// that declares it, so membership is one comparison. An operand is declared
// by one function only: adding it to a second set raises
// InvalidOperationException. Removing an element while iterating is safe
// (the slot becomes a hole the iterator skips); adding one may move the
// storage and invalidates iterators.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Common/OrderedSet.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

class AstLocalSet {
public:
    using Iterator = Common::OrderedSet<AstOperand*>::Iterator;

    AstLocalSet() = default;
    AstLocalSet(const AstLocalSet&) = delete;
    AstLocalSet& operator=(const AstLocalSet&) = delete;

    // Adds the local at the end; false when it is already present.
    bool Add(AstOperand* local) {
        if (local == nullptr) {
            throw Common::ArgumentException("An ordered set cannot hold a null element.");
        }
        if (Contains(local)) {
            return false;
        }
        if (local->declaredSlot_ != AstOperand::NotDeclared) {
            throw Common::InvalidOperationException("The local is already declared by another function.");
        }
        if (slots_.size() == slots_.capacity() && slots_.size() - count_ >= slots_.size() / 2 &&
            slots_.size() != count_) {
            Compact();
        }
        if (slots_.size() >= AstOperand::NotDeclared) {
            throw std::bad_alloc();
        }
        local->declaredSlot_ = static_cast<uint32_t>(slots_.size());
        slots_.push_back(local);
        ++count_;
        return true;
    }

    // Removes the local; false when it was not present.
    bool Remove(AstOperand* local) {
        if (!Contains(local)) {
            return false;
        }
        slots_[local->declaredSlot_] = nullptr;
        local->declaredSlot_ = AstOperand::NotDeclared;
        if (--count_ == 0) {
            slots_.clear();
        }
        return true;
    }

    bool Contains(const AstOperand* local) const noexcept {
        return local != nullptr && local->declaredSlot_ < slots_.size() && slots_[local->declaredSlot_] == local;
    }
    // Whether some set declares the local; unlike Contains it reads only the
    // operand, not the set's storage.
    static bool IsDeclared(const AstOperand& local) noexcept { return local.declaredSlot_ != AstOperand::NotDeclared; }

    std::size_t Count() const noexcept { return count_; }
    bool Empty() const noexcept { return count_ == 0; }

    // The first local in order; the set must not be empty.
    AstOperand* First() const {
        for (AstOperand* local : slots_) {
            if (local != nullptr) {
                return local;
            }
        }
        throw Common::InvalidOperationException("Sequence contains no elements");
    }

    // A copy of the locals in order, for loops that change the set.
    std::vector<AstOperand*> ToVector() const {
        std::vector<AstOperand*> copy;
        copy.reserve(count_);
        for (AstOperand* local : *this) {
            copy.push_back(local);
        }
        return copy;
    }

    Iterator begin() const { return Iterator(slots_.data(), slots_.data() + slots_.size()); }
    Iterator end() const { return Iterator(slots_.data() + slots_.size(), slots_.data() + slots_.size()); }

private:
    // Closes the holes left by removals, keeping the order.
    void Compact() noexcept {
        std::size_t kept = 0;
        for (AstOperand* local : slots_) {
            if (local != nullptr) {
                local->declaredSlot_ = static_cast<uint32_t>(kept);
                slots_[kept++] = local;
            }
        }
        slots_.resize(kept);
    }

    std::vector<AstOperand*> slots_;
    std::size_t count_ = 0;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
