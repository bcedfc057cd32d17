#pragma once
// Small operations the integer, logic, compare, conversion, video and
// floating-point emitters share: the range limits of the integer formats,
// predicate combination, byte and half selection, the zero and sign
// condition flags, and the carry-producing addition with its 64-bit negation.
//
// The Maxwell condition code is four one-bit flag registers: 0 Z (zero),
// 1 N (negative), 2 C (carry), 3 V (signed overflow). A flag holds an IR
// boolean: -1 for true, 0 for false when used as an integer.

#include <cstdint>
#include <utility>

#include "Tarnvale.Graphics.Shader/Decoders/InstFieldTypes.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmitAluHelper {

using Operand = IntermediateRepresentation::Operand;

// The smallest and largest value of a 16- or 32-bit format; the 64-bit
// formats and values without a member raise ArgumentException.
int64_t GetIntMin(Decoders::IDstFmt type);
int64_t GetIntMax(Decoders::IDstFmt type);
int64_t GetIntMin(Decoders::ISrcDstFmt type);
int64_t GetIntMax(Decoders::ISrcDstFmt type);

// a combined with b by the operation; for a value without a member, a.
Operand* GetPredLogicalOp(Translation::EmitterContext& context, Decoders::BoolOp op, Operand* a, Operand* b);

// The selected byte or half of the value as a 32-bit integer, zero- or
// sign-extended; a selector without a member gives the value itself.
Operand* Extend(Translation::EmitterContext& context, Operand* value, Decoders::VectorSelect type);

// With setCC, Z = (value == 0) (and, when extended, only if Z was already
// set) and N = (value < 0, signed). C and V are left as they are.
void SetZnFlags(Translation::EmitterContext& context, Operand* value, bool setCC, bool extended = false);

// With setCC, Z = (value == 0.0) and N = (value < 0.0) in the precision of
// fpType (FP32 or FP64).
void SetFPZnFlags(Translation::EmitterContext& context, Operand* value, bool setCC,
                  IntermediateRepresentation::Instruction fpType = IntermediateRepresentation::Instruction::FP32);

// a + b; carry receives 1 when the unsigned 32-bit addition wrapped, else 0.
Operand* AddWithCarry(Translation::EmitterContext& context, Operand* a, Operand* b, Operand*& carry);

// The two's-complement negation of the 64-bit value high:low, as (low, high).
std::pair<Operand*, Operand*> NegateLong(Translation::EmitterContext& context, Operand* low, Operand* high);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmitAluHelper
