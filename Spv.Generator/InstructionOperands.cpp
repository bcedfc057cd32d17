/*
 * Grows the operand list beyond its inline slots and renders it as text. Append comes here once
 * the inline slots are full and adds the operand's words to the total afterwards.
 */
#include "Spv.Generator/InstructionOperands.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "Tarnvale.Common/Exceptions.h"

namespace Spv::Generator {

namespace {

constexpr uint32_t FirstOverflowCapacity = 4;

} // namespace

void InstructionOperands::AppendToOverflow(const IOperand* operand) {
    if (count_ == std::numeric_limits<uint32_t>::max()) {
        throw Tarnvale::Common::InvalidOperationException("An instruction cannot hold any more operands.");
    }
    // The third operand moves the list: the inline entries are copied to the front of the array,
    // which AsSpan reads from then on. An array kept from an earlier use is taken as it is.
    if (count_ == InlineCapacity) {
        if (overflowCapacity_ < FirstOverflowCapacity) {
            overflow_ = std::make_unique<const IOperand*[]>(FirstOverflowCapacity);
            overflowCapacity_ = FirstOverflowCapacity;
        }
        std::copy(inline_.begin(), inline_.end(), overflow_.get());
    } else if (count_ == overflowCapacity_) {
        // The fifth operand finds 4 of 4 entries used and doubles the array to 8; near the top of
        // the range the capacity is capped instead of wrapping.
        const uint32_t capacity = overflowCapacity_ <= std::numeric_limits<uint32_t>::max() / 2
                                      ? overflowCapacity_ * 2
                                      : std::numeric_limits<uint32_t>::max();
        auto grown = std::make_unique<const IOperand*[]>(capacity);
        std::copy(overflow_.get(), overflow_.get() + count_, grown.get());
        overflow_ = std::move(grown);
        overflowCapacity_ = capacity;
    }
    overflow_[count_] = operand;
    ++count_;
}

std::string InstructionOperands::ToString(std::span<const std::string_view> labels) const {
    std::string text = "(";
    std::size_t index = 0;
    for (const IOperand* operand : AsSpan()) {
        if (index != 0) {
            text += ", ";
        }
        // Operands past the last label appear as text alone: one label and two operands give
        // "(Value: a, b)".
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
