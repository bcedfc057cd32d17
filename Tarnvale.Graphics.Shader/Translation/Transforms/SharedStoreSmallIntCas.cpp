#include "Tarnvale.Graphics.Shader/Translation/Transforms/SharedStoreSmallIntCas.h"

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;

bool SharedStoreSmallIntCas::IsEnabled(IGpuAccessor&, ShaderStage stage, TargetLanguage, FeatureFlags usedFeatures) {
    return stage == ShaderStage::Compute && HasFlag(usedFeatures, FeatureFlags::SharedMemory);
}

SharedStoreSmallIntCas::Operation* SharedStoreSmallIntCas::RunPass(const TransformContext& context,
                                                                   Operation* operation) {
    if (operation->Inst != Instruction::Store || operation->SourcesCount() != 3) {
        return operation;
    }
    HelperFunctionName name;
    if (operation->StorageKind == StorageKind::SharedMemory8) {
        name = HelperFunctionName::SharedStore8;
    } else if (operation->StorageKind == StorageKind::SharedMemory16) {
        name = HelperFunctionName::SharedStore16;
    } else {
        return operation;
    }
    const Operand* memoryId = operation->GetSource(0);
    if (memoryId->Type != OperandType::Constant) {
        return operation;
    }

    int32_t functionId = context.HelperFunctionManager.GetOrCreateFunctionId(name, memoryId->Value);
    Operand* function = OperandHelper::Constant(context.Arena, functionId);
    Operation* call = Operation::New(context.Arena, Instruction::Call, nullptr,
                                     {function, operation->GetSource(1), operation->GetSource(2)});
    operation->List()->AddBefore(operation, call);
    Optimizations::Utils::DeleteNode(operation);
    return call;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
