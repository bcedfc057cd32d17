#pragma once
// Instruction-word value types: loads, stores and atomics on memory.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstAtom : InstWord {
    using InstWord::InstWord;
};

struct InstAtoms : InstWord {
    using InstWord::InstWord;
};

struct InstLdc : InstWord {
    using InstWord::InstWord;
};

struct InstLdg : InstWord {
    using InstWord::InstWord;
};

struct InstLdl : InstWord {
    using InstWord::InstWord;
};

struct InstLds : InstWord {
    using InstWord::InstWord;
};

struct InstRed : InstWord {
    using InstWord::InstWord;
};

struct InstStg : InstWord {
    using InstWord::InstWord;
};

struct InstStl : InstWord {
    using InstWord::InstWord;
};

struct InstSts : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
