#pragma once
// LiteralString: a text operand (names, extension and set names), written as
// nul-terminated ASCII padded to whole words.
//
// The literal does not own its text. The module copies the text of every
// string literal it makes into its own storage, so such literals live as long
// as the module; a literal made directly must not outlive the text it views.

#include <cstdint>
#include <string>
#include <string_view>

#include "Spv.Generator/IOperand.h"

namespace Spv::Generator {

class LiteralString final : public IOperand {
public:
    explicit LiteralString(std::string_view value) noexcept : value_(value) {}

    std::string_view Value() const noexcept { return value_; }

    OperandType Kind() const noexcept override { return OperandType::String; }
    // The characters and at least one terminating zero byte, in whole words.
    uint32_t WordCount() const noexcept override;
    // Each character as one byte ("?" for one outside ASCII), then 1 to 4 zero bytes.
    void WriteOperand(BinaryWriter& writer) const override;
    // Ordinal equality of the texts.
    bool Equals(const IOperand& other) const noexcept override;
    int32_t GetHashCode() const noexcept override;
    std::string ToString() const override { return std::string(value_); }

private:
    std::string_view value_;
};

} // namespace Spv::Generator
