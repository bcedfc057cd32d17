/*
 * Checks the shared ALU emit helpers in two ways. Some tests compare the printed IR text, which
 * pins the exact operations and their order; others run the emitted IR in an interpreter and
 * compare numbers. Both use the one operation list of the emitter context, so the list is cleared,
 * by the test or by the evaluating helper, before the next sequence is judged. After a clear the
 * printed temporaries count from %0 again. Comparison results and flags are whole words: 0 for
 * false, 0xFFFFFFFF for true.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitAluHelper.h"

#include <gtest/gtest.h>

#include "../Translation/IrInterpreter.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IrPrinter.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using namespace InstEmitAluHelper;
using Decoders::BoolOp;
using Decoders::IDstFmt;
using Decoders::ISrcDstFmt;
using Decoders::Register;
using Decoders::RegisterType;
using Decoders::VectorSelect;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IrPrinter;
using IntermediateRepresentation::OperandHelper;
using Testing::IrInterpreter;

class InstEmitAluHelperTest : public ::testing::Test {
protected:
    Operand* Arg(int32_t index) { return OperandHelper::Argument(arena, index); }
    std::string Dump() const { return IrPrinter::PrintOperations(context.Operations); }

    // Runs what was emitted with a0 = value and returns the local.
    uint32_t Evaluate(Operand* result, uint32_t a0, uint32_t a1 = 0) {
        // Argument 9 is the output slot, away from a0 and a1, so the result can be read back by
        // index after the run. The copy must be added last, once the operations that compute
        // result are in the list.
        Operand* out = OperandHelper::Argument(arena, 9);
        context.Add(Instruction::Copy, out, {result});
        IrInterpreter interpreter(context.Operations);
        interpreter.Arguments[0] = a0;
        interpreter.Arguments[1] = a1;
        // Flags come in from the fixture and go back to it, so a later call starts with what an
        // earlier one left.
        interpreter.Registers = flags;
        interpreter.Run();
        flags = interpreter.Registers;
        // Without this the next call would run these operations again ahead of its own.
        context.Operations.clear();
        return interpreter.Arguments.at(9);
    }

    // The interpreter finds registers by hash code. Flag index 0 is Z and index 1 is N.
    static int32_t FlagKey(int32_t index) { return Register(index, RegisterType::Flag).GetHashCode(); }

    // Declared before context, which is built on it: members are constructed in this order and
    // destroyed in reverse.
    Common::Arena arena;
    Translation::EmitterContext context{arena};
    std::map<int32_t, uint32_t> flags;
};

TEST(InstEmitAluHelperLimits, RangesOfTheIntegerFormats) {
    EXPECT_EQ(GetIntMin(IDstFmt::U16), 0);
    EXPECT_EQ(GetIntMax(IDstFmt::U16), 65535);
    EXPECT_EQ(GetIntMin(IDstFmt::U32), 0);
    // This limit does not fit a signed 32-bit integer, so the helpers' result has to be wider than
    // that.
    EXPECT_EQ(GetIntMax(IDstFmt::U32), 4294967295LL);
    EXPECT_EQ(GetIntMin(IDstFmt::S16), -32768);
    EXPECT_EQ(GetIntMax(IDstFmt::S16), 32767);
    EXPECT_EQ(GetIntMin(IDstFmt::S32), -2147483648LL);
    EXPECT_EQ(GetIntMax(IDstFmt::S32), 2147483647);
    EXPECT_EQ(GetIntMin(ISrcDstFmt::U8), 0);
    EXPECT_EQ(GetIntMax(ISrcDstFmt::U8), 255);
    EXPECT_EQ(GetIntMin(ISrcDstFmt::S8), -128);
    EXPECT_EQ(GetIntMax(ISrcDstFmt::S8), 127);
    EXPECT_EQ(GetIntMax(ISrcDstFmt::U32), 4294967295LL);
    EXPECT_EQ(GetIntMin(ISrcDstFmt::S32), -2147483648LL);
}

TEST(InstEmitAluHelperLimits, SixtyFourBitAndUnnamedFormatsAreRefused) {
    // Turns a refusal into its text, so one comparison checks both that the call threw and what it
    // said. Another exception type is not caught here and fails the test; a call that does not
    // throw yields a string that matches no expectation.
    auto message = [](auto call) {
        try {
            call();
        } catch (const Common::ArgumentException& error) {
            return std::string(error.what());
        }
        return std::string("no exception");
    };
    EXPECT_EQ(message([] { GetIntMin(IDstFmt::U64); }), "The type \"U64\" is not a supported integer type.");
    EXPECT_EQ(message([] { GetIntMax(IDstFmt::S64); }), "The type \"S64\" is not a supported integer type.");
    // A value without an enumerator is refused too, and the message shows its number in place of a
    // name.
    EXPECT_EQ(message([] { GetIntMax(static_cast<IDstFmt>(0)); }), "The type \"0\" is not a supported integer type.");
    EXPECT_EQ(message([] { GetIntMax(static_cast<ISrcDstFmt>(3)); }),
              "The type \"3\" is not a supported integer type.");
    EXPECT_EQ(message([] { GetIntMin(static_cast<ISrcDstFmt>(7)); }),
              "The type \"7\" is not a supported integer type.");
}

TEST_F(InstEmitAluHelperTest, PredicateCombination) {
    Operand* a = Arg(0);
    Operand* b = Arg(1);
    GetPredLogicalOp(context, BoolOp::And, a, b);
    GetPredLogicalOp(context, BoolOp::Or, a, b);
    GetPredLogicalOp(context, BoolOp::Xor, a, b);
    EXPECT_EQ(Dump(), "%0 = BitwiseAnd a0, a1\n%1 = BitwiseOr a0, a1\n%2 = BitwiseExclusiveOr a0, a1\n");
    context.Operations.clear();
    // An operation outside the three gives back the first operand itself, compared by pointer, and
    // emits nothing.
    EXPECT_EQ(GetPredLogicalOp(context, static_cast<BoolOp>(3), a, b), a);
    EXPECT_TRUE(context.Operations.empty());
}

// The shift amount is the bit offset of the selected part, so Half1 and SignedByte2 both shift by
// 16. The shift is logical in each case; a signed part gets its sign only from the extract that
// follows.
TEST_F(InstEmitAluHelperTest, ExtendShiftsEvenByZeroThenMasksOrSignExtends) {
    Extend(context, Arg(0), VectorSelect::Byte0);
    Extend(context, Arg(0), VectorSelect::Half1);
    Extend(context, Arg(0), VectorSelect::SignedByte2);
    EXPECT_EQ(Dump(),
              "%0 = ShiftRightU32 a0, 0\n"
              "%1 = BitwiseAnd %0, 255\n"
              "%2 = ShiftRightU32 a0, 16\n"
              "%3 = BitwiseAnd %2, 65535\n"
              "%4 = ShiftRightU32 a0, 16\n"
              "%5 = BitfieldExtractS32 %4, 0, 8\n");
    context.Operations.clear();
    Operand* value = Arg(0);
    // These values select no part, so the very same operand must come back with nothing emitted.
    for (int32_t whole : {6, 7, 14, 15, 16, -1}) {
        EXPECT_EQ(Extend(context, value, static_cast<VectorSelect>(whole)), value) << whole;
    }
    EXPECT_TRUE(context.Operations.empty());
}

TEST_F(InstEmitAluHelperTest, ExtendSelectsEveryPart) {
    struct Case {
        VectorSelect Select;
        uint32_t Value;
        uint32_t Expected;
    };
    // The inputs set the part's own sign bit and its neighbours' differently, so a sign taken from
    // the wrong place shows up. SignedByte0 of 0x80C1A2F3 is 0xF3 = 243, and 243 - 256 = -13;
    // SignedByte2 of 0x8041A2F3 stays 0x41 although bit 31 is set.
    const Case cases[] = {
        {VectorSelect::Byte0, 0x80C1A2F3u, 0xF3u},
        {VectorSelect::Byte1, 0x80C1A2F3u, 0xA2u},
        {VectorSelect::Byte2, 0x80C1A2F3u, 0xC1u},
        {VectorSelect::Byte3, 0x80000000u, 128u},
        {VectorSelect::Half0, 0x80C1A2F3u, 0xA2F3u},
        {VectorSelect::Half1, 0x80C1A2F3u, 0x80C1u},
        {VectorSelect::SignedByte0, 0x80C1A2F3u, static_cast<uint32_t>(-13)},
        {VectorSelect::SignedByte1, 0x80C1A27Fu, 0xFFFFFFA2u},
        {VectorSelect::SignedByte2, 0x8041A2F3u, 0x41u},
        {VectorSelect::SignedByte3, 0x80000000u, static_cast<uint32_t>(-128)},
        {VectorSelect::SignedHalf0, 0x80C1A2F3u, 0xFFFFA2F3u},
        {VectorSelect::SignedHalf1, 0x70C1A2F3u, 0x70C1u},
    };
    for (const Case& test : cases) {
        Operand* result = Extend(context, Arg(0), test.Select);
        EXPECT_EQ(Evaluate(result, test.Value), test.Expected) << Decoders::ToString(test.Select);
    }
}

// An extended test ANDs the zero comparison with the old Z, so over a value of several words Z
// stays set only if each word was zero. N is overwritten either way, so it reflects the last word
// tested.
TEST_F(InstEmitAluHelperTest, ZeroAndSignFlags) {
    SetZnFlags(context, Arg(0), /*setCC=*/false);
    EXPECT_TRUE(context.Operations.empty());
    SetZnFlags(context, Arg(0), /*setCC=*/true, /*extended=*/true);
    EXPECT_EQ(Dump(),
              "%0 = CompareEqual a0, 0\n"
              "%1 = BitwiseAnd %0, Z\n"
              "Z = Copy %1\n"
              "%2 = CompareLess a0, 0\n"
              "N = Copy %2\n");

    // An extended zero test keeps Z clear once it was clear.
    auto run = [&](uint32_t value, bool extended, uint32_t zeroBefore) {
        context.Operations.clear();
        SetZnFlags(context, Arg(0), true, extended);
        IrInterpreter interpreter(context.Operations);
        interpreter.Arguments[0] = value;
        interpreter.Registers[FlagKey(0)] = zeroBefore;
        interpreter.Run();
        return std::pair(interpreter.Registers[FlagKey(0)], interpreter.Registers[FlagKey(1)]);
    };
    // The word is zero, but Z was clear before: 0xFFFFFFFF AND 0 leaves it clear. Without the
    // extended form, two lines down, the same input sets Z.
    EXPECT_EQ(run(0, true, 0), std::pair(0u, 0u));
    EXPECT_EQ(run(0, true, 0xFFFFFFFFu), std::pair(0xFFFFFFFFu, 0u));
    EXPECT_EQ(run(0, false, 0), std::pair(0xFFFFFFFFu, 0u));
    EXPECT_EQ(run(0x80000000u, false, 0), std::pair(0u, 0xFFFFFFFFu));
}

TEST_F(InstEmitAluHelperTest, FloatFlagsCompareWithZeroInTheirPrecision) {
    SetFPZnFlags(context, Arg(0), /*setCC=*/true);
    EXPECT_EQ(Dump(),
              "%0 = CompareEqual.FP32 a0, 0\n"
              "Z = Copy %0\n"
              "%1 = CompareLess.FP32 a0, 0\n"
              "N = Copy %1\n");
    context.Operations.clear();
    // For doubles the constant 0 is converted once and both comparisons share it. This test
    // compares text only; nothing is run.
    SetFPZnFlags(context, Arg(0), true, Instruction::FP64);
    EXPECT_EQ(Dump(),
              "%0 = ConvertFP32ToFP64 0\n"
              "%1 = CompareEqual.FP64 a0, %0\n"
              "Z = Copy %1\n"
              "%2 = CompareLess.FP64 a0, %0\n"
              "N = Copy %2\n");
    context.Operations.clear();
    // With setCC off not even the conversion of the zero may be left behind.
    SetFPZnFlags(context, Arg(0), false, Instruction::FP64);
    EXPECT_TRUE(context.Operations.empty());
}

// Runs the emitted code with a0 and a1 and returns the two results.
std::pair<uint32_t, uint32_t> RunPair(Translation::EmitterContext& context, Common::Arena& arena, Operand* first,
                                      Operand* second, uint32_t a0, uint32_t a1) {
    // Arguments 8 and 9 take the results, clear of the inputs a0 and a1, and both copies must be
    // in the list before the run.
    context.Add(Instruction::Copy, OperandHelper::Argument(arena, 8), {first});
    context.Add(Instruction::Copy, OperandHelper::Argument(arena, 9), {second});
    IrInterpreter interpreter(context.Operations);
    interpreter.Arguments[0] = a0;
    interpreter.Arguments[1] = a1;
    interpreter.Run();
    context.Operations.clear();
    return {interpreter.Arguments.at(8), interpreter.Arguments.at(9)};
}

// A 32-bit sum that wrapped is smaller than its first operand, which is how the carry is found.
// The comparison gives all ones, that is -1, so it is negated to get 1: 0xFFFFFFFF + 1 wraps to 0,
// 0 is below 0xFFFFFFFF, and the carry is 1. For 1 + 1 = 2 the comparison is false and the carry
// 0.
TEST_F(InstEmitAluHelperTest, CarryOfAnAddition) {
    Operand* carry = nullptr;
    AddWithCarry(context, Arg(0), Arg(1), carry);
    EXPECT_EQ(Dump(), "%0 = Add a0, a1\n%1 = CompareLessU32 %0, a0\n%2 = Negate %1\n");
    context.Operations.clear();

    struct Case {
        uint32_t A, B, Sum, Carry;
    };
    for (const Case& test : {Case{0xFFFFFFFFu, 1, 0, 1}, Case{1, 1, 2, 0}, Case{0x80000000u, 0x80000000u, 0, 1}}) {
        Operand* sum = AddWithCarry(context, Arg(0), Arg(1), carry);
        EXPECT_EQ(RunPair(context, arena, sum, carry, test.A, test.B), std::pair(test.Sum, test.Carry));
    }
}

// Negation inverts both words and adds 1, and that 1 reaches the high word only when the low word
// is zero. So low 0, high 1 gives high 0xFFFFFFFF, and 0 stays 0, while low 5 gives 0xFFFFFFFB
// with a high word of plain inverted bits.
TEST_F(InstEmitAluHelperTest, NegatingALongCarriesIntoTheHighWord) {
    struct Case {
        uint32_t Low, High, NegLow, NegHigh;
    };
    for (const Case& test : {Case{0, 1, 0, 0xFFFFFFFFu}, Case{1, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}, Case{0, 0, 0, 0},
                             Case{5, 0, 0xFFFFFFFBu, 0xFFFFFFFFu}}) {
        auto [low, high] = NegateLong(context, Arg(0), Arg(1));
        EXPECT_EQ(RunPair(context, arena, low, high, test.Low, test.High), std::pair(test.NegLow, test.NegHigh));
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
