#include "Tarnvale.Graphics.Shader/Translation/Transforms/TransformPasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Tarnvale.Graphics.Shader/Translation/PassTestSupport.h" // test helper

namespace Tarnvale::Graphics::Shader::Translation::Transforms {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;
using Testing::IrBuilder;
using IoVariable = IrBuilder::IoVariable;

// Replaces every Add by a Subtract inserted before it and records what it
// was shown.
struct ReplaceAdds {
    // The walker takes the pass as a type and never makes an object of it, so what the pass
    // records has to be static.
    static inline std::vector<Instruction> Seen;
    static inline int32_t EnabledQueries = 0;
    static inline bool Enabled = true;

    static bool IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags) {
        ++EnabledQueries;
        return Enabled;
    }
    static Operation* RunPass(const TransformContext& context, Operation* operation) {
        Seen.push_back(operation->Inst);
        if (operation->Inst != Instruction::Add) {
            return operation;
        }
        // The replacement writes the same destination operand as the Add, so users such as the Phi
        // in the next block need no rewriting.
        Operation* replacement = Operation::New(context.Arena, Instruction::Subtract, operation->Dest(),
                                                {operation->GetSource(0), operation->GetSource(1)});
        // The old operation is the anchor for the insertion and must still be in its list here, so
        // the deletion comes after.
        operation->List()->AddBefore(operation, replacement);
        Optimizations::Utils::DeleteNode(operation);
        // The walk goes on from the returned node. Returning the deleted Add would leave it on a
        // node that is no longer in the block.
        return replacement;
    }
};

class TransformPassesTest : public Testing::PassContextTest {
protected:
    // Static state outlives a test. Without this reset, the Enabled = false of one test would
    // switch the pass off for the tests that run after it.
    void SetUp() override {
        ReplaceAdds::Seen.clear();
        ReplaceAdds::EnabledQueries = 0;
        ReplaceAdds::Enabled = true;
    }
};

// The input holds Load and Add in b0, then Phi, Add and Return in b1. The pass sees four of these
// five: the Phi is passed over, and no Subtract shows up in Seen, which proves that the walk
// resumes behind the returned replacement and not on it.
TEST_F(TransformPassesTest, VisitsEveryOperationOnceAndResumesAfterTheReplacement) {
    auto* b0 = ir_.AddBlock();
    auto* b1 = ir_.AddBlock();
    // A block without operations at the end checks that the walk copes with an empty list.
    ir_.AddBlock();
    Operand* x = ir_.LoadInput(b0, IoVariable::UserDefined, 0);
    Operand* sum = ir_.Emit(b0, Instruction::Add, {x, x});
    ir_.Phi(b1, {{b0, sum}});
    ir_.Emit(b1, Instruction::Add, {sum, ir_.Const(1)});
    ir_.EmitVoid(b1, Instruction::Return, {});

    TransformPasses::RunPass<ReplaceAdds>(Context(ShaderStage::Compute));
    // Three blocks but one query: the enable check belongs to the run, not to a block or an
    // operation.
    EXPECT_EQ(ReplaceAdds::EnabledQueries, 1);
    EXPECT_EQ(ReplaceAdds::Seen,
              (std::vector<Instruction>{Instruction::Load, Instruction::Add, Instruction::Add, Instruction::Return}));
    EXPECT_EQ(ir_.Dump(),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Subtract %0, %0\n"
              "b1:\n"
              "  %2 = Phi %1 (b0)\n"
              "  %3 = Subtract %1, 1\n"
              "  Return\n"
              "b2:\n");
    EXPECT_EQ(ir_.LinkErrors(), "");
}

TEST_F(TransformPassesTest, DisabledPassSeesNothing) {
    auto* b0 = ir_.AddBlock();
    ir_.Emit(b0, Instruction::Add, {ir_.Local(), ir_.Local()});
    ReplaceAdds::Enabled = false;
    TransformPasses::RunPass<ReplaceAdds>(Context(ShaderStage::Compute));
    EXPECT_EQ(ReplaceAdds::EnabledQueries, 1);
    EXPECT_TRUE(ReplaceAdds::Seen.empty());
}

TEST_F(TransformPassesTest, FunctionWithoutOperationsPassesThroughEveryPass) {
    ir_.AddBlock();
    ir_.AddBlock();
    accessor_.ReducedPrecision = true;
    accessor_.NeedsVectorComponentSelect = true;
    features_ = FeatureFlags::SharedMemory | FeatureFlags::Shuffle | FeatureFlags::VtgAsCompute;
    // Taken once, before the loop, so a change made under any of the three stages still shows in
    // the comparison at the end.
    std::string before = ir_.Dump();
    for (ShaderStage stage : {ShaderStage::Compute, ShaderStage::Vertex, ShaderStage::Fragment}) {
        TransformPasses::RunAll(Context(stage, TargetLanguage::Glsl));
    }
    EXPECT_EQ(ir_.Dump(), before);
    EXPECT_EQ(functions_.size(), 0u);
}

// Builds shared-memory stores of bytes and halves, a signed shared atomic and
// shuffles over two blocks: work for the passes that name their operations.
void BuildSharedAndShuffleWork(IrBuilder& ir) {
    auto* b0 = ir.AddBlock();
    auto* b1 = ir.AddBlock();
    Common::Arena& arena = ir.Arena();
    Operand* x = ir.LoadInput(b0, IoVariable::UserDefined, 0);
    ir.EmitMemory(b0, Instruction::Store, StorageKind::SharedMemory8, nullptr, {ir.Const(0), x, x});
    // Built directly because a shuffle has two destinations, here two fresh locals.
    IrBuilder::Append(b0, Operation::New(arena, Instruction::Shuffle, 0, {ir.Local(), ir.Local()},
                                         {x, ir.Const(1), ir.Const(0x1C1F)}));
    // Written by the atomic in b0 and read in b1 by the store and the second shuffle, so a rewrite
    // of the atomic must keep its result reaching across blocks.
    Operand* maximum = ir.Local();
    ir.EmitMemory(b0, Instruction::AtomicMaxS32, StorageKind::SharedMemory, maximum, {ir.Const(0), x, x});
    ir.EmitMemory(b1, Instruction::Store, StorageKind::SharedMemory16, nullptr, {ir.Const(0), maximum, x});
    IrBuilder::Append(b1, Operation::New(arena, Instruction::ShuffleXor, 0, {ir.Local(), ir.Local()},
                                         {maximum, ir.Const(2), ir.Const(0x1C1F)}));
    ir.EmitVoid(b1, Instruction::Return, {});
}

TEST_F(TransformPassesTest, RunAllLeavesWhatWalkingEveryPassOverEveryBlockLeaves) {
    features_ = FeatureFlags::SharedMemory | FeatureFlags::Shuffle;
    // Shares the arena with ir_ but owns its blocks; the same builder function fills both, which
    // makes their dumps comparable as text.
    IrBuilder walked(arena_);
    BuildSharedAndShuffleWork(walked);
    const std::string before = walked.Dump();
    const TransformContext walkedContext = Context(ShaderStage::Compute, TargetLanguage::Glsl, &walked.Blocks);
// Expands to one RunPass call per entry of the pass list, in list order, so a pass added to the
// list is covered here without an edit.
#define TARNVALE_X(pass) TransformPasses::RunPass<pass>(walkedContext);
    TARNVALE_TRANSFORM_PASSES(TARNVALE_X)
#undef TARNVALE_X

    BuildSharedAndShuffleWork(ir_);
    TransformPasses::RunAll(Context(ShaderStage::Compute, TargetLanguage::Glsl));

    // Guards against an empty proof: if no pass changed anything, the two dumps below would match
    // whatever RunAll did.
    EXPECT_NE(walked.Dump(), before);
    EXPECT_EQ(ir_.Dump(), walked.Dump());
    EXPECT_EQ(ir_.LinkErrors(), "");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
