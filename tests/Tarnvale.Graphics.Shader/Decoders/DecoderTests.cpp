// Functions, blocks, edges, scheduling words, features and attributes.

#include "Tarnvale.Graphics.Shader/Decoders/Decoder.h"

#include <gtest/gtest.h>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstTable.h"
#include "tests/Tarnvale.Graphics.Shader/Decoders/DecoderTestSupport.h"

namespace Tarnvale::Graphics::Shader::Decoders {
namespace {

using Testing::DecoderTest;
using Testing::Describe;
using Testing::ExpectWellFormed;
namespace Asm = TestSupport::Maxwell;

// Decodes small assembled programs and compares the resulting functions, blocks and edges with an
// expected text form, then checks failures, the instruction predicates, and the features and
// attributes recorded on the way. The fixture holds the arena, accessor, shader definitions and
// program. Each decode replaces the program, but the definitions stay, so flags set by one decode
// are still there for the next in the same test. Addresses count from the start of the code, and
// the words at multiples of 0x20 are scheduling words, so the fourth instruction of a program sits
// at 0x28.
TEST_F(DecoderTest, StraightCodeIsOneBlockWithoutSchedulingWords) {
    Decode(R"(
        MovI R0, 1
        MovI R1, 2
        MovI R2, 3
        MovI R3, 4
        Exit
    )");
    ExpectWellFormed(program);
    // The entry function is the very object listed under address 0, not a second copy.
    ASSERT_EQ(program.EntryFunction, &Function(0));
    EXPECT_EQ(program.FunctionsByAddress->Count(), 1u);
    // Decoding registers functions by address and leaves the list by id empty.
    EXPECT_TRUE(program.FunctionsById->empty());
    // The words at 0x00 and 0x20 are scheduling words.
    EXPECT_EQ(Describe(*program.EntryFunction), "0x0-0x38 ops 0x8,0x10,0x18,0x28,0x30 succ - pred -\n");
    const Block& block = *program.EntryFunction->Blocks()[0];
    EXPECT_EQ(block.Ops[0].Name, InstName::Mov);
    // Word 0 is the scheduling word at 0x00, so the first op, at 0x08, comes from word 1.
    EXPECT_EQ(block.Ops[0].Word, assembled.Words[1]);
    EXPECT_EQ(block.Ops[4].Name, InstName::Exit);
    EXPECT_EQ(program.UsedFeatures, FeatureFlags::None);
    EXPECT_EQ(program.ConstantBuffer1Size, 0);
    EXPECT_EQ(program.ClipDistanceMask, 0);
}

// The order of the successors carries meaning: the next block in sequence comes first and the
// branch target last. The block at 0x10 ends in an unguarded branch, so it has the target alone.
TEST_F(DecoderTest, IfElseGivesFallThroughFirstAndTheTargetLast) {
    Decode(R"(
            @P0 Bra else
            MovI R0, 1
            Bra join
        else:
            MovI R0, 2
        join:
            Exit
    )");
    ExpectWellFormed(program);
    // 0x08 branches to else (0x28, after the scheduling word at 0x20), and
    // else reaches join through its limit.
    EXPECT_EQ(Describe(*program.EntryFunction), "0x0-0x10 ops 0x8 succ 0x10,0x28 pred -\n"
                                                "0x10-0x20 ops 0x10,0x18 succ 0x30 pred 0x0\n"
                                                "0x28-0x30 ops 0x28 succ 0x30 pred 0x0\n"
                                                "0x30-0x38 ops 0x30 succ - pred 0x10,0x28\n");
}

TEST_F(DecoderTest, BackwardBranchIntoABlockSplitsIt) {
    Decode(R"(
            MovI R0, 1
        loop:
            IaddI R0, R0, 1
            @P0 Bra loop
            Exit
    )");
    // A fall-through block starts right where the block before it ends, here on the scheduling
    // word at 0x20, though its first op is at 0x28. A label in the same place would give 0x28
    // instead.
    ExpectWellFormed(program);
    // The loop head was filled as part of the first block and split off; it
    // is its own predecessor, entered from the left half.
    EXPECT_EQ(Describe(*program.EntryFunction), "0x0-0x10 ops 0x8 succ 0x10 pred -\n"
                                                "0x10-0x20 ops 0x10,0x18 succ 0x20,0x10 pred 0x10,0x0\n"
                                                "0x20-0x30 ops 0x28 succ - pred 0x10\n");
}

// The branch at 0x18 goes to the start of its own block, so there is nothing to split and the
// block simply becomes its own predecessor. The edge from 0x10 comes last in the list because it
// is added after that loop edge.
TEST_F(DecoderTest, BranchToTheStartOfAFilledBlockOnlyAddsTheEdge) {
    Decode(R"(
            @P0 Bra tail
            MovI R0, 1
        tail:
            @P1 Bra tail
            Exit
    )");
    ExpectWellFormed(program);
    EXPECT_EQ(Describe(*program.EntryFunction), "0x0-0x10 ops 0x8 succ 0x10,0x18 pred -\n"
                                                "0x10-0x18 ops 0x10 succ 0x18 pred 0x0\n"
                                                "0x18-0x20 ops 0x18 succ 0x20,0x18 pred 0x0,0x18,0x10\n"
                                                "0x20-0x30 ops 0x28 succ - pred 0x18\n");
}

struct BlockEndCase {
    // Assembled at 0x08 as the sole instruction of the first block.
    const char* Last;
    // Successor start addresses of the block at 0x00 ending at 0x10.
    const char* Successors;
};

class DecoderBlockEndTest : public DecoderTest, public testing::WithParamInterface<BlockEndCase> {};

// After the tested instruction at 0x08 come EXIT at 0x10, NOPs at 0x18 and 0x28, and EXIT at 0x30.
// Both the fall-through and the branch target therefore run on to an EXIT, and no case reads past
// the end of the code.
TEST_P(DecoderBlockEndTest, LastInstructionDecidesTheEdges) {
    // The branch targets (0x28) and the fall-through (0x10) both hold an EXIT.
    Decode(std::string("    ") + GetParam().Last + R"(
            Exit
            Nop
            Nop
            Exit
    )");
    ExpectWellFormed(program);
    EXPECT_EQ(Testing::AddressList(program.EntryFunction->Blocks()[0]->Successors), GetParam().Successors);
}

// EXIT, RET and KIL have no target inside the function, so the one edge they can have is the
// fall-through, present when a guard or condition code may let the instruction be passed over.
INSTANTIATE_TEST_SUITE_P(
    Decoder, DecoderBlockEndTest,
    testing::Values(BlockEndCase{"Bra 0x28", "0x28"},                  // unconditional: the target only
                    BlockEndCase{"@P0 Bra 0x28", "0x10,0x28"},         // guarded
                    BlockEndCase{"@!PT Bra 0x28", "0x10,0x28"},        // negated PT is a guard too
                    BlockEndCase{"Bra 0x28 ConditionCode=2", "0x10,0x28"}, // condition code other than always
                    BlockEndCase{"Exit", "-"},                           // the end
                    BlockEndCase{"Exit ConditionCode=1", "0x10"},        // a conditional exit falls through
                    BlockEndCase{"@P2 Ret", "0x10"},
                    BlockEndCase{"Kil", "-"}));

// The targets a, b and c are at 0x30, 0x38 and 0x48. They must be decoded because a pop could lead
// there, but the push itself does not jump, so without a pop they have no predecessors.
TEST_F(DecoderTest, PushesDoNotEndABlockAndTheirTargetsAreDecodedWithoutAnEdge) {
    Decode(R"(
            Ssy a
            Pbk b
            Pcnt c
            Exit
        a:
            Exit
        b:
            Exit
        c:
            Exit
    )");
    ExpectWellFormed(program);
    EXPECT_EQ(Describe(*program.EntryFunction), "0x0-0x30 ops 0x8,0x10,0x18,0x28 succ - pred -\n"
                                                "0x30-0x38 ops 0x30 succ - pred -\n"
                                                "0x38-0x40 ops 0x38 succ - pred -\n"
                                                "0x48-0x50 ops 0x48 succ - pred -\n");
    const Block& first = *program.EntryFunction->Blocks()[0];
    // Pushes are kept in program order. Callers address them by their index in this list, so the
    // order matters.
    ASSERT_EQ(first.PushOps.size(), 3u);
    EXPECT_EQ(first.PushOps[0]->Op.Name, InstName::Ssy);
    EXPECT_EQ(first.PushOps[1]->Op.Name, InstName::Pbk);
    EXPECT_EQ(first.PushOps[2]->Op.Name, InstName::Pcnt);
    EXPECT_TRUE(first.PushOps[0]->Consumers.Empty());
}

// The label first stands for 0x30 and second for 0x48. The entry function calls second before
// first, so the functions are listed as 0, 0x48, 0x30, the order of the calls and not of the
// addresses.
TEST_F(DecoderTest, CallsMakeFunctionsDecodedInTheOrderMet) {
    Decode(R"(
            Cal second
            @P0 Cal first
            Cal second
            Exit
        first:
            MovI R0, 1
            Ret
        second:
            Cal first
            Ret
    )");
    ExpectWellFormed(program);
    const uint64_t first = Label("first");
    const uint64_t second = Label("second");
    ASSERT_EQ(program.FunctionsByAddress->Count(), 3u);
    EXPECT_EQ(program.FunctionsByAddress->EntryAt(0).first, 0u);
    EXPECT_EQ(program.FunctionsByAddress->EntryAt(1).first, second);
    EXPECT_EQ(program.FunctionsByAddress->EntryAt(2).first, first);

    // Two calls from one function give one caller entry, whatever the guard.
    DecodedFunction& main = Function(0);
    EXPECT_TRUE(main.Callers.Empty());
    EXPECT_EQ(Function(second).Callers.Count(), 1u);
    EXPECT_TRUE(Function(second).Callers.Contains(&main));
    // The callers are the entry function, through its guarded call, and second.
    EXPECT_EQ(Function(first).Callers.Count(), 2u);
    EXPECT_TRUE(Function(first).Callers.Contains(&Function(second)));

    // A call returns: the code after it is the next block of the caller.
    EXPECT_EQ(Describe(main), "0x0-0x10 ops 0x8 succ 0x10 pred -\n"
                              "0x10-0x18 ops 0x10 succ 0x18 pred 0x0\n"
                              "0x18-0x20 ops 0x18 succ 0x20 pred 0x10\n"
                              "0x20-0x30 ops 0x28 succ - pred 0x18\n");
    // A block that ends in a call still has a next block, since control comes back to it.
    EXPECT_TRUE(main.Blocks()[0]->HasNext());
    EXPECT_EQ(Describe(Function(first)), "0x30-0x40 ops 0x30,0x38 succ - pred -\n");
    // Code reached from two functions is decoded in each.
    EXPECT_EQ(Describe(Function(second)), "0x48-0x50 ops 0x48 succ 0x50 pred -\n"
                                          "0x50-0x58 ops 0x50 succ - pred 0x48\n");
}

// A word that matches no instruction neither fails the decoding nor ends the block. It is kept as
// an op with the name Invalid and a null emitter, which code that walks the ops has to expect.
TEST_F(DecoderTest, WordsWithoutTableEntryStayInTheirBlock) {
    Decode(R"(
            .word 0x0
            MovI R0, 1
            Exit
    )");
    const Block& block = *program.EntryFunction->Blocks()[0];
    ASSERT_EQ(block.Ops.size(), 3u);
    EXPECT_EQ(block.Ops[0].Name, InstName::Invalid);
    EXPECT_EQ(block.Ops[0].Emitter, nullptr);
}

// The 80-byte header is not counted: address 0x08 is byte 88 of the shader. The expected addresses
// are therefore the same as for code without a header.
TEST_F(DecoderTest, GraphicsCodeIsAddressedFromItsStart) {
    DecodeStage(ShaderStage::Vertex, R"(
            @P0 Bra end
            MovI R0, 1
        end:
            Exit
    )");
    ExpectWellFormed(program);
    EXPECT_EQ(Describe(*program.EntryFunction), "0x0-0x10 ops 0x8 succ 0x10,0x18 pred -\n"
                                                "0x10-0x18 ops 0x10 succ 0x18 pred 0x0\n"
                                                "0x18-0x20 ops 0x18 succ - pred 0x0,0x10\n");
    EXPECT_EQ(program.EntryFunction->Blocks()[0]->Ops[0].Word, assembled.Words[1]);
}

// --- Failures -------------------------------------------------------------

TEST_F(DecoderTest, CodeThatRunsOffTheEndFails) {
    // The block after the conditional exit starts at the end of the code.
    EXPECT_THROW(Decode("@P0 Exit"), Common::IndexOutOfRangeException);
    // A partial last word is no word.
    Asm::Program partial = Asm::Assemble("MovI R0, 1");
    // The scheduling word and the MOV take 16 bytes, and the 5 added bytes make 21. The word at
    // 0x10 would need 24, so it counts as absent.
    std::vector<uint8_t> bytes = partial.Bytes();
    bytes.resize(bytes.size() + 5, 0xFF);
    EXPECT_THROW(DecodeBytes(bytes), Common::IndexOutOfRangeException);
    // Code of one scheduling word: nothing is left to read at 0x08.
    EXPECT_THROW(DecodeBytes(std::vector<uint8_t>(8, 0)), Common::IndexOutOfRangeException);
}

// The target is a valid address but has no code behind it. Asking for code there gives a different
// exception from running off the end of a block, so the two cases can be told apart.
TEST_F(DecoderTest, BranchPastTheEndFailsInTheAccessor) {
    EXPECT_THROW(Decode("Bra 0x1000"), Common::ArgumentOutOfRangeException);
}

// A target is the offset added to the address after the instruction, here 0x10. Offset -0x18 gives
// -0x8, just before the code, while -0x10 gives exactly 0, which is allowed. The last line uses
// the lowest value of a signed 24-bit offset.
TEST_F(DecoderTest, TargetsThatWrapAroundTheAddressSpaceLieOutsideTheCode) {
    // Before the start of the code: in a graphics shader that would be the
    // program header.
    for (const char* line : {"Bra Offset=-0x100", "Ssy Offset=-0x20", "Cal Offset=-0x18", "Pbk Offset=-0x800000"}) {
        // The exception is caught by hand because its message is compared too. FAIL returns from
        // the test, so the first line that does not throw ends the loop.
        try {
            DecodeStage(ShaderStage::Fragment, std::string(line) + "\nExit");
            FAIL() << line;
        } catch (const Common::ArgumentOutOfRangeException& error) {
            // The message gives the address of the instruction within the code, without the
            // header.
            EXPECT_EQ(error.Message(), "A target of the instruction at 0x8 lies outside the code.") << line;
        }
    }
    // Just at the start is still inside.
    EXPECT_NO_THROW(DecodeStage(ShaderStage::Fragment, "@P0 Bra Offset=-0x10\nExit"));
}

TEST_F(DecoderTest, CodeAddressesPastTheAddressSpaceLieOutsideTheCode) {
    // The code is set directly because the fixture's helpers decode from fixed start addresses,
    // and this test needs one of its own.
    accessor.Code = Asm::Assemble("Exit").Bytes();
    // Adding 8 to this start address wraps around to 3, which lies within the 16 bytes of code. A
    // check of the sum alone would therefore accept it.
    EXPECT_THROW(Decoder::Decode(arena, definitions, accessor, UINT64_MAX - 4), Common::ArgumentOutOfRangeException);
}

// The ops of the block are at 0x10 and 0x18. A right half starting at 0x20 would hold none of
// them, so the split has no op to begin with and is refused.
TEST_F(DecoderTest, BranchToASchedulingWordAtTheEndOfAFilledBlockCannotSplit) {
    // 0x10-0x28 is filled up to the block at 0x28 and ends with the
    // scheduling word at 0x20, where the branch at 0x28 goes.
    try {
        Decode(R"(
                @P0 Bra 0x28
                Nop
                Nop
                Bra 0x20
        )");
        FAIL();
    } catch (const Common::ArgumentException& error) {
        // The fuzz test recognises this error by the same text, so the two have to change
        // together.
        EXPECT_EQ(error.Message(), "Can't split at right block address.");
    }
}

// --- Instruction tests ------------------------------------------------------

TEST(DecoderInstructions, UnconditionalAndPops) {
    // The first flag says that the instruction runs whatever the predicates are. The second also
    // asks that control does not go on to the next instruction, so it cannot be true when the
    // first is false.
    struct Case {
        const char* Text;
        bool Unconditional;
        bool UnconditionalBranch;
    };
    for (const Case& c : {Case{"Bra 0x40", true, true}, Case{"@P0 Bra 0x40", false, false},
                          Case{"Bra 0x40 ConditionCode=3", false, false}, Case{"@!PT Exit", false, false},
                          Case{"Exit", true, true}, Case{"Sync", true, true},
                          Case{"Sync ConditionCode=3", true, true}, // only BRA and EXIT test the condition code
                          Case{"MovI R0, 1", true, false}, Case{"@P1 MovI R0, 1", false, false},
                          Case{"Cal 0x40", true, false}}) {     // a call returns
        // The op is made straight from the assembled word without decoding a program, so the
        // targets need not exist.
        const InstOp op = InstTable::GetOp(8, Asm::AssembleInstruction(c.Text));
        EXPECT_EQ(Decoder::IsUnconditional(op), c.Unconditional) << c.Text;
        EXPECT_EQ(Decoder::IsUnconditionalBranch(op), c.UnconditionalBranch) << c.Text;
    }
    // Pops take their target from an entry pushed earlier. SSY makes such an entry, and RET leaves
    // the function without using one of these pushes.
    EXPECT_TRUE(Decoder::IsPopBranch(InstName::Brk));
    EXPECT_TRUE(Decoder::IsPopBranch(InstName::Cont));
    EXPECT_TRUE(Decoder::IsPopBranch(InstName::Sync));
    EXPECT_FALSE(Decoder::IsPopBranch(InstName::Ssy));
    EXPECT_FALSE(Decoder::IsPopBranch(InstName::Ret));
}

// --- Features and attributes -------------------------------------------------

struct FeatureCase {
    ShaderStage Stage;
    const char* Instruction;
    FeatureFlags Features;
    // One bit for each clip distance written, zero for cases that write none.
    uint8_t ClipDistances = 0;
};

class DecoderFeatureTest : public DecoderTest, public testing::WithParamInterface<FeatureCase> {};

TEST_P(DecoderFeatureTest, InstructionsRecordTheFeaturesTheyUse) {
    DecodeStage(GetParam().Stage, std::string(GetParam().Instruction) + "\nExit");
    // The flags are compared as a whole, so a feature recorded by mistake fails the case just as a
    // missing one does.
    EXPECT_EQ(program.UsedFeatures, GetParam().Features) << GetParam().Instruction;
    EXPECT_EQ(program.ClipDistanceMask, GetParam().ClipDistances) << GetParam().Instruction;
}

constexpr ShaderStage Vs = ShaderStage::Vertex;
constexpr ShaderStage Fs = ShaderStage::Fragment;
constexpr ShaderStage Cs = ShaderStage::Compute;

// The same offset can count in one stage and not in another, so several attributes appear with two
// stages. Size=3 covers four words: from 0x2C0 these are clip distances 0 to 3, mask 0x0F. Size=1
// covers two: 0x2D8 is 0x18 bytes past 0x2C0, so distances 6 and 7, mask 0xC0.
INSTANTIATE_TEST_SUITE_P(
    Decoder, DecoderFeatureTest,
    testing::Values(
        FeatureCase{Cs, "Stg R0, R1", FeatureFlags::Store}, FeatureCase{Cs, "Red R0, R1", FeatureFlags::Store},
        FeatureCase{Cs, "Atom R0, R1, R2", FeatureFlags::Store}, FeatureCase{Cs, "Sust R0, R1", FeatureFlags::Store},
        FeatureCase{Cs, "Lds R0, R1", FeatureFlags::SharedMemory},
        FeatureCase{Cs, "Atoms R0, R1, R2", FeatureFlags::SharedMemory},
        FeatureCase{Cs, "Ldl R0, R1", FeatureFlags::LocalMemory},
        FeatureCase{Cs, "Stl R0, R1", FeatureFlags::LocalMemory},
        FeatureCase{Cs, "Shfl R0, PT, R1, R2, R3", FeatureFlags::Shuffle},
        FeatureCase{Cs, "TexB R0, PT, R1, R2", FeatureFlags::Bindless},
        FeatureCase{Cs, "SustB R0, R1, R2", FeatureFlags::Store | FeatureFlags::Bindless},
        FeatureCase{Cs, "Ld R0, R1", FeatureFlags::None}, FeatureCase{Cs, "St R0, R1", FeatureFlags::None},
        // Input attributes.
        FeatureCase{Fs, "Ipa R0, R1, R2, R3 Imm10=0x70", FeatureFlags::FragCoordXY},
        FeatureCase{Vs, "Ipa R0, R1, R2, R3 Imm10=0x74", FeatureFlags::None},
        FeatureCase{Fs, "Ald R0, R1 Imm11=0x300", FeatureFlags::FixedFuncAttr},
        FeatureCase{Fs, "Ald R0, R1 Imm11=0x2E8", FeatureFlags::FixedFuncAttr},
        FeatureCase{Fs, "Ald R0, R1 Imm11=0x2BC Size=3", FeatureFlags::FixedFuncAttr}, // 0x2BC..0x2C8
        FeatureCase{Vs, "Ald R0, R1 Imm11=0x2F8", FeatureFlags::InstanceId},
        FeatureCase{Fs, "Ald R0, R1 Imm11=0x2F8", FeatureFlags::None},
        FeatureCase{Vs, "Ald R0, R1 Imm11=0x2F9", FeatureFlags::None}, // not word-aligned
        // Output attributes.
        FeatureCase{Vs, "Ast R0, R1, R2 Imm11=0x64", FeatureFlags::RtLayer},
        FeatureCase{Cs, "Ast R0, R1, R2 Imm11=0x64", FeatureFlags::None},
        FeatureCase{Vs, "Ast R0, R1, R2 Imm11=0x68", FeatureFlags::ViewportIndex},
        FeatureCase{Fs, "Ast R0, R1, R2 Imm11=0x68", FeatureFlags::None},
        FeatureCase{Vs, "Ast R0, R1, R2 Imm11=0x3A0", FeatureFlags::ViewportMask},
        FeatureCase{Vs, "Ald R0, R1 Imm11=0x64 O=1", FeatureFlags::RtLayer}, // ALD.O reads an output
        FeatureCase{Vs, "Ast R0, R1, R2 Imm11=0x2C0 Size=3", FeatureFlags::None, 0x0F},
        FeatureCase{ShaderStage::Geometry, "Ast R0, R1, R2 Imm11=0x2D8 Size=1", FeatureFlags::None, 0xC0},
        FeatureCase{Fs, "Ast R0, R1, R2 Imm11=0x2C0", FeatureFlags::None, 0}));

// User attributes take 16 bytes each from 0x80, so 0x27C is 0x1FC bytes in, the last component of
// attribute 31. Per-patch ones are counted from 0x18 instead, which makes 0x28 number 1.
TEST_F(DecoderTest, UserAttributesAreRecordedSinglyPerPatchOrAllWhenIndexed) {
    DecodeStage(ShaderStage::TessellationControl, R"(
        Ald R0, RZ Imm11=0x90 Size=1       ; input attribute 1, components 0 and 1
        Ipa R0, R1, R2, R3 Imm10=0x27C     ; input attribute 31
        Ast R0, RZ, R2 Imm11=0x7C Size=1   ; 0x7C is no user attribute; 0x80 is attribute 0
        Ald R0, RZ Imm11=0x28 P=1 O=1      ; per-patch output 1
        Ald R0, RZ Imm11=0x18 P=1          ; per-patch input 0
        Exit
    )");
    const Translation::AttributeUsage& usage = *program.AttributeUsage;
    // Bits 1 and 31, for the ALD at 0x90 and the IPA at 0x27C. The per-patch input must not show
    // up in this mask.
    EXPECT_EQ(usage.UsedInputAttributes, 0x80000002u);
    EXPECT_EQ(usage.DirectlyUsedInputAttributes, 0x80000002u);
    EXPECT_EQ(usage.UsedOutputAttributes, 0x1u);
    // Per-patch attributes are kept as a set of indices rather than a mask, and copied to a vector
    // here for the comparison.
    EXPECT_EQ(std::vector<int32_t>(usage.UsedOutputAttributesPerPatch.begin(), usage.UsedOutputAttributesPerPatch.end()),
              (std::vector<int32_t>{1}));
    EXPECT_EQ(std::vector<int32_t>(usage.UsedInputAttributesPerPatch.begin(), usage.UsedInputAttributesPerPatch.end()),
              (std::vector<int32_t>{0}));
    // The registers named by the IPA do not make it indexed, as its Idx flag is not set.
    EXPECT_FALSE(definitions.InputsIndexed);
    EXPECT_FALSE(definitions.OutputsIndexed);
    EXPECT_EQ(program.GetIoUsage().UsedOutputAttributes, 0x1u);
}

// With a register as index, the attribute read is not known when decoding. Sixteen attributes are
// marked as used, and none as used directly.
TEST_F(DecoderTest, AttributesAtOffsetZeroThroughARegisterAreIndexed) {
    DecodeStage(ShaderStage::Geometry, R"(
        Ald R0, R5 Imm11=0
        Exit
    )");
    EXPECT_TRUE(definitions.InputsIndexed);
    EXPECT_FALSE(definitions.OutputsIndexed);
    EXPECT_EQ(program.AttributeUsage->UsedInputAttributes, 0xFFFFu);
    EXPECT_EQ(program.AttributeUsage->DirectlyUsedInputAttributes, 0u);

    // The flag was set by the decode above. Without the reset, the check after the next decode
    // would pass even if the IPA set nothing.
    definitions.InputsIndexed = false;
    DecodeStage(ShaderStage::Geometry, R"(
        Ast R5, R0, R1 Imm11=0
        Ipa R0, R1, R2, R3 Imm10=0x80 Idx=1
        Exit
    )");
    // The AST is indexed by register R5 at offset 0, the IPA through its Idx flag at offset 0x80.
    EXPECT_TRUE(definitions.OutputsIndexed);
    EXPECT_TRUE(definitions.InputsIndexed);
    EXPECT_EQ(program.AttributeUsage->UsedOutputAttributes, 0xFFFFu);

    // Through RZ, or per patch, offset 0 is a plain offset.
    definitions.InputsIndexed = definitions.OutputsIndexed = false;
    // RZ always reads as zero, so it cannot select another attribute. For the AST, the per-patch
    // flag alone rules out indexing, although its index register is R5.
    DecodeStage(ShaderStage::Geometry, R"(
        Ald R0, RZ Imm11=0
        Ast R5, R0, R1 Imm11=0 P=1
        Exit
    )");
    EXPECT_FALSE(definitions.InputsIndexed);
    EXPECT_FALSE(definitions.OutputsIndexed);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Decoders
