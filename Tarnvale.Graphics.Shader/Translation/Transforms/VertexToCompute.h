#pragma once
// VertexToCompute: runs a vertex shader as a compute shader: inputs come
// from vertex buffers read as buffer textures, outputs go to a storage buffer
// of vertex records.

#include "Tarnvale.Graphics.Shader/FeatureFlags.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

class VertexToCompute {
public:
    using Operation = IntermediateRepresentation::Operation;

    VertexToCompute() = delete;

    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static Operation* RunPass(const TransformContext& context, Operation* operation);
};

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
