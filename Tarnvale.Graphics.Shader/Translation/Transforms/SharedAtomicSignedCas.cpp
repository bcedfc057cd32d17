/*
 * Replaces signed maximum and minimum atomics on shared memory with helper function calls, for
 * compute shaders whose target language is not SPIR-V. RunPass only picks the helper by
 * instruction; the replacement itself is left to ReplaceWithSharedMemoryHelperCall, whose result
 * it returns.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/SharedAtomicSignedCas.h"

#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/SharedMemoryHelperCall.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::StorageKind;

bool SharedAtomicSignedCas::IsEnabled(IGpuAccessor&, ShaderStage stage, TargetLanguage targetLanguage,
                                      FeatureFlags usedFeatures) {
    // Shared memory use is read from the feature flags, so the flag has to be set before this is
    // asked.
    return targetLanguage != TargetLanguage::Spirv && stage == ShaderStage::Compute &&
           HasFlag(usedFeatures, FeatureFlags::SharedMemory);
}

bool SharedAtomicSignedCas::IsCandidate(const Operation* operation) noexcept {
    return operation->StorageKind == StorageKind::SharedMemory &&
           (operation->Inst == Instruction::AtomicMaxS32 || operation->Inst == Instruction::AtomicMinS32);
}

SharedAtomicSignedCas::Operation* SharedAtomicSignedCas::RunPass(const TransformContext& context,
                                                                 Operation* operation) {
    if (operation->StorageKind != StorageKind::SharedMemory || operation->SourcesCount() != 3) {
        return operation;
    }
    // Has no value until one of the two matching branches sets it; the final else returns before
    // it could be read.
    HelperFunctionName name;
    if (operation->Inst == Instruction::AtomicMaxS32) {
        name = HelperFunctionName::SharedAtomicMaxS32;
    } else if (operation->Inst == Instruction::AtomicMinS32) {
        name = HelperFunctionName::SharedAtomicMinS32;
    } else {
        return operation;
    }
    return ReplaceWithSharedMemoryHelperCall(context, operation, name);
}

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
