#pragma once
// Instruction-word value types: video instructions.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstVmad : InstWord {
    using InstWord::InstWord;
};

struct InstVmnmx : InstWord {
    using InstWord::InstWord;
};

struct InstVsetp : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
