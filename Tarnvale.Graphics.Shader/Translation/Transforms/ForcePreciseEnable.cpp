/*
 * Matches its pattern backwards from the divide: it checks for a reciprocal, follows the divisor
 * to the operation that defines it, and marks that add in place while returning the divide
 * unchanged.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/ForcePreciseEnable.h"

#include <bit>

#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandType;

bool ForcePreciseEnable::IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage, FeatureFlags) {
    return stage == ShaderStage::Fragment && gpuAccessor.QueryHostReducedPrecision();
}

ForcePreciseEnable::Operation* ForcePreciseEnable::RunPass(const TransformContext&, Operation* operation) {
    if (operation->Inst != (Instruction::Divide | Instruction::FP32) || operation->SourcesCount() != 2) {
        return operation;
    }
    const IntermediateRepresentation::Operand* dividend = operation->GetSource(0);
    const IntermediateRepresentation::Operand* divisor = operation->GetSource(1);
    // Value holds raw bits, so it is reinterpreted as a float: only 0x3F800000 passes. A divisor
    // without a defining node has no add to mark.
    if (dividend->Type != OperandType::Constant || std::bit_cast<float>(dividend->Value) != 1.0f ||
        divisor->AssigningNode == nullptr) {
        return operation;
    }
    Operation* add = divisor->AssigningNode->AsOperation();
    // AsOperation gives null when the defining node is not an operation, such as a phi node.
    if (add != nullptr && add->Inst == (Instruction::Add | Instruction::FP32) && add->SourcesCount() == 2 &&
        add->GetSource(1)->Type == OperandType::Constant) {
        add->ForcePrecise = true;
    }
    return operation;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
