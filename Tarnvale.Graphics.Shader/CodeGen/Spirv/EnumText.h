#pragma once
// The texts that the code generator's error messages give for enumeration
// values: the member name, or the decimal number when the value is no member.

#include <string>

#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/GpuGraphicsState.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/TextureFormat.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::EnumText {

std::string Of(AggregateType type);
std::string Of(ShaderStage stage);
std::string Of(InputTopology topology);
std::string Of(OutputTopology topology);
std::string Of(TextureFormat format);

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::EnumText
