#pragma once
// What a caller asks of one translation: the output language, the graphics
// API the output is meant for, and the translation switches.

#include <cstdint>

#include "Tarnvale.Common/Flags.h"

namespace Tarnvale::Graphics::Shader {

enum class TargetLanguage : int32_t {
    Glsl = 0,
    Spirv = 1,
    Arb = 2, // has no code generator; refused at code generation
};

enum class TargetApi : int32_t {
    OpenGL = 0,
    Vulkan = 1,
};

enum class TranslationFlags : int32_t {
    None = 0,
    VertexA = 1,   // emit neither the start-up code nor the vertex return code
    Compute = 2,   // compute shader: no program header
    DebugMode = 4, // a comment before every decoded instruction; debug structuring
};
TARNVALE_FLAGS(TranslationFlags)

struct TranslationOptions {
    Shader::TargetLanguage TargetLanguage = Shader::TargetLanguage::Glsl;
    Shader::TargetApi TargetApi = Shader::TargetApi::OpenGL;
    TranslationFlags Flags = TranslationFlags::None;

    constexpr TranslationOptions() = default;
    constexpr TranslationOptions(Shader::TargetLanguage language, Shader::TargetApi api, TranslationFlags flags)
        : TargetLanguage(language), TargetApi(api), Flags(flags) {}
};

} // namespace Tarnvale::Graphics::Shader
