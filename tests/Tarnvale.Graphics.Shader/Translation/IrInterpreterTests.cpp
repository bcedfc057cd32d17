/*
 * Checks the interpreter's undefined-value rules and its integer bit operations by running small
 * expressions built with the emitter functions. The emitters append to the operation list of the
 * fixture's context; the fixture then copies the result to an output argument, runs the list and
 * returns either that argument or the failure message. The list keeps growing within a test, so
 * tests that evaluate several expressions clear it in between.
 */
#include "IrInterpreter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Testing {
namespace {

using namespace Translation::EmitterContextInsts;
using IntermediateRepresentation::OperandHelper;

class IrInterpreterTest : public ::testing::Test {
protected:
    Operand* Arg(int32_t index) { return OperandHelper::Argument(arena, index); }
    Operand* Const(int32_t value) { return OperandHelper::Constant(arena, value); }

    // Copies the value into output argument 9 and runs; the arguments 0
    // and 1 hold a0 and a1.
    uint32_t Evaluate(Operand* value, uint32_t a0 = 0, uint32_t a1 = 0) {
        // The copy has to be emitted before the interpreter is built, because the constructor
        // takes a view of the list and indexes its labels.
        Copy(context, Arg(9), value);
        IrInterpreter interpreter(context.Operations);
        interpreter.Arguments = {{0, a0}, {1, a1}};
        interpreter.Run();
        // Throws if the run ended without writing the output.
        return interpreter.Arguments.at(9);
    }

    // The failure message of a run that must fail.
    std::string Failure(Operand* value) {
        // Both inputs are 0 in this run. A run that succeeds yields a text that matches no
        // expected message, so the comparison fails.
        try {
            Evaluate(value);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "no failure";
    }

    // Must be declared before the context, which is constructed from it; members are built in
    // declaration order.
    Common::Arena arena;
    Translation::EmitterContext context{arena};
};

TEST_F(IrInterpreterTest, AnUndefinedShiftThatIsSelectedAwayIsHarmless) {
    Operand* shifted = ShiftLeft(context, Arg(0), Arg(1));
    // With argument 1 at 32 the comparison is false, so the constant arm is chosen and the
    // undefined shift is dropped.
    Operand* inRange = ICompareLessUnsigned(context, Arg(1), Const(32));
    Operand* result = ConditionalSelect(context, inRange, shifted, Const(0));
    EXPECT_EQ(Evaluate(result, 3, 32), 0u);
}

TEST_F(IrInterpreterTest, AnUndefinedValueMustNotReachAnArgument) {
    Operand* shifted = ShiftRightU32(context, Arg(0), Const(32));
    // The addition passes the undefined value on without failing; it is the final copy into
    // argument 9 that is refused.
    Operand* used = IAdd(context, shifted, Const(1));
    EXPECT_EQ(Failure(used), "IR interpreter: an undefined value is written to an argument");
}

TEST_F(IrInterpreterTest, ASelectOnAnUndefinedConditionFails) {
    Operand* shifted = ShiftRightU32(context, Arg(0), Const(40));
    Operand* result = ConditionalSelect(context, shifted, Const(1), Const(2));
    EXPECT_EQ(Failure(result), "IR interpreter: an undefined value reaches a select condition");
}

TEST_F(IrInterpreterTest, AChosenUndefinedArmStaysUndefined) {
    Operand* shifted = ShiftLeft(context, Arg(0), Const(33));
    // -1 is true and picks the shift, so the select's own result is undefined as well.
    Operand* result = ConditionalSelect(context, Const(-1), shifted, Const(2));
    EXPECT_EQ(Failure(result), "IR interpreter: an undefined value is written to an argument");
}

TEST_F(IrInterpreterTest, BitfieldsPastBit31AreUndefinedAndEmptyOnesAreZero) {
    Operand* empty = BitfieldExtractS32(context, Arg(0), Const(4), Const(0));
    EXPECT_EQ(Evaluate(empty, 0xFFFFFFFF), 0u);
    context.Operations.clear();
    // Offset 0 with count 32 is the widest legal field and replaces the entire base.
    Operand* whole = BitfieldInsert(context, Arg(0), Arg(1), Const(0), Const(32));
    EXPECT_EQ(Evaluate(whole, 1, 0xABCD), 0xABCDu);
    context.Operations.clear();
    // 16 + 17 = 33, one bit too far.
    Operand* past = BitfieldExtractU32(context, Arg(0), Const(16), Const(17));
    EXPECT_EQ(Failure(past), "IR interpreter: an undefined value is written to an argument");
}

TEST_F(IrInterpreterTest, HighProductsBitSearchesAndReversal) {
    struct Case {
        Operand* (*Build)(Translation::EmitterContext&, Operand*, Operand*);
        uint32_t A, B, Result;
    };
    // The last case squares -2^31 to 2^62, whose upper half is 0x40000000.
    const Case cases[] = {
        {MultiplyHighU32, 0xFFFFFFFF, 2, 1},
        {MultiplyHighS32, 0xFFFFFFFF, 2, 0xFFFFFFFF},
        {MultiplyHighS32, 0x80000000, 0x80000000, 0x40000000},
    };
    for (const Case& c : cases) {
        context.Operations.clear();
        EXPECT_EQ(Evaluate(c.Build(context, Arg(0), Arg(1)), c.A, c.B), c.Result);
    }
    context.Operations.clear();
    EXPECT_EQ(Evaluate(FindLSB(context, Arg(0)), 0x00010100), 8u);
    context.Operations.clear();
    EXPECT_EQ(Evaluate(FindLSB(context, Arg(0)), 0), 0xFFFFFFFFu);
    context.Operations.clear();
    // For a negative input the search looks for the highest zero, here bit 15.
    EXPECT_EQ(Evaluate(FindMSBS32(context, Arg(0)), 0xFFFF0000), 15u);
    context.Operations.clear();
    EXPECT_EQ(Evaluate(FindMSBS32(context, Arg(0)), 0), 0xFFFFFFFFu);
    context.Operations.clear();
    EXPECT_EQ(Evaluate(BitfieldReverse(context, Arg(0)), 0x00000003), 0xC0000000u);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Testing
