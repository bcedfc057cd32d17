/*
 * Checks the free functions that append IR operations to an emitter context, by calling them and
 * comparing the printed operation list with expected text. The fixture gives a test its own arena
 * and context, so operands and operations are not shared between tests. A dump covers everything
 * appended since the start or the last clear, which makes its text depend on the order of the
 * calls before it. What the printed text leaves out, such as the back-links from an operand to its
 * operation, is read from the operation objects directly.
 */
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

#include <gtest/gtest.h>

#include <array>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IrPrinter.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

using namespace EmitterContextInsts;
using Decoders::Register;
using Decoders::RegisterType;
using IntermediateRepresentation::IrPrinter;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::TextureOperation;

// The helpers build operands whose printed form is easy to find in a dump: Arg(1) prints as a1,
// Const(8) as 8 and Gpr(1) as R1.
class EmitterContextInstsTest : public ::testing::Test {
protected:
    Operand* Arg(int32_t index) { return OperandHelper::Argument(arena, index); }
    Operand* Const(int32_t value) { return OperandHelper::Constant(arena, value); }
    Operand* Gpr(int32_t index) { return OperandHelper::Register(arena, Register(index, RegisterType::Gpr)); }
    // Locals are numbered afresh on each print, in order of appearance, so after a clear the first
    // local is %0 again.
    std::string Dump() const { return IrPrinter::PrintOperations(context.Operations); }
    // Needs at least one appended operation, because back() on an empty list is undefined.
    Operation* Last() const { return context.Operations.back(); }

    // Must stay above the context: members are constructed in declaration order and the context
    // takes this arena in its initializer.
    Common::Arena arena;
    EmitterContext context{arena};
};

// Only the first result is kept and fed to the next call, so %0 shows up again as a source of %1
// while the other lines use the plain arguments.
TEST_F(EmitterContextInstsTest, EachValueMemberAppendsOneOperationOnANewLocal) {
    Operand* a = Arg(0);
    Operand* b = Arg(1);
    Operand* c = Arg(2);
    Operand* sum = IAdd(context, a, b);
    ICompareGreaterOrEqualUnsigned(context, sum, b);
    IClampU32(context, a, b, c);
    BitfieldInsert(context, a, b, c, Const(8));
    FP64ConvertToU32(context, a);
    ConditionalSelect(context, a, b, c);
    FPFusedMultiplyAdd(context, a, b, c, Instruction::FP32);
    FPCompareLess(context, a, b, Instruction::FP64);
    // No type is passed here, yet the dump shows Sine.FP32: single precision is the default.
    FPSine(context, a);
    IsNan(context, a, Instruction::FP32);
    Copy(context, a);
    EXPECT_EQ(Dump(),
              "%0 = Add a0, a1\n"
              "%1 = CompareGreaterOrEqualU32 %0, a1\n"
              "%2 = ClampU32 a0, a1, a2\n"
              "%3 = BitfieldInsert a0, a1, a2, 8\n"
              "%4 = ConvertFP64ToU32 a0\n"
              "%5 = ConditionalSelect a0, a1, a2\n"
              "%6 = FusedMultiplyAdd.FP32 a0, a1, a2\n"
              "%7 = CompareLess.FP64 a0, a1\n"
              "%8 = Sine.FP32 a0\n"
              "%9 = IsNan.FP32 a0\n"
              "%10 = Copy a0\n");
    for (Operation* operation : context.Operations) {
        EXPECT_EQ(operation->StorageKind, StorageKind::None);
        EXPECT_EQ(operation->Index, 0);
        // Asserts rather than expects, since the next two checks dereference the destination.
        ASSERT_EQ(operation->DestsCount(), 1);
        EXPECT_EQ(operation->Dest()->Type, OperandType::LocalVariable);
        EXPECT_EQ(operation->Dest()->AssigningNode, operation);
    }
    // The comparison is the only operation that reads the sum, so exactly one use must be
    // recorded.
    EXPECT_EQ(sum->UseNodes.Count(), 1u);
}

// The plain integer add has code 2. The double add must give 0x20002, which is that same 2 with
// the FP64 flag 0x20000 set beside it, so the operation and its type can be told apart by their
// bits.
TEST_F(EmitterContextInstsTest, TypeFlagsAreOredIntoTheCode) {
    FPAdd(context, Arg(0), Arg(1), Instruction::FP64);
    EXPECT_EQ(static_cast<int32_t>(Last()->Inst), 0x20002);
    IAdd(context, Arg(0), Arg(1));
    EXPECT_EQ(static_cast<int32_t>(Last()->Inst), 2);
    FPSquareRoot(context, Arg(0));
    EXPECT_EQ(Last()->Inst, Instruction::SquareRoot | Instruction::FP32);
}

// In single precision the bounds 0 and 1.0 fit in one 32-bit constant each (1.0 is 0x3f800000). A
// double bound needs two words, so two pack operations come before the clamp: 1.0 is
// 0x3FF0000000000000, giving low word 0 and high word 0x3ff00000.
TEST_F(EmitterContextInstsTest, SaturateClampsWithConstantsInSingleAndPackedBoundsInDouble) {
    FPSaturate(context, Arg(0), Instruction::FP32);
    EXPECT_EQ(Dump(), "%0 = Clamp.FP32 a0, 0, 0x3f800000\n");
    // Without the clear the second dump would begin with the single-precision clamp and its
    // numbers would be shifted by one.
    context.Operations.clear();
    FPSaturate(context, Arg(0), Instruction::FP64);
    EXPECT_EQ(Dump(),
              "%0 = PackDouble2x32 0, 0\n"
              "%1 = PackDouble2x32 0, 0x3ff00000\n"
              "%2 = Clamp.FP64 a0, %0, %1\n");
}

TEST_F(EmitterContextInstsTest, PackDoubleSplitsTheBitPattern) {
    // The low word is the first source and the high word the second. The two halves of this value
    // differ, so swapping them would change the text.
    PackDouble2x32(context, -2.5);
    // -2.5 is 0xC004000000000000.
    EXPECT_EQ(Dump(), "%0 = PackDouble2x32 0, 0xc0040000\n");
}

// An index of 0 is not printed, which is why the second line of the dump has no braces although an
// index was passed.
TEST_F(EmitterContextInstsTest, UnpacksCarryTheirIndexAndOneSource) {
    UnpackHalf2x16(context, Arg(0), 1);
    EXPECT_EQ(Last()->Index, 1);
    EXPECT_EQ(Last()->SourcesCount(), 1);
    UnpackDouble2x32(context, Arg(0), 0);
    EXPECT_EQ(Dump(), "%0 = UnpackHalf2x16{index 1} a0\n%1 = UnpackDouble2x32 a0\n");
}

// Register 255 and predicate 7 discard what is written to them, so a copy into either must not
// leave an operation behind.
TEST_F(EmitterContextInstsTest, CopyIntoRzOrPtAppendsNothing) {
    Operand* rz = OperandHelper::Register(arena, Register(255, RegisterType::Gpr));
    Operand* pt = OperandHelper::Register(arena, Register(7, RegisterType::Predicate));
    Copy(context, rz, Arg(0));
    Copy(context, pt, Arg(0));
    EXPECT_TRUE(context.Operations.empty());

    // An ordinary register becomes the destination itself instead of a new local, and its
    // assigning node is the copy.
    Operand* r1 = Gpr(1);
    Copy(context, r1, Arg(0));
    EXPECT_EQ(Dump(), "R1 = Copy a0\n");
    EXPECT_EQ(r1->AssigningNode, Last());
}

// The branch target travels in the destination slot, although the printer writes it without an
// equals sign. A return has no target, so its value is a plain source and it has no destination at
// all.
TEST_F(EmitterContextInstsTest, BranchesReturnTheirLabelAsDestination) {
    Operand* label = OperandHelper::Label(arena);
    EXPECT_EQ(BranchIfTrue(context, label, Arg(0)), label);
    EXPECT_EQ(label->AssigningNode, Last());
    EXPECT_EQ(BranchIfFalse(context, label, Arg(1)), label);
    Return(context, Arg(2));
    EXPECT_EQ(Dump(), "BranchIfTrue L0, a0\nBranchIfFalse L0, a1\nReturn a2\n");
    EXPECT_EQ(Last()->DestsCount(), 0);
}

// When a load is given an IO variable or a number, that becomes a constant in the first source:
// GlobalId prints as 15 and slot 2 as 2. The global memory form has no slot, so its two sources
// are just the caller's operands.
TEST_F(EmitterContextInstsTest, LoadsNameTheirTargetFirst) {
    Load(context, StorageKind::Input, IoVariable::GlobalId, Const(1));
    Load(context, StorageKind::GlobalMemory, Arg(0), Arg(1));
    Load(context, StorageKind::LocalMemory, 3);
    Load(context, StorageKind::ConstantBuffer, 2, Const(5), Const(1));
    Load(context, StorageKind::Input, 37, Arg(0), Const(2), Const(3));
    EXPECT_EQ(Dump(),
              "%0 = Load{Input} 15, 1\n"
              "%1 = Load{GlobalMemory} a0, a1\n"
              "%2 = Load{LocalMemory} 3\n"
              "%3 = Load{ConstantBuffer} 2, 5, 1\n"
              "%4 = Load{Input} 37, a0, 2, 3\n");
}

// A null array index is dropped rather than replaced by a zero, so the same point size store has
// two sources without it and three with it. The stored value is the last source in each form,
// whatever comes before it.
TEST_F(EmitterContextInstsTest, OutputStoresLeaveOutAMissingArrayIndex) {
    Store(context, StorageKind::Output, IoVariable::PointSize, nullptr, Arg(0));
    Store(context, StorageKind::Output, IoVariable::PointSize, Arg(1), Arg(0));
    Store(context, StorageKind::Output, IoVariable::FragmentOutputColor, nullptr, Const(2), Const(3), Arg(0));
    Store(context, StorageKind::Output, IoVariable::Position, Arg(1), Const(0), Arg(0));
    Store(context, StorageKind::StorageBuffer, 4, Const(0), Arg(1), Arg(0));
    Store(context, StorageKind::LocalMemory, 1, Arg(0));
    EXPECT_EQ(Dump(),
              "Store{Output} 22, a0\n"
              "Store{Output} 22, a1, a0\n"
              "Store{Output} 10, 2, 3, a0\n"
              "Store{Output} 23, a1, 0, a0\n"
              "Store{StorageBuffer} 4, 0, a1, a0\n"
              "Store{LocalMemory} 1, a0\n");
    EXPECT_EQ(Last()->DestsCount(), 0);
}

// The global memory form takes its address as two operands. The other forms put a memory or
// binding number in front as a constant. Compare-and-swap carries one source more than the other
// atomics, as it needs both an expected and a new value.
TEST_F(EmitterContextInstsTest, AtomicsInBothForms) {
    AtomicAdd(context, StorageKind::GlobalMemory, Arg(0), Arg(1), Arg(2));
    AtomicMinS32(context, StorageKind::StorageBuffer, 3, Const(0), Arg(1), Arg(2));
    AtomicCompareAndSwap(context, StorageKind::SharedMemory, 0, Arg(0), Arg(1), Arg(2));
    AtomicCompareAndSwap(context, StorageKind::StorageBuffer, 1, Const(0), Arg(0), Arg(1), Arg(2));
    EXPECT_EQ(Dump(),
              "%0 = AtomicAdd{GlobalMemory} a0, a1, a2\n"
              "%1 = AtomicMinS32{StorageBuffer} 3, 0, a1, a2\n"
              "%2 = AtomicCompareAndSwap{SharedMemory} 0, a0, a1, a2\n"
              "%3 = AtomicCompareAndSwap{StorageBuffer} 1, 0, a0, a1, a2\n");
}

// The mask 0b1001 has two bits set, matching the two destinations, and is kept unchanged as the
// operation's index, 9. Only the texture's set and binding are given, so the sampler's own pair
// stays at -1.
TEST_F(EmitterContextInstsTest, TextureSampleKeepsTheCallersDestinations) {
    std::array<Operand*, 2> dests{OperandHelper::LocalVariable(arena), OperandHelper::LocalVariable(arena)};
    std::array<Operand*, 2> sources{Arg(0), Arg(1)};
    TextureSample(context, SamplerType::Texture2D, TextureFlags::LodLevel, SetBindingPair(0, 3), 0b1001, dests,
                  sources);
    auto* texture = dynamic_cast<TextureOperation*>(Last());
    // The cast gives null for an operation of another type, so this must stop the test before the
    // fields are read.
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Index, 9);
    EXPECT_EQ(texture->SamplerSet, -1);
    EXPECT_EQ(texture->SamplerBinding, -1);
    EXPECT_EQ(texture->Format, TextureFormat::Unknown);
    EXPECT_EQ(dests[0]->AssigningNode, texture);
    EXPECT_EQ(dests[1]->AssigningNode, texture);

    // A register given as destination is written but keeps no assigning node.
    Operand* r2 = Gpr(2);
    TextureSample(context, SamplerType::Texture2D, TextureFlags::None, SetBindingPair(0, 3), 1,
                  std::span<Operand* const>(&r2, 1), sources);
    // This differs from a copy, which does record itself on a destination register.
    EXPECT_EQ(r2->AssigningNode, nullptr);

    // These three take no destinations from the caller and make one local each. The sample count
    // query has no index parameter, so none is printed for it.
    Lod(context, SamplerType::Texture2D, TextureFlags::None, SetBindingPair(0, 3), 1, sources);
    TextureQuerySize(context, SamplerType::Texture3D, TextureFlags::None, SetBindingPair(1, 4), 2, sources);
    TextureQuerySamples(context, SamplerType::Texture2D | SamplerType::Multisample, TextureFlags::None,
                        SetBindingPair(0, 5), sources);
    EXPECT_EQ(Dump(),
              "%0, %1 = TextureSample{index 9, Texture2D, flags LodLevel, binding 0.3} a0, a1\n"
              "R2 = TextureSample{index 1, Texture2D, binding 0.3} a0, a1\n"
              "%2 = Lod{index 1, Texture2D, binding 0.3} a0, a1\n"
              "%3 = TextureQuerySize{index 2, Texture3D, binding 1.4} a0, a1\n"
              "%4 = TextureQuerySamples{Texture2D|Multisample, binding 0.5} a0, a1\n");
}

// The load writes to the caller's destination, the store has none, and the atomic makes a local of
// its own for the result.
TEST_F(EmitterContextInstsTest, ImageOperationsCarryTheirFormat) {
    std::array<Operand*, 1> dests{OperandHelper::LocalVariable(arena)};
    std::array<Operand*, 2> sources{Arg(0), Arg(1)};
    ImageLoad(context, SamplerType::Texture2D, TextureFormat::R32Float, TextureFlags::None, SetBindingPair(0, 2), 1,
              dests, sources);
    ImageStore(context, SamplerType::Texture2D, TextureFormat::R32Float, TextureFlags::Coherent, SetBindingPair(0, 2),
               sources);
    ImageAtomic(context, SamplerType::Texture2D, TextureFormat::R32Uint, TextureFlags::CAS, SetBindingPair(0, 2),
                sources);
    EXPECT_EQ(Dump(),
              "%0 = ImageLoad{index 1, Texture2D, R32Float, binding 0.2} a0, a1\n"
              "ImageStore{Texture2D, R32Float, flags Coherent, binding 0.2} a0, a1\n"
              "%1 = ImageAtomic{Texture2D, R32Uint, flags CAS, binding 0.2} a0, a1\n");
}

// The swizzle mask 0x1B is passed as a number and becomes the third source, printed in decimal as
// 27.
TEST_F(EmitterContextInstsTest, WarpOperations) {
    Ballot(context, Arg(0), 1);
    VoteAllEqual(context, Arg(0));
    FPSwizzleAdd(context, Arg(0), Arg(1), 0x1B);
    Shuffle(context, Arg(0), Arg(1));
    // One operation with two destinations: the shuffled value and its validity are distinct locals
    // that share one assigning node.
    auto [value, valid] = ShuffleXor(context, Arg(0), Arg(1), Arg(2));
    EXPECT_NE(value, valid);
    EXPECT_EQ(value->AssigningNode, Last());
    EXPECT_EQ(valid->AssigningNode, Last());
    EXPECT_EQ(Dump(),
              "%0 = Ballot{index 1} a0\n"
              "%1 = VoteAllEqual a0\n"
              "%2 = SwizzleAdd a0, a1, 27\n"
              "%3 = Shuffle a0, a1\n"
              "%4, %5 = ShuffleXor a0, a1, a2\n");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation
