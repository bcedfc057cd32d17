/*
 * Swaps one shared-memory operation for a helper call at the same place in its list; the caller
 * has already chosen the helper and must pass an operation with at least three sources.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/SharedMemoryHelperCall.h"

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;

Operation* ReplaceWithSharedMemoryHelperCall(const TransformContext& context, Operation* operation,
                                             HelperFunctionName name) {
    const Operand* memoryId = operation->GetSource(0);
    if (memoryId->Type != OperandType::Constant) {
        return operation;
    }

    // The memory id selects the function instead of being passed to it, so the call's arguments
    // are only the offset and the value.
    int32_t functionId = context.HelperFunctionManager.GetOrCreateFunctionId(name, memoryId->Value);
    Operand* function = OperandHelper::Constant(context.Arena, functionId);
    Operation* call = Operation::New(context.Arena, Instruction::Call, operation->Dest(),
                                     {function, operation->GetSource(1), operation->GetSource(2)});
    // The call is linked in before the deletion because the old operation is the anchor for its
    // position.
    operation->List()->AddBefore(operation, call);
    Optimizations::Utils::DeleteNode(operation);
    return call;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
