#pragma once
// What an instruction generator produced: the value and its translator type.

#include "Spv.Generator/Instruction.h"
#include "Tarnvale.Graphics.Shader/AggregateType.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {

struct OperationResult {
    // Invalid for an operation without value.
    AggregateType Type = AggregateType::Invalid;
    // Null for an operation without value.
    Spv::Generator::Instruction* Value = nullptr;

    constexpr OperationResult() = default;
    constexpr OperationResult(AggregateType type, Spv::Generator::Instruction* value) : Type(type), Value(value) {}

    // The result of an operation that produces no value.
    static constexpr OperationResult Invalid() { return OperationResult(); }
};

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
