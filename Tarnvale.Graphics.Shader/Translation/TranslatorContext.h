#pragma once
// The state of one translation between decoding and code generation.

#include "Tarnvale.Graphics.Shader/ShaderProgram.h"

namespace Tarnvale::Graphics::Shader::Translation {

class TranslatorContext {
public:
    // Emits, optimises and structures the decoded shader and generates its
    // code in the options' target language.
    ShaderProgram Translate(bool vertexAsCompute);

private:
    TranslatorContext() = default;
};

} // namespace Tarnvale::Graphics::Shader::Translation
