/*
 * Drives the global-to-storage pass over hand-built blocks and checks the rewritten code, the
 * helper functions, the reserved storage buffers and the logged messages. A typical test adds a
 * constant buffer word, the base, to an input, accesses global memory at the sum and calls Run,
 * which rewrites the blocks of ir_ in place. In the dumps a storage buffer appears by its binding
 * and a helper by its position in functions_. Buffers, helpers and messages pile up over the runs
 * of one test, so a test that compares languages builds a separate set of objects for each.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/GlobalToStorage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Tarnvale.Graphics.Shader/Translation/PassTestSupport.h" // test helper
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {
namespace {

using IntermediateRepresentation::Function;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IrPrinter;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::Operation;
using Testing::IrBuilder;
using Testing::PassTestAccessor;
using IoVariable = IrBuilder::IoVariable;
using StorageKind = IrBuilder::StorageKind;

// The building methods append to whatever block_ points to at that moment, so a test with several
// blocks moves block_ before it emits into the next one.
class GlobalToStorageTest : public ::testing::Test {
protected:
    Operand* Input(int32_t component) { return ir_.LoadInput(block_, IoVariable::UserDefined, component); }
    Operand* Add(Operand* x, Operand* y) { return ir_.Emit(block_, Instruction::Add, {x, y}); }

    // The address is passed as two words, low then high. Only the low word varies between tests.
    Operand* GlobalLoad(StorageKind kind, Operand* low) {
        Operand* dest = ir_.Local();
        ir_.EmitMemory(block_, Instruction::Load, kind, dest, {low, high_});
        return dest;
    }
    // A store has no destination; its value follows the two address words.
    void GlobalStore(StorageKind kind, Operand* low, Operand* value) {
        ir_.EmitMemory(block_, Instruction::Store, kind, nullptr, {low, high_, value});
    }
    Operand* GlobalAtomic(Instruction inst, StorageKind kind, Operand* low, Operand* value) {
        Operand* dest = ir_.Local();
        ir_.EmitMemory(block_, inst, kind, dest, {low, high_, value});
        return dest;
    }
    // Gives the value a reader, so the last line of the dump shows which operand that reader takes
    // after the rewrite.
    void Use(Operand* value) { ir_.EmitVoid(block_, Instruction::Return, {value}); }

    // The language matters for operations a target may lack, such as the signed atomic maximum.
    // Block dumps do not include helper functions; those are printed by Helper.
    std::string Run(TargetLanguage language = TargetLanguage::Spirv) {
        GlobalToStorage::RunPass(arena_, helpers_, ir_.Blocks, resources_, accessor_, language);
        EXPECT_EQ(ir_.LinkErrors(), "");
        return ir_.Dump();
    }

    // A second run finds no global memory left and changes nothing.
    void ExpectStable(TargetLanguage language = TargetLanguage::Spirv) {
        const std::string before = ir_.Dump();
        const std::size_t functions = functions_.size();
        EXPECT_EQ(Run(language), before);
        // Equal dumps alone would miss a helper that was created but is not called.
        EXPECT_EQ(functions_.size(), functions);
    }

    // The index is the number printed after Call. A missing helper throws here instead of reading
    // past the end.
    std::string Helper(std::size_t index) const { return IrPrinter::Print(*functions_.at(index)); }

    // One line per buffer: "b1 c0o4 w" is binding 1, whose base is read from word 4 of constant
    // buffer 0, and which is written.
    std::string Sbufs() const {
        std::string text;
        for (const BufferDescriptor& d : resources_.GetStorageBufferDescriptors()) {
            text += "b" + std::to_string(d.Binding) + " c" + std::to_string(d.CbufSlot) + "o" +
                    std::to_string(d.CbufOffset) + (d.Flags == BufferUsageFlags::Write ? " w" : "") + "\n";
        }
        return text;
    }

    // Members are initialized in the order they are declared: resources_ takes arena_ and
    // accessor_, helpers_ takes functions_, and block_ and high_ are made by ir_. Moving one above
    // what it depends on would use an object before it is constructed.
    Common::Arena arena_;
    PassTestAccessor accessor_;
    ResourceManager resources_{arena_, ShaderStage::Compute, accessor_, ResourceReservations(false, false)};
    std::vector<Function*> functions_;
    HelperFunctionManager helpers_{arena_, functions_, ShaderStage::Compute};
    IrBuilder ir_{arena_};
    IrBuilder::BasicBlock* block_ = ir_.AddBlock();
    // Shared by all accesses, even those whose base lies in another constant buffer. It appears in
    // the output only where a multi-target function is called, as that one needs the whole 64-bit
    // address.
    Operand* high_ = ir_.Cbuf(0, 5);
};

// Once the base is recognized, what remains of the sum is a byte offset into the buffer. The shift
// turns it into a word index, so an input of 12 reads word 3. The original Add stays behind
// without a reader.
TEST_F(GlobalToStorageTest, WordLoadFromConstantBufferBaseBecomesInlineStorageLoad) {
    Operand* x = Input(0);
    Operand* address = Add(ir_.Cbuf(0, 4), x);
    Use(GlobalLoad(StorageKind::GlobalMemory, address));

    EXPECT_EQ(Run(),
        "b0:\n"
        "  %0 = Load{Input} 37, 0\n"
        "  %1 = Add cb0[4], %0\n"
        "  %2 = ShiftRightU32 %0, 2\n"
        "  %3 = Load{StorageBuffer} 1, 0, %2\n"
        "  Return %3\n");
    EXPECT_TRUE(functions_.empty());
    EXPECT_EQ(Sbufs(), "b1 c0o4\n");
    EXPECT_TRUE(accessor_.Messages.empty());
    ExpectStable();
}

TEST_F(GlobalToStorageTest, TwoBasesGiveTwoBuffersAndAStoreMarksItsBufferWritten) {
    Operand* x = Input(0);
    Operand* first = Add(ir_.Cbuf(0, 4), x);
    Operand* loaded = GlobalLoad(StorageKind::GlobalMemory, first);
    // Here the base is the right-hand source; it must be found on either side of the add.
    Operand* second = Add(x, ir_.Cbuf(0, 8));
    GlobalStore(StorageKind::GlobalMemory, second, loaded);
    // Same base as the first load, built as a new Add: it must reuse binding 1 and not reserve a
    // third buffer.
    Operand* third = Add(ir_.Cbuf(0, 4), x);
    Use(GlobalLoad(StorageKind::GlobalMemory, third));

    EXPECT_EQ(Run(),
        "b0:\n"
        "  %0 = Load{Input} 37, 0\n"
        "  %1 = Add cb0[4], %0\n"
        "  %2 = ShiftRightU32 %0, 2\n"
        "  %3 = Load{StorageBuffer} 1, 0, %2\n"
        "  %4 = Add %0, cb0[8]\n"
        "  %5 = ShiftRightU32 %0, 2\n"
        "  Store{StorageBuffer} 2, 0, %5, %3\n"
        "  %6 = Add cb0[4], %0\n"
        "  %7 = ShiftRightU32 %0, 2\n"
        "  %8 = Load{StorageBuffer} 1, 0, %7\n"
        "  Return %8\n");
    // Only the stored-to buffer carries the write flag.
    EXPECT_EQ(Sbufs(), "b1 c0o4\nb2 c0o8 w\n");
    ExpectStable();
}

// The base sits one add below the address, so the outer constant has to be carried over to the
// offset. With an input of 8 the offset is 8 + 16 = 24, which is word 6.
TEST_F(GlobalToStorageTest, ConstantAddedToBaseAndOffsetIsAddedToTheOffset) {
    Operand* x = Input(0);
    Operand* based = Add(ir_.Cbuf(1, 6), x);
    Operand* address = Add(based, ir_.Const(16));
    Use(GlobalLoad(StorageKind::GlobalMemory, address));

    EXPECT_EQ(Run(),
        "b0:\n"
        "  %0 = Load{Input} 37, 0\n"
        "  %1 = Add cb1[6], %0\n"
        "  %2 = Add %1, 16\n"
        "  %3 = Add %0, 16\n"
        "  %4 = ShiftRightU32 %3, 2\n"
        "  %5 = Load{StorageBuffer} 1, 0, %4\n"
        "  Return %5\n");
    EXPECT_EQ(Sbufs(), "b1 c1o6\n");
    ExpectStable();
}

// When the buffer starts at the base rounded down, the offset must be taken from that start. With
// a base of 0x1050 and an input of 0, the address is 0x1060 and the buffer starts at 0x1040, so
// the offset is 0x20, word 8. Counting from the base itself would give word 4. The constant 16 is
// already part of the address and is not added again.
TEST_F(GlobalToStorageTest, UnalignedBuffersMeasureFromTheBaseAlignedDown) {
    accessor_.UnalignedStorageBuffer = true;
    accessor_.StorageBufferAlignment = 64;
    Operand* x = Input(0);
    Operand* based = Add(ir_.Cbuf(0, 4), x);
    Operand* address = Add(based, ir_.Const(16));
    Use(GlobalLoad(StorageKind::GlobalMemory, address));

    EXPECT_EQ(Run(),
        "b0:\n"
        "  %0 = Load{Input} 37, 0\n"
        "  %1 = Add cb0[4], %0\n"
        "  %2 = Add %1, 16\n"
        "  %3 = BitwiseAnd cb0[4], -64\n"
        "  %4 = Subtract %2, %3\n"
        "  %5 = ShiftRightU32 %4, 2\n"
        "  %6 = Load{StorageBuffer} 1, 0, %5\n"
        "  Return %6\n");
    ExpectStable();
}

// A helper is shared by accesses of the same kind to the same base, which are also what its name
// is made of. The base is fixed inside it, so callers pass only the byte offset. The third load
// differs from the second only in its kind, yet needs a helper of its own.
TEST_F(GlobalToStorageTest, NarrowLoadsCallOneSharedSingleTargetFunction) {
    Operand* x = Input(0);
    Operand* first = Add(ir_.Cbuf(1, 4), x);
    Operand* a = GlobalLoad(StorageKind::GlobalMemoryS8, first);
    Operand* y = Input(1);
    Operand* second = Add(ir_.Cbuf(1, 4), y);
    Operand* b = GlobalLoad(StorageKind::GlobalMemoryS8, second);
    Operand* third = Add(ir_.Cbuf(1, 4), y);
    Operand* c = GlobalLoad(StorageKind::GlobalMemoryU16, third);
    Operand* ab = Add(a, b);
    Use(Add(ab, c));

    EXPECT_EQ(Run(),
        "b0:\n"
        "  %0 = Load{Input} 37, 0\n"
        "  %1 = Add cb1[4], %0\n"
        "  %2 = Call 0, %0\n"
        "  %3 = Copy %2\n"
        "  %4 = Load{Input} 37, 1\n"
        "  %5 = Add cb1[4], %4\n"
        "  %6 = Call 0, %4\n"
        "  %7 = Copy %6\n"
        "  %8 = Add cb1[4], %4\n"
        "  %9 = Call 1, %4\n"
        "  %10 = Copy %9\n"
        "  %11 = Add %3, %7\n"
        "  %12 = Add %11, %10\n"
        "  Return %12\n");
    ASSERT_EQ(functions_.size(), 2u);
    // Byte offset 6 gives word 1 and byte 2 within it, so the word is shifted right by 16 and its
    // low 8 bits are sign-extended.
    EXPECT_EQ(Helper(0),
        "function LoadS8_c1o4 in=1 out=0 returns\n"
        "b0:\n"
        "  %0 = ShiftRightU32 a0, 2\n"
        "  %1 = BitwiseAnd a0, 3\n"
        "  %2 = ShiftLeft %1, 3\n"
        "  %3 = Load{StorageBuffer} 1, 0, %0\n"
        "  %4 = ShiftRightS32 %3, %2\n"
        "  %5 = BitfieldExtractS32 %4, 0, 8\n"
        "  Return %5\n");
    // The same word and shift, but the unsigned kind clears the upper bits with a mask instead of
    // extending the sign.
    EXPECT_EQ(Helper(1),
        "function LoadU16_c1o4 in=1 out=0 returns\n"
        "b0:\n"
        "  %0 = ShiftRightU32 a0, 2\n"
        "  %1 = BitwiseAnd a0, 3\n"
        "  %2 = ShiftLeft %1, 3\n"
        "  %3 = Load{StorageBuffer} 1, 0, %0\n"
        "  %4 = ShiftRightU32 %3, %2\n"
        "  %5 = BitwiseAnd %4, 65535\n"
        "  Return %5\n");
    ExpectStable();
}

// Storage is accessed by whole words, so a 16-bit store has to merge its bits into the existing
// word without losing a write made to the other half meanwhile.
TEST_F(GlobalToStorageTest, NarrowStoreInsertsItsBitsWithACompareAndSwapLoop) {
    Operand* x = Input(0);
    Operand* address = Add(ir_.Cbuf(0, 4), x);
    GlobalStore(StorageKind::GlobalMemoryU16, address, Input(1));

    EXPECT_EQ(Run(),
        "b0:\n"
        "  %0 = Load{Input} 37, 0\n"
        "  %1 = Add cb0[4], %0\n"
        "  %2 = Load{Input} 37, 1\n"
        "  Call 0, %0, %2\n");
    ASSERT_EQ(functions_.size(), 1u);
    // Storing 0xABCD at byte offset 2 over 0x11223344 inserts at bit 16 and gives 0xABCD3344. The
    // swap returns the word it found; if that differs from the one loaded, nothing was written and
    // the loop goes back to b1. The load must be inside the loop, or a retry would compare with
    // the same stale word again.
    EXPECT_EQ(Helper(0),
        "function StoreU16_c0o4 in=2 out=0\n"
        "b0: next=b1\n"
        "  %0 = ShiftRightU32 a0, 2\n"
        "  %1 = BitwiseAnd a0, 3\n"
        "  %2 = ShiftLeft %1, 3\n"
        "b1: preds=b0,b1 next=b2 branch=b1\n"
        "  %3 = Load{StorageBuffer} 1, 0, %0\n"
        "  %4 = BitfieldInsert %3, a1, %2, 16\n"
        "  %5 = AtomicCompareAndSwap{StorageBuffer} 1, 0, %0, %3, %4\n"
        "  %6 = CompareNotEqual %5, %3\n"
        "  BranchIfTrue L0, %6\n"
        "b2: preds=b1\n"
        "  Return\n");
    EXPECT_EQ(Sbufs(), "b1 c0o4 w\n");
    ExpectStable();
}

TEST_F(GlobalToStorageTest, SignedAtomicMaximumIsInlineForSpirvAndALoopElsewhere) {
    for (TargetLanguage language : {TargetLanguage::Spirv, TargetLanguage::Glsl}) {
        SCOPED_TRACE(static_cast<int>(language));
        // New objects for each language, so that both start at binding 1 and function 0 and no
        // helper is left over from the first round.
        Common::Arena arena;
        PassTestAccessor accessor;
        ResourceManager resources(arena, ShaderStage::Compute, accessor, ResourceReservations(false, false));
        std::vector<Function*> functions;
        HelperFunctionManager helpers(arena, functions, ShaderStage::Compute);
        IrBuilder ir(arena);
        IrBuilder::BasicBlock* block = ir.AddBlock();
        Operand* x = ir.LoadInput(block, IoVariable::UserDefined, 0);
        Operand* address = ir.Emit(block, Instruction::Add, {ir.Cbuf(0, 4), x});
        Operand* old = ir.Local();
        ir.EmitMemory(block, Instruction::AtomicMaxS32, StorageKind::GlobalMemory, old,
                      {address, ir.Cbuf(0, 5), x});
        ir.EmitVoid(block, Instruction::Return, {old});
        GlobalToStorage::RunPass(arena, helpers, ir.Blocks, resources, accessor, language);
        EXPECT_EQ(ir.LinkErrors(), "");
        if (language == TargetLanguage::Spirv) {
            EXPECT_EQ(ir.Dump(),
                "b0:\n"
                "  %0 = Load{Input} 37, 0\n"
                "  %1 = Add cb0[4], %0\n"
                "  %2 = ShiftRightU32 %0, 2\n"
                "  %3 = AtomicMaxS32{StorageBuffer} 1, 0, %2, %0\n"
                "  Return %3\n");
            EXPECT_TRUE(functions.empty());
        } else {
            // The two call arguments are the byte offset and the value; they print alike because
            // the test uses the input for both.
            EXPECT_EQ(ir.Dump(),
                "b0:\n"
                "  %0 = Load{Input} 37, 0\n"
                "  %1 = Add cb0[4], %0\n"
                "  %2 = Call 0, %0, %0\n"
                "  %3 = Copy %2\n"
                "  Return %3\n");
            ASSERT_EQ(functions.size(), 1u);
            // The helper returns the word from before the maximum, as the atomic itself would.
            // With 5 in memory and an argument of 9, the swap writes 9 and the result is 5. On
            // leaving the loop, %1 equals the word the swap found.
            EXPECT_EQ(IrPrinter::Print(*functions[0]),
                "function AtomicMaxS32_c0o4 in=2 out=0 returns\n"
                "b0: next=b1\n"
                "  %0 = ShiftRightU32 a0, 2\n"
                "b1: preds=b0,b1 next=b2 branch=b1\n"
                "  %1 = Load{StorageBuffer} 1, 0, %0\n"
                "  %2 = Maximum %1, a1\n"
                "  %3 = AtomicCompareAndSwap{StorageBuffer} 1, 0, %0, %1, %2\n"
                "  %4 = CompareNotEqual %3, %1\n"
                "  BranchIfTrue L0, %4\n"
                "b2: preds=b1\n"
                "  Return %1\n");
        }
    }
}

TEST_F(GlobalToStorageTest, NarrowAtomicWithABaseIsNotImplemented) {
    Operand* x = Input(0);
    Operand* address = Add(ir_.Cbuf(0, 4), x);
    Use(GlobalAtomic(Instruction::AtomicAdd, StorageKind::GlobalMemoryU8, address, x));

    // The exception leaves the pass before a dump is made, so there is no output to compare.
    EXPECT_THROW(Run(), Common::NotImplementedException);
}

// The input alone carries no constant buffer word, so there is no candidate buffer. Both accesses
// still have to leave global memory, and do so through helpers that take the full address.
TEST_F(GlobalToStorageTest, AddressWithoutBaseCallsAMultiTargetFunctionThatReturnsZero) {
    Operand* x = Input(0);
    Operand* loaded = GlobalLoad(StorageKind::GlobalMemory, x);
    GlobalStore(StorageKind::GlobalMemory, x, x);
    Use(loaded);

    EXPECT_EQ(Run(),
        "b0:\n"
        "  %0 = Load{Input} 37, 0\n"
        "  %1 = Call 0, %0, cb0[5]\n"
        "  %2 = Copy %1\n"
        "  Call 1, %0, cb0[5], %0\n"
        "  Return %2\n");
    ASSERT_EQ(functions_.size(), 2u);
    // With no base to test, only the fallback is left: a load yields 0 and a store does nothing.
    EXPECT_EQ(Helper(0),
        "function LoadMulti in=2 out=0 returns\n"
        "b0:\n"
        "  Return 0\n");
    EXPECT_EQ(Helper(1),
        "function StoreMulti in=3 out=0\n"
        "b0:\n"
        "  Return\n");
    // One message for each access, in program order.
    EXPECT_EQ(accessor_.Messages,
              (std::vector<std::string>{"Failed to find storage buffer for global memory operation \"Load\".",
                                        "Failed to find storage buffer for global memory operation \"Store\"."}));
    EXPECT_EQ(Sbufs(), "");
    ExpectStable();
}

// A base address fills two words, with the low one at an even offset, such as 4 with its high word
// in 5. Word 5 is therefore not accepted as the start of a base.
TEST_F(GlobalToStorageTest, OddWordOffsetIsNoBase) {
    Operand* x = Input(0);
    Operand* address = Add(ir_.Cbuf(0, 5), x);
    Use(GlobalLoad(StorageKind::GlobalMemory, address));

    Run();
    ASSERT_EQ(functions_.size(), 1u);
    // The name lists the bases a function tests, so a bare LoadMulti means none was found.
    EXPECT_EQ(functions_[0]->Name, "LoadMulti");
}

// The phi may give either base, so the choice is made at run time. Its sources name constant
// buffer 2 first, while the function must test constant buffer 1 first: sorting makes the result
// independent of the order in which bases are found.
TEST_F(GlobalToStorageTest, PhiOfTwoBasesTestsBothInAscendingKeyOrder) {
    IrBuilder::BasicBlock* left = block_;
    IrBuilder::BasicBlock* right = ir_.AddBlock();
    IrBuilder::BasicBlock* merge = ir_.AddBlock();
    left->SetNext(right);
    right->SetNext(merge);
    Operand* x = Input(0);
    Operand* a = Add(ir_.Cbuf(2, 8), x);
    block_ = right;
    Operand* b = Add(ir_.Cbuf(1, 4), x);
    block_ = merge;
    IrBuilder::PhiNode* phi = ir_.Phi(merge, {{left, a}, {right, b}});
    Use(GlobalLoad(StorageKind::GlobalMemory, phi->Dest));

    Run();
    ASSERT_EQ(functions_.size(), 1u);
    EXPECT_EQ(functions_[0]->Name, "LoadMulti_c1o4_c2o8");
    // Each test checks that the 64-bit address lies within the buffer whose size is in the word
    // after the base. A true comparison is -1, so adding it takes the borrow off the high word.
    // For a base of 0x1_FFFFFF00 and address 0x2_00000010, the low difference is 0x110 with a
    // borrow, and 2 - 1 matches the high word 1; the address fits if the size is above 0x110. The
    // offset is then measured from the base aligned down to 16. An address in neither range loads
    // 0.
    EXPECT_EQ(Helper(0),
        "function LoadMulti_c1o4_c2o8 in=2 out=0 returns\n"
        "b0: next=b1 branch=b2\n"
        "  %0 = Subtract a0, cb1[4]\n"
        "  %1 = CompareLessU32 a0, cb1[4]\n"
        "  %2 = CompareLessU32 %0, cb1[6]\n"
        "  %3 = Add a1, %1\n"
        "  %4 = CompareEqual %3, cb1[5]\n"
        "  %5 = BitwiseAnd %2, %4\n"
        "  BranchIfFalse L0, %5\n"
        "b1: preds=b0\n"
        "  %6 = BitwiseAnd cb1[4], -16\n"
        "  %7 = Subtract a0, %6\n"
        "  %8 = ShiftRightU32 %7, 2\n"
        "  %9 = Load{StorageBuffer} 1, 0, %8\n"
        "  Return %9\n"
        "b2: preds=b0 next=b3 branch=b4\n"
        "  %10 = Subtract a0, cb2[8]\n"
        "  %11 = CompareLessU32 a0, cb2[8]\n"
        "  %12 = CompareLessU32 %10, cb2[10]\n"
        "  %13 = Add a1, %11\n"
        "  %14 = CompareEqual %13, cb2[9]\n"
        "  %15 = BitwiseAnd %12, %14\n"
        "  BranchIfFalse L1, %15\n"
        "b3: preds=b2\n"
        "  %16 = BitwiseAnd cb2[8], -16\n"
        "  %17 = Subtract a0, %16\n"
        "  %18 = ShiftRightU32 %17, 2\n"
        "  %19 = Load{StorageBuffer} 2, 0, %18\n"
        "  Return %19\n"
        "b4: preds=b2\n"
        "  Return 0\n");
}

// The base is followed through shared memory by matching the location of the load with that of the
// store.
TEST_F(GlobalToStorageTest, BaseStoredToSharedMemoryIsFoundWhenLoadedBack) {
    Operand* l = Input(0);
    Operand* location = Add(l, ir_.Const(8));
    Operand* word = ir_.Emit(block_, Instruction::ShiftRightU32, {location, ir_.Const(2)});
    ir_.EmitMemory(block_, Instruction::Store, StorageKind::SharedMemory, nullptr, {ir_.Const(0), word, ir_.Cbuf(0, 4)});
    // Builds the location again from new operations, so the match has to compare how the locations
    // are computed, not whether they are the same operand.
    Operand* again = Add(l, ir_.Const(8));
    Operand* word2 = ir_.Emit(block_, Instruction::ShiftRightU32, {again, ir_.Const(2)});
    Operand* base = ir_.Local();
    ir_.EmitMemory(block_, Instruction::Load, StorageKind::SharedMemory, base, {ir_.Const(0), word2});
    Use(GlobalLoad(StorageKind::GlobalMemory, base));

    // The loaded word is the base itself, so the offset left over is the constant 0. The shared
    // memory store and load both stay in place.
    EXPECT_EQ(Run(),
        "b0:\n"
        "  %0 = Load{Input} 37, 0\n"
        "  %1 = Add %0, 8\n"
        "  %2 = ShiftRightU32 %1, 2\n"
        "  Store{SharedMemory} 0, %2, cb0[4]\n"
        "  %3 = Add %0, 8\n"
        "  %4 = ShiftRightU32 %3, 2\n"
        "  %5 = Load{SharedMemory} 0, %4\n"
        "  %6 = ShiftRightU32 0, 2\n"
        "  %7 = Load{StorageBuffer} 1, 0, %6\n"
        "  Return %7\n");
    EXPECT_EQ(Sbufs(), "b1 c0o4\n");
}

TEST_F(GlobalToStorageTest, AccessBeyondTheLastBufferFallsBackAndLaterOnesStillConvert) {
    Operand* x = Input(0);
    // Takes all the buffers, each with its own base at an even word: 0, 2, 4 and so on.
    for (int32_t i = 0; i < ResourceManager::MaxStorageBuffers; ++i) {
        Operand* address = Add(ir_.Cbuf(0, 2 * i), x);
        GlobalStore(StorageKind::GlobalMemory, address, x);
    }
    // A valid base, but no buffer is left for it, so both accesses through it must fall back.
    Operand* beyond = Add(ir_.Cbuf(1, 0), x);
    Operand* lost = GlobalLoad(StorageKind::GlobalMemory, beyond);
    GlobalStore(StorageKind::GlobalMemory, beyond, x);
    // This base got its buffer in the first round of the loop, so the store still converts
    // although the limit has been reached.
    Operand* known = Add(ir_.Cbuf(0, 0), x);
    GlobalStore(StorageKind::GlobalMemory, known, lost);

    const std::string after = Run();
    EXPECT_EQ(resources_.GetStorageBufferDescriptors().size(), 16u);
    // The message speaks of reserving, not finding: the base was recognized, and it was the buffer
    // that could not be had.
    EXPECT_EQ(accessor_.Messages,
              (std::vector<std::string>{"Failed to reserve storage buffer for global memory operation \"Load\".",
                                        "Failed to reserve storage buffer for global memory operation \"Store\"."}));
    EXPECT_EQ(after.find("Global"), std::string::npos) << after;
    // The failed load becomes a copy of 0, which keeps its result defined for the last store that
    // reads it.
    EXPECT_NE(after.find("Copy 0"), std::string::npos) << after;
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
