#pragma once
// Instruction-word value types: attribute loads and stores, interpolation and geometry outputs.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstAl2p : InstWord {
    using InstWord::InstWord;
};

struct InstAld : InstWord {
    using InstWord::InstWord;
};

struct InstAst : InstWord {
    using InstWord::InstWord;
};

struct InstIpa : InstWord {
    using InstWord::InstWord;
};

struct InstIsberd : InstWord {
    using InstWord::InstWord;
};

struct InstOutR : InstWord {
    using InstWord::InstWord;
};

struct InstOutI : InstWord {
    using InstWord::InstWord;
};

struct InstOutC : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
