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
        Operation* replacement = Operation::New(context.Arena, Instruction::Subtract, operation->Dest(),
                                                {operation->GetSource(0), operation->GetSource(1)});
        operation->List()->AddBefore(operation, replacement);
        Optimizations::Utils::DeleteNode(operation);
        return replacement;
    }
};

class TransformPassesTest : public Testing::PassContextTest {
protected:
    void SetUp() override {
        ReplaceAdds::Seen.clear();
        ReplaceAdds::EnabledQueries = 0;
        ReplaceAdds::Enabled = true;
    }
};

TEST_F(TransformPassesTest, VisitsEveryOperationOnceAndResumesAfterTheReplacement) {
    auto* b0 = ir_.AddBlock();
    auto* b1 = ir_.AddBlock();
    ir_.AddBlock();
    Operand* x = ir_.LoadInput(b0, IoVariable::UserDefined, 0);
    Operand* sum = ir_.Emit(b0, Instruction::Add, {x, x});
    ir_.Phi(b1, {{b0, sum}});
    ir_.Emit(b1, Instruction::Add, {sum, ir_.Const(1)});
    ir_.EmitVoid(b1, Instruction::Return, {});

    TransformPasses::RunPass<ReplaceAdds>(Context(ShaderStage::Compute));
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
    std::string before = ir_.Dump();
    for (ShaderStage stage : {ShaderStage::Compute, ShaderStage::Vertex, ShaderStage::Fragment}) {
        TransformPasses::RunAll(Context(stage, TargetLanguage::Glsl));
    }
    EXPECT_EQ(ir_.Dump(), before);
    EXPECT_EQ(functions_.size(), 0u);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
