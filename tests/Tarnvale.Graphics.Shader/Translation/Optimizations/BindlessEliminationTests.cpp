#include "Tarnvale.Graphics.Shader/Translation/Optimizations/BindlessElimination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/BindlessToArray.h"
#include "Tarnvale.Graphics.Shader/Translation/PassTestSupport.h" // test helper
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::TextureFlags;
using IntermediateRepresentation::TextureOperation;
using Testing::IrBuilder;
using Testing::PassTestAccessor;
using IoVariable = IrBuilder::IoVariable;
using StorageKind = IrBuilder::StorageKind;

class BindlessTest : public ::testing::Test {
protected:
    Operand* Input(int32_t component) { return ir_.LoadInput(block_, IoVariable::UserDefined, component); }

    TextureOperation* Sample(Operand* handle, SamplerType type = SamplerType::Texture2D,
                             TextureFlags flags = TextureFlags::Bindless) {
        Operand* x = Input(0);
        TextureOperation* operation =
            TextureOperation::New(arena_, Instruction::TextureSample, type, TextureFormat::Unknown, flags, 0, 0, 1,
                                  {ir_.Local()}, {handle, x});
        IrBuilder::Append(block_, operation);
        ir_.EmitVoid(block_, Instruction::Return, {operation->Dest()});
        return operation;
    }

    std::string Run() {
        BindlessElimination::RunPass(arena_, block_, resources_, accessor_);
        EXPECT_EQ(ir_.LinkErrors(), "");
        return ir_.Dump();
    }

    std::string RunArray() {
        BindlessToArray::RunPass(arena_, block_, resources_, accessor_);
        return Run();
    }

    void ExpectStable() {
        const std::string before = ir_.Dump();
        EXPECT_EQ(RunArray(), before);
    }

    std::string Textures() const {
        std::string text;
        for (const TextureDescriptor& d : resources_.GetTextureDescriptors()) {
            text += "b" + std::to_string(d.Binding) + " c" + std::to_string(d.CbufSlot) + " h" +
                    std::to_string(d.Handle) + " n" + std::to_string(d.ArrayLength) +
                    (d.Separate ? " separate" : "") + "\n";
        }
        return text;
    }

    Common::Arena arena_;
    PassTestAccessor accessor_;
    ResourceManager resources_{arena_, ShaderStage::Fragment, accessor_, ResourceReservations(false, false)};
    IrBuilder ir_{arena_};
    IrBuilder::BasicBlock* block_ = ir_.AddBlock();
};

TEST_F(BindlessTest, HandleFromOneConstantBufferWordBindsThatTexture) {
    TextureOperation* sample = Sample(ir_.Cbuf(3, 0x10));

    EXPECT_EQ(Run(),
        "b0:\n"
        "  %0 = Load{Input} 37, 0\n"
        "  %1 = TextureSample{index 1, Texture2D, binding 0.1} %0\n"
        "  Return %1\n");
    EXPECT_FALSE(HasFlag(sample->Flags, TextureFlags::Bindless));
    EXPECT_EQ(Textures(), "b1 c3 h16 n1\n");
    ExpectStable();
}

struct CombinedCase {
    const char* name;
    bool shiftedSampler; // word(2, 0x21) << 20, or the constant 3 << 20
    uint32_t cbufSlot;
    uint32_t handle;
};

TEST_F(BindlessTest, CombinedHandlesPackBothWordsIntoTheKey) {
    const CombinedCase cases[] = {
        {"sampler word shifted", true, 2u | 3u << 16, 0x20u | 0x21u << 14 | 2u << 28},
        {"constant sampler", false, 2u | 0x10000u, 0x20u | 3u << 14 | 3u << 28},
    };
    for (const CombinedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Common::Arena arena;
        PassTestAccessor accessor;
        ResourceManager resources(arena, ShaderStage::Fragment, accessor, ResourceReservations(false, false));
        IrBuilder ir(arena);
        IrBuilder::BasicBlock* block = ir.AddBlock();
        Operand* sampler = c.shiftedSampler ? ir.Emit(block, Instruction::ShiftLeft, {ir.Cbuf(2, 0x21), ir.Const(20)})
                                            : ir.ConstU(3u << 20);
        Operand* handle = ir.Emit(block, Instruction::BitwiseOr, {ir.Cbuf(2, 0x20), sampler});
        Operand* x = ir.LoadInput(block, IoVariable::UserDefined, 0);
        TextureOperation* sample =
            TextureOperation::New(arena, Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown,
                                  TextureFlags::Bindless, 0, 0, 1, {ir.Local()}, {handle, x});
        IrBuilder::Append(block, sample);
        BindlessElimination::RunPass(arena, block, resources, accessor);
        EXPECT_EQ(ir.LinkErrors(), "");
        EXPECT_FALSE(HasFlag(sample->Flags, TextureFlags::Bindless));
        const std::vector<TextureDescriptor> textures = resources.GetTextureDescriptors();
        ASSERT_EQ(textures.size(), 1u);
        EXPECT_EQ(static_cast<uint32_t>(textures[0].CbufSlot), c.cbufSlot);
        EXPECT_EQ(static_cast<uint32_t>(textures[0].Handle), c.handle);
        EXPECT_EQ(sample->SourcesCount(), 1);
    }
}

TEST_F(BindlessTest, HandleFromAStorageBufferIndexesTextureAndSamplerArrays) {
    Operand* handle = ir_.Local();
    ir_.EmitMemory(block_, Instruction::Load, StorageKind::StorageBuffer, handle,
                   {ir_.Const(0), ir_.Const(0), ir_.Const(0)});
    TextureOperation* sample = Sample(handle);

    EXPECT_EQ(Run(),
        "b0:\n"
        "  %0 = Load{StorageBuffer} 0, 0, 0\n"
        "  %1 = Load{Input} 37, 0\n"
        "  %2 = BitwiseAnd %0, 0xfffff\n"
        "  %3 = ShiftRightU32 %0, 20\n"
        "  %4 = MinimumU32 %2, 31\n"
        "  %5 = MinimumU32 %3, 31\n"
        "  %6 = TextureSample{index 1, Texture2D, binding 0.1, sampler 0.33} %4, %5, %1\n"
        "  Return %6\n");
    EXPECT_EQ(sample->SourcesCount(), 3);
    EXPECT_EQ(Textures(),
        "b1 c0 h1073741824 n32 separate\n"
        "b33 c0 h1073741824 n32\n");
}

TEST_F(BindlessTest, ConstantHandleIsDroppedWithALogAndZeroResults) {
    Sample(ir_.Const(5));

    EXPECT_EQ(Run(),
        "b0:\n"
        "  %0 = Load{Input} 37, 0\n"
        "  %1 = Copy 0\n"
        "  Return %1\n");
    EXPECT_EQ(accessor_.Messages,
              (std::vector<std::string>{"Failed to find handle source for bindless access of type \"texture2D\"."}));
}

TEST_F(BindlessTest, HandleReadAtADynamicIndexBecomesAClampedArrayIndex) {
    const int32_t binding = resources_.GetConstantBufferBinding(5);
    Operand* v = Input(1);
    Operand* c = Input(2);
    Operand* handle = ir_.Local();
    ir_.EmitMemory(block_, Instruction::Load, StorageKind::ConstantBuffer, handle,
                   {ir_.Const(binding), ir_.Const(0), v, c});
    TextureOperation* sample = Sample(handle);

    EXPECT_EQ(RunArray(),
        "b0:\n"
        "  %0 = Load{Input} 37, 1\n"
        "  %1 = Load{Input} 37, 2\n"
        "  %2 = Load{ConstantBuffer} 1, 0, %0, %1\n"
        "  %3 = Load{Input} 37, 0\n"
        "  %4 = ShiftLeft %0, 1\n"
        "  %5 = ShiftRightU32 %1, 1\n"
        "  %6 = Add %4, %5\n"
        "  %7 = MinimumU32 %6, 31\n"
        "  %8 = TextureSample{index 1, Texture2D, binding 0.2} %7, %3\n"
        "  Return %8\n");
    EXPECT_FALSE(HasFlag(sample->Flags, TextureFlags::Bindless));
    EXPECT_EQ(Textures(), "b2 c5 h0 n32\n");
    ExpectStable();
}

TEST_F(BindlessTest, OpenGlArrayIndexComesFromTheByteOffset) {
    const int32_t binding = resources_.GetConstantBufferBinding(2);
    Operand* x = Input(1);
    Operand* m = ir_.Emit(block_, Instruction::Add, {x, ir_.Const(0x40)});
    Operand* a = ir_.Emit(block_, Instruction::ShiftRightU32, {m, ir_.Const(2)});
    Operand* b = ir_.Emit(block_, Instruction::ShiftRightU32, {a, ir_.Const(2)});
    Operand* handle = ir_.Local();
    ir_.EmitMemory(block_, Instruction::Load, StorageKind::ConstantBuffer, handle,
                   {ir_.Const(binding), ir_.Const(0), b, ir_.Const(0)});
    Sample(handle);

    BindlessToArray::RunPassOgl(arena_, block_, resources_);
    EXPECT_EQ(ir_.LinkErrors(), "");
    EXPECT_EQ(ir_.Dump(),
        "b0:\n"
        "  %0 = Load{Input} 37, 1\n"
        "  %1 = Add %0, 64\n"
        "  %2 = ShiftRightU32 %1, 2\n"
        "  %3 = ShiftRightU32 %2, 2\n"
        "  %4 = Load{ConstantBuffer} 1, 0, %3, 0\n"
        "  %5 = Load{Input} 37, 0\n"
        "  %6 = ShiftRightU32 %0, 3\n"
        "  %7 = MinimumU32 %6, 3\n"
        "  %8 = TextureSample{index 1, Texture2D, binding 0.2} %7, %5\n"
        "  Return %8\n");
    EXPECT_EQ(Textures(), "b2 c2 h16 n4\n");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
