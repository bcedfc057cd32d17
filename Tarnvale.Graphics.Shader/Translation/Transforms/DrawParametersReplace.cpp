/*
 * Scans an operation's sources for constant-buffer reads in a fixed range and, on a match, adds
 * one flag to the feature set shared by the whole translation.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/DrawParametersReplace.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::OperandType;

bool DrawParametersReplace::IsEnabled(IGpuAccessor&, ShaderStage stage, TargetLanguage, FeatureFlags) {
    return stage == ShaderStage::Vertex;
}

bool DrawParametersReplace::HasConstantBufferDrawParameters(const Operation* operation) {
    for (const IntermediateRepresentation::Operand* source : operation->Sources()) {
        // The null test comes first because a source slot may be empty, and the type test guards
        // the slot and offset getters, which have a meaning for constant-buffer operands only.
        if (source != nullptr && source->Type == OperandType::ConstantBuffer && source->GetCbufSlot() == 0 &&
            source->GetCbufOffset() >= 400 && source->GetCbufOffset() <= 402) {
            return true;
        }
    }
    return false;
}

DrawParametersReplace::Operation* DrawParametersReplace::RunPass(const TransformContext& context,
                                                                 Operation* operation) {
    if (HasConstantBufferDrawParameters(operation)) {
        context.UsedFeatures |= FeatureFlags::DrawParameters;
    }
    return operation;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
