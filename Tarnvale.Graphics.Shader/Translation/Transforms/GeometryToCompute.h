#pragma once
// GeometryToCompute: runs a geometry shader as a compute shader: inputs come
// from the vertex records the vertex stage wrote, emitted vertices and
// primitives go to storage buffers of vertices and indices.

#include "Tarnvale.Graphics.Shader/FeatureFlags.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

class GeometryToCompute {
public:
    using Operation = IntermediateRepresentation::Operation;

    GeometryToCompute() = delete;

    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static Operation* RunPass(const TransformContext& context, Operation* operation);
};

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
