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

// Single- and double-precision add, multiply and fused multiply-add
NOT_BUILT(DaddR, Dadd)
NOT_BUILT(DaddI, Dadd)
NOT_BUILT(DaddC, Dadd)
NOT_BUILT(DfmaR, Dfma)
NOT_BUILT(DfmaI, Dfma)
NOT_BUILT(DfmaC, Dfma)
NOT_BUILT(DfmaRc, Dfma)
NOT_BUILT(DmulR, Dmul)
NOT_BUILT(DmulI, Dmul)
NOT_BUILT(DmulC, Dmul)
NOT_BUILT(FaddR, Fadd)
NOT_BUILT(FaddI, Fadd)
NOT_BUILT(FaddC, Fadd)
NOT_BUILT(Fadd32i, Fadd32i)
NOT_BUILT(FfmaR, Ffma)
NOT_BUILT(FfmaI, Ffma)
NOT_BUILT(FfmaC, Ffma)
NOT_BUILT(FfmaRc, Ffma)
NOT_BUILT(Ffma32i, Ffma32i)
NOT_BUILT(FmulR, Fmul)
NOT_BUILT(FmulI, Fmul)
NOT_BUILT(FmulC, Fmul)
NOT_BUILT(Fmul32i, Fmul32i)

// Half-precision arithmetic
NOT_BUILT(Hadd2R, Hadd2)
NOT_BUILT(Hadd2I, Hadd2)
NOT_BUILT(Hadd2C, Hadd2)
NOT_BUILT(Hadd232i, Hadd232i)
NOT_BUILT(Hfma2R, Hfma2)
NOT_BUILT(Hfma2I, Hfma2)
NOT_BUILT(Hfma2C, Hfma2)
NOT_BUILT(Hfma2Rc, Hfma2)
NOT_BUILT(Hfma232i, Hfma2)
NOT_BUILT(Hmul2R, Hmul2)
NOT_BUILT(Hmul2I, Hmul2)
NOT_BUILT(Hmul2C, Hmul2)
NOT_BUILT(Hmul232i, Hmul232i)

// Floating-point compares
NOT_BUILT(DsetR, Dset)
NOT_BUILT(DsetI, Dset)
NOT_BUILT(DsetC, Dset)
NOT_BUILT(DsetpR, Dsetp)
NOT_BUILT(DsetpI, Dsetp)
NOT_BUILT(DsetpC, Dsetp)
NOT_BUILT(FcmpR, Fcmp)
NOT_BUILT(FcmpI, Fcmp)
NOT_BUILT(FcmpC, Fcmp)
NOT_BUILT(FcmpRc, Fcmp)
NOT_BUILT(FsetR, Fset)
NOT_BUILT(FsetI, Fset)
NOT_BUILT(FsetC, Fset)
NOT_BUILT(FsetpR, Fsetp)
NOT_BUILT(FsetpI, Fsetp)
NOT_BUILT(FsetpC, Fsetp)
NOT_BUILT(Hset2R, Hset2)
NOT_BUILT(Hset2I, Hset2)
NOT_BUILT(Hset2C, Hset2)
NOT_BUILT(Hsetp2R, Hsetp2)
NOT_BUILT(Hsetp2I, Hsetp2)
NOT_BUILT(Hsetp2C, Hsetp2)

// Conversions between integer and floating-point formats
NOT_BUILT(F2fR, F2f)
NOT_BUILT(F2fI, F2f)
NOT_BUILT(F2fC, F2f)
NOT_BUILT(F2iR, F2i)
NOT_BUILT(F2iI, F2i)
NOT_BUILT(F2iC, F2i)
NOT_BUILT(I2fR, I2f)
NOT_BUILT(I2fI, I2f)
NOT_BUILT(I2fC, I2f)
NOT_BUILT(I2iR, I2i)
NOT_BUILT(I2iI, I2i)
NOT_BUILT(I2iC, I2i)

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

// Multi-function operations, range reduction and floating-point minimum/maximum
NOT_BUILT(DmnmxR, Dmnmx)
NOT_BUILT(DmnmxI, Dmnmx)
NOT_BUILT(DmnmxC, Dmnmx)
NOT_BUILT(FmnmxR, Fmnmx)
NOT_BUILT(FmnmxI, Fmnmx)
NOT_BUILT(FmnmxC, Fmnmx)
NOT_BUILT(Mufu, Mufu)
NOT_BUILT(RroR, Rro)
NOT_BUILT(RroI, Rro)
NOT_BUILT(RroC, Rro)

// Surface loads, stores and atomics
NOT_BUILT(SuatomB, SuatomB)
NOT_BUILT(Suatom, Suatom)
NOT_BUILT(SuatomB2, SuatomB2)
NOT_BUILT(SuatomCasB, SuatomCasB)
NOT_BUILT(SuatomCas, SuatomCas)
NOT_BUILT(SuldDB, SuldDB)
NOT_BUILT(SuldD, SuldD)
NOT_BUILT(SuldB, SuldB)
NOT_BUILT(Suld, Suld)
NOT_BUILT(SuredB, SuredB)
NOT_BUILT(Sured, Sured)
NOT_BUILT(SustDB, SustDB)
NOT_BUILT(SustD, SustD)
NOT_BUILT(SustB, SustB)
NOT_BUILT(Sust, Sust)

#undef NOT_BUILT

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
