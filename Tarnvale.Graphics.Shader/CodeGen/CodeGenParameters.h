#pragma once
// What the translation driver hands to a code generator together with the
// structured program. The referenced objects belong to the translation and
// outlive the code generation.

#include "Tarnvale.Graphics.Shader/TranslationOptions.h"
#include "Tarnvale.Graphics.Shader/Translation/HostCapabilities.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
} // namespace Tarnvale::Graphics::Shader

namespace Tarnvale::Graphics::Shader::StructuredIr {
class ShaderProperties;
} // namespace Tarnvale::Graphics::Shader::StructuredIr

namespace Tarnvale::Graphics::Shader::Translation {
class AttributeUsage;
class ShaderDefinitions;
} // namespace Tarnvale::Graphics::Shader::Translation

namespace Tarnvale::Graphics::Shader::CodeGen {

struct CodeGenParameters {
    const Translation::AttributeUsage& AttributeUsage;
    const Translation::ShaderDefinitions& Definitions;
    // The resource manager's declared resources.
    const StructuredIr::ShaderProperties& Properties;
    Translation::HostCapabilities HostCapabilities;
    IGpuAccessor& GpuAccessor;
    Shader::TargetApi TargetApi;
};

} // namespace Tarnvale::Graphics::Shader::CodeGen
