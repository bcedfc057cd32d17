#pragma once
// Instruction-word value types: floating-point compares.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstDsetR : InstWord {
    using InstWord::InstWord;
};

struct InstDsetI : InstWord {
    using InstWord::InstWord;
};

struct InstDsetC : InstWord {
    using InstWord::InstWord;
};

struct InstDsetpR : InstWord {
    using InstWord::InstWord;
};

struct InstDsetpI : InstWord {
    using InstWord::InstWord;
};

struct InstDsetpC : InstWord {
    using InstWord::InstWord;
};

struct InstFcmpR : InstWord {
    using InstWord::InstWord;
};

struct InstFcmpI : InstWord {
    using InstWord::InstWord;
};

struct InstFcmpC : InstWord {
    using InstWord::InstWord;
};

struct InstFcmpRc : InstWord {
    using InstWord::InstWord;
};

struct InstFsetR : InstWord {
    using InstWord::InstWord;
};

struct InstFsetI : InstWord {
    using InstWord::InstWord;
};

struct InstFsetC : InstWord {
    using InstWord::InstWord;
};

struct InstFsetpR : InstWord {
    using InstWord::InstWord;
};

struct InstFsetpI : InstWord {
    using InstWord::InstWord;
};

struct InstFsetpC : InstWord {
    using InstWord::InstWord;
};

struct InstHset2R : InstWord {
    using InstWord::InstWord;
};

struct InstHset2I : InstWord {
    using InstWord::InstWord;
};

struct InstHset2C : InstWord {
    using InstWord::InstWord;
};

struct InstHsetp2R : InstWord {
    using InstWord::InstWord;
};

struct InstHsetp2I : InstWord {
    using InstWord::InstWord;
};

struct InstHsetp2C : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
