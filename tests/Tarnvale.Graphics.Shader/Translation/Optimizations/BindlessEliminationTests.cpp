/*
 * Checks the two passes that turn a bindless texture or image operation, whose handle arrives as
 * source 0, into one with a fixed binding. A test appends the handle computation and then the
 * operation to a block, runs the passes, and compares the dumped code, the flags, the descriptors
 * registered in the resource manager and the accessor's log. Handles read from constant-buffer
 * words become a key packed from slots and offsets, handles read at a dynamic index become a
 * clamped array index, and the remaining ones become a generic array access or a logged zero
 * result. When both passes run, BindlessToArray goes first.
 */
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

// Holds one fragment-stage block plus the manager and accessor that the passes report to. Tests
// that loop over cases build their own set of these objects instead, because bindings and messages
// pile up in them.
class BindlessTest : public ::testing::Test {
protected:
    // The load is appended where the call happens, so the order of Input calls decides where the
    // loads stand in the expected dump. Locals are numbered there by first appearance, not by
    // creation.
    Operand* Input(int32_t component) { return ir_.LoadInput(block_, IoVariable::UserDefined, component); }

    // Appends the sample and ends the block, so whatever computes the handle has to be emitted
    // before this call. The handle goes in as source 0 and the coordinate after it; the passes
    // rely on that position when they take the handle out or replace it by an index.
    TextureOperation* Sample(Operand* handle, SamplerType type = SamplerType::Texture2D,
                             TextureFlags flags = TextureFlags::Bindless) {
        Operand* x = Input(0);
        TextureOperation* operation =
            TextureOperation::New(arena_, Instruction::TextureSample, type, TextureFormat::Unknown, flags, 0, 0, 1,
                                  {ir_.Local()}, {handle, x});
        IrBuilder::Append(block_, operation);
        // Returning the result gives it a user, so a test also sees whether that use still reads a
        // defined value after the sample was rewritten.
        ir_.EmitVoid(block_, Instruction::Return, {operation->Dest()});
        return operation;
    }

    // Uses EXPECT rather than ASSERT, so the dump still comes back and is compared when the link
    // check fails.
    std::string Run() {
        BindlessElimination::RunPass(arena_, block_, resources_, accessor_);
        EXPECT_EQ(ir_.LinkErrors(), "");
        return ir_.Dump();
    }

    // BindlessToArray has to go first: it takes the dynamically indexed handles it recognises, and
    // BindlessElimination then handles the operations that are still bindless.
    std::string RunArray() {
        BindlessToArray::RunPass(arena_, block_, resources_, accessor_);
        return Run();
    }

    // Call this after a pass has rewritten the block. Both passes run once more on their own
    // output and must leave the dump as it was, which also shows that BindlessToArray leaves alone
    // a sample that BindlessElimination has already bound.
    void ExpectStable() {
        const std::string before = ir_.Dump();
        EXPECT_EQ(RunArray(), before);
    }

    // Writes one line per texture descriptor: binding, constant-buffer slot, packed handle, array
    // length and the separate mark. Numbers come out in decimal, so a handle of 0x10 reads h16 and
    // 0x40000000 reads h1073741824. Images are kept in another list and do not show up here.
    std::string Textures() const {
        std::string text;
        for (const TextureDescriptor& d : resources_.GetTextureDescriptors()) {
            text += "b" + std::to_string(d.Binding) + " c" + std::to_string(d.CbufSlot) + " h" +
                    std::to_string(d.Handle) + " n" + std::to_string(d.ArrayLength) +
                    (d.Separate ? " separate" : "") + "\n";
        }
        return text;
    }

    // The order of these members matters: they are initialised from top to bottom, and the manager
    // and the builder take the arena, the manager takes the accessor, and the block comes from the
    // builder. The arena is also destroyed last.
    Common::Arena arena_;
    PassTestAccessor accessor_;
    ResourceManager resources_{arena_, ShaderStage::Fragment, accessor_, ResourceReservations(false, false)};
    IrBuilder ir_{arena_};
    IrBuilder::BasicBlock* block_ = ir_.AddBlock();
};

// The simplest source: the whole handle is the word c3[0x10]. The key is then just slot 3 and
// offset 16 with no kind bits, the array length is 1, and the handle source disappears from the
// sample.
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

// One way of joining a texture word and a sampler word, with the packed key it must produce. The
// maker is a plain function pointer, so the lambdas in the table cannot capture; they get the
// builder and the block as arguments.
struct CombinedCase {
    const char* name;
    // Builds the handle in the block.
    Operand* (*make)(IrBuilder& ir, IrBuilder::BasicBlock* block);
    // Unsigned because the key is packed up to its high bits; the descriptor's fields are cast to
    // the same type before comparing.
    uint32_t cbufSlot;
    uint32_t handle;
};

// Operand order is kept as given, which lets the cases try the texture word on either side of the
// OR.
Operand* Or(IrBuilder& ir, IrBuilder::BasicBlock* block, Operand* a, Operand* b) {
    return ir.Emit(block, Instruction::BitwiseOr, {a, b});
}
Operand* And(IrBuilder& ir, IrBuilder::BasicBlock* block, Operand* a, Operand* b) {
    return ir.Emit(block, Instruction::BitwiseAnd, {a, b});
}
// Moves a sampler id to bits 20 and up, above the 20 bits that hold the texture id in a combined
// handle.
Operand* ShiftedBy20(IrBuilder& ir, IrBuilder::BasicBlock* block, Operand* a) {
    return ir.Emit(block, Instruction::ShiftLeft, {a, ir.Const(20)});
}

// Texture word c2[0x20]; sampler word c2[0x21] shifted into place (kind 2),
// a constant sampler (kind 3), or sampler word c4[8] masked or whole (kind 1).
constexpr uint32_t Kind2Slot = 2u | 3u << 16;
// The handle key has the texture word offset from bit 0, the sampler's offset or id from bit 14
// and the kind from bit 28. Here that gives 0x20 | 0x84000 | 0x20000000 = 0x20084020. The slot key
// keeps the texture slot in the low half and the sampler slot plus one in the high half, so slot 2
// is stored as 3.
constexpr uint32_t Kind2Handle = 0x20u | 0x21u << 14 | 2u << 28;
// A constant sampler has no buffer slot, so the high half holds 1, the value slot 0 would give.
// The kind bits in the handle key tell the two apart.
constexpr uint32_t Kind3Slot = 2u | 0x10000u;
// The sampler id itself takes the place of an offset: the constant 3 << 20 in the code is stored
// as 3 << 14, giving 0x3000C020.
constexpr uint32_t Kind3Handle = 0x20u | 3u << 14 | 3u << 28;
// The sampler word lies in slot 4, stored as 5, so this key is 0x50002.
constexpr uint32_t Kind1Slot = 2u | 5u << 16;
constexpr uint32_t Kind1Handle = 0x20u | 8u << 14 | 1u << 28;

// Several spellings of the same combination have to reach the same key, or one texture would be
// registered more than once under different keys.
TEST_F(BindlessTest, CombinedHandlesPackBothWordsIntoTheKey) {
    const CombinedCase cases[] = {
        {"sampler word shifted",
         [](IrBuilder& ir, IrBuilder::BasicBlock* b) {
             // Just one of the arguments emits instructions, so the unspecified evaluation order
             // of C++ arguments cannot change the code that is built.
             return Or(ir, b, ir.Cbuf(2, 0x20), ShiftedBy20(ir, b, ir.Cbuf(2, 0x21)));
         },
         Kind2Slot, Kind2Handle},
        {"shifted sampler word first",
         [](IrBuilder& ir, IrBuilder::BasicBlock* b) {
             return Or(ir, b, ShiftedBy20(ir, b, ir.Cbuf(2, 0x21)), ir.Cbuf(2, 0x20));
         },
         Kind2Slot, Kind2Handle},
        {"constant sampler",
         [](IrBuilder& ir, IrBuilder::BasicBlock* b) { return Or(ir, b, ir.Cbuf(2, 0x20), ir.ConstU(3u << 20)); },
         Kind3Slot, Kind3Handle},
        {"constant sampler first",
         [](IrBuilder& ir, IrBuilder::BasicBlock* b) { return Or(ir, b, ir.ConstU(3u << 20), ir.Cbuf(2, 0x20)); },
         Kind3Slot, Kind3Handle},
        {"masked words",
         [](IrBuilder& ir, IrBuilder::BasicBlock* b) {
             // The two masks are emitted in separate statements because nesting both in the call
             // to Or would leave their order in the block to the compiler. 0xFFFFF keeps the low
             // 20 bits for the texture and 0xFFF00000 the high 12 for the sampler, and the masks
             // identify the words whichever side they stand on.
             Operand* texture = And(ir, b, ir.Cbuf(2, 0x20), ir.Const(0xFFFFF));
             Operand* sampler = And(ir, b, ir.Cbuf(4, 8), ir.ConstU(0xFFF00000u));
             return Or(ir, b, texture, sampler);
         },
         Kind1Slot, Kind1Handle},
        {"masked sampler word first, mask before the word",
         [](IrBuilder& ir, IrBuilder::BasicBlock* b) {
             Operand* sampler = And(ir, b, ir.Cbuf(4, 8), ir.ConstU(0xFFF00000u));
             Operand* texture = And(ir, b, ir.Const(0xFFFFF), ir.Cbuf(2, 0x20));
             return Or(ir, b, sampler, texture);
         },
         Kind1Slot, Kind1Handle},
        {"whole words",
         [](IrBuilder& ir, IrBuilder::BasicBlock* b) { return Or(ir, b, ir.Cbuf(2, 0x20), ir.Cbuf(4, 8)); },
         Kind1Slot, Kind1Handle},
    };
    for (const CombinedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh objects for each case: with a shared manager, descriptors from earlier cases would
        // break the check for exactly one descriptor.
        Common::Arena arena;
        PassTestAccessor accessor;
        ResourceManager resources(arena, ShaderStage::Fragment, accessor, ResourceReservations(false, false));
        IrBuilder ir(arena);
        IrBuilder::BasicBlock* block = ir.AddBlock();
        Operand* handle = c.make(ir, block);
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
        EXPECT_EQ(textures[0].ArrayLength, 1);
        EXPECT_FALSE(textures[0].Separate);
        // The sample started with the handle and the coordinate; after binding, the coordinate
        // alone is left.
        EXPECT_EQ(sample->SourcesCount(), 1);
        EXPECT_TRUE(accessor.Messages.empty());
        // A plain 2D sample does not ask for the texture's type.
        EXPECT_TRUE(accessor.TextureQueries.empty());
    }
}

// A handle loaded from a storage buffer names no constant-buffer word, so its value is split at
// run time. A handle of 0x00300005 would give texture index 5 from the low 20 bits and sampler
// index 3 from the high 12, each clamped to 31 to stay inside the 32-entry arrays.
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
    // The single handle source became two indices, texture then sampler, in front of the
    // coordinate.
    EXPECT_EQ(sample->SourcesCount(), 3);
    // The texture array starts at binding 1 and is 32 long, so the sampler array follows at 33.
    // Both carry 0x40000000, which is kind 4 in the bits from 28 up, and the separate mark is on
    // the texture array.
    EXPECT_EQ(Textures(),
        "b1 c0 h1073741824 n32 separate\n"
        "b33 c0 h1073741824 n32\n");
}

// An immediate handle gives the pass nothing to look up. The sample turns into a copy of zero into
// the same destination, so the Return that reads it stays valid.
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
    // Asking for the binding first registers slot 5 and takes binding 1, which is why the texture
    // array below lands on binding 2.
    const int32_t binding = resources_.GetConstantBufferBinding(5);
    Operand* v = Input(1);
    Operand* c = Input(2);
    Operand* handle = ir_.Local();
    ir_.EmitMemory(block_, Instruction::Load, StorageKind::ConstantBuffer, handle,
                   {ir_.Const(binding), ir_.Const(0), v, c});
    TextureOperation* sample = Sample(handle);

    // The load reads word v * 4 + c, and a handle takes up two words, so the array index is v * 2
    // + c / 2. With v = 3 and c = 2 the word is 14 and the index 3 * 2 + 1 = 7. The original load
    // stays in the block.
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

// Here the index is recovered from the address arithmetic in front of the load rather than from
// the vector and component sources.
TEST_F(BindlessTest, OpenGlArrayIndexComesFromTheByteOffset) {
    const int32_t binding = resources_.GetConstantBufferBinding(2);
    Operand* x = Input(1);
    // A byte offset x plus a base of 0x40 bytes. The two shifts by 2 that follow turn bytes into
    // words and words into four-word vectors.
    Operand* m = ir_.Emit(block_, Instruction::Add, {x, ir_.Const(0x40)});
    Operand* a = ir_.Emit(block_, Instruction::ShiftRightU32, {m, ir_.Const(2)});
    Operand* b = ir_.Emit(block_, Instruction::ShiftRightU32, {a, ir_.Const(2)});
    Operand* handle = ir_.Local();
    ir_.EmitMemory(block_, Instruction::Load, StorageKind::ConstantBuffer, handle,
                   {ir_.Const(binding), ir_.Const(0), b, ir_.Const(0)});
    Sample(handle);

    // Runs on its own, without BindlessElimination after it. The index comes from x before the
    // base is added, divided by the 8 bytes of a handle: x = 16 gives byte 80, which is word 20,
    // and index 2, which is word 16 + 2 * 2 = 20 again.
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
    // The base of 0x40 bytes becomes word 16 in the key, and the array has 4 entries, matching the
    // clamp to 3.
    EXPECT_EQ(Textures(), "b2 c2 h16 n4\n");
}

// The same two words combined on both paths into a merge: the handle is
// known whichever path ran; different words on the paths are not.
TEST_F(BindlessTest, PhiOfEqualCombinationsIsThatCombination) {
    for (const bool sameWords : {true, false}) {
        SCOPED_TRACE(sameWords ? "same words" : "different words");
        Common::Arena arena;
        PassTestAccessor accessor;
        ResourceManager resources(arena, ShaderStage::Fragment, accessor, ResourceReservations(false, false));
        IrBuilder ir(arena);
        IrBuilder::BasicBlock* left = ir.AddBlock();
        IrBuilder::BasicBlock* right = ir.AddBlock();
        IrBuilder::BasicBlock* merge = ir.AddBlock();
        left->SetNext(right);
        right->SetNext(merge);
        Operand* a = Or(ir, left, ir.Cbuf(2, 0x20), ir.Cbuf(4, 8));
        // In the second round the texture word moves to 0x22 on this path while the sampler word
        // stays the same, so one differing half is enough to make the handle unknown.
        Operand* b = Or(ir, right, ir.Cbuf(2, sameWords ? 0x20 : 0x22), ir.Cbuf(4, 8));
        IrBuilder::PhiNode* phi = ir.Phi(merge, {{left, a}, {right, b}});
        Operand* x = ir.LoadInput(merge, IoVariable::UserDefined, 0);
        TextureOperation* sample =
            TextureOperation::New(arena, Instruction::TextureSample, SamplerType::Texture2D, TextureFormat::Unknown,
                                  TextureFlags::Bindless, 0, 0, 1, {ir.Local()}, {phi->Dest, x});
        IrBuilder::Append(merge, sample);
        // The pass is given the merge block although the words are combined in the other two, so
        // it has to look through the phi to the operations that define its sources.
        BindlessElimination::RunPass(arena, merge, resources, accessor);
        EXPECT_EQ(ir.LinkErrors(), "");
        const std::vector<TextureDescriptor> textures = resources.GetTextureDescriptors();
        if (sameWords) {
            ASSERT_EQ(textures.size(), 1u);
            EXPECT_EQ(static_cast<uint32_t>(textures[0].CbufSlot), Kind1Slot);
            EXPECT_EQ(static_cast<uint32_t>(textures[0].Handle), Kind1Handle);
            EXPECT_TRUE(accessor.Messages.empty());
        } else {
            EXPECT_TRUE(textures.empty());
            EXPECT_EQ(accessor.Messages, (std::vector<std::string>{
                                             "Failed to find handle source for bindless access of type \"texture2D\"."}));
        }
    }
}

TEST_F(BindlessTest, UnrecognisedCombinationIsDroppedWithALog) {
    // The texture mask keeps only 16 bits: neither word is known to be which.
    Operand* texture = And(ir_, block_, ir_.Cbuf(2, 0x20), ir_.Const(0xFFFF));
    Operand* sampler = And(ir_, block_, ir_.Cbuf(4, 8), ir_.ConstU(0xFFF00000u));
    Sample(Or(ir_, block_, texture, sampler));

    // The sample alone is replaced; the masks and the OR that built the handle remain in the
    // block.
    EXPECT_EQ(Run(),
        "b0:\n"
        "  %0 = BitwiseAnd cb2[32], 65535\n"
        "  %1 = BitwiseAnd cb4[8], 0xfff00000\n"
        "  %2 = BitwiseOr %0, %1\n"
        "  %3 = Load{Input} 37, 0\n"
        "  %4 = Copy 0\n"
        "  Return %4\n");
    EXPECT_EQ(accessor_.Messages,
              (std::vector<std::string>{"Failed to find handle source for bindless access of type \"texture2D\"."}));
    EXPECT_EQ(Textures(), "");
}

// Mixes both forms: a dynamically indexed texture word and a sampler word at a fixed place. The
// array pass has to find the load inside the OR and still record where the sampler word lives.
TEST_F(BindlessTest, HandleAtADynamicIndexCombinedWithASamplerWordKeysBoth) {
    const int32_t binding = resources_.GetConstantBufferBinding(5);
    Operand* v = Input(1);
    Operand* c = Input(2);
    Operand* textures = ir_.Local();
    ir_.EmitMemory(block_, Instruction::Load, StorageKind::ConstantBuffer, textures,
                   {ir_.Const(binding), ir_.Const(0), v, c});
    // The sampler word is put first, so the texture cannot be told by its position; the load at a
    // dynamic index marks it.
    TextureOperation* sample = Sample(Or(ir_, block_, ir_.Cbuf(3, 8), textures));

    EXPECT_EQ(RunArray(),
        "b0:\n"
        "  %0 = Load{Input} 37, 1\n"
        "  %1 = Load{Input} 37, 2\n"
        "  %2 = Load{ConstantBuffer} 1, 0, %0, %1\n"
        "  %3 = BitwiseOr cb3[8], %2\n"
        "  %4 = Load{Input} 37, 0\n"
        "  %5 = ShiftLeft %0, 1\n"
        "  %6 = ShiftRightU32 %1, 1\n"
        "  %7 = Add %5, %6\n"
        "  %8 = MinimumU32 %7, 31\n"
        "  %9 = TextureSample{index 1, Texture2D, binding 0.2} %8, %4\n"
        "  Return %9\n");
    EXPECT_FALSE(HasFlag(sample->Flags, TextureFlags::Bindless));
    const std::vector<TextureDescriptor> descriptors = resources_.GetTextureDescriptors();
    ASSERT_EQ(descriptors.size(), 1u);
    // Texture slot 5 sits in the low half and sampler slot 3, stored plus one as 4, in the high
    // half. The texture offset in the handle key is 0 because the array starts at the beginning of
    // the buffer.
    EXPECT_EQ(static_cast<uint32_t>(descriptors[0].CbufSlot), 5u | 4u << 16);
    EXPECT_EQ(static_cast<uint32_t>(descriptors[0].Handle), 8u << 14 | 1u << 28);
    EXPECT_EQ(descriptors[0].ArrayLength, 32);
    EXPECT_FALSE(descriptors[0].Separate);
    ExpectStable();
}

// The shader asks for a buffer texture, but the accessor reports a 1D one, and the operation is
// rewritten to a 2D fetch. The descriptor must be registered with the new type too, or the
// declaration and the fetch would disagree.
TEST_F(BindlessTest, BufferFetchFromA1DTextureBecomesA2DFetchOfRowZeroAtLevelZero) {
    accessor_.SamplerTypeAnswer = SamplerType::Texture1D;
    TextureOperation* fetch = Sample(ir_.Cbuf(2, 0x5A), SamplerType::TextureBuffer,
                                     TextureFlags::Bindless | TextureFlags::IntCoords);

    // The two zeros added after the coordinate are the row and the level of detail; the second
    // goes together with the new LodLevel flag.
    EXPECT_EQ(Run(),
        "b0:\n"
        "  %0 = Load{Input} 37, 0\n"
        "  %1 = TextureSample{index 1, Texture2D, flags IntCoords|LodLevel, binding 0.1} %0, 0, 0\n"
        "  Return %1\n");
    EXPECT_EQ(fetch->Flags, TextureFlags::IntCoords | TextureFlags::LodLevel);
    // Queries are recorded as offset and then slot, the reverse of how the cb2[90] operand is
    // written.
    EXPECT_EQ(accessor_.TextureQueries, (std::vector<std::pair<int32_t, int32_t>>{{0x5A, 2}}));
    const std::vector<TextureDescriptor> descriptors = resources_.GetTextureDescriptors();
    ASSERT_EQ(descriptors.size(), 1u);
    EXPECT_EQ(descriptors[0].Type, SamplerType::Texture2D);
    EXPECT_EQ(descriptors[0].CbufSlot, 2);
    EXPECT_EQ(descriptors[0].Handle, 0x5A);
}

// The accessor's answer and the format the atomic must end up with, together with the log lines
// expected on the way. An empty list means that nothing may be logged.
struct ImageAtomicCase {
    const char* name;
    TextureFormat answer;
    TextureFormat format;
    std::vector<std::string> messages;
};

// A bindless image atomic of unknown format takes the accessor's format when
// atomics can use it, and a signed 32-bit one with a log otherwise.
TEST_F(BindlessTest, ImageAtomicOfUnknownFormatAsksTheAccessor) {
    const ImageAtomicCase cases[] = {
        {"unsigned", TextureFormat::R32Uint, TextureFormat::R32Uint, {}},
        {"not for atomics", TextureFormat::R8G8B8A8Unorm, TextureFormat::R32Sint,
         {"Unsupported format for texture 16: R8G8B8A8Unorm."}},
    };
    for (const ImageAtomicCase& c : cases) {
        SCOPED_TRACE(c.name);
        Common::Arena arena;
        PassTestAccessor accessor;
        accessor.TextureFormatAnswer = c.answer;
        ResourceManager resources(arena, ShaderStage::Fragment, accessor, ResourceReservations(false, false));
        IrBuilder ir(arena);
        IrBuilder::BasicBlock* block = ir.AddBlock();
        Operand* x = ir.LoadInput(block, IoVariable::UserDefined, 0);
        // The format starts as Unknown, which is what makes the pass ask. The handle is c3[0x10],
        // and that offset is the 16 named in the log message.
        TextureOperation* atomic = TextureOperation::New(
            arena, Instruction::ImageAtomic, SamplerType::Texture2D, TextureFormat::Unknown,
            TextureFlags::Bindless, 0, 0, 1, {ir.Local()}, {ir.Cbuf(3, 0x10), x, x, x});
        IrBuilder::Append(block, atomic);
        BindlessElimination::RunPass(arena, block, resources, accessor);
        EXPECT_EQ(ir.LinkErrors(), "");
        EXPECT_EQ(atomic->Format, c.format);
        EXPECT_EQ(accessor.TextureQueries, (std::vector<std::pair<int32_t, int32_t>>{{0x10, 3}}));
        EXPECT_EQ(accessor.Messages, c.messages);
        // An image operation is registered in the image list and must leave no trace among the
        // textures.
        EXPECT_TRUE(resources.GetTextureDescriptors().empty());
        const std::vector<TextureDescriptor> images = resources.GetImageDescriptors();
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].Format, c.format);
        EXPECT_EQ(images[0].CbufSlot, 3);
        EXPECT_EQ(images[0].Handle, 0x10);
        EXPECT_EQ(images[0].ArrayLength, 1);
        EXPECT_EQ(atomic->SourcesCount(), 3);
    }
}

// The handle is an input, so it has no constant-buffer key and goes through the generic array
// path. Images take no sampler, so a single array is registered.
TEST_F(BindlessTest, ImageHandleFromAnInputIndexesAnImageArrayWithoutSamplers) {
    Operand* handle = Input(3);
    Operand* x = Input(0);
    TextureOperation* load = TextureOperation::New(arena_, Instruction::ImageLoad, SamplerType::Texture2D,
                                                   TextureFormat::R32Float, TextureFlags::Bindless, 0, 0, 1,
                                                   {ir_.Local()}, {handle, x, x});
    IrBuilder::Append(block_, load);
    ir_.EmitVoid(block_, Instruction::Return, {load->Dest()});

    // The shift that extracts the sampler id is still emitted, but its result %3 has no use: the
    // load takes just the clamped texture index in front of its coordinates.
    EXPECT_EQ(Run(),
        "b0:\n"
        "  %0 = Load{Input} 37, 3\n"
        "  %1 = Load{Input} 37, 0\n"
        "  %2 = BitwiseAnd %0, 0xfffff\n"
        "  %3 = ShiftRightU32 %0, 20\n"
        "  %4 = MinimumU32 %2, 31\n"
        "  %5 = ImageLoad{index 1, Texture2D, R32Float, binding 0.1} %4, %1, %1\n"
        "  Return %5\n");
    EXPECT_TRUE(resources_.GetTextureDescriptors().empty());
    const std::vector<TextureDescriptor> images = resources_.GetImageDescriptors();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Format, TextureFormat::R32Float);
    // This is kind 4 from bit 28 up, the same key that a texture handle from a storage buffer
    // gets.
    EXPECT_EQ(images[0].Handle, 0x40000000);
    EXPECT_EQ(images[0].ArrayLength, 32);
    EXPECT_FALSE(images[0].Separate);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
