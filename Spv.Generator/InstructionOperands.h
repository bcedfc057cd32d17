#pragma once
// InstructionOperands: the operand list of an instruction, without its result
// type and result id.
//
// The first two operands live inside the instruction: nearly all
// instructions of a shader have at most two, and every inline entry is paid
// for by every pooled instruction. A third moves the list into an overflow
// array (4 entries, doubled whenever it is full) that from then on holds every
// operand; the array's storage is kept when the list is cleared, so a pooled
// instruction that once needed it needs no new allocation when it is reused.
//
// The list also keeps, as operands are added, the total word count of its
// operands and which of its first 16 operands are instructions and which
// integer literals (when the adder says so), so that writing an instruction
// needs neither a second pass over its operands nor a virtual call for the
// common ones. An operand's size and kind never change while an instruction
// refers to it.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "Spv.Generator/IOperand.h"

namespace Spv::Generator {

class InstructionOperands {
public:
    static constexpr uint32_t InlineCapacity = 2;
    // Operands beyond this many are never marked as instructions or literals.
    static constexpr uint32_t MarkedOperands = 16;

    InstructionOperands() = default;
    InstructionOperands(const InstructionOperands&) = delete;
    InstructionOperands& operator=(const InstructionOperands&) = delete;

    // Any operand.
    void Add(const IOperand* operand) { Append(operand, operand->WordCount()); }
    // An operand the caller knows to be an instruction (one word).
    void AddInstruction(const IOperand* operand) {
        Mark(instructions_);
        Append(operand, 1);
    }
    // An operand the caller knows to be an integer literal of that many words.
    void AddLiteral(const IOperand* operand, uint32_t words) {
        Mark(literals_);
        Append(operand, words);
    }

    // Empties the list.
    void Clear() noexcept {
        inline_.fill(nullptr);
        count_ = 0;
        words_ = 0;
        instructions_ = 0;
        literals_ = 0;
    }

    uint32_t Count() const noexcept { return count_; }

    // The sum of the operands' word counts, saturated at UINT32_MAX.
    uint32_t WordCount() const noexcept { return words_; }

    // Bit i set: operand i is an instruction, or an integer literal.
    uint32_t InstructionMask() const noexcept { return instructions_; }
    uint32_t LiteralMask() const noexcept { return literals_; }
    // Every operand is one of the two marked kinds.
    bool AllMarked() const noexcept {
        return count_ <= MarkedOperands && (instructions_ | literals_) == LowBits(count_);
    }

    // The operands, in order, each once.
    std::span<const IOperand* const> AsSpan() const noexcept {
        if (count_ <= InlineCapacity) {
            return {inline_.data(), count_};
        }
        return {overflow_.get(), count_};
    }

    // "(" + items joined with ", " + ")": the first operands as "label: text"
    // for as many labels as there are, the rest as their text alone.
    std::string ToString(std::span<const std::string_view> labels) const;

private:
    static constexpr uint32_t LowBits(uint32_t count) noexcept {
        return count >= 32 ? UINT32_MAX : (uint32_t{1} << count) - 1;
    }

    void Mark(uint16_t& mask) noexcept {
        if (count_ < MarkedOperands) {
            mask = static_cast<uint16_t>(mask | (uint32_t{1} << count_));
        }
    }

    void Append(const IOperand* operand, uint32_t words) {
        if (count_ < InlineCapacity) {
            inline_[count_] = operand;
            ++count_;
        } else {
            AppendToOverflow(operand);
        }
        // Saturates; the instruction rejects anything above 65535 words.
        words_ = words <= UINT32_MAX - words_ ? words_ + words : UINT32_MAX;
    }

    void AppendToOverflow(const IOperand* operand);

    std::array<const IOperand*, InlineCapacity> inline_{};
    std::unique_ptr<const IOperand*[]> overflow_;
    uint32_t overflowCapacity_ = 0;
    uint32_t count_ = 0;
    uint32_t words_ = 0;
    // Sixteen bits each, so that with the two inline slots a pooled
    // instruction takes 64 bytes.
    uint16_t instructions_ = 0;
    uint16_t literals_ = 0;
};

} // namespace Spv::Generator
