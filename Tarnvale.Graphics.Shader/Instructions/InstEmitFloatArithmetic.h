#pragma once
// The multiply that the single- and double-precision multiply forms share.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstFormsFloatArithmetic.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

// rd = (a * scale) * (negate ? -b : b) in the precision of fpType (FP32 or
// FP64; a double result goes to the pair rd, rd | 1), clamped to [0, 1] with
// saturate, with the Z and N flags when writeCC is set. A scale without a
// factor is logged and multiplies by 1.0.
void EmitFmul(Translation::EmitterContext& context, IntermediateRepresentation::Instruction fpType,
              Decoders::MultiplyScale scale, IntermediateRepresentation::Operand* a,
              IntermediateRepresentation::Operand* b, int32_t rd, bool negate, bool saturate, bool writeCC);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
