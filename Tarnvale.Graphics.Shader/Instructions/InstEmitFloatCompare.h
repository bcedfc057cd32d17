#pragma once
// The floating-point comparison and the bodies that the compare forms share.
//
// Comparison results and predicates are IR booleans: -1 for true and 0 for
// false once stored in a register.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstFieldTypes.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsFloatCompare.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using IntermediateRepresentation::Operand;

// a compared with b in the precision of fpType; F and T are the constants 0
// and -1 (nothing appended). A value outside 0-15 raises ArgumentException.
Operand* GetFPComparison(Translation::EmitterContext& context, Decoders::FComp comparison, Operand* a, Operand* b,
                         IntermediateRepresentation::Instruction fpType);

// rd = comparison combined with the source predicate: a mask, or 1.0 / 0.0
// with boolFloat; the Z and N flags of what was written with writeCC.
void EmitFset(Translation::EmitterContext& context, Decoders::FComp comparison, Decoders::BoolOp logicalOp, Operand* a,
              Operand* b, int32_t srcPred, bool srcPredInv, int32_t rd, bool absA, bool absB, bool negA, bool negB,
              bool boolFloat, bool writeCC, bool isFP64);

// destPred = comparison combined with the source predicate, destPredInv =
// its complement combined likewise. writeCC is not used: no flag is written.
void EmitFsetp(Translation::EmitterContext& context, Decoders::FComp comparison, Decoders::BoolOp logicalOp,
               Operand* a, Operand* b, int32_t srcPred, bool srcPredInv, int32_t destPred, int32_t destPredInv,
               bool absA, bool absB, bool negA, bool negB, bool writeCC, bool isFP64);

// rd = (c compared with +0.0) ? a : b, in single precision.
void EmitFcmp(Translation::EmitterContext& context, Decoders::FComp comparison, Operand* a, Operand* b, Operand* c,
              int32_t rd);

// Each half of rd = that half's comparison combined with the source
// predicate: 0xFFFF or 0, or binary16 1.0 or 0.0 with boolFloat.
void EmitHset2(Translation::EmitterContext& context, Decoders::FComp comparison, Decoders::BoolOp logicalOp,
               const InstEmitHelper::HalfPair& a, const InstEmitHelper::HalfPair& b, int32_t srcPred,
               bool srcPredInv, int32_t rd, bool boolFloat);

// destPred and destPredInv receive the low and the high half's comparison
// combined with the source predicate; with hAnd, the conjunction of both
// halves and its complement.
void EmitHsetp2(Translation::EmitterContext& context, Decoders::FComp comparison, Decoders::BoolOp logicalOp,
                const InstEmitHelper::HalfPair& a, const InstEmitHelper::HalfPair& b, int32_t srcPred,
                bool srcPredInv, int32_t destPred, int32_t destPredInv, bool hAnd);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
