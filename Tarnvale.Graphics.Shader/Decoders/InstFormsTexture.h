#pragma once
// Instruction-word value types: texture sampling and queries.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstTex : InstWord {
    using InstWord::InstWord;
};

struct InstTexB : InstWord {
    using InstWord::InstWord;
};

struct InstTld : InstWord {
    using InstWord::InstWord;
};

struct InstTldB : InstWord {
    using InstWord::InstWord;
};

struct InstTld4 : InstWord {
    using InstWord::InstWord;
};

struct InstTld4B : InstWord {
    using InstWord::InstWord;
};

struct InstTmml : InstWord {
    using InstWord::InstWord;
};

struct InstTmmlB : InstWord {
    using InstWord::InstWord;
};

struct InstTxd : InstWord {
    using InstWord::InstWord;
};

struct InstTxdB : InstWord {
    using InstWord::InstWord;
};

struct InstTxq : InstWord {
    using InstWord::InstWord;
};

struct InstTxqB : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
