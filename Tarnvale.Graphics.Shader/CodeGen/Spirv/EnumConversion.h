#pragma once
// The SPIR-V execution model of each shader stage.

#include "Spv.Generator/Specification.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::EnumConversion {

// ArgumentException for a value that is no stage.
Spv::Specification::ExecutionModel Convert(ShaderStage stage);

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::EnumConversion
