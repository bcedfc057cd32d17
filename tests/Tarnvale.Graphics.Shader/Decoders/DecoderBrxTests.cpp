// Jump-table targets of BRX.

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

// The switch sequence with a table of four entries at c[0x1][0x40]; the
// cases follow the BRX at 0x30, 0x38, 0x48 and 0x50.
std::string Switch(const std::string& clamp = "ImnmxI R1, R2, 3, PT", const std::string& scale = "ShlI R3, R1, 2",
                   const std::string& load = "Ldc R4, R3 [20..35]=0x40 [36..40]=1") {
    // The clamp to 3 bounds the table at four entries and the shift by 2 turns an index into a
    // byte offset: index 2 gives R3 = 8 and a load from c[0x1][0x48]. Each step reads the register
    // the one before it wrote, so a replacement must keep R1, R3 and R4 in place to break just one
    // link.
    return clamp + "\n" + scale + "\n" + load + R"(
            Brx R4, cases
        cases:
            Exit
            Exit
            Exit
            Exit
    )";
}

class DecoderBrxTest : public DecoderTest {
protected:
    void SetUp() override {
        // Byte offsets 0x40-0x4C: the second and fourth entries are equal.
        accessor.ConstantBuffer1.assign(0x50 / 4, 0);
        // Entries are offsets from the BRX's target at 0x30, so these four lead to 0x30, 0x38,
        // 0x48 and 0x38 again. The array holds words, hence the division of byte offsets by 4.
        accessor.ConstantBuffer1[0x40 / 4] = 0x00;
        accessor.ConstantBuffer1[0x44 / 4] = 0x08;
        accessor.ConstantBuffer1[0x48 / 4] = 0x18;
        accessor.ConstantBuffer1[0x4C / 4] = 0x08;
    }
};

TEST_F(DecoderBrxTest, TheSwitchSequenceGivesOneSuccessorPerDistinctEntry) {
    Decode(Switch());
    ExpectWellFormed(program);
    // Four entries give three successors, as 0x38 is listed once. The Exit at 0x50 has no entry
    // leading to it and so never becomes a block.
    EXPECT_EQ(Describe(*program.EntryFunction), "0x0-0x30 ops 0x8,0x10,0x18,0x28 succ 0x30,0x38,0x48 pred -\n"
                                                "0x30-0x38 ops 0x30 succ - pred 0x0\n"
                                                "0x38-0x40 ops 0x38 succ - pred 0x0\n"
                                                "0x48-0x50 ops 0x48 succ - pred 0x0\n");
    // The end of the last entry: 0x40 plus four entries of 4 bytes.
    EXPECT_EQ(program.ConstantBuffer1Size, 0x50);
}

TEST_F(DecoderBrxTest, AGuardedBrxKeepsItsFallThroughFirst) {
    Decode(R"(
            ImnmxI R1, R2, 3, PT
            ShlI R3, R1, 2
            Ldc R4, R3 [20..35]=0x40 [36..40]=1
            @P0 Brx R4, cases
        cases:
            Exit
            Exit
            Exit
    )");
    ExpectWellFormed(program);
    // 0x30 stands here twice, first as the fall-through and then as the target of the entry 0x00.
    // Equal table entries are merged, but a table target is not merged with the fall-through.
    EXPECT_EQ(Testing::AddressList(program.EntryFunction->Blocks()[0]->Successors), "0x30,0x30,0x38,0x48");
}

TEST_F(DecoderBrxTest, ProducersInEarlierBlocksAreFoundThroughThePredecessors) {
    Decode(R"(
            ImnmxI R1, R2, 3, PT
            @P0 Bra skip
            ShlI R3, R1, 2
            Bra load
        skip:
            ShlI R3, R1, 2
        load:
            Ldc R4, R3 [20..35]=0x40 [36..40]=1
            Brx R4, cases
        cases:
            Exit
            Exit
            Exit
            Exit
    )");
    ExpectWellFormed(program);
    // This block holds only the LDC and the BRX. The SHL has to be found in an arm above it, and
    // the IMNMX in the first block, one step further up.
    const Block& brx = BlockAt(*program.EntryFunction, Label("load"));
    EXPECT_EQ(brx.Successors.size(), 3u);
    EXPECT_EQ(program.ConstantBuffer1Size, 0x50);
}

// One row of replacements for the three producers of the BRX's register; a row normally spoils one
// and keeps the other two.
struct MismatchCase {
    const char* Clamp;
    const char* Scale;
    const char* Load;
};

class DecoderBrxMismatchTest : public DecoderBrxTest, public testing::WithParamInterface<MismatchCase> {};

TEST_P(DecoderBrxMismatchTest, ABrxOutsideThePatternGetsNoTargets) {
    Decode(Switch(GetParam().Clamp, GetParam().Scale, GetParam().Load));
    ExpectWellFormed(program);
    // With no targets the case blocks are never reached, so only the entry block remains. The size
    // stays 0 because no table was read.
    ASSERT_EQ(program.EntryFunction->Blocks().size(), 1u);
    EXPECT_TRUE(program.EntryFunction->Blocks()[0]->Successors.empty());
    EXPECT_EQ(program.ConstantBuffer1Size, 0);
}

// These repeat the defaults of Switch() and must stay equal to them, or a row would fail to match
// for a reason other than the one it names.
constexpr const char* Clamp = "ImnmxI R1, R2, 3, PT";
constexpr const char* Scale = "ShlI R3, R1, 2";
constexpr const char* Load = "Ldc R4, R3 [20..35]=0x40 [36..40]=1";

// Unless the bound, the entry size and the table's place are all known, the targets can't be
// listed, so each of these has to yield none instead of a guess.
INSTANTIATE_TEST_SUITE_P(
    Decoder, DecoderBrxMismatchTest,
    testing::Values(MismatchCase{"ImnmxI R1, R2, 3, PT [48]=1", Scale, Load}, // signed comparison
                    MismatchCase{"ImnmxI R1, R2, 3, P0", Scale, Load},        // predicate source not PT
                    MismatchCase{"ImnmxI R1, R2, 3, !PT", Scale, Load},       // negated
                    MismatchCase{"ImnmxR R1, R2, R5, PT", Scale, Load},       // no immediate bound
                    MismatchCase{Clamp, "ShlI R3, R1, 3", Load},             // entries of 8 bytes
                    MismatchCase{Clamp, "ShlR R3, R1, R6", Load},
                    MismatchCase{Clamp, Scale, "Ldc R4, R3 [20..35]=0x40 [36..40]=0"},          // slot 0
                    MismatchCase{Clamp, Scale, "Ldc R4, R3 [20..35]=0x40 [36..40]=1 [44..45]=1"}, // address mode
                    MismatchCase{Clamp, Scale, "MovI R4, 0"},                                   // no load
                    // A write of the LDC's source between SHL and LDC hides the SHL.
                    MismatchCase{Clamp, "ShlI R3, R1, 2\nMovI R3, 0", Load},
                    MismatchCase{"MovI R1, 3", Scale, Load}));

// --- The search on hand-made blocks ----------------------------------------

class BrxSearchTest : public testing::Test {
protected:
    Block* MakeBlock(uint64_t start, const std::vector<std::string>& lines) {
        Block* block = arena.New<Block>(arena, start);
        uint64_t address = start;
        for (const std::string& line : lines) {
            // Skips the scheduling word at each multiple of 32. Four lines from 0x100 land at
            // 0x108, 0x110, 0x118 and 0x128, and the block ends at 0x130.
            if (address % 32 == 0) {
                address += 8;
            }
            block->Ops.push_back(InstTable::GetOp(address, Asm::AssembleInstruction(line, address)));
            address += 8;
        }
        block->EndAddress = address;
        return block;
    }

    // Runs the search with a callback that stands in for the decoder's own block lookup. It notes
    // each address asked for and hands out a new block every time, so the tests can check the
    // targets without decoding any code.
    bool Find(std::vector<Block*> blocks) {
        return Decoder::FindBrxTargets(context, blocks, [this](uint64_t address) {
            requested.push_back(address);
            return arena.New<Block>(arena, address);
        });
    }

    Common::Arena arena;
    TestSupport::Maxwell::FakeGpuAccessor accessor;
    Translation::AttributeUsage usage{arena, accessor};
    // Built from the three members above it, so the order of declaration matters.
    Decoder::Context context{arena, usage, accessor};
    std::vector<uint64_t> requested;
};

TEST_F(BrxSearchTest, EntriesAreUnsignedOffsetsFromTheBrxTarget) {
    accessor.ConstantBuffer1 = {0x10, 0xFFFFFFF8};
    Block* block = MakeBlock(0x100, {"ImnmxI R1, R2, 1, PT", "ShlI R3, R1, 2", "Ldc R4, R3 [36..40]=1",
                                     "Brx R4, 0x148"});
    EXPECT_TRUE(Find({block}));
    // The first entry gives 0x148 + 0x10 = 0x158. The second is zero-extended and gives
    // 0x100000140; read as a signed -8 it would give 0x140.
    EXPECT_EQ(requested, (std::vector<uint64_t>{0x158, 0x148 + 0xFFFFFFF8ull}));
    // The load names no offset, so the table starts at 0 and its two entries end at 8.
    EXPECT_EQ(context.ConstantBuffer1Size, 8);
    ASSERT_EQ(block->Successors.size(), 2u);
    EXPECT_EQ(block->Successors[1]->Predecessors[0], block);

    // The BRX has its targets: the next search leaves it alone.
    requested.clear();
    EXPECT_FALSE(Find({block}));
    EXPECT_TRUE(requested.empty());
    EXPECT_EQ(block->Successors.size(), 2u);
}

TEST_F(BrxSearchTest, TargetsPastTheAddressSpaceLieOutsideTheCode) {
    accessor.ConstantBuffer1 = {0xFFFFFFFF};
    // The block lies just below the top of the 64-bit address space. Adding the single entry
    // 0xFFFFFFFF to the BRX's target passes 2^64, and the search must throw instead of wrapping
    // round to a low address.
    Block* block = MakeBlock(0xFFFFFFFFFFFFFF00ull, {"ImnmxI R1, R2, 0, PT", "ShlI R3, R1, 2",
                                                     "Ldc R4, R3 [36..40]=1", "Brx SrcA=4"});
    EXPECT_THROW(Find({block}), Common::ArgumentOutOfRangeException);
}

TEST_F(BrxSearchTest, TheTableSizeIsTheEndOfTheHighestEntryRead) {
    Block* first = MakeBlock(0x00, {"ImnmxI R1, R2, 7, PT", "ShlI R3, R1, 2", "Ldc R4, R3 [20..35]=0x100 [36..40]=1",
                                    "Brx SrcA=4"});
    Block* second = MakeBlock(0x40, {"ImnmxI R1, R2, 0, PT", "ShlI R3, R1, 2", "Ldc R4, R3 [20..35]=0x10 [36..40]=1",
                                     "Brx SrcA=4"});
    EXPECT_TRUE(Find({first, second}));
    // The first table has eight entries from 0x100 and ends at 0x120; the second ends at 0x14. The
    // size is a maximum over all tables, so the later, smaller one must not lower it.
    EXPECT_EQ(context.ConstantBuffer1Size, 0x120);
    // Entries past the accessor's data read 0: all go to the BRX's target.
    EXPECT_EQ(first->Successors.size(), 1u);
}

TEST(DecoderBrxRegisters, SecondDestinationsAreWritesToo) {
    const InstOp texs = InstTable::GetOp(8, Asm::AssembleInstruction("Texs R0, R9, R1, R2"));
    ASSERT_TRUE(HasFlag(texs.Props, InstProps::Rd2));
    // R0 and R9 are both destinations of this TEXS. If the second were missed, the search could
    // walk past an instruction that overwrites its register and take an older, stale producer.
    EXPECT_TRUE(Decoder::WritesToRegister(texs, 0));
    EXPECT_TRUE(Decoder::WritesToRegister(texs, 9));
    // R1 is only read here, so it does not count as written.
    EXPECT_FALSE(Decoder::WritesToRegister(texs, 1));
    // An instruction without register destinations writes nothing, whatever
    // its bits 0-7 hold.
    const InstOp ast = InstTable::GetOp(8, Asm::AssembleInstruction("Ast R1, R5, R2"));
    EXPECT_FALSE(Decoder::WritesToRegister(ast, 5));
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Decoders
