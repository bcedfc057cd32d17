/*
 * Checks the expressions built for three-input truth tables against a plain bitwise model. Apply
 * computes the expected word, while GetFromTruthTable appends operations to a context that
 * IrInterpreter then runs on the same inputs. The other tests look at the two helpers directly:
 * GetExpr for tables it knows or does not know, and PermuteTable for reordering table bits when
 * inputs are exchanged or negated.
 */
#include "Tarnvale.Graphics.Shader/Instructions/Lop3Expression.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "../Translation/IrInterpreter.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using Testing::IrInterpreter;

// The table's function applied bit by bit.
uint32_t Apply(int32_t table, uint32_t a, uint32_t b, uint32_t c) {
    uint32_t result = 0;
    for (int bit = 0; bit < 32; bit++) {
        // The first input is the high bit of the index. With a=1, b=0, c=1 the index is 5, and bit
        // 5 of table 0xF0 is 1, the value of a. Shifts bind tighter than &, so a bit is moved down
        // before it is masked.
        const uint32_t index = ((a >> bit & 1u) << 2) | ((b >> bit & 1u) << 1) | (c >> bit & 1u);
        result |= ((static_cast<uint32_t>(table) >> index) & 1u) << bit;
    }
    return result;
}

TEST(Lop3Expression, EveryTableGivesItsFunction) {
    // The low bytes of the first row run through the eight index values, so the low byte of its
    // result is the table itself. The higher bits have index 0: table 0x01 gives 0xFFFFFF01.
    const uint32_t inputs[][3] = {{0xF0, 0xCC, 0xAA}, {0x12345678, 0x9ABCDEF0, 0x0FF00FF0}, {0, 0xFFFFFFFF, 0x55AA55AA}};
    for (int32_t table = 0; table < 256; table++) {
        Common::Arena arena;
        Translation::EmitterContext context(arena);
        Operand* a = OperandHelper::Argument(arena, 0);
        Operand* b = OperandHelper::Argument(arena, 1);
        Operand* c = OperandHelper::Argument(arena, 2);
        Operand* result = Lop3Expression::GetFromTruthTable(context, a, b, c, table);
        // The result may be an input or a constant instead of a new local. Copying it to argument
        // 3 gives the interpreter one fixed place to read it from.
        context.Add(Instruction::Copy, OperandHelper::Argument(arena, 3), {result});
        for (const auto& input : inputs) {
            // A new interpreter per row keeps values left by the previous run out of this one; the
            // operations themselves are reused.
            IrInterpreter interpreter(context.Operations);
            interpreter.Arguments = {{0, input[0]}, {1, input[1]}, {2, input[2]}};
            interpreter.Run();
            ASSERT_EQ(interpreter.Arguments.at(3), Apply(table, input[0], input[1], input[2]))
                << "table 0x" << std::hex << table;
        }
    }
}

TEST(Lop3Expression, KnownTablesOnlyAppendTheirExpression) {
    Common::Arena arena;
    Translation::EmitterContext context(arena);
    Operand* x = OperandHelper::Argument(arena, 0);
    Operand* y = OperandHelper::Argument(arena, 1);
    Operand* z = OperandHelper::Argument(arena, 2);
    // 0xF0 is x itself; 0x00 and 0xFF constants.
    EXPECT_EQ(Lop3Expression::GetExpr(0xF0, context, x, y, z), x);
    EXPECT_EQ(Lop3Expression::GetExpr(0x00, context, x, y, z)->Value, 0);
    EXPECT_EQ(Lop3Expression::GetExpr(0xFF, context, x, y, z)->Value, -1);
    // An unknown table gives nothing and appends nothing.
    EXPECT_EQ(Lop3Expression::GetExpr(0x0F, context, x, y, z), nullptr);
    // Checked once after the four calls, so it covers the pass-through, the two constants and the
    // unknown table together.
    EXPECT_TRUE(context.Operations.empty());
}

TEST(Lop3Expression, PermuteTableMovesEachBit) {
    // Exchanging x and y turns the table of x into that of y.
    EXPECT_EQ(Lop3Expression::PermuteTable(0xF0, 7, 6, 3, 2, 5, 4, 1, 0), 0xCC);
    // Negating x exchanges the halves.
    EXPECT_EQ(Lop3Expression::PermuteTable(0xF0, 3, 2, 1, 0, 7, 6, 5, 4), 0x0F);
    // The positions are listed from bit 7 down to bit 0, so 7, 6, 5, 4, 3, 2, 1, 0 would change
    // nothing. This reversed list pairs bit 0 with bit 7.
    EXPECT_EQ(Lop3Expression::PermuteTable(0x01, 0, 1, 2, 3, 4, 5, 6, 7), 0x80);
    // A table has bits 0 to 7, so position 8 is refused with an exception rather than the bit
    // being lost.
    EXPECT_THROW(Lop3Expression::PermuteTable(0x01, 7, 6, 5, 4, 3, 2, 1, 8), Common::ArgumentOutOfRangeException);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
