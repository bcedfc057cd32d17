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
// is reported through the accessor and appends nothing. Unused while the
// list is empty.
[[maybe_unused]] void NotYetBuilt(Translation::EmitterContext& context, Decoders::InstName name) {
    context.GpuAccessor().Log("Shader instruction " + Decoders::ToString(name) + " is not implemented.");
}

} // namespace

// NOT_BUILT(form, name)
#define NOT_BUILT(form, name)                                                         \
    void form(Translation::EmitterContext& context) {                                \
        NotYetBuilt(context, Decoders::InstName::name);                               \
    }

// (No form is waiting: every emitter of the table is built.)

#undef NOT_BUILT

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
