#pragma once
// LocalVariables: the SPIR-V variable of each local of the function being
// generated, by the local's node.
//
// Every load and store of a local looks it up, which makes this the hottest
// table of the generator. A local that its function declares already knows
// its slot in the function's AstLocalSet, so the table is an array indexed by
// that slot: one lookup is one array access next to the one before it (the
// set keeps the order in which the body first uses its locals), with no hash
// and no probing. Each entry keeps its local as well, so a local of another
// function that has the same slot is told apart.
//
// A local that no function declares (hand-built trees), or whose slot is
// taken by another local of the table, goes to a small open-addressing table
// by address instead. That table is only looked up, never walked, so the
// address order cannot reach the output.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Spv.Generator/Instruction.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {

class LocalVariables {
public:
    using Local = const StructuredIr::AstOperand*;
    using Variable = Spv::Generator::Instruction*;

    // Forgets every entry and releases the storage, which may be that of a
    // much larger earlier function.
    void Clear() noexcept {
        std::vector<Entry>().swap(bySlot_);
        std::vector<Entry>().swap(others_);
        othersMask_ = 0;
        othersCount_ = 0;
        count_ = 0;
    }

    // Room for that many declared locals without growing.
    void Reserve(std::size_t count) { bySlot_.reserve(count); }

    // Adds the entry; a local that is present (or none) raises ArgumentException.
    void Add(Local local, Variable variable) {
        if (local == nullptr) {
            throw Common::ArgumentException("A local variable must have a node.");
        }
        const uint32_t slot = local->DeclaredSlot();
        if (slot != StructuredIr::AstOperand::NoSlot) {
            // Declared locals come in slot order, so this is nearly always
            // one more entry at the end.
            if (slot == bySlot_.size()) {
                bySlot_.push_back(Entry{local, variable});
                ++count_;
                return;
            }
            if (slot > bySlot_.size()) {
                bySlot_.resize(std::size_t{slot} + 1);
            }
            Entry& entry = bySlot_[slot];
            if (entry.Key == local) {
                ThrowDuplicate();
            }
            if (entry.Key == nullptr) {
                entry = Entry{local, variable};
                ++count_;
                return;
            }
        }
        AddOther(local, variable);
        ++count_;
    }

    // The variable of the local, or null.
    Variable* Find(Local local) noexcept {
        if (local == nullptr) {
            return nullptr;
        }
        const uint32_t slot = local->DeclaredSlot();
        if (slot < bySlot_.size() && bySlot_[slot].Key == local) {
            return &bySlot_[slot].Value;
        }
        return othersCount_ != 0 ? FindOther(local) : nullptr;
    }

    std::size_t Count() const noexcept { return count_; }

private:
    static constexpr std::size_t MinimumSlots = 16;
    // Nodes are at least this far apart, so neighbours get neighbouring slots.
    static constexpr unsigned GranuleBits = 4;
    static constexpr unsigned WindowBits = 20;

    struct Entry {
        Local Key = nullptr;
        Variable Value = nullptr;
    };

    [[noreturn]] static void ThrowDuplicate() {
        throw Common::ArgumentException("An item with the same key has already been added.");
    }

    // ---- Locals without a slot of their own: probed linearly by address ----

    std::size_t Home(Local local) const noexcept {
        const auto address = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(local));
        const uint64_t window = (address >> WindowBits) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>((address >> GranuleBits) + (window >> 32)) & othersMask_;
    }

    void AddOther(Local local, Variable variable) {
        if ((othersCount_ + 1) * 2 > others_.size()) {
            Rehash(others_.empty() ? MinimumSlots : others_.size() * 2);
        }
        std::size_t i = Home(local);
        while (others_[i].Key != nullptr) {
            if (others_[i].Key == local) {
                ThrowDuplicate();
            }
            i = (i + 1) & othersMask_;
        }
        others_[i] = Entry{local, variable};
        ++othersCount_;
    }

    Variable* FindOther(Local local) noexcept {
        for (std::size_t i = Home(local);; i = (i + 1) & othersMask_) {
            Entry& entry = others_[i];
            if (entry.Key == local) {
                return &entry.Value;
            }
            if (entry.Key == nullptr) {
                return nullptr;
            }
        }
    }

    void Rehash(std::size_t size) {
        std::vector<Entry> old;
        old.swap(others_);
        others_.assign(size, Entry{});
        othersMask_ = size - 1;
        for (const Entry& entry : old) {
            if (entry.Key != nullptr) {
                std::size_t i = Home(entry.Key);
                while (others_[i].Key != nullptr) {
                    i = (i + 1) & othersMask_;
                }
                others_[i] = entry;
            }
        }
    }

    // Declared locals by slot; a free entry has no key.
    std::vector<Entry> bySlot_;
    std::vector<Entry> others_;
    std::size_t othersMask_ = 0;
    std::size_t othersCount_ = 0;
    std::size_t count_ = 0;
};

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
