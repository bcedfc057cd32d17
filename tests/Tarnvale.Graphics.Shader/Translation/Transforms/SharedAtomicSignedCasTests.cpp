/*
 * Checks that signed maximum and minimum atomics on shared memory turn into helper calls for GLSL
 * and stay as they are for SPIR-V. The fixture supplies one block; the test fills it, sets
 * features_ and runs the pass twice over the same operations. The SPIR-V run has to come first,
 * since the GLSL run rewrites the block.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/SharedAtomicSignedCas.h"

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

class SharedAtomicSignedCasTest : public Testing::PassContextTest {
protected:
    Operand* Input(int32_t component) { return ir_.LoadInput(block_, IoVariable::UserDefined, component); }

    IrBuilder::BasicBlock* block_ = ir_.AddBlock();
};

TEST_F(SharedAtomicSignedCasTest, SignedSharedAtomicsBecomeCallsOutsideSpirv) {
    Operand* offset = Input(0);
    Operand* value = Input(1);
    Operand* max = ir_.Local();
    Operand* min = ir_.Local();
    Operand* unsignedMax = ir_.Local();
    ir_.EmitMemory(block_, Instruction::AtomicMaxS32, StorageKind::SharedMemory, max, {ir_.Const(0), offset, value});
    ir_.EmitMemory(block_, Instruction::AtomicMinS32, StorageKind::SharedMemory, min, {ir_.Const(0), offset, value});
    // The unsigned maximum shares memory, offset and value with the signed one, so its signedness
    // alone must keep it from becoming a call.
    ir_.EmitMemory(block_, Instruction::AtomicMaxU32, StorageKind::SharedMemory, unsignedMax,
                   {ir_.Const(0), offset, value});
    ir_.EmitVoid(block_, Instruction::Return, {max, min, unsignedMax});
    features_ = FeatureFlags::SharedMemory;

    std::string before = ir_.Dump();
    TransformPasses::RunPass<SharedAtomicSignedCas>(Context(ShaderStage::Compute, TargetLanguage::Spirv));
    EXPECT_EQ(ir_.Dump(), before);

    TransformPasses::RunPass<SharedAtomicSignedCas>(Context(ShaderStage::Compute, TargetLanguage::Glsl));
    // Calls drop the memory id: their leading 0 and 1 are indices into functions_, in the order in
    // which the helpers were requested.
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
    // The operand created before the pass must survive it, with the new call as its assigning
    // operation.
    EXPECT_EQ(max->AssigningNode->AsOperation()->Inst, Instruction::Call);
    EXPECT_EQ(ir_.LinkErrors(), "");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
