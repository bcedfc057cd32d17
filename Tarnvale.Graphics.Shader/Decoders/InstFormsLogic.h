#pragma once
// Instruction-word value types: logic operations and LOP3.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstLopR : InstWord {
    using InstWord::InstWord;
};

struct InstLopI : InstWord {
    using InstWord::InstWord;
};

struct InstLopC : InstWord {
    using InstWord::InstWord;
};

struct InstLop3R : InstWord {
    using InstWord::InstWord;
};

struct InstLop3I : InstWord {
    using InstWord::InstWord;
};

struct InstLop3C : InstWord {
    using InstWord::InstWord;
};

struct InstLop32i : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
