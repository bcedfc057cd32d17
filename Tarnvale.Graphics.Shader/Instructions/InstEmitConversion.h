#pragma once
// The conversions between floating-point and integer formats that the F2F,
// F2I, I2F and I2I forms share, and the reads and writes of a floating-point
// value of a given format.
//
// A binary16 value is carried in the IR as a single-precision value, a double
// as a 64-bit value made of two 32-bit registers (rd and rd | 1).

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstFieldTypes.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsConversion.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using IntermediateRepresentation::Operand;

// rd = source converted from srcType to dstType: |x| and -x as asked, with
// equal types a rounding to an integral value by roundMode 4-7 (nearest even,
// down, up, toward zero), the precision change, and with saturate a clamp to
// [0, 1]. A dstType that is neither F16 nor F32 is treated as F64.
void EmitF2F(Translation::EmitterContext& context, Decoders::DstFmt srcType, Decoders::DstFmt dstType,
             int32_t roundMode, Operand* source, int32_t rd, bool absolute, bool negate, bool saturate);

// rd = source rounded by roundMode (nearest even, down, up, toward zero) and
// converted to a 32-bit integer of dstType's signedness; an unsigned result
// is at least 0, a 16-bit one clamped to its range. The 64-bit formats give
// the 32-bit result (U64 with a log message).
void EmitF2I(Translation::EmitterContext& context, Decoders::DstFmt srcType, Decoders::IDstFmt dstType,
             int32_t roundMode, Operand* source, int32_t rd, bool absolute, bool negate);

// rd = the integer (|x| and -x on the whole register, then the 8- or 16-bit
// part at byte byteSelection) converted to dstType. A dstType that is neither
// F16 nor F32 is treated as F64.
void EmitI2F(Translation::EmitterContext& context, Decoders::ISrcDstFmt srcType, Decoders::DstFmt dstType,
             Operand* source, int32_t byteSelection, int32_t rd, bool absolute, bool negate);

// rd = the integer (the 8- or 16-bit part at byte byteSelection, then |x| and
// -x), with saturate clamped to the range of dstType; the Z and N flags with
// writeCC. A format without a member is logged and nothing is emitted.
void EmitI2I(Translation::EmitterContext& context, Decoders::ISrcDstFmt srcType, Decoders::ISrcDstFmt dstType,
             Operand* source, int32_t byteSelection, int32_t rd, bool absolute, bool negate, bool saturate,
             bool writeCC);

// A floating-point source of the format from a register, a constant-buffer
// word or an immediate; a binary16 source is the low half, or the high half
// when high is set. A format other than F16, F32 and F64 raises
// ArgumentException.
Operand* UnpackReg(Translation::EmitterContext& context, Decoders::DstFmt format, bool high, int32_t reg);
Operand* UnpackCbuf(Translation::EmitterContext& context, Decoders::DstFmt format, bool high, int32_t slot,
                    int32_t offset);
// For F64 the value is the high word of the double, its low word zero.
Operand* UnpackImm(Translation::EmitterContext& context, Decoders::DstFmt format, bool high, int32_t value);

// Writes the value in the format: a binary16 into the low half of rd with a
// zero high half, a single into rd; any other format as a double into rd and
// rd | 1.
void WriteFP(Translation::EmitterContext& context, Decoders::DstFmt format, Operand* value, int32_t rd);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
