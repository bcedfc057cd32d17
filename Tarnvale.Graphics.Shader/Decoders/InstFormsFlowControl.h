#pragma once
// Instruction-word value types: branches, calls, returns, exits and the synchronisation stack.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstBra : InstWord {
    using InstWord::InstWord;
};

struct InstBrk : InstWord {
    using InstWord::InstWord;
};

struct InstBrx : InstWord {
    using InstWord::InstWord;
};

struct InstCal : InstWord {
    using InstWord::InstWord;
};

struct InstCont : InstWord {
    using InstWord::InstWord;
};

struct InstExit : InstWord {
    using InstWord::InstWord;
};

struct InstKil : InstWord {
    using InstWord::InstWord;
};

struct InstPbk : InstWord {
    using InstWord::InstWord;
};

struct InstPcnt : InstWord {
    using InstWord::InstWord;
};

struct InstRet : InstWord {
    using InstWord::InstWord;
};

struct InstSsy : InstWord {
    using InstWord::InstWord;
};

struct InstSync : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
