/*
 * Checks that 8-bit and 16-bit shared memory stores become helper calls, with one helper per
 * width, and that 32-bit stores stay. The block is built once and goes through runs that must
 * change nothing, then the run that rewrites it, then a repeat. Later runs see what earlier ones
 * left, so their order matters.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/SharedStoreSmallIntCas.h"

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

class SharedStoreSmallIntCasTest : public Testing::PassContextTest {
protected:
    Operand* Input(int32_t component) { return ir_.LoadInput(block_, IoVariable::UserDefined, component); }

    IrBuilder::BasicBlock* block_ = ir_.AddBlock();
};

TEST_F(SharedStoreSmallIntCasTest, NarrowSharedStoresBecomeCallsOfTheirMemorysHelper) {
    Operand* offset = Input(0);
    Operand* value = Input(1);
    ir_.EmitMemory(block_, Instruction::Store, StorageKind::SharedMemory8, nullptr, {ir_.Const(0), offset, value});
    ir_.EmitMemory(block_, Instruction::Store, StorageKind::SharedMemory16, nullptr, {ir_.Const(0), offset, value});
    // A second 8-bit store, with offset and value exchanged, shows that a helper is reused: three
    // narrow stores yield two functions.
    ir_.EmitMemory(block_, Instruction::Store, StorageKind::SharedMemory8, nullptr, {ir_.Const(0), value, offset});
    ir_.EmitMemory(block_, Instruction::Store, StorageKind::SharedMemory, nullptr, {ir_.Const(0), offset, value});

    // Only compute shaders that use shared memory are rewritten.
    std::string before = ir_.Dump();
    TransformPasses::RunPass<SharedStoreSmallIntCas>(Context(ShaderStage::Compute));
    TransformPasses::RunPass<SharedStoreSmallIntCas>(Context(ShaderStage::Fragment));
    EXPECT_EQ(ir_.Dump(), before);

    // Set after the unchanged runs, so that the same block first proves the pass idle and then
    // gets rewritten.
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
    ASSERT_EQ(functions_.size(), 2u);
    EXPECT_EQ(functions_[0]->Name, "SharedStore8_0");
    EXPECT_EQ(functions_[1]->Name, "SharedStore16_0");
    EXPECT_EQ(ir_.LinkErrors(), "");

    std::string after = ir_.Dump();
    // The repeat finds calls in place of the narrow stores, so it has nothing to match and must
    // not register a third helper.
    TransformPasses::RunPass<SharedStoreSmallIntCas>(Context(ShaderStage::Compute));
    EXPECT_EQ(ir_.Dump(), after);
    EXPECT_EQ(functions_.size(), 2u);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
