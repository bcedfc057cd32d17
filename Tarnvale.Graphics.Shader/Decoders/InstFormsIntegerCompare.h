#pragma once
// Instruction-word value types: integer compares, condition-code tests and predicate moves.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstCset : InstWord {
    using InstWord::InstWord;
};

struct InstCsetp : InstWord {
    using InstWord::InstWord;
};

struct InstIcmpR : InstWord {
    using InstWord::InstWord;
};

struct InstIcmpI : InstWord {
    using InstWord::InstWord;
};

struct InstIcmpC : InstWord {
    using InstWord::InstWord;
};

struct InstIcmpRc : InstWord {
    using InstWord::InstWord;
};

struct InstIsetR : InstWord {
    using InstWord::InstWord;
};

struct InstIsetI : InstWord {
    using InstWord::InstWord;
};

struct InstIsetC : InstWord {
    using InstWord::InstWord;
};

struct InstIsetpR : InstWord {
    using InstWord::InstWord;
};

struct InstIsetpI : InstWord {
    using InstWord::InstWord;
};

struct InstIsetpC : InstWord {
    using InstWord::InstWord;
};

struct InstP2rR : InstWord {
    using InstWord::InstWord;
};

struct InstP2rI : InstWord {
    using InstWord::InstWord;
};

struct InstP2rC : InstWord {
    using InstWord::InstWord;
};

struct InstPset : InstWord {
    using InstWord::InstWord;
};

struct InstPsetp : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
