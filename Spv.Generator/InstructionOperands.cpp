#include "Spv.Generator/InstructionOperands.h"

#include <limits>

#include "Tarnvale.Common/Exceptions.h"

namespace Spv::Generator {

namespace {

constexpr std::size_t FirstOverflowCapacity = 10;

} // namespace

void InstructionOperands::Add(const IOperand* operand) {
    if (count_ < InlineCapacity) {
        inline_[count_] = operand;
    } else {
        if (count_ == std::numeric_limits<uint32_t>::max()) {
            throw Tarnvale::Common::InvalidOperationException("An instruction cannot hold any more operands.");
        }
        if (count_ == InlineCapacity) {
            overflow_.clear();
            overflow_.reserve(FirstOverflowCapacity);
            overflow_.insert(overflow_.end(), inline_.begin(), inline_.end());
        }
        overflow_.push_back(operand);
    }
    ++count_;
}

void InstructionOperands::Clear() noexcept {
    inline_.fill(nullptr);
    overflow_.clear();
    count_ = 0;
}

std::string InstructionOperands::ToString(std::span<const std::string_view> labels) const {
    std::string text = "(";
    std::size_t index = 0;
    for (const IOperand* operand : AsSpan()) {
        if (index != 0) {
            text += ", ";
        }
        if (index < labels.size()) {
            text += labels[index];
            text += ": ";
        }
        text += operand->ToString();
        ++index;
    }
    text += ")";
    return text;
}

} // namespace Spv::Generator
