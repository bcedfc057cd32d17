/*
 * Checks how a basic block is cut in two, how an op is looked up by address and whether control
 * can run on past a block's last op. Blocks are filled with Maxwell instructions assembled from
 * text and tied together by hand with edges, pushes and merge targets. A split has to keep both
 * ends of every such tie in step: a successor's predecessor list and a push's consumers must name
 * the block that now holds the tail. The tests therefore check the neighbours as well as the two
 * halves.
 */
#include "Tarnvale.Graphics.Shader/Decoders/Block.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstTable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "support/Maxwell/MaxwellAssembler.h"

namespace Tarnvale::Graphics::Shader::Decoders {
namespace {

namespace Asm = TestSupport::Maxwell;
using IntermediateRepresentation::OperandHelper;

class BlockTest : public testing::Test {
protected:
    // A filled block: one op per (address, instruction) pair.
    Block* MakeBlock(uint64_t start, uint64_t end, const std::vector<std::pair<uint64_t, std::string>>& ops) {
        // The end is given by the caller and not worked out from the ops. List the ops in
        // ascending order, as the binary search needs them sorted, and skip multiples of 0x20,
        // which hold scheduling words.
        Block* block = arena.New<Block>(arena, start);
        block->EndAddress = end;
        for (const auto& [address, text] : ops) {
            block->Ops.push_back(InstTable::GetOp(address, Asm::AssembleInstruction(text, address)));
        }
        return block;
    }

    PushOpInfo* AddPush(Block* block, uint64_t address, const char* text) {
        // Adds to PushOps only. The same instruction must also be listed in the block's ops at the
        // same address, or the two lists disagree.
        PushOpInfo* push = arena.New<PushOpInfo>(arena, InstTable::GetOp(address, Asm::AssembleInstruction(text, address)));
        block->PushOps.push_back(push);
        return push;
    }

    static void Link(Block* from, Block* to) {
        // Writes both directions. Calling it twice for one pair gives two entries on each side, as
        // with a conditional branch to the next block.
        from->Successors.push_back(to);
        to->Predecessors.push_back(from);
    }

    static std::vector<uint64_t> Addresses(const Block* block) {
        std::vector<uint64_t> addresses;
        for (const InstOp& op : block->Ops) {
            addresses.push_back(op.Address);
        }
        return addresses;
    }

    // Owns the blocks, pushes and locals the tests create, so the raw pointers between them stay
    // valid until the test ends.
    Common::Arena arena;
};

TEST_F(BlockTest, SplitMovesTheTailAndTheOutgoingEdges) {
    // Ops at 0x08, 0x10, 0x18 and the scheduling word at 0x20.
    Block* left = MakeBlock(0x00, 0x28, {{0x08, "MovI R0, 1"}, {0x10, "MovI R1, 2"}, {0x18, "@P0 Bra 0x100"}});
    Block* fallThrough = MakeBlock(0x28, 0x40, {{0x28, "Exit"}});
    Block* target = MakeBlock(0x100, 0x110, {{0x108, "Exit"}});
    Block* before = MakeBlock(0x80, 0x90, {{0x88, "Bra 0x08"}});
    Link(before, left);
    Link(left, target);
    // The fall-through belongs in front of the branch target, and Link can only append, so this
    // edge is made by hand.
    left->Successors.insert(left->Successors.begin(), fallThrough);
    fallThrough->Predecessors.push_back(left);

    // The start address of the new block picks the cut: the op at 0x08 stays, those at 0x10 and
    // 0x18 move.
    Block* right = arena.New<Block>(arena, 0x10);
    left->Split(*right);

    EXPECT_EQ(Addresses(left), (std::vector<uint64_t>{0x08}));
    EXPECT_EQ(left->EndAddress, 0x10u);
    // The left half now runs straight into the right one; both old edges have left it.
    EXPECT_EQ(left->Successors, (Common::ArenaVector<Block*>({right}, Common::ArenaAllocator<Block*>(arena))));
    ASSERT_EQ(left->Predecessors.size(), 1u);
    EXPECT_EQ(left->Predecessors[0], before);

    EXPECT_EQ(Addresses(right), (std::vector<uint64_t>{0x10, 0x18}));
    // The right half inherits the old end, so the two ranges 0x00-0x10 and 0x10-0x28 cover the old
    // block without a gap.
    EXPECT_EQ(right->EndAddress, 0x28u);
    ASSERT_EQ(right->Successors.size(), 2u);
    EXPECT_EQ(right->Successors[0], fallThrough);
    EXPECT_EQ(right->Successors[1], target);
    ASSERT_EQ(right->Predecessors.size(), 1u);
    EXPECT_EQ(right->Predecessors[0], left);
    // The moved edges come from the right block now.
    ASSERT_EQ(fallThrough->Predecessors.size(), 1u);
    EXPECT_EQ(fallThrough->Predecessors[0], right);
    ASSERT_EQ(target->Predecessors.size(), 1u);
    EXPECT_EQ(target->Predecessors[0], right);
}

TEST_F(BlockTest, SplitRenamesEveryEdgeToASuccessorReachedTwice) {
    // A conditional branch to the next block: the same successor twice.
    Block* left = MakeBlock(0x00, 0x20, {{0x08, "MovI R0, 1"}, {0x10, "MovI R1, 1"}, {0x18, "@P0 Bra 0x20"}});
    Block* next = MakeBlock(0x20, 0x30, {{0x28, "Exit"}});
    Block* other = MakeBlock(0x40, 0x50, {{0x48, "Bra 0x20"}});
    // Linked first, so that next's predecessors are other, left, left. The split must rename the
    // last two entries and leave the first alone; stopping after one match would leave a stale
    // edge to the left block.
    Link(other, next);
    Link(left, next);
    Link(left, next);

    Block* right = arena.New<Block>(arena, 0x18);
    left->Split(*right);
    ASSERT_EQ(next->Predecessors.size(), 3u);
    EXPECT_EQ(next->Predecessors[0], other);
    EXPECT_EQ(next->Predecessors[1], right);
    EXPECT_EQ(next->Predecessors[2], right);
}

TEST_F(BlockTest, SplitMovesMergeTargetsAndLaterPushes) {
    Block* left = MakeBlock(0x00, 0x28, {{0x08, "Ssy 0x100"}, {0x10, "Pbk 0x200"}, {0x18, "Sync"}});
    PushOpInfo* ssy = AddPush(left, 0x08, "Ssy 0x100");
    PushOpInfo* pbk = AddPush(left, 0x10, "Pbk 0x200");
    // Pushes elsewhere that this block's final SYNC returns to.
    PushOpInfo* outerA = arena.New<PushOpInfo>(arena, InstTable::GetOp(0x300, Asm::AssembleInstruction("Ssy 0x400", 0x300)));
    PushOpInfo* outerB = arena.New<PushOpInfo>(arena, InstTable::GetOp(0x308, Asm::AssembleInstruction("Ssy 0x400", 0x308)));
    Block* otherConsumer = MakeBlock(0x500, 0x510, {{0x508, "Sync"}});
    auto* localA = OperandHelper::LocalVariable(arena);
    auto* localB = OperandHelper::LocalVariable(arena);
    auto* localOther = OperandHelper::LocalVariable(arena);
    // Another consumer goes in before the left block, so the entry to be renamed sits at index 1.
    // This shows that it is replaced in place, not removed and appended at the end.
    outerA->Consumers.Add(otherConsumer, localOther);
    outerA->Consumers.Add(left, localA);
    outerB->Consumers.Add(left, localB);
    // Keyed by the address of the push; the second value of each target is the push's id, 0 and 1
    // here.
    left->MergeTargets.Add(0x300, SyncTarget{outerA, 0});
    left->MergeTargets.Add(0x308, SyncTarget{outerB, 1});

    // A push exactly at the right block's start moves with it.
    Block* right = arena.New<Block>(arena, 0x10);
    left->Split(*right);

    ASSERT_EQ(left->PushOps.size(), 1u);
    EXPECT_EQ(left->PushOps[0], ssy);
    ASSERT_EQ(right->PushOps.size(), 1u);
    EXPECT_EQ(right->PushOps[0], pbk);

    // Merge targets belong to the SYNC that ends the block. That op is now in the right half, so
    // all of them move, whatever their push addresses.
    EXPECT_TRUE(left->MergeTargets.Empty());
    ASSERT_EQ(right->MergeTargets.Count(), 2u);
    EXPECT_EQ(right->MergeTargets.EntryAt(0).first, 0x300u);
    EXPECT_EQ(right->MergeTargets.EntryAt(0).second.PushOp, outerA);
    EXPECT_EQ(right->MergeTargets.EntryAt(1).second.PushOpId, 1);

    // The consumers now name the right block, in their old places, with the
    // same locals.
    ASSERT_EQ(outerA->Consumers.Count(), 2u);
    EXPECT_EQ(outerA->Consumers.EntryAt(0).first, otherConsumer);
    EXPECT_EQ(outerA->Consumers.EntryAt(1).first, right);
    EXPECT_EQ(outerA->Consumers.EntryAt(1).second, localA);
    EXPECT_FALSE(outerA->Consumers.ContainsKey(left));
    EXPECT_EQ(*outerB->Consumers.TryGet(right), localB);
}

TEST_F(BlockTest, SplitPastTheLastOpFails) {
    Block* block = MakeBlock(0x00, 0x28, {{0x08, "MovI R0, 1"}, {0x10, "MovI R1, 2"}, {0x18, "MovI R2, 3"}});
    // The last op is at 0x18. 0x20 still lies inside the block and 0x28 is its end, but either cut
    // would leave the right half without ops.
    for (uint64_t start : {uint64_t{0x20}, uint64_t{0x28}}) {
        Block* right = arena.New<Block>(arena, start);
        try {
            block->Split(*right);
            FAIL() << "split at " << start;
        } catch (const Common::ArgumentException& error) {
            EXPECT_EQ(error.Message(), "Can't split at right block address.");
        }
    }
    // The failed attempts changed nothing, so the range check has to come before any op or edge is
    // moved.
    EXPECT_EQ(block->Ops.size(), 3u);
    EXPECT_EQ(block->EndAddress, 0x28u);

    Block* empty = MakeBlock(0x00, 0x08, {});
    // Even a cut at the block's own start fails, as there is no op to move.
    Block* right = arena.New<Block>(arena, 0x00);
    EXPECT_THROW(empty->Split(*right), Common::ArgumentException);
}

TEST_F(BlockTest, SplitBetweenOpAddressesTakesTheNextOp) {
    Block* block = MakeBlock(0x00, 0x28, {{0x08, "MovI R0, 1"}, {0x10, "MovI R1, 2"}, {0x18, "MovI R2, 3"}});
    Block* right = arena.New<Block>(arena, 0x14);
    block->Split(*right);
    EXPECT_EQ(Addresses(block), (std::vector<uint64_t>{0x08, 0x10}));
    EXPECT_EQ(Addresses(right), (std::vector<uint64_t>{0x18}));
    // The end is the requested address 0x14, not that of the first moved op, 0x18, so it still
    // meets the right block's start.
    EXPECT_EQ(block->EndAddress, 0x14u);
}

TEST_F(BlockTest, BinarySearchGivesTheOpOrTheLastProbe) {
    Block* block = MakeBlock(0x00, 0x48, {{0x08, "Nop"}, {0x10, "Nop"}, {0x18, "Nop"}, {0x28, "Nop"}, {0x30, "Nop"}});
    struct Case {
        uint64_t Address;
        size_t Index;
    };
    // The last four addresses are misses. For 0x20 the search probes index 2 (0x18), then 3
    // (0x28), and stops there. A miss can thus give the op above the address, or below it as for
    // 0x40, so a caller must compare addresses.
    for (const Case& c : {Case{0x08, 0}, Case{0x18, 2}, Case{0x30, 4}, Case{0x00, 0}, Case{0x20, 3}, Case{0x2C, 4},
                          Case{0x40, 4}}) {
        EXPECT_EQ(Block::BinarySearch(block->Ops, c.Address), c.Index) << std::hex << c.Address;
    }
    // Index 0 is also the answer for an empty list, where it names no element.
    EXPECT_EQ(Block::BinarySearch({}, 0x08), 0u);
}

TEST_F(BlockTest, LastOpAndFallThrough) {
    Block* empty = arena.New<Block>(arena, 0x00);
    // An empty block gives a blank op instead of failing; its Invalid name tells it from a real
    // one.
    const InstOp none = empty->GetLastOp();
    EXPECT_EQ(none.Address, 0u);
    EXPECT_EQ(none.Word, 0u);
    EXPECT_EQ(none.Emitter, nullptr);
    EXPECT_EQ(none.Props, InstProps::None);
    EXPECT_EQ(none.Name, InstName::Invalid);
    EXPECT_FALSE(empty->HasNext());

    struct Case {
        const char* Last;
        bool HasNext;
    };
    // Control can go on unless the last op leaves for certain. A predicate or a condition code
    // makes a branch or exit conditional, and with !PT the exit is never taken. Ssy only pushes a
    // target.
    for (const Case& c : {Case{"MovI R0, 1", true}, Case{"Bra 0x40", false}, Case{"@P0 Bra 0x40", true},
                          Case{"Bra 0x40 ConditionCode=2", true}, Case{"Exit", false}, Case{"@!PT Exit", true},
                          Case{"Exit ConditionCode=1", true}, Case{"Sync", false}, Case{"@P1 Ret", true},
                          Case{"Cal 0x40", true}, Case{"Ssy 0x40", true}}) { // a call returns
        Block* block = MakeBlock(0x00, 0x18, {{0x08, "Nop"}, {0x10, c.Last}});
        EXPECT_EQ(block->GetLastOp().Address, 0x10u);
        EXPECT_EQ(block->HasNext(), c.HasNext) << c.Last;
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Decoders
