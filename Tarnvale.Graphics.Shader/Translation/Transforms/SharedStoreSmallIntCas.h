#pragma once
// SharedStoreSmallIntCas: a store of 8- or 16-bit data to shared memory
// becomes a call of the helper that writes the narrow value into its 32-bit
// word with a compare-and-swap loop.

#include "Tarnvale.Graphics.Shader/FeatureFlags.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

class SharedStoreSmallIntCas {
public:
    using Operation = IntermediateRepresentation::Operation;

    SharedStoreSmallIntCas() = delete;

    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static Operation* RunPass(const TransformContext& context, Operation* operation);
    // Every operation RunPass may change is one of these: stores of bytes
    // and halves to shared memory.
    static bool IsCandidate(const Operation* operation) noexcept;
};

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
