#pragma once
// The operand kinds of a SPIR-V instruction under construction: another
// instruction (written as its id), an integer or float literal, a string.

#include <cstdint>
#include <string>
#include <string_view>

namespace Spv::Generator {

class BinaryWriter;

#define SPV_GENERATOR_OPERAND_TYPES(X) \
    X(Invalid, 0)                      \
    X(Number, 1)                       \
    X(String, 2)                       \
    X(Instruction, 3)

enum class OperandType : int32_t {
#define SPV_GENERATOR_OPERAND_TYPE_MEMBER(name, value) name = value,
    SPV_GENERATOR_OPERAND_TYPES(SPV_GENERATOR_OPERAND_TYPE_MEMBER)
#undef SPV_GENERATOR_OPERAND_TYPE_MEMBER
};

// Member name of an operand type, or empty for a value without one.
std::string_view OperandTypeName(OperandType type) noexcept;

// Operands are owned elsewhere (by a pool or by the module that made them)
// and are never deleted through this interface.
class IOperand {
public:
    virtual OperandType Kind() const noexcept = 0;

    // Words the operand occupies when written. Not limited to 16 bits: the
    // instruction that holds it checks that its total fits the format.
    virtual uint32_t WordCount() const noexcept = 0;

    virtual void WriteOperand(BinaryWriter& writer) const = 0;

    // True only when both are of the same kind and equal by that kind's rule.
    virtual bool Equals(const IOperand& other) const noexcept = 0;

    // Consistent with Equals; deterministic across runs.
    virtual int32_t GetHashCode() const noexcept = 0;

    // Debug text.
    virtual std::string ToString() const = 0;

protected:
    IOperand() = default;
    IOperand(const IOperand&) = default;
    IOperand& operator=(const IOperand&) = default;
    ~IOperand() = default;
};

} // namespace Spv::Generator
