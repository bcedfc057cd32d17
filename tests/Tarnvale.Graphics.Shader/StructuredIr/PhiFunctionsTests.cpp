#include "Tarnvale.Graphics.Shader/StructuredIr/PhiFunctions.h"

#include <gtest/gtest.h>

#include "IrFunctionBuilder.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {
namespace {

// After phi removal the copies are the only readers of the phi's sources, so
// a source that only the phi read has no uses left but the new copy.
TEST(PhiFunctions, RemovedPhiNoLongerCountsAsAUse) {
    Common::Arena arena;
    Testing::IrFunctionBuilder ir(arena, 3);
    auto* a = ir.Def(0, IntermediateRepresentation::Instruction::Add, {ir.Const(1), ir.Const(2)});
    ir.JumpIf(0, IntermediateRepresentation::Instruction::BranchIfTrue, ir.Const(-1), 2);
    auto* b = ir.Def(1, IntermediateRepresentation::Instruction::Add, {ir.Const(3), ir.Const(4)});
    ir.FallThrough(1);
    auto* merged = ir.Local();
    auto* phi = ir.Phi(2, merged, {{0, a}, {1, b}});
    ir.Use(2, merged);

    IntermediateRepresentation::BasicBlock* blocks[] = {ir.Block(0), ir.Block(1), ir.Block(2)};
    PhiFunctions::Remove(arena, blocks);

    for (auto* source : {a, b}) {
        ASSERT_EQ(source->UseNodes.Count(), 1u);
        for (auto* user : source->UseNodes) {
            EXPECT_NE(user, static_cast<IntermediateRepresentation::INode*>(phi));
        }
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::StructuredIr
