#pragma once
// Keys of the module's lookup tables. Types are equal by opcode and operands
// (their ids are what deduplication hands out, so they are not compared);
// constants also by the shape of their result type; extended instruction
// sets by name.

#include <cstdint>
#include <string_view>

#include "Spv.Generator/DeterministicHashCode.h"
#include "Spv.Generator/Instruction.h"

namespace Spv::Generator {

struct TypeDeclarationKey {
    const Instruction* Type;

    bool Equals(const TypeDeclarationKey& other) const noexcept {
        return Type->Opcode == other.Type->Opcode && Type->EqualsContent(*other.Type);
    }
    int32_t GetHashCode() const noexcept {
        return DeterministicHashCode::Combine(static_cast<uint32_t>(Type->Opcode),
                                              DeterministicHashCode::HashOf(Type->GetHashCodeContent()));
    }
};

struct ConstantKey {
    const Instruction* Constant;

    bool Equals(const ConstantKey& other) const noexcept {
        return Constant->Opcode == other.Constant->Opcode && Constant->EqualsContent(*other.Constant) &&
               Constant->EqualsResultType(*other.Constant);
    }
    int32_t GetHashCode() const noexcept {
        DeterministicHashCode::Combiner combiner(3);
        combiner.Add(static_cast<uint32_t>(Constant->Opcode));
        combiner.Add(DeterministicHashCode::HashOf(Constant->GetHashCodeContent()));
        combiner.Add(DeterministicHashCode::HashOf(Constant->GetHashCodeResultType()));
        return combiner.Finish();
    }
};

struct DeterministicStringKey {
    std::string_view Name;

    bool Equals(const DeterministicStringKey& other) const noexcept { return Name == other.Name; }
    int32_t GetHashCode() const noexcept { return DeterministicHashCode::GetHashCode(Name); }
};

} // namespace Spv::Generator
