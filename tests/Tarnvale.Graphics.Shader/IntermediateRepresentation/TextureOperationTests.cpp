/*
 * Checks how a texture operation moves from a bindless handle to a fixed set and binding. Both
 * SetBinding and TurnIntoArray clear the Bindless flag and store the pair, but they treat the
 * first source differently: SetBinding drops the handle, while TurnIntoArray keeps it. Code that
 * reads sources by position therefore has to know which of the two was called.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

#include <gtest/gtest.h>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {
namespace {

class TextureOperationTest : public ::testing::Test {
protected:
    // The handle is source 0 whatever the flags say, so the tests can tell whether a call removed
    // it or left it alone.
    TextureOperation* Sample(TextureFlags flags) {
        return TextureOperation::New(arena, Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown,
                                     flags, /*set=*/0, /*binding=*/0, /*index=*/1, {dest}, {handle, u, v});
    }

    Common::Arena arena;
    Operand* dest = OperandHelper::LocalVariable(arena);
    Operand* handle = OperandHelper::LocalVariable(arena);
    Operand* u = OperandHelper::LocalVariable(arena);
    Operand* v = OperandHelper::LocalVariable(arena);
};

TEST_F(TextureOperationTest, ConstructionHasNoSeparateSampler) {
    TextureOperation* op = Sample(TextureFlags::Bindless);
    // -1 marks the absence of a separate sampler; 0 could not, as it is a usable set and binding.
    EXPECT_EQ(op->SamplerSet, -1);
    EXPECT_EQ(op->SamplerBinding, -1);
    EXPECT_EQ(op->Index, 1);
    EXPECT_EQ(dest->AssigningNode, op);
    EXPECT_TRUE(handle->UseNodes.Contains(op));
}

TEST_F(TextureOperationTest, SetBindingOfABindlessOperationDropsTheHandle) {
    TextureOperation* op = Sample(TextureFlags::Bindless | TextureFlags::LodLevel);
    // Only the Bindless bit goes and LodLevel stays. With the handle removed, the coordinates move
    // down to indices 0 and 1.
    op->SetBinding(SetBindingPair(2, 5));
    EXPECT_EQ(op->Flags, TextureFlags::LodLevel);
    EXPECT_EQ(op->Set, 2);
    EXPECT_EQ(op->Binding, 5);
    ASSERT_EQ(op->SourcesCount(), 2);
    EXPECT_EQ(op->GetSource(0), u);
    EXPECT_EQ(op->GetSource(1), v);
    EXPECT_TRUE(handle->UseNodes.Empty());
}

TEST_F(TextureOperationTest, SetBindingOfABoundOperationKeepsItsSources) {
    TextureOperation* op = Sample(TextureFlags::None);
    // Without the Bindless flag, source 0 is not a handle to be dropped, so the count stays at 3.
    op->SetBinding(SetBindingPair(0, 7));
    EXPECT_EQ(op->Binding, 7);
    EXPECT_EQ(op->SourcesCount(), 3);
}

TEST_F(TextureOperationTest, TurnIntoArrayKeepsTheHandleSource) {
    TextureOperation* op = Sample(TextureFlags::Bindless);
    op->TurnIntoArray(SetBindingPair(1, 3));
    EXPECT_EQ(op->Flags, TextureFlags::None);
    EXPECT_EQ(op->Set, 1);
    EXPECT_EQ(op->Binding, 3);
    EXPECT_EQ(op->SourcesCount(), 3);
    EXPECT_EQ(op->SamplerBinding, -1);

    TextureOperation* separate = Sample(TextureFlags::Bindless);
    // The optional second pair fills in the separate sampler; without it, both sampler fields stay
    // at -1.
    separate->TurnIntoArray(SetBindingPair(1, 3), SetBindingPair(1, 4));
    EXPECT_EQ(separate->SamplerSet, 1);
    EXPECT_EQ(separate->SamplerBinding, 4);
    EXPECT_EQ(separate->SourcesCount(), 3);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
