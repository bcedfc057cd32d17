// Instructions the opcode table recognises but the translator does not
// translate. Decoding treats them like any other instruction (their
// properties still split blocks and guard predicates still apply); their
// emitters report them through the accessor and append nothing, so the
// shader is produced without their effect.

#include <string>

#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstName.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

namespace {

void ReportUntranslated(Translation::EmitterContext& context, Decoders::InstName name) {
    context.GpuAccessor().Log("Shader instruction " + Decoders::ToString(name) + " is not implemented.");
}

} // namespace

// UNTRANSLATED(form, name)
#define UNTRANSLATED(form, name)                                    \
    void form(Translation::EmitterContext& context) {               \
        static_cast<void>(context.GetOp<Decoders::Inst##form>());   \
        ReportUntranslated(context, Decoders::InstName::name);      \
    }

UNTRANSLATED(AtomCas, AtomCas)
UNTRANSLATED(AtomsCas, AtomsCas)
UNTRANSLATED(B2r, B2r)
UNTRANSLATED(Bpt, Bpt)
UNTRANSLATED(Cctl, Cctl)
UNTRANSLATED(Cctll, Cctll)
UNTRANSLATED(Cctlt, Cctlt)
UNTRANSLATED(Cs2r, Cs2r)
UNTRANSLATED(FchkR, Fchk)
UNTRANSLATED(FchkI, Fchk)
UNTRANSLATED(FchkC, Fchk)
UNTRANSLATED(Getcrsptr, Getcrsptr)
UNTRANSLATED(Getlmembase, Getlmembase)
UNTRANSLATED(Ide, Ide)
UNTRANSLATED(IdpR, Idp)
UNTRANSLATED(IdpC, Idp)
UNTRANSLATED(ImadspR, Imadsp)
UNTRANSLATED(ImadspI, Imadsp)
UNTRANSLATED(ImadspC, Imadsp)
UNTRANSLATED(ImadspRc, Imadsp)
UNTRANSLATED(Jcal, Jcal)
UNTRANSLATED(Jmp, Jmp)
UNTRANSLATED(Jmx, Jmx)
UNTRANSLATED(Ld, Ld)
UNTRANSLATED(Lepc, Lepc)
UNTRANSLATED(Longjmp, Longjmp)
UNTRANSLATED(Pexit, Pexit)
UNTRANSLATED(Pixld, Pixld)
UNTRANSLATED(Plongjmp, Plongjmp)
UNTRANSLATED(Pret, Pret)
UNTRANSLATED(PrmtR, Prmt)
UNTRANSLATED(PrmtI, Prmt)
UNTRANSLATED(PrmtC, Prmt)
UNTRANSLATED(PrmtRc, Prmt)
UNTRANSLATED(R2b, R2b)
UNTRANSLATED(Ram, Ram)
UNTRANSLATED(Rtt, Rtt)
UNTRANSLATED(Sam, Sam)
UNTRANSLATED(Setcrsptr, Setcrsptr)
UNTRANSLATED(Setlmembase, Setlmembase)
UNTRANSLATED(St, St)
UNTRANSLATED(Stp, Stp)
UNTRANSLATED(Txa, Txa)
UNTRANSLATED(Vabsdiff, Vabsdiff)
UNTRANSLATED(Vabsdiff4, Vabsdiff4)
UNTRANSLATED(Vadd, Vadd)
UNTRANSLATED(Vset, Vset)
UNTRANSLATED(Vshl, Vshl)
UNTRANSLATED(Vshr, Vshr)

#undef UNTRANSLATED

// A vertex-stage vote that needs no translation: not even reported.
void Votevtg(Translation::EmitterContext& context) {
    static_cast<void>(context.GetOp<Decoders::InstVotevtg>());
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
