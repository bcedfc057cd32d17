/*
 * Builds three sums and their divisions in one block and runs the pass three times over the same
 * IR, changing first the stage and then the host's answer. Only the last run may mark a sum as
 * precise. The order matters, because a mark set by an earlier run would stay in the IR and spoil
 * the later checks.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/ForcePreciseEnable.h"

#include <gtest/gtest.h>

#include <string>

#include "Tarnvale.Graphics.Shader/Translation/PassTestSupport.h" // test helper
#include "Tarnvale.Graphics.Shader/Translation/Transforms/TransformPasses.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;
using Testing::IrBuilder;
using IoVariable = IrBuilder::IoVariable;

constexpr Instruction FP32 = Instruction::FP32;

class ForcePreciseEnableTest : public Testing::PassContextTest {};

TEST_F(ForcePreciseEnableTest, ReciprocalOfASumWithAConstantIsMadePreciseOnReducedPrecisionHosts) {
    auto* block = ir_.AddBlock();
    Operand* x = ir_.LoadInput(block, IoVariable::UserDefined, 0);
    Operand* y = ir_.LoadInput(block, IoVariable::UserDefined, 1);
    // The only sum that meets both conditions: one operand is a constant, and the division using
    // it has 1.0 as its dividend. withLocal fails the first and forTwo the second.
    Operation* withConstant = ir_.EmitOp(block, Instruction::Add | FP32, {x, ir_.ConstF(0.5f)});
    Operation* withLocal = ir_.EmitOp(block, Instruction::Add | FP32, {x, y});
    Operation* forTwo = ir_.EmitOp(block, Instruction::Add | FP32, {y, ir_.ConstF(0.5f)});
    ir_.Emit(block, Instruction::Divide | FP32, {ir_.ConstF(1.0f), withConstant->Dest()});
    ir_.Emit(block, Instruction::Divide | FP32, {ir_.ConstF(1.0f), withLocal->Dest()});
    ir_.Emit(block, Instruction::Divide | FP32, {ir_.ConstF(2.0f), forTwo->Dest()});

    // A vertex shader does not ask; a host without reduced precision says no.
    TransformPasses::RunPass<ForcePreciseEnable>(Context(ShaderStage::Vertex));
    // The count shows that the stage is tested before the host is asked.
    EXPECT_EQ(accessor_.ReducedPrecisionQueries, 0);
    TransformPasses::RunPass<ForcePreciseEnable>(Context(ShaderStage::Fragment));
    EXPECT_EQ(accessor_.ReducedPrecisionQueries, 1);
    EXPECT_FALSE(withConstant->ForcePrecise);

    // The same IR was left alone one run earlier, so the host's answer alone makes the difference.
    accessor_.ReducedPrecision = true;
    TransformPasses::RunPass<ForcePreciseEnable>(Context(ShaderStage::Fragment));
    EXPECT_TRUE(withConstant->ForcePrecise);
    EXPECT_FALSE(withLocal->ForcePrecise);
    EXPECT_FALSE(forTwo->ForcePrecise);
    // Comparing the whole dump catches any change besides the one {precise} mark.
    EXPECT_EQ(ir_.Dump(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  %2 = Add.FP32{precise} %0, 0x3f000000\n"
              "  %3 = Add.FP32 %0, %1\n"
              "  %4 = Add.FP32 %1, 0x3f000000\n"
              "  %5 = Divide.FP32 0x3f800000, %2\n"
              "  %6 = Divide.FP32 0x3f800000, %3\n"
              "  %7 = Divide.FP32 0x40000000, %4\n");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
