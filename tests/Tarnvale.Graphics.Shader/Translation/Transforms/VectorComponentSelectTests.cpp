/*
 * Checks the pass that rewrites a constant-buffer load whose vector component is known only at run
 * time. The fixture appends such a load and a Return that reads its result, and the tests compare
 * the IR dump around a run of the pass. One test expects the load to turn into four
 * fixed-component loads joined by selects; the other expects the IR to stay untouched when the
 * field, the buffer or the host gives no reason for the rewrite.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/VectorComponentSelect.h"

#include <gtest/gtest.h>

#include <string>

#include "Tarnvale.Graphics.Shader/StructuredIr/BufferDefinition.h"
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

class VectorComponentSelectTest : public Testing::PassContextTest {
protected:
    // Repeated calls append to the first block, so one run of the pass can meet several loads. The
    // sources are binding, field, the fixed vector index 5 and the component k, which comes from
    // an input and so can't be folded to a constant.
    Operation* LoadComponent(int32_t binding, int32_t field) {
        auto* block = ir_.Blocks.empty() ? ir_.AddBlock() : ir_.Blocks[0];
        Operand* k = ir_.LoadInput(block, IoVariable::UserDefined, 0);
        Operand* dest = ir_.Local();
        Operation* load = ir_.EmitMemory(block, Instruction::Load, StorageKind::ConstantBuffer, dest,
                                         {ir_.Const(binding), ir_.Const(field), ir_.Const(5), k});
        ir_.EmitVoid(block, Instruction::Return, {dest});
        return load;
    }
};

// Each select keeps the earlier value unless k equals its component. With k = 2, %4 is component
// 0, %7 switches to component 2 and %10 keeps it. With k = 0 or k = 7 no compare matches and
// component 0 comes out.
TEST_F(VectorComponentSelectTest, DynamicComponentOfAVectorBecomesASelectChain) {
    accessor_.NeedsVectorComponentSelect = true;
    // The load must name the binding, not the slot: slot 2 gets binding 1 here, the first number
    // in the dumped loads.
    int32_t binding = resources_.GetConstantBufferBinding(2);
    LoadComponent(binding, 0);
    TransformPasses::RunPass<VectorComponentSelect>(Context(ShaderStage::Fragment));
    EXPECT_EQ(ir_.Dump(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{ConstantBuffer} 1, 0, 5, 0\n"
              "  %2 = Load{ConstantBuffer} 1, 0, 5, 1\n"
              "  %3 = CompareEqual %0, 1\n"
              "  %4 = ConditionalSelect %3, %2, %1\n"
              "  %5 = Load{ConstantBuffer} 1, 0, 5, 2\n"
              "  %6 = CompareEqual %0, 2\n"
              "  %7 = ConditionalSelect %6, %5, %4\n"
              "  %8 = Load{ConstantBuffer} 1, 0, 5, 3\n"
              "  %9 = CompareEqual %0, 3\n"
              "  %10 = ConditionalSelect %9, %8, %7\n"
              // The load's storage kind stays with the copy.
              "  %11 = Copy{ConstantBuffer} %10\n"
              "  Return %11\n");
    EXPECT_EQ(ir_.LinkErrors(), "");
}

TEST_F(VectorComponentSelectTest, ScalarFieldsUnknownBuffersAndOtherHostsAreLeftAlone) {
    auto* scalar = arena_.New<StructuredIr::StructureType>(std::initializer_list<StructuredIr::StructureField>{
        {AggregateType::FP32 | AggregateType::Vector4 | AggregateType::Array, "data", 16},
        {AggregateType::U32 | AggregateType::Array, "words", 16}});
    resources_.Properties().AddOrUpdateConstantBuffer(
        StructuredIr::BufferDefinition{StructuredIr::BufferDefinition::LayoutStd140, 0, 9, "scalars", scalar});
    // Field 1 is an array of single U32 words, field 2 lies past the two declared fields, and
    // binding 12 is not the one added above.
    LoadComponent(9, 1);
    LoadComponent(9, 2);
    LoadComponent(12, 0);
    std::string before = ir_.Dump();
    // Switched on, so the loads themselves must be what keeps the pass from acting.
    accessor_.NeedsVectorComponentSelect = true;
    TransformPasses::RunPass<VectorComponentSelect>(Context(ShaderStage::Fragment));
    EXPECT_EQ(ir_.Dump(), before);

    accessor_.NeedsVectorComponentSelect = false;
    // Field 0 is an array of vectors, so here the accessor's switch is what holds the pass back.
    // The dump is taken anew because this load lengthened it.
    LoadComponent(9, 0);
    before = ir_.Dump();
    TransformPasses::RunPass<VectorComponentSelect>(Context(ShaderStage::Fragment));
    EXPECT_EQ(ir_.Dump(), before);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
