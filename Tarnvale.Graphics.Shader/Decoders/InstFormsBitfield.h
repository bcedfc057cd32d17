#pragma once
// Instruction-word value types: bitfields, shifts, bit counts and integer minimum/maximum.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstBfeR : InstWord {
    using InstWord::InstWord;
};

struct InstBfeI : InstWord {
    using InstWord::InstWord;
};

struct InstBfeC : InstWord {
    using InstWord::InstWord;
};

struct InstBfiR : InstWord {
    using InstWord::InstWord;
};

struct InstBfiI : InstWord {
    using InstWord::InstWord;
};

struct InstBfiC : InstWord {
    using InstWord::InstWord;
};

struct InstBfiRc : InstWord {
    using InstWord::InstWord;
};

struct InstFloR : InstWord {
    using InstWord::InstWord;
};

struct InstFloI : InstWord {
    using InstWord::InstWord;
};

struct InstFloC : InstWord {
    using InstWord::InstWord;
};

struct InstImnmxR : InstWord {
    using InstWord::InstWord;
};

struct InstImnmxI : InstWord {
    using InstWord::InstWord;
};

struct InstImnmxC : InstWord {
    using InstWord::InstWord;
};

struct InstPopcR : InstWord {
    using InstWord::InstWord;
};

struct InstPopcI : InstWord {
    using InstWord::InstWord;
};

struct InstPopcC : InstWord {
    using InstWord::InstWord;
};

struct InstShfLR : InstWord {
    using InstWord::InstWord;
};

struct InstShfRR : InstWord {
    using InstWord::InstWord;
};

struct InstShfLI : InstWord {
    using InstWord::InstWord;
};

struct InstShfRI : InstWord {
    using InstWord::InstWord;
};

struct InstShlR : InstWord {
    using InstWord::InstWord;
};

struct InstShlI : InstWord {
    using InstWord::InstWord;
};

struct InstShlC : InstWord {
    using InstWord::InstWord;
};

struct InstShrR : InstWord {
    using InstWord::InstWord;
};

struct InstShrI : InstWord {
    using InstWord::InstWord;
};

struct InstShrC : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
