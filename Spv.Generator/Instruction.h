#pragma once
// Instruction: one SPIR-V instruction under construction, and an operand of
// the instructions that refer to it (written as its id).
//
// Instructions come from a module's GeneratorPool and are re-initialised with
// Set before use; they refer to their result type and operands by plain
// pointers, all of which live at least as long as the pools of the module.
// The id is read only when the module is written, so an instruction can be
// used as an operand before it is bound.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "Spv.Generator/BinaryWriter.h"
#include "Spv.Generator/IOperand.h"
#include "Spv.Generator/InstructionOperands.h"
#include "Spv.Generator/LiteralInteger.h"
#include "Spv.Generator/LiteralString.h"
#include "Spv.Generator/Prefetch.h"
#include "Spv.Generator/Specification.h"

namespace Spv::Generator {

// One cache line per instruction: a module is written by walking every
// instruction and reading the ids of its operands, and on a large module
// neither the instructions nor the pools they live in fit in the cache, so an
// instruction that straddled two lines would cost two misses instead of one.
class alignas(64) Instruction final : public IOperand {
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
    // Inline, as the module writes every instruction through it.
    void Write(BinaryWriter& writer) const {
        const uint32_t words = GetTotalWordCount();
        if (words > MaxWordCount) {
            ThrowTooLong(words);
        }
        if (!Operands.AllMarked()) {
            WriteOperandByOperand(writer, words);
            return;
        }
        // Only instructions and integer literals: the words are put straight
        // into the buffer. A reference to an unbound instruction fails as it
        // is met, leaving the words written so far, like the writes one by
        // one would.
        uint8_t* out = writer.Append(std::size_t{words} * 4);
        PutWord(out, (static_cast<uint32_t>(Opcode) & 0xFFFFu) | (words << 16));
        if (ResultType != nullptr) {
            PutWord(out, ResultType->BoundId());
        }
        if (Id != InvalidId) {
            PutWord(out, Id);
        }
        uint32_t instructions = Operands.InstructionMask();
        for (const IOperand* operand : Operands.AsSpan()) {
            if ((instructions & 1u) != 0) {
                PutWord(out, static_cast<const Instruction*>(operand)->BoundId());
            } else {
                const auto* literal = static_cast<const LiteralInteger*>(operand);
                PutWord(out, static_cast<uint32_t>(literal->Data()));
                if (literal->WordCount() == 2) {
                    PutWord(out, static_cast<uint32_t>(literal->Data() >> 32));
                }
            }
            instructions >>= 1;
        }
    }

    // Asks early for what Write will read of the instructions this one
    // refers to: its result type and its operands, or the array that holds
    // them. Reads the instruction itself, which should be at hand already.
    void PrefetchOperands() const noexcept {
        Prefetch(ResultType);
        const std::span<const IOperand* const> operands = Operands.AsSpan();
        if (operands.size() > InstructionOperands::InlineCapacity) {
            Prefetch(operands.data());
            return;
        }
        for (const IOperand* operand : operands) {
            Prefetch(operand);
        }
    }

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
    [[noreturn]] void ThrowTooLong(uint32_t words) const;
    // One little-endian word at out, which moves past it.
    static void PutWord(uint8_t*& out, uint32_t word) noexcept {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, &word, 4);
        } else {
            out[0] = static_cast<uint8_t>(word);
            out[1] = static_cast<uint8_t>(word >> 8);
            out[2] = static_cast<uint8_t>(word >> 16);
            out[3] = static_cast<uint8_t>(word >> 24);
        }
        out += 4;
    }
    // Write for operand lists of other kinds than instructions and integer literals.
    void WriteOperandByOperand(BinaryWriter& writer, uint32_t words) const;
};

static_assert(sizeof(Instruction) == 64, "an instruction fills one cache line, no more");

} // namespace Spv::Generator
