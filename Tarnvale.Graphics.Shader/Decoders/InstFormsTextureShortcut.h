#pragma once
// Instruction-word value types: texture shortcut forms (TEXS, TLDS, TLD4S).
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstTexs : InstWord {
    using InstWord::InstWord;
};

struct InstTexsF16 : InstWord {
    using InstWord::InstWord;
};

struct InstTlds : InstWord {
    using InstWord::InstWord;
};

struct InstTldsF16 : InstWord {
    using InstWord::InstWord;
};

struct InstTld4s : InstWord {
    using InstWord::InstWord;
};

struct InstTld4sF16 : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
