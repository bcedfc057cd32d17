#pragma once
// TexturePass: rescales texel fetches and size queries of resolution-scaled
// textures, normalises coordinates of textures queried by size, biases gather
// coordinates for hosts that need it, and lowers constant offsets.

#include "Tarnvale.Graphics.Shader/FeatureFlags.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

class TexturePass {
public:
    using Operation = IntermediateRepresentation::Operation;

    TexturePass() = delete;

    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static Operation* RunPass(const TransformContext& context, Operation* operation);
    // Every operation RunPass may change is one of these: the texture and
    // image operations (which are the operations that hold those codes).
    static bool IsCandidate(const Operation* operation) noexcept;
};

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
