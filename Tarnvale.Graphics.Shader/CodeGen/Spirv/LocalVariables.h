#pragma once
// LocalVariables: the SPIR-V variable of each local of the function being
// generated, by the local's node.
//
// Every load and store of a local looks it up, which makes this the hottest
// table of the generator. It is an open-addressing table probed linearly,
// like Common::FlatHashMap, but its home slots keep the nodes' address
// order: the structuring allocates a function's locals from its arena about
// in the order the body uses them, so the lookups of a body walk the table
// mostly forward instead of missing the cache at random, as a scattering hash
// would make them do on a large function. The address bits above a window of
// 1 MiB are scattered instead, so that windows far apart in memory do not all
// start at the same slot.
//
// The table is only looked up, never walked, so the address order it keeps
// cannot reach the output.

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
        std::vector<Slot>().swap(slots_);
        mask_ = 0;
        count_ = 0;
    }

    // Room for that many entries in all without growing.
    void Reserve(std::size_t count) {
        std::size_t size = slots_.empty() ? MinimumSlots : slots_.size();
        while (count * 2 > size) {
            size *= 2;
        }
        if (size != slots_.size()) {
            Rehash(size);
        }
    }

    // Adds the entry; a local that is present (or none) raises ArgumentException.
    void Add(Local local, Variable variable) {
        if (local == nullptr) {
            throw Common::ArgumentException("A local variable must have a node.");
        }
        if ((count_ + 1) * 2 > slots_.size()) {
            Grow();
        }
        std::size_t i = Home(local);
        while (slots_[i].Key != nullptr) {
            if (slots_[i].Key == local) {
                throw Common::ArgumentException("An item with the same key has already been added.");
            }
            i = (i + 1) & mask_;
        }
        slots_[i] = Slot{local, variable};
        ++count_;
    }

    // The variable of the local, or null.
    Variable* Find(Local local) noexcept {
        if (count_ == 0 || local == nullptr) {
            return nullptr;
        }
        for (std::size_t i = Home(local);; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.Key == local) {
                return &slot.Value;
            }
            if (slot.Key == nullptr) {
                return nullptr;
            }
        }
    }

    std::size_t Count() const noexcept { return count_; }

private:
    static constexpr std::size_t MinimumSlots = 16;
    // Nodes are at least this far apart, so neighbours get neighbouring slots.
    static constexpr unsigned GranuleBits = 4;
    static constexpr unsigned WindowBits = 20;

    struct Slot {
        Local Key = nullptr;
        Variable Value = nullptr;
    };

    std::size_t Home(Local local) const noexcept {
        const auto address = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(local));
        const uint64_t window = (address >> WindowBits) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>((address >> GranuleBits) + (window >> 32)) & mask_;
    }

    void Grow() { Rehash(slots_.empty() ? MinimumSlots : slots_.size() * 2); }

    void Rehash(std::size_t size) {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        for (const Slot& slot : old) {
            if (slot.Key != nullptr) {
                std::size_t i = Home(slot.Key);
                while (slots_[i].Key != nullptr) {
                    i = (i + 1) & mask_;
                }
                slots_[i] = slot;
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
