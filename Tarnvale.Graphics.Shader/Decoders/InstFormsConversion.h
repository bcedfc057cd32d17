#pragma once
// Instruction-word value types: conversions between integer and floating-point formats.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstF2fR : InstWord {
    using InstWord::InstWord;
};

struct InstF2fI : InstWord {
    using InstWord::InstWord;
};

struct InstF2fC : InstWord {
    using InstWord::InstWord;
};

struct InstF2iR : InstWord {
    using InstWord::InstWord;
};

struct InstF2iI : InstWord {
    using InstWord::InstWord;
};

struct InstF2iC : InstWord {
    using InstWord::InstWord;
};

struct InstI2fR : InstWord {
    using InstWord::InstWord;
};

struct InstI2fI : InstWord {
    using InstWord::InstWord;
};

struct InstI2fC : InstWord {
    using InstWord::InstWord;
};

struct InstI2iR : InstWord {
    using InstWord::InstWord;
};

struct InstI2iI : InstWord {
    using InstWord::InstWord;
};

struct InstI2iC : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
