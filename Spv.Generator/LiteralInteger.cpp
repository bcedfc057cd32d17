/*
 * Makes numeric literals from a pool and writes, compares and hashes them by their stored bits. A
 * conversion goes through the pool installed for its own thread, so SetCurrentPool must come first
 * on that thread; FromPool skips that lookup.
 */
#include "Spv.Generator/LiteralInteger.h"

#include "Spv.Generator/BinaryWriter.h"
#include "Spv.Generator/DeterministicHashCode.h"
#include "Tarnvale.Common/Exceptions.h"

namespace Spv::Generator {

namespace {

thread_local GeneratorPool<LiteralInteger>* currentPool = nullptr;

} // namespace

std::string_view LiteralInteger::IntegerTypeName(IntegerType type) noexcept {
    switch (type) {
#define SPV_GENERATOR_INTEGER_TYPE_NAME(name, value) \
    case IntegerType::name:                          \
        return #name;
        SPV_GENERATOR_INTEGER_TYPES(SPV_GENERATOR_INTEGER_TYPE_NAME)
#undef SPV_GENERATOR_INTEGER_TYPE_NAME
    }
    return {};
}

GeneratorPool<LiteralInteger>* LiteralInteger::CurrentPool() noexcept {
    return currentPool;
}

void LiteralInteger::SetCurrentPool(GeneratorPool<LiteralInteger>* pool) noexcept {
    currentPool = pool;
}

LiteralInteger* LiteralInteger::FromPool(GeneratorPool<LiteralInteger>& pool, uint64_t data, IntegerType type,
                                         uint16_t wordCount) {
    // A rewound pool hands out used objects, so every field is overwritten here.
    LiteralInteger* literal = pool.Allocate();
    literal->data_ = data;
    literal->dataType_ = type;
    literal->wordCount_ = wordCount;
    return literal;
}

LiteralInteger* LiteralInteger::FromCurrentPool(uint64_t data, IntegerType type, uint16_t wordCount) {
    if (currentPool == nullptr) {
        throw Tarnvale::Common::InvalidOperationException(
            "No literal pool is installed on this thread: literals can only be made while a module is being built.");
    }
    return FromPool(*currentPool, data, type, wordCount);
}

void LiteralInteger::WriteOperand(BinaryWriter& writer) const {
    writer.WriteUInt32(static_cast<uint32_t>(data_));
    // The low word goes first: the double 1.0, 0x3FF0000000000000, is written as 0 and then
    // 0x3FF00000. A one-word literal drops the upper half, which for a negative Int32 is only its
    // sign extension.
    if (wordCount_ == 2) {
        writer.WriteUInt32(static_cast<uint32_t>(data_ >> 32));
    }
}

bool LiteralInteger::Equals(const IOperand& other) const noexcept {
    if (other.Kind() != OperandType::Number) {
        return false;
    }
    const auto& literal = static_cast<const LiteralInteger&>(other);
    return dataType_ == literal.dataType_ && data_ == literal.data_;
}

int32_t LiteralInteger::GetHashCode() const noexcept {
    // The kind is left out of the hash, so Int32 1 and UInt32 1 collide and Equals tells them
    // apart; equal literals still hash alike.
    return DeterministicHashCode::Combine(static_cast<uint32_t>(OperandType::Number),
                                          DeterministicHashCode::HashOf(data_));
}

std::string LiteralInteger::ToString() const {
    std::string text(IntegerTypeName(dataType_));
    text += ' ';
    // The bits print unsigned, so Int32 -1 reads "Int32 18446744073709551615".
    text += std::to_string(data_);
    return text;
}

} // namespace Spv::Generator
