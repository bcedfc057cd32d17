#pragma once
// ShufflePass: every subgroup shuffle with a clamp and segment mask becomes a
// call of the helper built for the host's subgroup size, which reports
// whether the source lane was in range through its output argument.

#include "Tarnvale.Graphics.Shader/FeatureFlags.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

class ShufflePass {
public:
    using Operation = IntermediateRepresentation::Operation;

    ShufflePass() = delete;

    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static Operation* RunPass(const TransformContext& context, Operation* operation);
    // Every operation RunPass may change is one of these: the shuffles.
    static bool IsCandidate(const Operation* operation) noexcept;
};

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
