// Synchronisation pushes (SSY, PBK, PCNT) tied to the pops that consume them.

#include "Tarnvale.Graphics.Shader/Decoders/Decoder.h"

#include <gtest/gtest.h>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "tests/Tarnvale.Graphics.Shader/Decoders/DecoderTestSupport.h"

namespace Tarnvale::Graphics::Shader::Decoders {
namespace {

using Testing::DecoderTest;
using Testing::Describe;
using Testing::ExpectWellFormed;

// Decodes small assembled programs and checks which pop consumes each push, seen from both sides:
// the merge targets of the popping block and the consumers of the push. Decode fills the fixture's
// program, and the helpers then search the blocks of its entry function, so they need a decoded
// program first. PropagateAgain repeats the propagation on finished blocks to show that it adds
// nothing twice. Expected addresses step over the scheduling words at multiples of 0x20, so a
// label after an instruction at 0x38 stands for 0x48.
class DecoderSyncStackTest : public DecoderTest {
protected:
    // Runs the propagation of every push of the entry function once more.
    void PropagateAgain() {
        // The propagation finds blocks by start address, so the map is rebuilt from the finished
        // blocks, including those made by splits.
        Decoder::BlockMap blocks;
        for (Block* block : program.EntryFunction->Blocks()) {
            blocks.emplace(block->StartAddress, block);
        }
        // A separate usage record fills the context, so the rerun leaves the one held by the
        // program alone.
        Translation::AttributeUsage usage(arena, accessor);
        Decoder::Context context{arena, usage, accessor};
        for (Block* block : program.EntryFunction->Blocks()) {
            for (std::size_t k = 0; k < block->PushOps.size(); k++) {
                Decoder::PropagatePushOp(context, blocks, *block, k);
            }
        }
    }

    // Gives the record inside the program itself, not a copy, so tests can compare its address. An
    // address without a push throws, which fails the test with that address in the message.
    PushOpInfo& PushAt(uint64_t address) {
        for (Block* block : program.EntryFunction->Blocks()) {
            for (PushOpInfo* push : block->PushOps) {
                if (push->Op.Address == address) {
                    return *push;
                }
            }
        }
        throw std::invalid_argument("no push at " + Testing::Hex(address));
    }

    // Lists the start addresses in the order the consumers were found, not in address order.
    // Expected lists in the tests depend on that order.
    std::vector<uint64_t> Consumers(uint64_t pushAddress) {
        std::vector<uint64_t> starts;
        for (const auto& [block, local] : PushAt(pushAddress).Consumers) {
            // Each consumer is paired with an operand of its own, which has to be a local.
            EXPECT_TRUE(local->IsLocal());
            starts.push_back(block->StartAddress);
        }
        return starts;
    }
};

TEST_F(DecoderSyncStackTest, BothArmsOfAnIfConsumeTheSsy) {
    Decode(R"(
            Ssy join
            @P0 Bra else
            MovI R0, 1
            Sync
        else:
            MovI R0, 2
            Sync
        join:
            Exit
    )");
    ExpectWellFormed(program);
    EXPECT_EQ(Describe(*program.EntryFunction), "0x0-0x18 ops 0x8,0x10 succ 0x18,0x30 pred -\n"
                                                "0x18-0x30 ops 0x18,0x28 succ 0x48 pred 0x0 merge 0x8#0\n"
                                                "0x30-0x40 ops 0x30,0x38 succ 0x48 pred 0x0 merge 0x8#0\n"
                                                "0x48-0x50 ops 0x48 succ - pred 0x30,0x18\n");
    // The lower successor is walked first.
    EXPECT_EQ(Consumers(0x08), (std::vector<uint64_t>{0x30, 0x18}));
    // The two arms must not share a local, or the value kept for one consumer would also stand for
    // the other.
    const PushOpInfo& ssy = PushAt(0x08);
    EXPECT_NE(*ssy.Consumers.TryGet(&BlockAt(*program.EntryFunction, 0x18)),
              *ssy.Consumers.TryGet(&BlockAt(*program.EntryFunction, 0x30)));

    // Running the propagation again must change neither edges nor merge ids. The consumer count is
    // checked separately because the text form does not show consumers.
    const std::string before = Describe(*program.EntryFunction);
    PropagateAgain();
    EXPECT_EQ(Describe(*program.EntryFunction), before);
    EXPECT_EQ(ssy.Consumers.Count(), 2u);
}

// The pushes sit at 0x10 and 0x28 and both lead to the join at 0x48. The SYNC at 0x38 can be
// reached with either on the stack, so it has to tell them apart by id.
TEST_F(DecoderSyncStackTest, PushesFromTwoPredecessorsGiveIdsInTheOrderFound) {
    Decode(R"(
            @P0 Bra second
            Ssy join
            Bra common
        second:
            Ssy join
            Bra common
        common:
            Sync
        join:
            Exit
    )");
    ExpectWellFormed(program);
    const Block& common = BlockAt(*program.EntryFunction, Label("common"));
    // One edge to the join per merge target.
    EXPECT_NE(Describe(*program.EntryFunction)
                  .find("0x38-0x40 ops 0x38 succ 0x48,0x48 pred 0x28,0x10 merge 0x10#0 0x28#1\n"),
              std::string::npos)
        << Describe(*program.EntryFunction);
    ASSERT_EQ(common.MergeTargets.Count(), 2u);
    EXPECT_EQ(common.MergeTargets.EntryAt(0).first, 0x10u);
    EXPECT_EQ(common.MergeTargets.EntryAt(0).second.PushOpId, 0);
    EXPECT_EQ(common.MergeTargets.EntryAt(1).first, 0x28u);
    EXPECT_EQ(common.MergeTargets.EntryAt(1).second.PushOpId, 1);
    // The merge target points at the push record of the other block, so both sides see the same
    // consumers.
    EXPECT_EQ(common.MergeTargets.EntryAt(1).second.PushOp, &PushAt(0x28));
}

// The SYNCs at 0x38 and 0x50 run with both entries on the stack and pop the inner one, pushed at
// 0x18. The SYNC at 0x58 then finds just the outer entry from 0x08, as does the one at 0x70, whose
// path skips the inner push.
TEST_F(DecoderSyncStackTest, NestedSsysConsumeInnerFirst) {
    Decode(R"(
            Ssy outer
            @P0 Bra skip
            Ssy inner
            @P1 Bra innerElse
            MovI R0, 1
            Sync
        innerElse:
            MovI R0, 2
            Sync
        inner:
            Sync
        skip:
            MovI R0, 3
            Sync
        outer:
            Exit
    )");
    ExpectWellFormed(program);
    EXPECT_EQ(Describe(*program.EntryFunction), "0x0-0x18 ops 0x8,0x10 succ 0x18,0x68 pred -\n"
                                                "0x18-0x30 ops 0x18,0x28 succ 0x30,0x48 pred 0x0\n"
                                                "0x30-0x40 ops 0x30,0x38 succ 0x58 pred 0x18 merge 0x18#0\n"
                                                "0x48-0x58 ops 0x48,0x50 succ 0x58 pred 0x18 merge 0x18#0\n"
                                                "0x58-0x60 ops 0x58 succ 0x78 pred 0x48,0x30 merge 0x8#0\n"
                                                "0x68-0x78 ops 0x68,0x70 succ 0x78 pred 0x0 merge 0x8#0\n"
                                                "0x78-0x80 ops 0x78 succ - pred 0x68,0x58\n");
    // The branch at 0x10 leads to 0x68 directly, while 0x58 is reached through the inner join, so
    // 0x68 is found first.
    EXPECT_EQ(Consumers(0x08), (std::vector<uint64_t>{0x68, 0x58}));
    EXPECT_EQ(Consumers(0x18), (std::vector<uint64_t>{0x48, 0x30}));
}

TEST_F(DecoderSyncStackTest, ASyncReturningToAnInnerPushLeadsTheWalkOnToItsTarget) {
    Decode(R"(
            Pbk after
            Ssy inner
            Sync
        inner:
            Brk
        after:
            Exit
    )");
    ExpectWellFormed(program);
    // Propagating the PBK, the SYNC pops the SSY's entry and the walk goes on
    // at its target with the PBK's entry still on the stack, where the BRK
    // consumes it. The SSY itself is consumed by the SYNC.
    EXPECT_EQ(Describe(*program.EntryFunction), "0x0-0x20 ops 0x8,0x10,0x18 succ 0x28 pred - merge 0x10#0\n"
                                                "0x28-0x30 ops 0x28 succ 0x30 pred 0x0 merge 0x8#0\n"
                                                "0x30-0x38 ops 0x30 succ - pred 0x28\n");
}

// The entries are pushed at 0x08 and 0x10, so the SSY's lies on top when the BRK at 0x18 looks for
// its PBK. The join at 0x28 is decoded as a push target but gets no predecessor.
TEST_F(DecoderSyncStackTest, ABreakPopsSsyEntriesDownToItsPbk) {
    Decode(R"(
            Pbk after
            Ssy join
            Brk
        join:
            Exit
        after:
            Exit
    )");
    ExpectWellFormed(program);
    // The SSY is consumed by no pop: the BRK pops its entry on the way.
    EXPECT_EQ(Describe(*program.EntryFunction), "0x0-0x20 ops 0x8,0x10,0x18 succ 0x30 pred - merge 0x8#0\n"
                                                "0x28-0x30 ops 0x28 succ - pred -\n"
                                                "0x30-0x38 ops 0x30 succ - pred 0x0\n");
    EXPECT_TRUE(PushAt(0x10).Consumers.Empty());
}

TEST_F(DecoderSyncStackTest, ContinueConsumesThePcntOnEveryPath) {
    Decode(R"(
            Pcnt next
            @P0 Cont
            MovI R0, 1
            Cont
        next:
            Exit
    )");
    ExpectWellFormed(program);
    // The guarded CONT falls through and still gets its merge target.
    EXPECT_EQ(Describe(*program.EntryFunction), "0x0-0x18 ops 0x8,0x10 succ 0x18,0x30 pred - merge 0x8#0\n"
                                                "0x18-0x30 ops 0x18,0x28 succ 0x30 pred 0x0 merge 0x8#0\n"
                                                "0x30-0x38 ops 0x30 succ - pred 0x0,0x18\n");
}

// The BRK finds an SSY entry but no PBK, so it gets neither a merge target nor an edge. With no
// way on from it, the walk does not reach the SYNC at 0x18, and the SSY stays without a consumer.
TEST_F(DecoderSyncStackTest, APopWithoutMatchingPushConsumesNothing) {
    Decode(R"(
            Ssy join
            Brk
        join:
            Sync
    )");
    ExpectWellFormed(program);
    EXPECT_EQ(Describe(*program.EntryFunction), "0x0-0x18 ops 0x8,0x10 succ - pred -\n"
                                                "0x18-0x20 ops 0x18 succ - pred -\n");
}

TEST_F(DecoderSyncStackTest, MergeTargetsMoveWhenAJumpTableSplitsTheConsumer) {
    // The SYNC block is a consumer before the jump table, found afterwards,
    // splits it at 0x48.
    accessor.ConstantBuffer1 = {0x10};
    // The clamp to 0 leaves a table of one entry. Its value 0x10 is added to the base at 0x38,
    // which gives 0x48, the second MOV of the block that starts at the base.
    Decode(R"(
            Ssy join
            ImnmxI R1, R2, 0, PT
            ShlI R3, R1, 2
            Ldc R4, R3 [36..40]=1
            @P0 Brx R4, base
        base:
            MovI R0, 1
            MovI R0, 2
            Sync
        join:
            Exit
    )");
    ExpectWellFormed(program);
    EXPECT_EQ(Describe(*program.EntryFunction), "0x0-0x38 ops 0x8,0x10,0x18,0x28,0x30 succ 0x38,0x48 pred -\n"
                                                "0x38-0x48 ops 0x38 succ 0x48 pred 0x0\n"
                                                "0x48-0x58 ops 0x48,0x50 succ 0x58 pred 0x0,0x38 merge 0x8#0\n"
                                                "0x58-0x60 ops 0x58 succ - pred 0x48\n");
    // The SYNC at 0x50 went to the right half, so the consumer entry must name 0x48 and no longer
    // 0x38. A stale entry would tie the push to a block without a pop.
    EXPECT_EQ(Consumers(0x08), (std::vector<uint64_t>{0x48}));
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Decoders
