#pragma once
// The emitters: one operation per Maxwell instruction form, named after the
// form, each turning the emitter context's current instruction into IR. The
// opcode table binds them; the translation driver calls them.

#include "Tarnvale.Graphics.Shader/Decoders/InstTableRows.h"

namespace Tarnvale::Graphics::Shader::Translation {
class EmitterContext;
} // namespace Tarnvale::Graphics::Shader::Translation

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

#define TARNVALE_X(encoding, name, emitter, props) void emitter(Translation::EmitterContext& context);
TARNVALE_INST_TABLE_ROWS(TARNVALE_X)
#undef TARNVALE_X

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
