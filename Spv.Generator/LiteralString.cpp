/*
 * Writes, sizes, compares and hashes text operands; WordCount and WriteOperand must agree on the
 * length.
 */
#include "Spv.Generator/LiteralString.h"

#include <limits>

#include "Spv.Generator/BinaryWriter.h"
#include "Spv.Generator/DeterministicHashCode.h"

namespace Spv::Generator {

uint32_t LiteralString::WordCount() const noexcept {
    // Saturates for texts beyond 16 GiB; the instruction rejects anything
    // above 65535 words long before that.
    std::size_t words = value_.size() / 4 + 1;
    if (words > std::numeric_limits<uint32_t>::max()) {
        return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(words);
}

void LiteralString::WriteOperand(BinaryWriter& writer) const {
    for (char c : value_) {
        auto byte = static_cast<unsigned char>(c);
        writer.WriteByte(byte < 0x80 ? byte : static_cast<uint8_t>('?'));
    }
    // Four characters get four zeros and make two words, five get three and also make two,
    // matching size / 4 + 1.
    writer.WriteZeros(4 - value_.size() % 4);
}

bool LiteralString::Equals(const IOperand& other) const noexcept {
    if (other.Kind() != OperandType::String) {
        return false;
    }
    return value_ == static_cast<const LiteralString&>(other).value_;
}

int32_t LiteralString::GetHashCode() const noexcept {
    return DeterministicHashCode::Combine(static_cast<uint32_t>(OperandType::String),
                                          DeterministicHashCode::HashOf(DeterministicHashCode::GetHashCode(value_)));
}

} // namespace Spv::Generator
