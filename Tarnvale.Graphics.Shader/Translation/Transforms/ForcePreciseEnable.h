#pragma once
// ForcePreciseEnable: on hosts that compute some float operations at reduced
// precision, marks the add in 1.0 / (x + c) as precise, so that the code
// generators neither contract nor reassociate it: a reciprocal of a sum with a
// constant is sensitive to the add's rounding.

#include "Tarnvale.Graphics.Shader/FeatureFlags.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

class ForcePreciseEnable {
public:
    using Operation = IntermediateRepresentation::Operation;

    ForcePreciseEnable() = delete;

    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static Operation* RunPass(const TransformContext& context, Operation* operation);
};

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
