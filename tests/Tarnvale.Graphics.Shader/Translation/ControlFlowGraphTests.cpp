/*
 * Builds small operation lists, turns them into control flow graphs, and checks the blocks, their
 * edges and the dominance data. The builder helpers append to one list in call order, and Mark
 * places a label at the current end of it, so each test body reads like the code it describes.
 * Build then passes the list to ControlFlowGraph::Create. Analyse has to run on the finished graph
 * before a test reads dominators or frontiers, since both are stored on the blocks.
 */
#include "Tarnvale.Graphics.Shader/Translation/ControlFlowGraph.h"

#include <gtest/gtest.h>

#include <vector>

#include "Tarnvale.Graphics.Shader/IrTestBuilder.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IrPrinter.h"
#include "Tarnvale.Graphics.Shader/Translation/Dominance.h"

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

using IntermediateRepresentation::BasicBlock;
using IntermediateRepresentation::IrPrinter;
using IntermediateRepresentation::Operation;

// Holds the builder as a base class, so tests can call Label, Work and the rest directly; each
// test gets a new fixture and therefore an empty list.
class ControlFlowGraphTest : public ::testing::Test, protected Testing::IrTestBuilder {
protected:
    ControlFlowGraph Build() { return ControlFlowGraph::Create(arena, ops); }
    static std::string Dump(const ControlFlowGraph& graph) { return IrPrinter::PrintBlocks(graph.Blocks); }
    // Returns indices instead of pointers, which shows the numbering after removed blocks have
    // closed their gaps.
    static std::vector<int32_t> PostOrderIndices(const ControlFlowGraph& graph) {
        std::vector<int32_t> indices;
        for (const BasicBlock* block : graph.PostOrderBlocks) {
            indices.push_back(block->Index);
        }
        return indices;
    }
    static std::vector<BasicBlock*> Frontier(const BasicBlock* block) { return block->DominanceFrontiers.ToVector(); }
    // The order matters: the frontier step is given just the blocks and relies on the immediate
    // dominators that the first step stored in them.
    static void Analyse(const ControlFlowGraph& graph) {
        Dominance::FindDominators(graph);
        Dominance::FindDominanceFrontiers(graph.Blocks);
    }
};

TEST_F(ControlFlowGraphTest, ConditionalBranchOverOneOperation) {
    Operand* label = Label();
    Operand* c = Local();
    Copy(c, Const(1));
    BranchIfTrue(label, c);
    Work(2);
    Mark(label);
    Work(3);
    Return();
    ControlFlowGraph graph = Build();
    EXPECT_EQ(Dump(graph),
              "b0: next=b1 branch=b2\n"
              "  %0 = Copy 1\n"
              "  BranchIfTrue L0, %0\n"
              "b1: preds=b0 next=b2\n"
              "  %1 = Copy 2\n"
              "b2: preds=b0,b1\n"
              "  %2 = Copy 3\n"
              "  Return\n");
    Analyse(graph);
    EXPECT_EQ(graph.Blocks[1]->ImmediateDominator, graph.Blocks[0]);
    EXPECT_EQ(graph.Blocks[2]->ImmediateDominator, graph.Blocks[0]);
    // Block 1 reaches block 2 but does not dominate it, because block 0 also branches there
    // directly. That makes block 2 the frontier of block 1.
    EXPECT_EQ(Frontier(graph.Blocks[1]), std::vector<BasicBlock*>{graph.Blocks[2]});
    EXPECT_TRUE(graph.Blocks[0]->DominanceFrontiers.Empty());
    EXPECT_TRUE(graph.Blocks[2]->DominanceFrontiers.Empty());
}

// Unlike a branch, Return does not start a new block, so the operations after it stay in block 0.
// The block gets no next edge, which leaves the labelled block behind it without predecessors.
TEST_F(ControlFlowGraphTest, ReturnEndsTheFallThroughButNotTheBlock) {
    Work(1);
    Return();
    Work(2); // no label starts a block here
    Return();
    Operand* unused = Label();
    Mark(unused);
    Work(3); // a block nothing reaches: removed
    ControlFlowGraph graph = Build();
    EXPECT_EQ(Dump(graph),
              "b0:\n"
              "  %0 = Copy 1\n"
              "  Return\n"
              "  %1 = Copy 2\n"
              "  Return\n");
}

// Removal spreads: dropping the block after the branch takes away the single predecessor of the
// skipped block, which then goes too. The block at end loses its fall-through edge from there,
// leaves b0 as its one predecessor, and is renumbered from 3 to 1.
TEST_F(ControlFlowGraphTest, UnreachableBlocksGoAndTheRestIsRenumbered) {
    Operand* end = Label();
    Operand* skipped = Label();
    Work(0);
    Branch(end);
    Work(1);        // follows an unconditional branch without a label: removed
    Branch(skipped); // ... which leaves its target without predecessors
    Mark(skipped);
    Work(2);
    Mark(end);
    Return();
    ControlFlowGraph graph = Build();
    EXPECT_EQ(Dump(graph),
              "b0: branch=b1\n"
              "  %0 = Copy 0\n"
              "  Branch L0\n"
              "b1: preds=b0\n"
              "  Return\n");
    EXPECT_EQ(PostOrderIndices(graph), (std::vector<int32_t>{1, 0}));
}

TEST_F(ControlFlowGraphTest, LoopAfterTheEntryIsItsOwnFrontier) {
    Operand* head = Label();
    Work(0);
    Mark(head);
    Operand* c = Local();
    Copy(c, Const(1));
    BranchIfTrue(head, c);
    Work(4);
    ControlFlowGraph graph = Build();
    EXPECT_EQ(Dump(graph),
              "b0: next=b1\n"
              "  %0 = Copy 0\n"
              "b1: preds=b0,b1 next=b2 branch=b1\n"
              "  %1 = Copy 1\n"
              "  BranchIfTrue L0, %1\n"
              "b2: preds=b1\n"
              "  %2 = Copy 4\n");
    Analyse(graph);
    // The loop block is its own predecessor and does not strictly dominate itself, so it belongs
    // to its own frontier.
    EXPECT_EQ(Frontier(graph.Blocks[1]), std::vector<BasicBlock*>{graph.Blocks[1]});
    EXPECT_EQ(graph.Blocks[2]->ImmediateDominator, graph.Blocks[1]);
}

// A loop at the first operation gets an empty entry block in front of it, so
// that the entry has no predecessors (argument copies go there) and the loop
// header is not the function's entry.
TEST_F(ControlFlowGraphTest, LoopAtTheFirstOperationGetsAFreshEntryBlock) {
    Operand* head = Label();
    Mark(head);
    Operand* c = Local();
    Copy(c, Const(1));
    BranchIfTrue(head, c);
    Return();
    ControlFlowGraph graph = Build();
    ASSERT_EQ(graph.Blocks.size(), 3u);
    BasicBlock* entry = graph.Blocks[0];
    BasicBlock* loop = graph.Blocks[1];
    EXPECT_TRUE(entry->Operations.Empty());
    EXPECT_TRUE(entry->Predecessors.empty());
    EXPECT_EQ(entry->Next(), loop);
    // The back edge was there first, and the edge from the new entry is added after it. The order
    // is part of the check.
    EXPECT_EQ(std::vector<BasicBlock*>(loop->Predecessors.begin(), loop->Predecessors.end()),
              (std::vector<BasicBlock*>{loop, entry}));
    // Putting a block in front shifts all the others, so their indices must be renumbered to match
    // their positions.
    for (size_t i = 0; i < graph.Blocks.size(); ++i) {
        EXPECT_EQ(graph.Blocks[i]->Index, static_cast<int32_t>(i));
    }
    Analyse(graph);
    // The entry has no dominator above it and points to itself, so a null dominator is left to
    // mean a block the entry cannot reach.
    EXPECT_EQ(entry->ImmediateDominator, entry);
    EXPECT_EQ(loop->ImmediateDominator, entry);
    EXPECT_EQ(graph.Blocks[2]->ImmediateDominator, loop);
    EXPECT_EQ(Frontier(loop), std::vector<BasicBlock*>{loop});
}

// A branches to C or falls into B, and both arms meet in D. Neither arm dominates D, since the
// other one also leads there; A is therefore the immediate dominator of D, and D is the frontier
// of both arms.
TEST_F(ControlFlowGraphTest, DiamondPostOrderDominatorsAndFrontiers) {
    Operand* c = Label();
    Operand* d = Label();
    Operand* cond = Local();
    Copy(cond, Const(1)); // A
    BranchIfTrue(c, cond);
    Work(2); // B
    Branch(d);
    Mark(c);
    Work(3); // C, falls into D
    Mark(d);
    Return();
    ControlFlowGraph graph = Build();
    ASSERT_EQ(graph.Blocks.size(), 4u);
    BasicBlock* a = graph.Blocks[0];
    BasicBlock* b = graph.Blocks[1];
    BasicBlock* cBlock = graph.Blocks[2];
    BasicBlock* dBlock = graph.Blocks[3];
    // The fall-through successor is walked before the branch target: A goes to B, B to D, so D and
    // B finish first, then C, and A last.
    EXPECT_EQ(std::vector<BasicBlock*>(graph.PostOrderBlocks.begin(), graph.PostOrderBlocks.end()),
              (std::vector<BasicBlock*>{dBlock, b, cBlock, a}));
    // The map goes from block index to position in the post order: A has index 0 and finishes
    // last, at 3, while D has index 3 and finishes first, at 0.
    EXPECT_EQ(std::vector<int32_t>(graph.PostOrderMap.begin(), graph.PostOrderMap.end()),
              (std::vector<int32_t>{3, 1, 2, 0}));
    Analyse(graph);
    for (BasicBlock* block : graph.Blocks) {
        EXPECT_EQ(block->ImmediateDominator, a) << block->Index;
    }
    EXPECT_EQ(Frontier(b), std::vector<BasicBlock*>{dBlock});
    EXPECT_EQ(Frontier(cBlock), std::vector<BasicBlock*>{dBlock});
    EXPECT_TRUE(a->DominanceFrontiers.Empty());
    EXPECT_TRUE(dBlock->DominanceFrontiers.Empty());
}

// Block 1 is the outer header, block 2 the inner loop, block 3 the jump back to the outer header,
// and block 4 the exit. Each is entered from the block before it, so the dominators form a chain.
TEST_F(ControlFlowGraphTest, NestedLoops) {
    Operand* outer = Label();
    Operand* inner = Label();
    Work(0);
    Mark(outer);
    Work(1);
    Mark(inner);
    Operand* c1 = Local();
    Copy(c1, Const(2));
    BranchIfTrue(inner, c1);
    Operand* c2 = Local();
    Copy(c2, Const(3));
    BranchIfTrue(outer, c2);
    Return();
    ControlFlowGraph graph = Build();
    ASSERT_EQ(graph.Blocks.size(), 5u);
    std::span<BasicBlock*> b = graph.Blocks;
    Analyse(graph);
    EXPECT_EQ(b[1]->ImmediateDominator, b[0]);
    EXPECT_EQ(b[2]->ImmediateDominator, b[1]);
    EXPECT_EQ(b[3]->ImmediateDominator, b[2]);
    EXPECT_EQ(b[4]->ImmediateDominator, b[3]);
    EXPECT_TRUE(b[0]->DominanceFrontiers.Empty());
    EXPECT_EQ(Frontier(b[1]), std::vector<BasicBlock*>{b[1]});
    // Block 2 has two entries: itself, through the inner loop, and block 1, because it dominates
    // block 3, which branches back there. Block 1 comes first in the expected order.
    EXPECT_EQ(Frontier(b[2]), (std::vector<BasicBlock*>{b[1], b[2]}));
    EXPECT_EQ(Frontier(b[3]), std::vector<BasicBlock*>{b[1]});
    EXPECT_TRUE(b[4]->DominanceFrontiers.Empty());
}

// Decoded code can hold a cycle that nothing enters; it keeps its blocks but
// gets no dominator, and a join it branches into is walked without it.
TEST_F(ControlFlowGraphTest, CycleThatNothingEntersStaysWithoutDominators) {
    Operand* a = Label();
    Operand* b = Label();
    Operand* join = Label();
    Operand* cond = Local();
    Copy(cond, Const(1));
    BranchIfTrue(join, cond);
    Return();
    Mark(a);
    Work(2);
    BranchIfTrue(join, cond);
    Mark(b);
    Work(3);
    Branch(a);
    Mark(join);
    Return();
    ControlFlowGraph graph = Build();
    ASSERT_EQ(graph.Blocks.size(), 5u);
    std::span<BasicBlock*> blocks = graph.Blocks;
    // Blocks 2 and 3 are each other's predecessors, so they are not removed, but the walk from the
    // entry misses them. They are marked with -1, and the post order holds 3 of the 5 blocks.
    EXPECT_EQ(graph.PostOrderMap[2], -1);
    EXPECT_EQ(graph.PostOrderMap[3], -1);
    EXPECT_EQ(graph.PostOrderBlocks.size(), 3u);
    Analyse(graph);
    EXPECT_EQ(blocks[2]->ImmediateDominator, nullptr);
    EXPECT_EQ(blocks[3]->ImmediateDominator, nullptr);
    // The join has predecessors 0 and 2. Block 2 has no dominator and is ignored, which leaves
    // block 0; following its null dominator would otherwise break the walk.
    EXPECT_EQ(blocks[4]->ImmediateDominator, blocks[0]);
    EXPECT_TRUE(blocks[2]->DominanceFrontiers.Empty());
    EXPECT_TRUE(blocks[0]->DominanceFrontiers.Empty());
}

// The labels here are never marked, which does no harm because no graph is built from this list.
// Null is accepted and answers false.
TEST_F(ControlFlowGraphTest, EndsWithUnconditionalInst) {
    EXPECT_TRUE(ControlFlowGraph::EndsWithUnconditionalInst(Branch(Label())));
    EXPECT_TRUE(ControlFlowGraph::EndsWithUnconditionalInst(Return()));
    EXPECT_TRUE(ControlFlowGraph::EndsWithUnconditionalInst(Op(Instruction::Discard, nullptr)));
    EXPECT_FALSE(ControlFlowGraph::EndsWithUnconditionalInst(BranchIfTrue(Label(), Local())));
    EXPECT_FALSE(ControlFlowGraph::EndsWithUnconditionalInst(Work(1)));
    EXPECT_FALSE(ControlFlowGraph::EndsWithUnconditionalInst(nullptr));
}

TEST_F(ControlFlowGraphTest, CallsAreListedInBlockOrderWithoutTheRemovedBlocks) {
    Operand* end = Label();
    Operand* loop = Label();
    Operation* first = Call(1);
    Branch(loop);
    Call(2); // in a block nothing reaches: removed with it
    Mark(end);
    Operation* third = Call(3);
    Return();
    Mark(loop);
    Operation* second = Call(4);
    Branch(end);
    ControlFlowGraph graph = Build();
    // Calls follow block order, not execution order: the code runs first, second, third, but the
    // block holding third comes earlier in the list.
    EXPECT_EQ(std::vector<Operation*>(graph.Calls.begin(), graph.Calls.end()),
              (std::vector<Operation*>{first, third, second}));
    // A graph made from blocks finds its calls in them.
    ControlFlowGraph copy(arena, graph.Blocks);
    EXPECT_EQ(std::vector<Operation*>(copy.Calls.begin(), copy.Calls.end()),
              (std::vector<Operation*>{first, third, second}));
}

TEST_F(ControlFlowGraphTest, BadListsAreRefused) {
    {
        // A separate builder per case keeps one bad list from affecting the next. Here the label
        // is branched to but never marked.
        Testing::IrTestBuilder list;
        list.Branch(list.Label());
        EXPECT_THROW(ControlFlowGraph::Create(list.arena, list.ops), Common::InvalidOperationException);
    }
    {
        Testing::IrTestBuilder list;
        Operand* label = list.Label();
        list.Mark(label);
        list.Work(1);
        list.Mark(label);
        // Marking a label twice would give a branch two possible targets, so it is refused even
        // though nothing branches to it.
        EXPECT_THROW(ControlFlowGraph::Create(list.arena, list.ops), Common::ArgumentException);
    }
    // An empty list and an empty set of blocks are both refused, as a graph needs an entry block.
    EXPECT_THROW(ControlFlowGraph::Create(arena, {}), Common::IndexOutOfRangeException);
    EXPECT_THROW(ControlFlowGraph(arena, std::span<BasicBlock* const>()), Common::IndexOutOfRangeException);
}

// One label is enough for a valid graph, unlike an empty list. The resulting block has no
// operations and no predecessors, yet it stays because it is the entry, and it dominates itself.
TEST_F(ControlFlowGraphTest, OnlyLabelsStillMakeAnEntry) {
    Mark(Label());
    ControlFlowGraph graph = Build();
    ASSERT_EQ(graph.Blocks.size(), 1u);
    EXPECT_TRUE(graph.Blocks[0]->Operations.Empty());
    Analyse(graph);
    EXPECT_EQ(graph.Blocks[0]->ImmediateDominator, graph.Blocks[0]);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation
