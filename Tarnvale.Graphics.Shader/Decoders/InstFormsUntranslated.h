/*
 * Gives each of these instructions its own type over the raw word, with no getters beyond those of
 * InstWord. Each struct derives directly from InstWord and inherits its constructors, so it is
 * built from the same arguments. The types are unrelated to one another, so overloads and template
 * specialisations can tell them apart even though their bodies are identical. None adds a data
 * member, so converting one to InstWord loses only the static type.
 */
#pragma once
// Instruction-word value types: instructions the translator recognises but does not translate.
// Each wraps the raw word (InstWord, with the fields every form shares) and
// adds the getters of its own fields.

#include "Tarnvale.Graphics.Shader/Decoders/InstWord.h"

namespace Tarnvale::Graphics::Shader::Decoders {

struct InstAtomCas : InstWord {
    using InstWord::InstWord;
};

struct InstAtomsCas : InstWord {
    using InstWord::InstWord;
};

struct InstB2r : InstWord {
    using InstWord::InstWord;
};

struct InstBpt : InstWord {
    using InstWord::InstWord;
};

struct InstCctl : InstWord {
    using InstWord::InstWord;
};

struct InstCctll : InstWord {
    using InstWord::InstWord;
};

struct InstCctlt : InstWord {
    using InstWord::InstWord;
};

struct InstCs2r : InstWord {
    using InstWord::InstWord;
};

// The three Fchk forms have no common base below InstWord, so code that handles them alike must
// take InstWord or be a template.
struct InstFchkR : InstWord {
    using InstWord::InstWord;
};

struct InstFchkI : InstWord {
    using InstWord::InstWord;
};

struct InstFchkC : InstWord {
    using InstWord::InstWord;
};

struct InstGetcrsptr : InstWord {
    using InstWord::InstWord;
};

struct InstGetlmembase : InstWord {
    using InstWord::InstWord;
};

struct InstIde : InstWord {
    using InstWord::InstWord;
};

struct InstIdpR : InstWord {
    using InstWord::InstWord;
};

struct InstIdpC : InstWord {
    using InstWord::InstWord;
};

// Four separate forms here, where Idp above has just R and C; a getter added to one Imadsp type
// does not reach the other three.
struct InstImadspR : InstWord {
    using InstWord::InstWord;
};

struct InstImadspI : InstWord {
    using InstWord::InstWord;
};

struct InstImadspC : InstWord {
    using InstWord::InstWord;
};

struct InstImadspRc : InstWord {
    using InstWord::InstWord;
};

struct InstJcal : InstWord {
    using InstWord::InstWord;
};

struct InstJmp : InstWord {
    using InstWord::InstWord;
};

struct InstJmx : InstWord {
    using InstWord::InstWord;
};

struct InstLd : InstWord {
    using InstWord::InstWord;
};

struct InstLepc : InstWord {
    using InstWord::InstWord;
};

struct InstLongjmp : InstWord {
    using InstWord::InstWord;
};

struct InstPexit : InstWord {
    using InstWord::InstWord;
};

struct InstPixld : InstWord {
    using InstWord::InstWord;
};

struct InstPlongjmp : InstWord {
    using InstWord::InstWord;
};

struct InstPret : InstWord {
    using InstWord::InstWord;
};

struct InstPrmtR : InstWord {
    using InstWord::InstWord;
};

struct InstPrmtI : InstWord {
    using InstWord::InstWord;
};

struct InstPrmtC : InstWord {
    using InstWord::InstWord;
};

struct InstPrmtRc : InstWord {
    using InstWord::InstWord;
};

struct InstR2b : InstWord {
    using InstWord::InstWord;
};

struct InstRam : InstWord {
    using InstWord::InstWord;
};

struct InstRtt : InstWord {
    using InstWord::InstWord;
};

struct InstSam : InstWord {
    using InstWord::InstWord;
};

struct InstSetcrsptr : InstWord {
    using InstWord::InstWord;
};

struct InstSetlmembase : InstWord {
    using InstWord::InstWord;
};

struct InstSt : InstWord {
    using InstWord::InstWord;
};

struct InstStp : InstWord {
    using InstWord::InstWord;
};

// Derives from InstWord and not InstTextureWord, so the Dim and ComponentMask getters of the
// sampling forms are not inherited here.
struct InstTxa : InstWord {
    using InstWord::InstWord;
};

// Unlike InstVmad, this and the later V types do not derive from InstVideoBase, so they lack its
// ASelect, BSelect, BVideo and Imm16.
struct InstVabsdiff : InstWord {
    using InstWord::InstWord;
};

struct InstVabsdiff4 : InstWord {
    using InstWord::InstWord;
};

struct InstVadd : InstWord {
    using InstWord::InstWord;
};

struct InstVotevtg : InstWord {
    using InstWord::InstWord;
};

struct InstVset : InstWord {
    using InstWord::InstWord;
};

struct InstVshl : InstWord {
    using InstWord::InstWord;
};

struct InstVshr : InstWord {
    using InstWord::InstWord;
};

} // namespace Tarnvale::Graphics::Shader::Decoders
