/*
 * Holds what the inline code of an instruction hands off: writing mixed operand lists, comparing,
 * hashing, debug text and errors. Write comes here only when some operand is not marked as an
 * instruction or integer literal, and passes on the word count it has already checked. Comparison,
 * hashing and debug text descend through result types and operands, so they need a graph in which
 * no instruction reaches itself.
 */
#include "Spv.Generator/Instruction.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "Spv.Generator/BinaryWriter.h"
#include "Spv.Generator/DeterministicHashCode.h"
#include "Spv.Generator/LiteralInteger.h"
#include "Spv.Generator/OpNames.h"
#include "Tarnvale.Common/Exceptions.h"

namespace Spv::Generator {

namespace {

using Tarnvale::Common::InvalidOperationException;

// Operand labels of the debug text; opcodes not listed have none.
std::span<const std::string_view> OperandLabels(Specification::Op opcode) noexcept {
    // The label arrays are static because the returned span only points at them and is read after
    // this function has returned.
    static constexpr std::array<std::string_view, 1> Value = {"Value"};
    static constexpr std::array<std::string_view, 2> WidthSigned = {"Width", "Signed"};
    static constexpr std::array<std::string_view, 1> Width = {"Width"};
    switch (opcode) {
    case Specification::Op::OpConstant:
        return Value;
    case Specification::Op::OpTypeInt:
        return WidthSigned;
    case Specification::Op::OpTypeFloat:
        return Width;
    default:
        return {};
    }
}

} // namespace

void Instruction::ThrowMissingOperand() const {
    throw Tarnvale::Common::ArgumentException("An operand of " + OpcodeName() + " is missing.");
}

void Instruction::AddOperand(std::span<IOperand* const> operands) {
    for (const IOperand* operand : operands) {
        // The pointer's static type selects the general overload, which leaves the operand
        // unmarked even if it is an instruction; Write then takes the operand-by-operand path. A
        // null entry throws after the entries before it were added.
        AddOperand(operand);
    }
}

void Instruction::AddOperand(std::span<LiteralInteger* const> operands) {
    for (const LiteralInteger* operand : operands) {
        // This overload marks the operand as a literal and records its word count, which keeps the
        // direct path of Write open.
        AddOperand(operand);
    }
}

void Instruction::AddOperand(std::span<Instruction* const> operands) {
    for (const Instruction* operand : operands) {
        AddOperand(operand);
    }
}

std::string Instruction::OpcodeName() const {
    std::string_view name = GetOpName(Opcode);
    if (name.empty()) {
        return std::to_string(static_cast<uint32_t>(Opcode));
    }
    return std::string(name);
}

// The number reported can be the saturated UINT32_MAX rather than the exact count.
void Instruction::ThrowTooLong(uint32_t words) const {
    // The format has 16 bits for the count; a truncated count would make
    // every reader misparse the rest of the module.
    throw InvalidOperationException("Instruction " + OpcodeName() + " has " + std::to_string(words) +
                                    " words, more than the 65535 one instruction can hold.");
}

void Instruction::WriteOperandByOperand(BinaryWriter& writer, uint32_t words) const {
    // The word count goes in the high half and the opcode in the low half: opcode 21 in 4 words
    // gives 0x00040015. The shift loses nothing because Write has rejected counts above 65535.
    writer.WriteUInt32((static_cast<uint32_t>(Opcode) & 0xFFFFu) | (words << 16));
    if (ResultType != nullptr) {
        ResultType->WriteOperand(writer);
    }
    // An instruction without a result id has no word here, and GetTotalWordCount leaves it out
    // under the same condition; the two must stay in step.
    if (Id != InvalidId) {
        writer.WriteUInt32(Id);
    }
    for (const IOperand* operand : Operands.AsSpan()) {
        operand->WriteOperand(writer);
    }
}

void Instruction::WriteOperand(BinaryWriter& writer) const {
    writer.WriteUInt32(BoundId());
}

void Instruction::ThrowUnbound() const {
    // The opcode selects the hint, since variables and labels are bound by different calls.
    if (Opcode == Specification::Op::OpVariable) {
        throw InvalidOperationException(
            "Id wasn't bound to the module, please make sure to call AddLocalVariable or AddGlobalVariable");
    }
    if (Opcode == Specification::Op::OpLabel) {
        throw InvalidOperationException("Id wasn't bound to the module, please make sure to call AddLabel");
    }
    throw InvalidOperationException("Internal error");
}

bool Instruction::EqualsContent(const Instruction& other) const noexcept {
    std::span<const IOperand* const> mine = Operands.AsSpan();
    std::span<const IOperand* const> theirs = other.Operands.AsSpan();
    if (mine.size() != theirs.size()) {
        return false;
    }
    for (std::size_t i = 0; i < mine.size(); ++i) {
        // Operands that are instructions are compared with Equals, so their ids count here even
        // where the id of the outer instruction is left out.
        if (!mine[i]->Equals(*theirs[i])) {
            return false;
        }
    }
    return true;
}

bool Instruction::EqualsResultType(const Instruction& other) const noexcept {
    if (ResultType == nullptr || other.ResultType == nullptr) {
        // With at least one side null, the pointers are equal only if both are null.
        return ResultType == other.ResultType;
    }
    return ResultType->Opcode == other.ResultType->Opcode && ResultType->EqualsContent(*other.ResultType);
}

bool Instruction::Equals(const Instruction& other) const noexcept {
    // Two instructions that are both still unbound share InvalidId and go on to the comparison of
    // their content.
    if (Id != other.Id) {
        return false;
    }
    if ((ResultType == nullptr) != (other.ResultType == nullptr)) {
        return false;
    }
    if (ResultType != nullptr && !ResultType->Equals(*other.ResultType)) {
        return false;
    }
    return EqualsContent(other);
}

bool Instruction::Equals(const IOperand& other) const noexcept {
    if (other.Kind() != OperandType::Instruction) {
        return false;
    }
    // The cast relies on this final class being what reports the Instruction kind.
    return Equals(static_cast<const Instruction&>(other));
}

int32_t Instruction::GetHashCodeContent() const noexcept {
    std::span<const IOperand* const> operands = Operands.AsSpan();
    DeterministicHashCode::Combiner combiner(operands.size());
    for (const IOperand* operand : operands) {
        combiner.Add(DeterministicHashCode::HashOf(operand->GetHashCode()));
    }
    return combiner.Finish();
}

// Covers what EqualsResultType compares, the opcode and content of the result type, and leaves out
// its id.
int32_t Instruction::GetHashCodeResultType() const noexcept {
    if (ResultType == nullptr) {
        return 0;
    }
    return DeterministicHashCode::Combine(static_cast<uint32_t>(ResultType->Opcode),
                                          DeterministicHashCode::HashOf(ResultType->GetHashCodeContent()));
}

int32_t Instruction::GetHashCode() const noexcept {
    uint32_t resultTypeHash = ResultType != nullptr ? DeterministicHashCode::HashOf(ResultType->GetHashCode()) : 0;
    // The id is part of the hash, so binding an instruction or adding operands later changes the
    // value; a table keyed by it must not hold the instruction across such a change.
    return DeterministicHashCode::Combine(static_cast<uint32_t>(Opcode), Id, resultTypeHash,
                                          DeterministicHashCode::HashOf(GetHashCodeContent()));
}

std::string Instruction::ToString() const {
    std::string text;
    if (ResultType != nullptr) {
        text = ResultType->ToString();
        text += ' ';
    }
    text += OpcodeName();
    text += Operands.ToString(OperandLabels(Opcode));
    return text;
}

} // namespace Spv::Generator
