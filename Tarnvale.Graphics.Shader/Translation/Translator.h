#pragma once
// The front of a translation: reads a shader through its GPU accessor and
// decodes it into a TranslatorContext, whose Translate produces the program.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"
#include "Tarnvale.Graphics.Shader/Translation/TranslatorContext.h"

namespace Tarnvale::Graphics::Shader::Translation::Translator {

// Decodes the shader at a byte address of the accessor's code (the tool uses
// 0). The accessor must outlive the returned context.
TranslatorContext DecodeShader(uint64_t address, IGpuAccessor& gpuAccessor, TranslationOptions options);

} // namespace Tarnvale::Graphics::Shader::Translation::Translator
