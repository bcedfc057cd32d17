#pragma once
// Instruction-word value types: warp votes and shuffles, barriers and miscellaneous instructions.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstBar : InstWord {
    using InstWord::InstWord;
};

struct InstDepbar : InstWord {
    using InstWord::InstWord;
};

struct InstFswzadd : InstWord {
    using InstWord::InstWord;
};

struct InstMembar : InstWord {
    using InstWord::InstWord;
};

struct InstNop : InstWord {
    using InstWord::InstWord;
};

struct InstShfl : InstWord {
    using InstWord::InstWord;
};

struct InstVote : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
