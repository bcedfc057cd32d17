// Tests of the transforms that replace operations by helper calls:
// SharedStoreSmallIntCas, SharedAtomicSignedCas and ShufflePass.

#include <gtest/gtest.h>

#include <string>

#include "Tarnvale.Graphics.Shader/Translation/PassTestSupport.h" // test helper
#include "Tarnvale.Graphics.Shader/Translation/Transforms/SharedAtomicSignedCas.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/SharedStoreSmallIntCas.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/ShufflePass.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/TransformPasses.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;
using Testing::IrBuilder;
using IoVariable = IrBuilder::IoVariable;

// Fixture whose tests append operations to one block, run a transform over it and compare the
// textual dump. GoogleTest builds a new fixture object per test, so features_, accessor_ and
// functions_ carry nothing over.
class HelperCallTest : public Testing::PassContextTest {
protected:
    Operand* Input(int32_t component) { return ir_.LoadInput(block_, IoVariable::UserDefined, component); }

    // The base class is constructed before this initializer runs, so ir_ is ready to add the
    // block.
    IrBuilder::BasicBlock* block_ = ir_.AddBlock();
};

// The first argument of a Call is the helper's index in functions_, not the memory id that the
// stores carry first. Both 8-bit stores therefore show 0 and the 16-bit store shows 1, while
// offset and value follow unchanged.
TEST_F(HelperCallTest, NarrowSharedStoresBecomeCallsOfTheirMemorysHelper) {
    Operand* offset = Input(0);
    Operand* value = Input(1);
    ir_.EmitMemory(block_, Instruction::Store, StorageKind::SharedMemory8, nullptr, {ir_.Const(0), offset, value});
    ir_.EmitMemory(block_, Instruction::Store, StorageKind::SharedMemory16, nullptr, {ir_.Const(0), offset, value});
    // Swapped operands tell this call apart from the first: it must share helper 0 yet keep its
    // own arguments.
    ir_.EmitMemory(block_, Instruction::Store, StorageKind::SharedMemory8, nullptr, {ir_.Const(0), value, offset});
    // A full-width store is the control: it has to survive the rewrite.
    ir_.EmitMemory(block_, Instruction::Store, StorageKind::SharedMemory, nullptr, {ir_.Const(0), offset, value});

    // Only compute shaders that use shared memory are rewritten.
    std::string before = ir_.Dump();
    TransformPasses::RunPass<SharedStoreSmallIntCas>(Context(ShaderStage::Compute));
    TransformPasses::RunPass<SharedStoreSmallIntCas>(Context(ShaderStage::Fragment));
    EXPECT_EQ(ir_.Dump(), before);

    // Compared with the first compute run, this flag is the sole change, so the rewrite below is
    // down to it.
    features_ = FeatureFlags::SharedMemory;
    TransformPasses::RunPass<SharedStoreSmallIntCas>(Context(ShaderStage::Compute));
    EXPECT_EQ(ir_.Dump(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  Call 0, %0, %1\n"
              "  Call 1, %0, %1\n"
              "  Call 0, %1, %0\n"
              "  Store{SharedMemory} 0, %0, %1\n");
    // ASSERT stops the test here on a wrong count, because the next lines index functions_.
    ASSERT_EQ(functions_.size(), 2u);
    EXPECT_EQ(functions_[0]->Name, "SharedStore8_0");
    EXPECT_EQ(functions_[1]->Name, "SharedStore16_0");
    EXPECT_EQ(ir_.LinkErrors(), "");
}

TEST_F(HelperCallTest, SignedSharedAtomicsBecomeCallsOutsideSpirv) {
    Operand* offset = Input(0);
    Operand* value = Input(1);
    Operand* max = ir_.Local();
    Operand* min = ir_.Local();
    Operand* unsignedMax = ir_.Local();
    ir_.EmitMemory(block_, Instruction::AtomicMaxS32, StorageKind::SharedMemory, max, {ir_.Const(0), offset, value});
    ir_.EmitMemory(block_, Instruction::AtomicMinS32, StorageKind::SharedMemory, min, {ir_.Const(0), offset, value});
    ir_.EmitMemory(block_, Instruction::AtomicMaxU32, StorageKind::SharedMemory, unsignedMax,
                   {ir_.Const(0), offset, value});
    // Returning the three results makes the dump show whether the calls took over the atomics'
    // destinations.
    ir_.EmitVoid(block_, Instruction::Return, {max, min, unsignedMax});
    features_ = FeatureFlags::SharedMemory;

    std::string before = ir_.Dump();
    // Stage and features already allow the rewrite, so the target language alone holds it back in
    // this run.
    TransformPasses::RunPass<SharedAtomicSignedCas>(Context(ShaderStage::Compute, TargetLanguage::Spirv));
    EXPECT_EQ(ir_.Dump(), before);

    TransformPasses::RunPass<SharedAtomicSignedCas>(Context(ShaderStage::Compute, TargetLanguage::Glsl));
    EXPECT_EQ(ir_.Dump(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  %2 = Call 0, %0, %1\n"
              "  %3 = Call 1, %0, %1\n"
              "  %4 = AtomicMaxU32{SharedMemory} 0, %0, %1\n"
              "  Return %2, %3, %4\n");
    ASSERT_EQ(functions_.size(), 2u);
    EXPECT_EQ(functions_[0]->Name, "SharedAtomicMax_0");
    EXPECT_EQ(functions_[1]->Name, "SharedAtomicMin_0");
    // The dump prints just operand numbers; this confirms that max is now assigned by the call
    // that replaced the atomic.
    EXPECT_EQ(max->AssigningNode->AsOperation()->Inst, Instruction::Call);
    EXPECT_EQ(ir_.LinkErrors(), "");
}

TEST_F(HelperCallTest, ShufflesWithALaneValidFlagBecomeCallsOfTheSubgroupHelper) {
    Operand* value = Input(0);
    Operand* shuffled = ir_.Local();
    Operand* valid = ir_.Local();
    // Built through Operation::New because the shuffle needs two destinations, while Emit, used
    // below, hands back one.
    IrBuilder::Append(block_, Operation::New(arena_, Instruction::ShuffleXor, 0, {shuffled, valid},
                                             {value, ir_.Const(1), ir_.Const(0x1c1f)}));
    Operand* single = ir_.Emit(block_, Instruction::ShuffleXor, {value, ir_.Const(2), ir_.Const(0x1c1f)});
    ir_.EmitVoid(block_, Instruction::Return, {shuffled, valid, single});

    std::string before = ir_.Dump();
    TransformPasses::RunPass<ShufflePass>(Context(ShaderStage::Compute));
    EXPECT_EQ(ir_.Dump(), before);
    // With the feature missing, the pass must not even ask the host for the subgroup size.
    EXPECT_EQ(accessor_.SubgroupSizeQueries, 0);

    features_ = FeatureFlags::Shuffle;
    accessor_.SubgroupSize = 64;
    TransformPasses::RunPass<ShufflePass>(Context(ShaderStage::Compute));
    // The flag moves from the destinations to the last argument of the call, where it appears as
    // %2; 7199 is 0x1c1f. The shuffle with one destination stays.
    EXPECT_EQ(ir_.Dump(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Call 0, %0, 1, 7199, %2\n"
              "  %3 = ShuffleXor %0, 2, 7199\n"
              "  Return %1, %2, %3\n");
    EXPECT_EQ(accessor_.SubgroupSizeQueries, 1);
    ASSERT_EQ(functions_.size(), 1u);
    EXPECT_EQ(functions_[0]->Name, "ShuffleXor");
    // Although valid is now passed as an argument, the call must still count as the operation that
    // assigns it.
    EXPECT_EQ(valid->AssigningNode->AsOperation()->Inst, Instruction::Call);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
