/*
 * Runs the double-to-float pass on small hand-built blocks and checks either the printed result or
 * the operation kinds it leaves. A test emits operations into the fixture's block, and Run then
 * lowers that block in place and returns its dump. Conversion helpers the pass asks for are
 * collected in functions_, and Call 0 in a dump means the first of them.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/DoubleToFloat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tarnvale.Graphics.Shader/Translation/PassTestSupport.h" // test helper

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::Operation;
using Testing::IrBuilder;
using IoVariable = IrBuilder::IoVariable;

constexpr Instruction FP32 = Instruction::FP32;
constexpr Instruction FP64 = Instruction::FP64;

class DoubleToFloatTest : public Testing::PassContextTest {
protected:
    // Each call appends a new load, so the order of calls fixes the operand numbers in the dump.
    Operand* Input(int32_t component) { return ir_.LoadInput(block_, IoVariable::UserDefined, component); }

    // The link check does not stop the test, so a broken use or assignment link is reported next
    // to the dump mismatch it may cause. Calling it again lowers whatever the last run left.
    std::string Run() {
        DoubleToFloat::RunPass(arena_, helpers_, block_);
        EXPECT_EQ(ir_.LinkErrors(), "");
        return ir_.Dump();
    }

    IrBuilder::BasicBlock* block_ = ir_.AddBlock();
};

TEST_F(DoubleToFloatTest, DoublesBuiltFromWordsBecomeConvertedFloats) {
    // A braced list is evaluated left to right, so component 0 is loaded before component 1.
    Operand* a = ir_.Emit(block_, Instruction::PackDouble2x32, {Input(0), Input(1)});
    Operand* b = ir_.Emit(block_, Instruction::PackDouble2x32, {Input(2), Input(3)});
    Operand* sum = ir_.Emit(block_, Instruction::Add | FP64, {a, b});
    ir_.EmitVoid(block_, Instruction::Return, {sum});

    EXPECT_EQ(Run(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  %2 = Call 0, %0, %1\n"
              "  %3 = Load{Input} 37, 2\n"
              "  %4 = Load{Input} 37, 3\n"
              "  %5 = Call 0, %3, %4\n"
              "  %6 = Add.FP32 %2, %5\n"
              "  Return %6\n");
    ASSERT_EQ(functions_.size(), 1u);
    EXPECT_EQ(functions_[0]->Name, "ConvertDoubleToFloat");
    // The operand is the same one as before the pass; its link must now lead to the call that
    // replaced the pack.
    EXPECT_EQ(a->AssigningNode->AsOperation()->Inst, Instruction::Call);

    // Lowered code has nothing left to lower.
    std::string after = ir_.Dump();
    EXPECT_EQ(Run(), after);
    EXPECT_EQ(functions_.size(), 1u);
}

TEST_F(DoubleToFloatTest, WordTakenFromADoubleComesFromTheConversionCall) {
    Operand* value = Input(0);
    Operation* high = ir_.EmitOp(block_, Instruction::UnpackDouble2x32, {value});
    // Index picks the word: the call writes the low word first and the high word second. The
    // return therefore takes %2 from the first call for the high word, and %3, the first output of
    // the second call, for the low one.
    high->Index = 1;
    Operand* low = ir_.Emit(block_, Instruction::UnpackDouble2x32, {value});
    ir_.EmitVoid(block_, Instruction::Return, {high->Dest(), low});
    Operand* highWord = high->Dest();

    EXPECT_EQ(Run(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  Call 0, %0, %1, %2\n"
              "  Call 0, %0, %3, %4\n"
              "  Return %2, %3\n");
    ASSERT_EQ(functions_.size(), 1u);
    EXPECT_EQ(functions_[0]->Name, "ConvertFloatToDouble");
    EXPECT_EQ(highWord->AssigningNode->AsOperation()->Inst, Instruction::Call);
    std::string after = ir_.Dump();
    EXPECT_EQ(Run(), after);
}

TEST_F(DoubleToFloatTest, OtherOperationsSwitchToTheirFloatForms) {
    Operand* x = Input(0);
    struct Case {
        Instruction before;
        Instruction after;
    };
    // With doubles held as floats, conversions between the two widths are plain copies, and FP64
    // forms move to FP32. The last three rows have no FP64 part and must stay as they are.
    const Case cases[] = {
        {Instruction::ConvertFP32ToFP64, Instruction::Copy},
        {Instruction::ConvertFP64ToFP32, Instruction::Copy},
        {Instruction::ConvertFP64ToS32, Instruction::ConvertFP32ToS32},
        {Instruction::ConvertFP64ToU32, Instruction::ConvertFP32ToU32},
        {Instruction::ConvertS32ToFP64, Instruction::ConvertS32ToFP32},
        {Instruction::ConvertU32ToFP64, Instruction::ConvertU32ToFP32},
        {Instruction::Multiply | FP64, Instruction::Multiply | FP32},
        {Instruction::Add | FP32, Instruction::Add | FP32},
        {Instruction::Add, Instruction::Add},
        {Instruction::ShiftLeft, Instruction::ShiftLeft},
    };
    std::vector<Operation*> operations;
    for (const Case& c : cases) {
        // One source is enough even for Add or Multiply, since only the instruction kind is
        // compared.
        operations.push_back(ir_.EmitOp(block_, c.before, {x}));
    }
    // The dump is ignored; the saved pointers show the new kinds because these operations are
    // changed in place.
    Run();
    for (size_t i = 0; i < operations.size(); ++i) {
        EXPECT_EQ(operations[i]->Inst, cases[i].after) << i;
    }
    EXPECT_TRUE(functions_.empty());
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
