#pragma once
// TransformContext: what the optimiser and every transform pass receive for
// one function.
//
// The translation driver builds one per function, after SSA construction, and
// hands it to Optimizer::RunPass and to each transform pass. It only names
// things that live elsewhere (the translation's arena, managers, accessor and
// feature set, the function's blocks); passes rewrite the blocks in place and
// may add helper functions, resources and feature flags through it, but never
// change the record itself.

#include <span>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/FeatureFlags.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation {

class HelperFunctionManager;
class ResourceManager;
class ShaderDefinitions;

struct TransformContext {
    // Generates the helper functions that replacement calls go to.
    Translation::HelperFunctionManager& HelperFunctionManager;
    // The function's blocks in index order.
    std::span<IntermediateRepresentation::BasicBlock* const> Blocks;
    const ShaderDefinitions& Definitions;
    Translation::ResourceManager& ResourceManager;
    IGpuAccessor& GpuAccessor;
    // The translation's one feature set; flags added here are seen by every
    // later pass and function and by the code generators.
    FeatureFlags& UsedFeatures;
    Shader::TargetApi TargetApi;
    Shader::TargetLanguage TargetLanguage;
    ShaderStage Stage;
    // The translation's arena, which owns every operand and operation the
    // passes make.
    Common::Arena& Arena;
};

} // namespace Tarnvale::Graphics::Shader::Translation
