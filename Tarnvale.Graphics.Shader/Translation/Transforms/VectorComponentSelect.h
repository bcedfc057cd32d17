#pragma once
// VectorComponentSelect: for hosts that cannot index a vector with a dynamic
// component, a constant-buffer load of component k (k not a constant) of a
// vector field becomes one load per component and a chain of selects on k.
// Component 0 is the result for 0 and for any k outside the vector.

#include "Tarnvale.Graphics.Shader/FeatureFlags.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

class VectorComponentSelect {
public:
    using Operation = IntermediateRepresentation::Operation;

    VectorComponentSelect() = delete;

    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static Operation* RunPass(const TransformContext& context, Operation* operation);
    // Every operation RunPass may change is one of these: constant-buffer
    // loads.
    static bool IsCandidate(const Operation* operation) noexcept;
};

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
