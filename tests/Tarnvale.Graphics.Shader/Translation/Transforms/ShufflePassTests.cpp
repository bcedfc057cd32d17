/*
 * Checks that a shuffle with a second destination for its lane-valid flag becomes a helper call,
 * while one with a single destination stays. The test runs the pass without the feature, with it,
 * and once more over the result, reusing one block. The counter in accessor_ shows when the host
 * is asked for the subgroup size.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/ShufflePass.h"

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

class ShufflePassTest : public Testing::PassContextTest {
protected:
    Operand* Input(int32_t component) { return ir_.LoadInput(block_, IoVariable::UserDefined, component); }

    IrBuilder::BasicBlock* block_ = ir_.AddBlock();
};

TEST_F(ShufflePassTest, ShufflesWithALaneValidFlagBecomeCallsOfTheSubgroupHelper) {
    Operand* value = Input(0);
    Operand* shuffled = ir_.Local();
    Operand* valid = ir_.Local();
    IrBuilder::Append(block_, Operation::New(arena_, Instruction::ShuffleXor, 0, {shuffled, valid},
                                             {value, ir_.Const(1), ir_.Const(0x1c1f)}));
    Operand* single = ir_.Emit(block_, Instruction::ShuffleXor, {value, ir_.Const(2), ir_.Const(0x1c1f)});
    ir_.EmitVoid(block_, Instruction::Return, {shuffled, valid, single});

    std::string before = ir_.Dump();
    TransformPasses::RunPass<ShufflePass>(Context(ShaderStage::Compute));
    EXPECT_EQ(ir_.Dump(), before);
    EXPECT_EQ(accessor_.SubgroupSizeQueries, 0);

    features_ = FeatureFlags::Shuffle;
    // The helper depends on the subgroup size, so the accessor must hold a value before the pass
    // runs.
    accessor_.SubgroupSize = 64;
    TransformPasses::RunPass<ShufflePass>(Context(ShaderStage::Compute));
    EXPECT_EQ(ir_.Dump(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Call 0, %0, 1, 7199, %2\n"
              "  %3 = ShuffleXor %0, 2, 7199\n"
              "  Return %1, %2, %3\n");
    // One query in total: the idle run made none, and the block's second shuffle adds none.
    EXPECT_EQ(accessor_.SubgroupSizeQueries, 1);
    ASSERT_EQ(functions_.size(), 1u);
    EXPECT_EQ(functions_[0]->Name, "ShuffleXor");
    EXPECT_EQ(valid->AssigningNode->AsOperation()->Inst, Instruction::Call);
    EXPECT_EQ(ir_.LinkErrors(), "");

    std::string after = ir_.Dump();
    // The remaining shuffle still has one destination, so a repeat must leave it alone and add no
    // second helper.
    TransformPasses::RunPass<ShufflePass>(Context(ShaderStage::Compute));
    EXPECT_EQ(ir_.Dump(), after);
    EXPECT_EQ(functions_.size(), 1u);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
