#pragma once
// Instruction-word value types: half-precision arithmetic.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstHadd2R : InstWord {
    using InstWord::InstWord;
};

struct InstHadd2I : InstWord {
    using InstWord::InstWord;
};

struct InstHadd2C : InstWord {
    using InstWord::InstWord;
};

struct InstHadd232i : InstWord {
    using InstWord::InstWord;
};

struct InstHfma2R : InstWord {
    using InstWord::InstWord;
};

struct InstHfma2I : InstWord {
    using InstWord::InstWord;
};

struct InstHfma2C : InstWord {
    using InstWord::InstWord;
};

struct InstHfma2Rc : InstWord {
    using InstWord::InstWord;
};

struct InstHfma232i : InstWord {
    using InstWord::InstWord;
};

struct InstHmul2R : InstWord {
    using InstWord::InstWord;
};

struct InstHmul2I : InstWord {
    using InstWord::InstWord;
};

struct InstHmul2C : InstWord {
    using InstWord::InstWord;
};

struct InstHmul232i : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
