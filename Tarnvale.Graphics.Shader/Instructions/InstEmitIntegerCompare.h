#pragma once
// The integer comparisons and condition-code tests that several emitter
// families share (the compare, predicate, flow-control and video emitters),
// and the common bodies of the compare and predicate-move forms.
//
// Every operation appends its IR through EmitterContextInsts on the given
// context. Comparison results and predicates are IR booleans: -1 for true
// and 0 for false once used as 32-bit integers.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstFieldTypes.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstFormsIntegerCompare.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using IntermediateRepresentation::Operand;

// a compared with b; F and T are the constants 0 and -1 (nothing appended).
Operand* GetIntComparison(Translation::EmitterContext& context, Decoders::IComp comparison, Operand* a, Operand* b,
                          bool isSigned);

// The high-word comparison of a multi-word value: where the high words are
// equal, the flags of the comparison of the lower words decide.
Operand* GetIntComparisonExtended(Translation::EmitterContext& context, Decoders::IComp comparison, Operand* a,
                                  Operand* b, bool isSigned);

// The condition-code test of the flags Z, N, C and V; a code without a test
// (24-29) gives the constant defaultValue.
Operand* GetCondition(Translation::EmitterContext& context, Decoders::Ccc code, int32_t defaultValue);

// rd = (c compared with 0) ? a : b.
void EmitIcmp(Translation::EmitterContext& context, Decoders::IComp comparison, Operand* a, Operand* b, Operand* c,
              int32_t rd, bool isSigned);

void EmitIset(Translation::EmitterContext& context, Decoders::IComp comparison, Decoders::BoolOp logicalOp, Operand* a,
              Operand* b, int32_t srcPred, bool srcPredInv, int32_t rd, bool boolFloat, bool isSigned, bool extended,
              bool writeCC);

void EmitIsetp(Translation::EmitterContext& context, Decoders::IComp comparison, Decoders::BoolOp logicalOp,
               Operand* a, Operand* b, int32_t srcPred, bool srcPredInv, int32_t destPred, int32_t destPredInv,
               bool isSigned, bool extended);

// Merges predicates P0-P6 (or, with flags, Z, N, C and V) as bits into byte
// byteSel (0-3) of a, where the low eight bits of the mask are set, and
// writes the result to dest.
void EmitP2r(Translation::EmitterContext& context, Operand* a, Operand* dest, Operand* mask, int32_t byteSel,
             bool flags);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
