#pragma once
// Instruction-word value types: surface loads, stores and atomics.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstSuatomB : InstWord {
    using InstWord::InstWord;
};

struct InstSuatom : InstWord {
    using InstWord::InstWord;
};

struct InstSuatomB2 : InstWord {
    using InstWord::InstWord;
};

struct InstSuatomCasB : InstWord {
    using InstWord::InstWord;
};

struct InstSuatomCas : InstWord {
    using InstWord::InstWord;
};

struct InstSuldDB : InstWord {
    using InstWord::InstWord;
};

struct InstSuldD : InstWord {
    using InstWord::InstWord;
};

struct InstSuldB : InstWord {
    using InstWord::InstWord;
};

struct InstSuld : InstWord {
    using InstWord::InstWord;
};

struct InstSuredB : InstWord {
    using InstWord::InstWord;
};

struct InstSured : InstWord {
    using InstWord::InstWord;
};

struct InstSustDB : InstWord {
    using InstWord::InstWord;
};

struct InstSustD : InstWord {
    using InstWord::InstWord;
};

struct InstSustB : InstWord {
    using InstWord::InstWord;
};

struct InstSust : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
