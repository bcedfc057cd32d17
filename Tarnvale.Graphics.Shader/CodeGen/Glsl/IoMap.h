#pragma once
// The GLSL name and type of every input and output variable, and the test for
// the variables that live in the per-vertex blocks of the tessellation and
// geometry stages.

#include <cstdint>
#include <string>
#include <string_view>

#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/Translation/HostCapabilities.h"

namespace Tarnvale::Graphics::Shader::Translation {
class ShaderDefinitions;
}

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {

struct IoVariableName {
    // Empty for an unmapped variable.
    std::string Name;
    AggregateType Type = AggregateType::Invalid;
};

class IoMap {
public:
    IoMap() = delete;

    // A negative location names the whole indexed array of user attributes.
    static IoVariableName GetGlslVariable(const Translation::ShaderDefinitions& definitions,
                                          const Translation::HostCapabilities& hostCapabilities,
                                          IntermediateRepresentation::IoVariable ioVariable, int32_t location,
                                          int32_t component, bool isOutput, bool isPerPatch);

    static bool IsPerVertexBuiltIn(ShaderStage stage, IntermediateRepresentation::IoVariable ioVariable,
                                   bool isOutput);

    static IoVariableName GetFragmentOutputColorVariableName(const Translation::ShaderDefinitions& definitions,
                                                             int32_t location);
    static IoVariableName GetPrimitiveIdVariableName(ShaderStage stage, bool isOutput);
    static IoVariableName GetSubgroupMaskVariableName(bool supportsShaderBallot, std::string_view comparison);
    static IoVariableName GetSubgroupInvocationIdVariableName(bool supportsShaderBallot);
    static IoVariableName GetUserDefinedVariableName(const Translation::ShaderDefinitions& definitions,
                                                     int32_t location, int32_t component, bool isOutput,
                                                     bool isPerPatch);
};

} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl
