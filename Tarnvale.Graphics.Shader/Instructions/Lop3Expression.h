#pragma once
// Lop3Expression: turns an 8-bit truth table of three operands into a short
// expression of BitwiseAnd, BitwiseOr, BitwiseExclusiveOr and BitwiseNot.
//
// Twenty tables have a known expression. Any other table is matched by
// exchanging and negating the operands (64 candidates, tried in order of
// their index) until the table, or its complement, becomes a known one; all
// 256 tables are reached. A negation is appended when its candidate is
// tried, so rejected candidates can leave unread negations behind.
//
// Bit i of a table is the result for a = bit 2 of i, b = bit 1, c = bit 0:
// the function applied to A = 0xF0, B = 0xCC, C = 0xAA.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::Lop3Expression {

using IntermediateRepresentation::Operand;

// The table's function of a, b and c, appended to the context.
Operand* GetFromTruthTable(Translation::EmitterContext& context, Operand* a, Operand* b, Operand* c, int32_t table);

// The expression of one of the twenty known tables, appended; null (and
// nothing appended) for any other table.
Operand* GetExpr(int32_t table, Translation::EmitterContext& context, Operand* x, Operand* y, Operand* z);

// Bit k of the table moves to bit p_k of the result; the arguments are the
// new positions of bits 7 down to 0.
int32_t PermuteTable(int32_t table, int32_t p7, int32_t p6, int32_t p5, int32_t p4, int32_t p3, int32_t p2, int32_t p1,
                     int32_t p0);

} // namespace Tarnvale::Graphics::Shader::Instructions::Lop3Expression
