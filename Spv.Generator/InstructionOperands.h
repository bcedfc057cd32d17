#pragma once
// InstructionOperands: the operand list of an instruction, without its result
// type and result id.
//
// The first five operands live inside the instruction. A sixth moves the list
// into an overflow array that from then on holds every operand; the array's
// storage is kept when the list is cleared, so a pooled instruction that once
// needed it needs no new allocation when it is reused.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Spv.Generator/IOperand.h"

namespace Spv::Generator {

class InstructionOperands {
public:
    static constexpr uint32_t InlineCapacity = 5;

    void Add(const IOperand* operand);

    // Empties the list.
    void Clear() noexcept;

    uint32_t Count() const noexcept { return count_; }

    // The operands, in order, each once.
    std::span<const IOperand* const> AsSpan() const noexcept {
        if (count_ <= InlineCapacity) {
            return {inline_.data(), count_};
        }
        return {overflow_.data(), overflow_.size()};
    }

    // "(" + items joined with ", " + ")": the first operands as "label: text"
    // for as many labels as there are, the rest as their text alone.
    std::string ToString(std::span<const std::string_view> labels) const;

private:
    std::array<const IOperand*, InlineCapacity> inline_{};
    std::vector<const IOperand*> overflow_;
    uint32_t count_ = 0;
};

} // namespace Spv::Generator
