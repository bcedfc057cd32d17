#pragma once
// SharedAtomicSignedCas: for targets without signed atomic minimum and
// maximum on shared memory, those atomics become calls of helpers that compute
// them with a compare-and-swap loop.

#include "Tarnvale.Graphics.Shader/FeatureFlags.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

class SharedAtomicSignedCas {
public:
    using Operation = IntermediateRepresentation::Operation;

    SharedAtomicSignedCas() = delete;

    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static Operation* RunPass(const TransformContext& context, Operation* operation);
    // Every operation RunPass may change is one of these: signed minimum
    // and maximum atomics on shared memory.
    static bool IsCandidate(const Operation* operation) noexcept;
};

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
