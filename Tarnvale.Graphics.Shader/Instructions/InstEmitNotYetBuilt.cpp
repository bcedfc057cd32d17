// Emitters that are not built yet.
//
// Every form of the opcode table has an emitter. The forms whose translation
// does not exist yet are listed here, one per line, grouped by the family they
// belong to; each hands over to NotYetBuilt. When an emitter is built, its line
// leaves this list: the linker reports a form defined twice or not at all.

#include "Tarnvale.Graphics.Shader/Decoders/InstName.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

namespace {

// A form whose translation is still to be written behaves like the forms the
// translator deliberately leaves untranslated (InstEmitUntranslated.cpp): it
// is reported through the accessor and appends nothing.
void NotYetBuilt(Translation::EmitterContext& context, Decoders::InstName name) {
    context.GpuAccessor().Log("Shader instruction " + Decoders::ToString(name) + " is not implemented.");
}

} // namespace

// NOT_BUILT(form, name)
#define NOT_BUILT(form, name)                                                         \
    void form(Translation::EmitterContext& context) {                                \
        NotYetBuilt(context, Decoders::InstName::name);                               \
    }

// Texture sampling and queries
NOT_BUILT(Tex, Tex)
NOT_BUILT(TexB, TexB)
NOT_BUILT(Tld, Tld)
NOT_BUILT(TldB, TldB)
NOT_BUILT(Tld4, Tld4)
NOT_BUILT(Tld4B, Tld4B)
NOT_BUILT(Tmml, Tmml)
NOT_BUILT(TmmlB, TmmlB)
NOT_BUILT(Txd, Txd)
NOT_BUILT(TxdB, TxdB)
NOT_BUILT(Txq, Txq)
NOT_BUILT(TxqB, TxqB)

// Texture shortcut forms (TEXS, TLDS, TLD4S)
NOT_BUILT(Texs, Texs)
NOT_BUILT(TexsF16, TexsF16)
NOT_BUILT(Tlds, Tlds)
NOT_BUILT(TldsF16, TldsF16)
NOT_BUILT(Tld4s, Tld4s)
NOT_BUILT(Tld4sF16, Tld4sF16)

#undef NOT_BUILT

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
