// NOT BUILT YET: the decoder, the IR passes and the code generators that a
// translation runs through do not exist yet. Until they do, this file is the
// one place where that shows: every translation fails with
// NotImplementedException, so every job reports it honestly instead of
// writing made-up results. Replace both bodies as the driver arrives.

#include "Tarnvale.Graphics.Shader/Translation/Translator.h"

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::Translation {

namespace {

constexpr const char* NotBuiltYet = "Shader translation is not built yet: brimcast cannot decode or translate shaders.";

} // namespace

TranslatorContext Translator::DecodeShader(uint64_t, IGpuAccessor&, TranslationOptions) {
    throw Common::NotImplementedException(NotBuiltYet);
}

ShaderProgram TranslatorContext::Translate(bool) {
    throw Common::NotImplementedException(NotBuiltYet);
}

} // namespace Tarnvale::Graphics::Shader::Translation
