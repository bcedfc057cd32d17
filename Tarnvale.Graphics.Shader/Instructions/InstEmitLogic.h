#pragma once
// The shared bodies of the logic emitters (LOP, LOP32I, LOP3).

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstFormsLogic.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using IntermediateRepresentation::Operand;

// rd = a op b, each optionally inverted first; the predicate destination
// (none when PT) receives what predicateOp asks of the result; with writeCC
// the result's Z and N.
void EmitLop(Translation::EmitterContext& context, Decoders::LogicOp logicOp, Decoders::PredicateOp predicateOp,
             Operand* a, Operand* b, int32_t rd, int32_t destPred, bool invertA, bool invertB, bool extended,
             bool writeCC);

// The predicate write of LOP and LOP3; nothing when destPred is PT.
void EmitLopPredWrite(Translation::EmitterContext& context, Operand* result, Decoders::PredicateOp predicateOp,
                      int32_t destPred);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
