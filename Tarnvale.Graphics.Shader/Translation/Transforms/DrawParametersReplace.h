#pragma once
// DrawParametersReplace: notes that a vertex shader reads the draw
// parameters (base vertex, base instance, draw index), which it finds in words
// 400 to 402 of constant buffer 0. The operations are not changed.

#include "Tarnvale.Graphics.Shader/FeatureFlags.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

class DrawParametersReplace {
public:
    using Operation = IntermediateRepresentation::Operation;

    DrawParametersReplace() = delete;

    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static Operation* RunPass(const TransformContext& context, Operation* operation);

    // A source is word 400, 401 or 402 of constant buffer 0.
    static bool HasConstantBufferDrawParameters(const Operation* operation);
};

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
