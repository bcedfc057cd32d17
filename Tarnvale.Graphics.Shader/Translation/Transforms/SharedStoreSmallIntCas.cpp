/*
 * Turns 8- and 16-bit stores to shared memory into helper calls in compute shaders, choosing the
 * helper by storage kind and leaving the rewriting to ReplaceWithSharedMemoryHelperCall.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/SharedStoreSmallIntCas.h"

#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/SharedMemoryHelperCall.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::StorageKind;

bool SharedStoreSmallIntCas::IsEnabled(IGpuAccessor&, ShaderStage stage, TargetLanguage, FeatureFlags usedFeatures) {
    return stage == ShaderStage::Compute && HasFlag(usedFeatures, FeatureFlags::SharedMemory);
}

bool SharedStoreSmallIntCas::IsCandidate(const Operation* operation) noexcept {
    return operation->Inst == Instruction::Store && (operation->StorageKind == StorageKind::SharedMemory8 ||
                                                     operation->StorageKind == StorageKind::SharedMemory16);
}

SharedStoreSmallIntCas::Operation* SharedStoreSmallIntCas::RunPass(const TransformContext& context,
                                                                   Operation* operation) {
    // The rewriting step reads sources 0 to 2 without checking the count, so a store of any other
    // shape has to stop here. IsCandidate does not test the count, so a candidate may still come
    // back unchanged.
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
    // The result is the new call, or the store itself when its memory id is not a constant.
    return ReplaceWithSharedMemoryHelperCall(context, operation, name);
}

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
