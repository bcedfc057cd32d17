#pragma once
// Instruction-word value types: single- and double-precision add, multiply and fused multiply-add.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstDaddR : InstWord {
    using InstWord::InstWord;
};

struct InstDaddI : InstWord {
    using InstWord::InstWord;
};

struct InstDaddC : InstWord {
    using InstWord::InstWord;
};

struct InstDfmaR : InstWord {
    using InstWord::InstWord;
};

struct InstDfmaI : InstWord {
    using InstWord::InstWord;
};

struct InstDfmaC : InstWord {
    using InstWord::InstWord;
};

struct InstDfmaRc : InstWord {
    using InstWord::InstWord;
};

struct InstDmulR : InstWord {
    using InstWord::InstWord;
};

struct InstDmulI : InstWord {
    using InstWord::InstWord;
};

struct InstDmulC : InstWord {
    using InstWord::InstWord;
};

struct InstFaddR : InstWord {
    using InstWord::InstWord;
};

struct InstFaddI : InstWord {
    using InstWord::InstWord;
};

struct InstFaddC : InstWord {
    using InstWord::InstWord;
};

struct InstFadd32i : InstWord {
    using InstWord::InstWord;
};

struct InstFfmaR : InstWord {
    using InstWord::InstWord;
};

struct InstFfmaI : InstWord {
    using InstWord::InstWord;
};

struct InstFfmaC : InstWord {
    using InstWord::InstWord;
};

struct InstFfmaRc : InstWord {
    using InstWord::InstWord;
};

struct InstFfma32i : InstWord {
    using InstWord::InstWord;
};

struct InstFmulR : InstWord {
    using InstWord::InstWord;
};

struct InstFmulI : InstWord {
    using InstWord::InstWord;
};

struct InstFmulC : InstWord {
    using InstWord::InstWord;
};

struct InstFmul32i : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
