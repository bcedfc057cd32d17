#include "Tarnvale.Graphics.Shader/Translation/Transforms/SharedAtomicSignedCas.h"

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;

bool SharedAtomicSignedCas::IsEnabled(IGpuAccessor&, ShaderStage stage, TargetLanguage targetLanguage,
                                      FeatureFlags usedFeatures) {
    return targetLanguage != TargetLanguage::Spirv && stage == ShaderStage::Compute &&
           HasFlag(usedFeatures, FeatureFlags::SharedMemory);
}

SharedAtomicSignedCas::Operation* SharedAtomicSignedCas::RunPass(const TransformContext& context,
                                                                 Operation* operation) {
    if (operation->StorageKind != StorageKind::SharedMemory || operation->SourcesCount() != 3) {
        return operation;
    }
    HelperFunctionName name;
    if (operation->Inst == Instruction::AtomicMaxS32) {
        name = HelperFunctionName::SharedAtomicMaxS32;
    } else if (operation->Inst == Instruction::AtomicMinS32) {
        name = HelperFunctionName::SharedAtomicMinS32;
    } else {
        return operation;
    }
    const Operand* memoryId = operation->GetSource(0);
    if (memoryId->Type != OperandType::Constant) {
        return operation;
    }

    int32_t functionId = context.HelperFunctionManager.GetOrCreateFunctionId(name, memoryId->Value);
    Operand* function = OperandHelper::Constant(context.Arena, functionId);
    Operand* dest = operation->Dest();
    Operation* call = Operation::New(context.Arena, Instruction::Call, dest,
                                     {function, operation->GetSource(1), operation->GetSource(2)});
    operation->List()->AddBefore(operation, call);
    Optimizations::Utils::DeleteNode(operation);
    return call;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
