#pragma once
// GlobalToStorage: rewrites global-memory accesses whose base address comes
// from a constant buffer into accesses of the storage buffer bound for that
// address, inline or through generated helper functions.

#include <span>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/SweepSchedule.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation {
class HelperFunctionManager;
class ResourceManager;
} // namespace Tarnvale::Graphics::Shader::Translation

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

class GlobalToStorage {
public:
    GlobalToStorage() = delete;

    // Rewrites the function's blocks in place.
    static void RunPass(Common::Arena& arena, HelperFunctionManager& helperFunctionManager,
                        std::span<IntermediateRepresentation::BasicBlock* const> blocks,
                        ResourceManager& resourceManager, IGpuAccessor& gpuAccessor, TargetLanguage targetLanguage);

    // The same for the given candidates only (every operation the pass acts
    // on, in block order, among others; see IsCandidate), flagging in the
    // schedule what it changes. The blocks are the schedule's.
    static void RunPass(Common::Arena& arena, HelperFunctionManager& helperFunctionManager,
                        ResourceManager& resourceManager, IGpuAccessor& gpuAccessor, TargetLanguage targetLanguage,
                        std::span<const SweepSchedule::Found> candidates, SweepSchedule& schedule);

    // An access to global, shared or local memory: the pass looks at no
    // other operation.
    static bool IsCandidate(const IntermediateRepresentation::Operation* operation) noexcept;
};

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
