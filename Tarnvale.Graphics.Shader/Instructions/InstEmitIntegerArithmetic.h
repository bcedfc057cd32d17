#pragma once
// The shared bodies of the integer add, multiply, shift-add and XMAD
// emitters. Each appends its IR through EmitterContextInsts, writes the
// destination register and, where asked, the condition flags Z, N, C and V.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstFormsIntegerArithmetic.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using IntermediateRepresentation::Operand;

// rd = a + b (either negated by the mode), plus the carry flag when extended.
void EmitIadd(Translation::EmitterContext& context, Operand* a, Operand* b, int32_t rd, Decoders::AvgMode mode,
              bool extended, bool writeCC);

// rd = ((part of a) + (part of b), shifted by lrs) + (part of c), each part
// negated as asked. No flags.
void EmitIadd3(Translation::EmitterContext& context, Decoders::Lrs lrs, Operand* a, Operand* b, Operand* c,
               Decoders::HalfSelect partA, Decoders::HalfSelect partB, Decoders::HalfSelect partC, int32_t rd,
               bool negA, bool negB, bool negC);

// rd = the low or high word of a × b, plus c; mode NegA negates b, NegB
// negates c. No flags.
void EmitImad(Translation::EmitterContext& context, Operand* a, Operand* b, Operand* c, int32_t rd,
              Decoders::AvgMode mode, bool signedA, bool signedB, bool high);

// rd = (a << shift) + b, either negated by the mode.
void EmitIscadd(Translation::EmitterContext& context, Operand* a, Operand* b, int32_t rd, int32_t shift,
                Decoders::AvgMode mode, bool writeCC);

// rd = ±(a << shift) + b. No flags.
void EmitLea(Translation::EmitterContext& context, Operand* a, Operand* b, int32_t rd, bool negA, int32_t shift);

// rd = the high word of ±(c:a << shift), plus b. No flags.
void EmitLeaHi(Translation::EmitterContext& context, Operand* a, Operand* b, Operand* c, int32_t rd, bool negA,
               int32_t shift);

// rd = (16-bit half of a) × (16-bit half of b), optionally shifted left by 16,
// plus c as the mode takes it; optionally merged with the low half of b.
void EmitXmad(Translation::EmitterContext& context, Decoders::XmadCop mode, Operand* a, Operand* b, Operand* c,
              int32_t rd, bool signedA, bool signedB, bool highA, bool highB, bool productShiftLeft, bool merge,
              bool extended, bool writeCC);
// The same with the two-bit mode of the C and RC forms.
void EmitXmad(Translation::EmitterContext& context, Decoders::XmadCop2 mode, Operand* a, Operand* b, Operand* c,
              int32_t rd, bool signedA, bool signedB, bool highA, bool highB, bool productShiftLeft, bool merge,
              bool extended, bool writeCC);

// With writeCC, the flags of the addition result = first + second (+ carry
// when extended): C the unsigned carry out, V the signed overflow, Z and N.
void SetIaddFlags(Translation::EmitterContext& context, Operand* result, Operand* first, Operand* second, bool writeCC,
                  bool extended);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
