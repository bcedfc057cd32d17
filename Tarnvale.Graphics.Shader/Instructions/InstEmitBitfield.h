#pragma once
// The shared bodies of the bitfield, bit-count, shift and integer
// minimum/maximum emitters. None writes C or V.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstFormsBitfield.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using IntermediateRepresentation::Operand;

// rd = the field of a that the descriptor (position in bits 0-7, width in
// bits 8-15) names, zero- or sign-extended; a is bit-reversed first when asked.
void EmitBfe(Translation::EmitterContext& context, Operand* a, Operand* descriptor, int32_t rd, bool bitReverse,
             bool isSigned);

// rd = c with the low bits of a inserted into the field the descriptor names.
void EmitBfi(Translation::EmitterContext& context, Operand* a, Operand* descriptor, Operand* c, int32_t rd);

// rd = the position of the highest set bit of b (of the highest bit unlike
// the sign for a signed search), or its distance from bit 31; -1 when none.
void EmitFlo(Translation::EmitterContext& context, Operand* b, int32_t rd, bool invert, bool shiftAmount,
             bool isSigned);

// rd = the number of set bits of b (of clear bits when inverted).
void EmitPopc(Translation::EmitterContext& context, Operand* b, int32_t rd, bool invert);

// rd = the high word of c:a shifted left, or the low word of c:a shifted
// right, by the amount; with writeCC, Z and N of the result.
void EmitShf(Translation::EmitterContext& context, Decoders::MaxShift maxShift, Operand* a, Operand* amount, Operand* c,
             int32_t rd, bool mask, bool left, bool writeCC);

// rd = a << amount; 0 for an amount of 32 or more unless it is masked to 31.
void EmitShl(Translation::EmitterContext& context, Operand* a, Operand* amount, int32_t rd, bool mask);

// rd = a >> amount, arithmetic when signed; an amount of 32 or more, unless
// masked to 31, leaves only the fill (0 or copies of the sign bit).
void EmitShr(Translation::EmitterContext& context, Operand* a, Operand* amount, int32_t rd, bool mask,
             bool bitReverse, bool isSigned);

// rd = the minimum of a and b when the predicate holds, else the maximum;
// with writeCC, Z and N of the result.
void EmitImnmx(Translation::EmitterContext& context, Operand* a, Operand* b, Operand* predicate, int32_t rd,
               bool isSigned, bool writeCC);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
