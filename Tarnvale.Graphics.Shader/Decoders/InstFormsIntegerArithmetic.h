#pragma once
// Instruction-word value types: integer add, multiply, shift-add and XMAD.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstIaddR : InstWord {
    using InstWord::InstWord;
};

struct InstIaddI : InstWord {
    using InstWord::InstWord;
};

struct InstIaddC : InstWord {
    using InstWord::InstWord;
};

struct InstIadd32i : InstWord {
    using InstWord::InstWord;
};

struct InstIadd3R : InstWord {
    using InstWord::InstWord;
};

struct InstIadd3I : InstWord {
    using InstWord::InstWord;
};

struct InstIadd3C : InstWord {
    using InstWord::InstWord;
};

struct InstImadR : InstWord {
    using InstWord::InstWord;
};

struct InstImadI : InstWord {
    using InstWord::InstWord;
};

struct InstImadC : InstWord {
    using InstWord::InstWord;
};

struct InstImadRc : InstWord {
    using InstWord::InstWord;
};

struct InstImad32i : InstWord {
    using InstWord::InstWord;
};

struct InstImulR : InstWord {
    using InstWord::InstWord;
};

struct InstImulI : InstWord {
    using InstWord::InstWord;
};

struct InstImulC : InstWord {
    using InstWord::InstWord;
};

struct InstImul32i : InstWord {
    using InstWord::InstWord;
};

struct InstIscaddR : InstWord {
    using InstWord::InstWord;
};

struct InstIscaddI : InstWord {
    using InstWord::InstWord;
};

struct InstIscaddC : InstWord {
    using InstWord::InstWord;
};

struct InstIscadd32i : InstWord {
    using InstWord::InstWord;
};

struct InstLeaR : InstWord {
    using InstWord::InstWord;
};

struct InstLeaI : InstWord {
    using InstWord::InstWord;
};

struct InstLeaC : InstWord {
    using InstWord::InstWord;
};

struct InstLeaHiR : InstWord {
    using InstWord::InstWord;
};

struct InstLeaHiC : InstWord {
    using InstWord::InstWord;
};

struct InstXmadR : InstWord {
    using InstWord::InstWord;
};

struct InstXmadI : InstWord {
    using InstWord::InstWord;
};

struct InstXmadC : InstWord {
    using InstWord::InstWord;
};

struct InstXmadRc : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
