#pragma once
// The result of one translation.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Tarnvale.Graphics.Shader/ShaderProgramInfo.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"

namespace Tarnvale::Graphics::Shader {

class ShaderProgram {
public:
    ShaderProgram(ShaderProgramInfo info, TargetLanguage language, std::string code)
        : Info(std::move(info)), Code(std::move(code)), Language(language) {}
    ShaderProgram(ShaderProgramInfo info, TargetLanguage language, std::vector<uint8_t> binaryCode)
        : Info(std::move(info)), BinaryCode(std::move(binaryCode)), Language(language) {}

    ShaderProgramInfo Info;
    std::optional<std::string> Code;               // GLSL source; only for Glsl
    std::optional<std::vector<uint8_t>> BinaryCode; // SPIR-V module; only for Spirv
    TargetLanguage Language;
};

} // namespace Tarnvale::Graphics::Shader
