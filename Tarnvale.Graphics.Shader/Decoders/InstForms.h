/*
 * Pulls the per-family form headers in behind one include, then walks the opcode rows at compile
 * time to check the value types against them. The third column of a row is pasted onto Inst to
 * name a struct, so a row whose struct is not declared stops the build here. Besides the includes
 * there are only assertions, which leave nothing to run.
 */
#pragma once
// Every instruction-word value type, one per form of the opcode table.

#include <cstdint>
#include <type_traits>

#include "Tarnvale.Graphics.Shader/Decoders/InstFormsIntegerCompare.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsFlowControl.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsMove.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsAttribute.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsIntegerArithmetic.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsLogic.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsBitfield.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsFloatArithmetic.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsHalfArithmetic.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsFloatCompare.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsConversion.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsMemory.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsTexture.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsTextureShortcut.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsWarp.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsMultiFunction.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsSurface.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsVideo.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsUntranslated.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstTableRows.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// Each row's form has its value type, and a value type is nothing but the word.
#define TARNVALE_X(encoding, name, emitter, props)                                   \
    static_assert(sizeof(Inst##emitter) == sizeof(uint64_t) &&                       \
                  std::is_trivially_copyable_v<Inst##emitter>);
// Expands to one assertion per row; a row whose third column is Bra would check InstBra. Structs
// that only add getters pass, while a data member or virtual function added to one breaks the
// build.
TARNVALE_INST_TABLE_ROWS(TARNVALE_X)
#undef TARNVALE_X

} // namespace Tarnvale::Graphics::Shader::Decoders
