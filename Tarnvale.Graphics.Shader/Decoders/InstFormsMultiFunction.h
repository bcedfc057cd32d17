#pragma once
// Instruction-word value types: multi-function operations, range reduction and floating-point minimum/maximum.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstDmnmxR : InstWord {
    using InstWord::InstWord;
};

struct InstDmnmxI : InstWord {
    using InstWord::InstWord;
};

struct InstDmnmxC : InstWord {
    using InstWord::InstWord;
};

struct InstFmnmxR : InstWord {
    using InstWord::InstWord;
};

struct InstFmnmxI : InstWord {
    using InstWord::InstWord;
};

struct InstFmnmxC : InstWord {
    using InstWord::InstWord;
};

struct InstMufu : InstWord {
    using InstWord::InstWord;
};

struct InstRroR : InstWord {
    using InstWord::InstWord;
};

struct InstRroI : InstWord {
    using InstWord::InstWord;
};

struct InstRroC : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
