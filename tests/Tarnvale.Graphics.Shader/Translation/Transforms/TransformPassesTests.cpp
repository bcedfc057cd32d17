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

constexpr Instruction FP32 = Instruction::FP32;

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

TEST_F(TransformPassesTest, DrawParametersAreNotedForVertexShadersReadingTheirWords) {
    struct Case {
        ShaderStage stage;
        int32_t slot;
        int32_t word;
        bool noted;
    };
    const Case cases[] = {
        {ShaderStage::Vertex, 0, 400, true},  {ShaderStage::Vertex, 0, 401, true},
        {ShaderStage::Vertex, 0, 402, true},  {ShaderStage::Vertex, 0, 403, false},
        {ShaderStage::Vertex, 0, 399, false}, {ShaderStage::Vertex, 1, 400, false},
        {ShaderStage::Fragment, 0, 401, false},
    };
    for (const Case& c : cases) {
        Common::Arena arena;
        IrBuilder ir(arena);
        auto* block = ir.AddBlock();
        ir.Emit(block, Instruction::Add, {ir.Const(1), ir.Cbuf(c.slot, c.word)});
        std::string before = ir.Dump();
        features_ = FeatureFlags::None;
        TransformPasses::RunPass<DrawParametersReplace>(Context(c.stage, TargetLanguage::Spirv, &ir.Blocks));
        EXPECT_EQ(HasFlag(features_, FeatureFlags::DrawParameters), c.noted) << c.slot << " " << c.word;
        EXPECT_EQ(ir.Dump(), before);
    }
}

TEST_F(TransformPassesTest, ReciprocalOfASumWithAConstantIsMadePreciseOnReducedPrecisionHosts) {
    auto* block = ir_.AddBlock();
    Operand* x = ir_.LoadInput(block, IoVariable::UserDefined, 0);
    Operand* y = ir_.LoadInput(block, IoVariable::UserDefined, 1);
    Operation* withConstant = ir_.EmitOp(block, Instruction::Add | FP32, {x, ir_.ConstF(0.5f)});
    Operation* withLocal = ir_.EmitOp(block, Instruction::Add | FP32, {x, y});
    Operation* forTwo = ir_.EmitOp(block, Instruction::Add | FP32, {y, ir_.ConstF(0.5f)});
    ir_.Emit(block, Instruction::Divide | FP32, {ir_.ConstF(1.0f), withConstant->Dest()});
    ir_.Emit(block, Instruction::Divide | FP32, {ir_.ConstF(1.0f), withLocal->Dest()});
    ir_.Emit(block, Instruction::Divide | FP32, {ir_.ConstF(2.0f), forTwo->Dest()});

    // A vertex shader does not ask; a host without reduced precision says no.
    TransformPasses::RunPass<ForcePreciseEnable>(Context(ShaderStage::Vertex));
    EXPECT_EQ(accessor_.ReducedPrecisionQueries, 0);
    TransformPasses::RunPass<ForcePreciseEnable>(Context(ShaderStage::Fragment));
    EXPECT_EQ(accessor_.ReducedPrecisionQueries, 1);
    EXPECT_FALSE(withConstant->ForcePrecise);

    accessor_.ReducedPrecision = true;
    TransformPasses::RunPass<ForcePreciseEnable>(Context(ShaderStage::Fragment));
    EXPECT_TRUE(withConstant->ForcePrecise);
    EXPECT_FALSE(withLocal->ForcePrecise);
    EXPECT_FALSE(forTwo->ForcePrecise);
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

class VectorComponentSelectTest : public Testing::PassContextTest {
protected:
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

TEST_F(VectorComponentSelectTest, DynamicComponentOfAVectorBecomesASelectChain) {
    accessor_.NeedsVectorComponentSelect = true;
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
    LoadComponent(9, 1);
    LoadComponent(9, 2);
    LoadComponent(12, 0);
    std::string before = ir_.Dump();
    accessor_.NeedsVectorComponentSelect = true;
    TransformPasses::RunPass<VectorComponentSelect>(Context(ShaderStage::Fragment));
    EXPECT_EQ(ir_.Dump(), before);

    accessor_.NeedsVectorComponentSelect = false;
    LoadComponent(9, 0);
    before = ir_.Dump();
    TransformPasses::RunPass<VectorComponentSelect>(Context(ShaderStage::Fragment));
    EXPECT_EQ(ir_.Dump(), before);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
