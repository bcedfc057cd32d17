#pragma once
// Instruction-word value types: moves, selects and special registers.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstMovR : InstWord {
    using InstWord::InstWord;
};

struct InstMovI : InstWord {
    using InstWord::InstWord;
};

struct InstMovC : InstWord {
    using InstWord::InstWord;
};

struct InstMov32i : InstWord {
    using InstWord::InstWord;
};

struct InstR2pR : InstWord {
    using InstWord::InstWord;
};

struct InstR2pI : InstWord {
    using InstWord::InstWord;
};

struct InstR2pC : InstWord {
    using InstWord::InstWord;
};

struct InstS2r : InstWord {
    using InstWord::InstWord;
};

struct InstSelR : InstWord {
    using InstWord::InstWord;
};

struct InstSelI : InstWord {
    using InstWord::InstWord;
};

struct InstSelC : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
