// Passes that are not built yet.
//
// The optimiser and the transform-pass driver call every pass through its
// final interface. The passes whose rewriting does not exist yet are defined
// here and change nothing: the IR they would rewrite goes on as it is. When a
// pass is built, its definitions leave this file for the pass's own; the
// linker reports a pass defined twice or not at all.

#include "Tarnvale.Graphics.Shader/Translation/Optimizations/BindlessElimination.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/BindlessToArray.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/DoubleToFloat.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/GlobalToStorage.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/GeometryToCompute.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/SharedAtomicSignedCas.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/SharedStoreSmallIntCas.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/ShufflePass.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/TexturePass.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/VertexToCompute.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

// Global memory stays global memory.
void GlobalToStorage::RunPass(Common::Arena&, HelperFunctionManager&,
                              std::span<IntermediateRepresentation::BasicBlock* const>, ResourceManager&,
                              IGpuAccessor&, TargetLanguage) {}

// Bindless accesses stay bindless.
void BindlessToArray::RunPass(Common::Arena&, IntermediateRepresentation::BasicBlock*, ResourceManager&,
                              IGpuAccessor&) {}
void BindlessToArray::RunPassOgl(Common::Arena&, IntermediateRepresentation::BasicBlock*, ResourceManager&) {}
void BindlessElimination::RunPass(Common::Arena&, IntermediateRepresentation::BasicBlock*, ResourceManager&,
                                  IGpuAccessor&) {}

// Doubles stay doubles, also on hosts without 64-bit float arithmetic. The
// conversion calls need the helper-function generator.
void DoubleToFloat::RunPass(Common::Arena&, HelperFunctionManager&, IntermediateRepresentation::BasicBlock*) {}
IntermediateRepresentation::Operation* DoubleToFloat::InsertSoftFloat64(Common::Arena&, HelperFunctionManager&,
                                                                       IntermediateRepresentation::Operation* operation) {
    return operation;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

// Texture operations are left unscaled and unnormalised.
bool TexturePass::IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags) {
    return true;
}
TexturePass::Operation* TexturePass::RunPass(const TransformContext&, Operation* operation) {
    return operation;
}

// A vertex or geometry shader keeps its graphics inputs and outputs.
bool VertexToCompute::IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags usedFeatures) {
    return HasFlag(usedFeatures, FeatureFlags::VtgAsCompute);
}
VertexToCompute::Operation* VertexToCompute::RunPass(const TransformContext&, Operation* operation) {
    return operation;
}
bool GeometryToCompute::IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags usedFeatures) {
    return HasFlag(usedFeatures, FeatureFlags::VtgAsCompute);
}
GeometryToCompute::Operation* GeometryToCompute::RunPass(const TransformContext&, Operation* operation) {
    return operation;
}

// Narrow shared stores, signed shared atomics and shuffles stay as they are;
// their replacement calls need the helper-function generator.
bool SharedStoreSmallIntCas::IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags) {
    return false;
}
SharedStoreSmallIntCas::Operation* SharedStoreSmallIntCas::RunPass(const TransformContext&, Operation* operation) {
    return operation;
}
bool SharedAtomicSignedCas::IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags) {
    return false;
}
SharedAtomicSignedCas::Operation* SharedAtomicSignedCas::RunPass(const TransformContext&, Operation* operation) {
    return operation;
}
bool ShufflePass::IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags) {
    return false;
}
ShufflePass::Operation* ShufflePass::RunPass(const TransformContext&, Operation* operation) {
    return operation;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
