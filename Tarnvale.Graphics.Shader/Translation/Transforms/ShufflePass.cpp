/*
 * Replaces subgroup shuffles by calls of a helper function chosen by shuffle kind and host
 * subgroup size. RunPass first settles the helper's name and checks the operation's shape, then
 * moves the operands to a call in the same place and deletes the shuffle. A shuffle has two
 * results but the call has one destination, so the second result travels as the last argument.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/ShufflePass.h"

#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;

bool ShufflePass::IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags usedFeatures) {
    return HasFlag(usedFeatures, FeatureFlags::Shuffle);
}

bool ShufflePass::IsCandidate(const Operation* operation) noexcept {
    return operation->Inst == Instruction::Shuffle || operation->Inst == Instruction::ShuffleDown ||
           operation->Inst == Instruction::ShuffleUp || operation->Inst == Instruction::ShuffleXor;
}

ShufflePass::Operation* ShufflePass::RunPass(const TransformContext& context, Operation* operation) {
    HelperFunctionName name;
    switch (operation->Inst) {
    case Instruction::Shuffle:
        name = HelperFunctionName::Shuffle;
        break;
    case Instruction::ShuffleDown:
        name = HelperFunctionName::ShuffleDown;
        break;
    case Instruction::ShuffleUp:
        name = HelperFunctionName::ShuffleUp;
        break;
    case Instruction::ShuffleXor:
        name = HelperFunctionName::ShuffleXor;
        break;
    default:
        return operation;
    }
    // Nothing has been changed yet at this point, so an operation of another shape can be returned
    // as it stands.
    if (operation->SourcesCount() != 3 || operation->DestsCount() != 2) {
        return operation;
    }

    int32_t subgroupSize = context.GpuAccessor.QueryHostSubgroupSize();
    int32_t functionId = context.HelperFunctionManager.GetOrCreateShuffleFunctionId(name, subgroupSize);

    Operand* value = operation->GetDest(0);
    Operand* inRange = operation->GetDest(1);
    if (inRange == nullptr) {
        // The call still needs somewhere to write the flag.
        inRange = OperandHelper::LocalVariable(context.Arena);
    }
    // Both destinations are fetched above because this takes the result away from the shuffle,
    // leaving the call as the one operation that assigns it.
    operation->SetDest(nullptr);
    Operand* function = OperandHelper::Constant(context.Arena, functionId);
    Operation* call = Operation::New(context.Arena, Instruction::Call, value,
                                     {function, operation->GetSource(0), operation->GetSource(1),
                                      operation->GetSource(2), inRange});
    // The call writes the lane-valid flag through its output argument.
    if (inRange->IsLocal()) {
        // The flag stands among the call's sources, so its assigning node has to be set by hand
        // for later code to find where the value comes from.
        inRange->AssigningNode = call;
    }
    operation->List()->AddBefore(operation, call);
    Optimizations::Utils::DeleteNode(operation);
    return call;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
