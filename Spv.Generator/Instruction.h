#pragma once
// Instruction: one SPIR-V instruction under construction, and an operand of
// the instructions that refer to it (written as its id).
//
// Instructions come from a module's GeneratorPool and are re-initialised with
// Set before use; they refer to their result type and operands by plain
// pointers, all of which live at least as long as the pools of the module.
// The id is read only when the module is written, so an instruction can be
// used as an operand before it is bound.

#include <cstdint>
#include <span>
#include <string>

#include "Spv.Generator/IOperand.h"
#include "Spv.Generator/InstructionOperands.h"
#include "Spv.Generator/LiteralInteger.h"
#include "Spv.Generator/LiteralString.h"
#include "Spv.Generator/Specification.h"

namespace Spv::Generator {

class Instruction final : public IOperand {
public:
    // The id of an instruction that is not bound yet or has no result id.
    static constexpr uint32_t InvalidId = 0xFFFFFFFFu;

    // The most words one instruction can have: its word count is 16 bits.
    static constexpr uint32_t MaxWordCount = 0xFFFFu;

    // The result-type instruction, or none.
    Instruction* ResultType = nullptr;
    Specification::Op Opcode = Specification::Op::OpNop;
    uint32_t Id = 0;
    InstructionOperands Operands;

    // Re-initialises a pooled instruction: opcode, id and result type, and an
    // empty operand list.
    void Set(Specification::Op opcode, uint32_t id, Instruction* resultType = nullptr) noexcept {
        Opcode = opcode;
        Id = id;
        ResultType = resultType;
        Operands.Clear();
    }

    // Appends operands in order. A missing (null) operand fails with
    // ArgumentException: it could only be written as garbage. The forms for
    // the concrete operand kinds know the operand's size without asking it.
    void AddOperand(const IOperand* operand) {
        RequireOperand(operand);
        Operands.Add(operand);
    }
    void AddOperand(const Instruction* operand) {
        RequireOperand(operand);
        Operands.AddInstruction(operand);
    }
    void AddOperand(const LiteralInteger* operand) {
        RequireOperand(operand);
        Operands.AddLiteral(operand, operand->WordCount());
    }
    void AddOperand(std::span<IOperand* const> operands);
    void AddOperand(std::span<LiteralInteger* const> operands);
    void AddOperand(std::span<Instruction* const> operands);

    // Opcode word, result type, result id and operands. May exceed
    // MaxWordCount, which Write rejects.
    uint32_t GetTotalWordCount() const noexcept {
        const uint64_t words = uint64_t{1} + (ResultType != nullptr ? 1u : 0u) + (Id != InvalidId ? 1u : 0u) +
                               Operands.WordCount();
        return words > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(words);
    }

    // The whole instruction. Fails with InvalidOperationException when it
    // would exceed MaxWordCount words or refers to an unbound instruction.
    void Write(BinaryWriter& writer) const;

    // Same operand count and pairwise equal operands.
    bool EqualsContent(const Instruction& other) const noexcept;
    // Result types with the same opcode and equal content (ids not compared);
    // both instructions must have a result type.
    bool EqualsResultType(const Instruction& other) const noexcept;
    // Same id, equal result types (or both none) and equal content; the
    // opcode is not compared.
    bool Equals(const Instruction& other) const noexcept;

    int32_t GetHashCodeContent() const noexcept;
    int32_t GetHashCodeResultType() const noexcept;

    OperandType Kind() const noexcept override { return OperandType::Instruction; }
    uint32_t WordCount() const noexcept override { return 1; }
    // The id. Fails with InvalidOperationException when it is not bound.
    void WriteOperand(BinaryWriter& writer) const override;
    bool Equals(const IOperand& other) const noexcept override;
    int32_t GetHashCode() const noexcept override;
    // The result type's text and a blank (if any), the opcode name, then the
    // operand list; e.g. OpTypeInt(Width: Int32 32, Signed: Int32 1).
    std::string ToString() const override;

    // The opcode's name, or its number when it has none.
    std::string OpcodeName() const;

private:
    void RequireOperand(const IOperand* operand) const {
        if (operand == nullptr) {
            ThrowMissingOperand();
        }
    }
    [[noreturn]] void ThrowMissingOperand() const;
    // The id as an operand; fails like WriteOperand when it is not bound.
    uint32_t BoundId() const {
        if (Id == InvalidId) {
            ThrowUnbound();
        }
        return Id;
    }
    [[noreturn]] void ThrowUnbound() const;
    // Write for operand lists of other kinds than instructions and integer literals.
    void WriteOperandByOperand(BinaryWriter& writer, uint32_t words) const;
};

} // namespace Spv::Generator
