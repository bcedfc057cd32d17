#pragma once
// Hand-built structured programs (the SPIR-V tests' SpirvTestProgram) printed
// by the GLSL generator, and the checks of the text by glslangValidator.

#include <string>

#include "../Spirv/SpirvTestProgram.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl::Testing {

using TestProgram = Spirv::Testing::SpirvTestProgram;

// The whole text of the program.
std::string Generate(TestProgram& program);

// The lines of the entry function's body (between its braces), each without
// its line end and with its indentation.
std::vector<std::string> MainBody(const std::string& text);

// glslangValidator's report on the text for the stage and API (the Vulkan
// text also compiled to SPIR-V and checked by spirv-val); empty when it is
// accepted.
std::string Compile(const std::string& text, ShaderStage stage, TargetApi api);

} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl::Testing
