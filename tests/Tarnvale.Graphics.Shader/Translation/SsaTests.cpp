/*
 * Builds small IR programs, runs the control flow graph, dominance and SSA passes over them and
 * compares the printed blocks with the expected text. The passes depend on each other in that
 * order: frontiers need dominators, and renaming needs both. Where text can't show a property,
 * such as two reads sharing one operand or a phi being listed as a use, the tests look at the
 * nodes themselves. The last test covers the numbering of registers as keys, apart from any
 * program.
 */
#include "Tarnvale.Graphics.Shader/Translation/Ssa.h"

#include <gtest/gtest.h>

#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IrPrinter.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Tarnvale.Graphics.Shader/IrTestBuilder.h"
#include "Tarnvale.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Tarnvale.Graphics.Shader/Translation/Dominance.h"

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

using Decoders::Register;
using Decoders::RegisterType;
using IntermediateRepresentation::BasicBlock;
using IntermediateRepresentation::INode;
using IntermediateRepresentation::IrPrinter;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::PhiNode;

class SsaTest : public ::testing::Test, protected Testing::IrTestBuilder {
protected:
    // Graph, dominance and SSA as the translation driver runs them; checks
    // that a second run finds nothing left to rename.
    std::string Rename() {
        ControlFlowGraph graph = ControlFlowGraph::Create(arena, ops);
        Dominance::FindDominators(graph);
        Dominance::FindDominanceFrontiers(graph.Blocks);
        Ssa::Rename(arena, graph.Blocks);
        // Kept so that a test can inspect the nodes afterwards; by then the second renaming has
        // run over them as well.
        blocks = graph.Blocks;
        std::string text = IrPrinter::PrintBlocks(graph.Blocks);
        Ssa::Rename(arena, graph.Blocks);
        EXPECT_EQ(IrPrinter::PrintBlocks(graph.Blocks), text) << "a second run changed the IR";
        return text;
    }

    std::span<BasicBlock*> blocks;
};

// Only the latest write counts for the read, so it gets %1. The first write is left in place
// although nothing uses it.
TEST_F(SsaTest, WritesInOneBlockRenameTheReadsThatFollow) {
    Copy(R(1), Const(1));
    Copy(R(1), Const(2));
    Copy(R(2), R(1));
    EXPECT_EQ(Rename(),
              "b0:\n"
              "  %0 = Copy 1\n"
              "  %1 = Copy 2\n"
              "  %2 = Copy %1\n");
}

TEST_F(SsaTest, UpwardExposedReadsShareOneUndefinedValue) {
    Copy(R(3), R(2));
    Copy(R(4), R(2));
    Copy(R(2), Const(7));
    Copy(R(5), R(2));
    EXPECT_EQ(Rename(),
              "b0:\n"
              "  %0 = Copy undef\n"
              "  %1 = Copy undef\n"
              "  %2 = Copy 7\n"
              "  %3 = Copy %2\n");
    auto* first = blocks[0]->Operations.First()->AsOperation();
    auto* second = first->NextNode()->AsOperation();
    // Compares the operand pointers, since the text would print undef for two separate operands as
    // well.
    EXPECT_EQ(first->GetSource(0), second->GetSource(0));
    EXPECT_EQ(first->GetSource(0)->Type, OperandType::Undefined);
}

TEST_F(SsaTest, BothArmsWriteTheJoinGetsOnePhi) {
    Operand* otherwise = Label();
    Operand* end = Label();
    // This is a local already, not a register, so renaming leaves the condition alone and only
    // R(0) needs a phi.
    Operand* c = Local();
    Copy(c, Const(1));
    BranchIfTrue(otherwise, c);
    Copy(R(0), Const(10));
    Branch(end);
    Mark(otherwise);
    Copy(R(0), Const(20));
    Mark(end);
    Copy(R(1), R(0));
    Return();
    EXPECT_EQ(Rename(),
              "b0: next=b1 branch=b2\n"
              "  %0 = Copy 1\n"
              "  BranchIfTrue L0, %0\n"
              "b1: preds=b0 branch=b3\n"
              "  %1 = Copy 10\n"
              "  Branch L1\n"
              "b2: preds=b0 next=b3\n"
              "  %2 = Copy 20\n"
              "b3: preds=b1,b2\n"
              "  %3 = Phi %1 (b1), %2 (b2)\n"
              "  %4 = Copy %3\n"
              "  Return\n");
    // The phi is the assigning node of its local and a use of both sources.
    auto* phi = blocks[3]->Operations.First()->AsPhi();
    ASSERT_NE(phi, nullptr);
    // The phi is inserted during renaming, so its links to the destination and the sources have to
    // be set up there too.
    EXPECT_EQ(phi->Dest->AssigningNode, phi);
    EXPECT_TRUE(phi->GetSource(0)->UseNodes.Contains(phi));
    EXPECT_TRUE(phi->GetSource(1)->UseNodes.Contains(phi));
}

// The then-arm has no definition of its own: the phi's source for it is the
// entry's value, recorded with the entry block where it was found.
TEST_F(SsaTest, SourceFoundThroughADominatorNamesThatDominator) {
    Operand* otherwise = Label();
    Operand* end = Label();
    Copy(R(0), Const(5));
    Operand* c = Local();
    Copy(c, Const(1));
    BranchIfTrue(otherwise, c);
    Branch(end);
    Mark(otherwise);
    // This write is what calls for the phi: b3 is in the frontier of b2. The write in b0 asks for
    // none, because b0 dominates every block.
    Copy(R(0), Const(20));
    Mark(end);
    Copy(R(1), R(0));
    Return();
    EXPECT_EQ(Rename(),
              "b0: next=b1 branch=b2\n"
              "  %0 = Copy 5\n"
              "  %1 = Copy 1\n"
              "  BranchIfTrue L0, %1\n"
              "b1: preds=b0 branch=b3\n"
              "  Branch L1\n"
              "b2: preds=b0 next=b3\n"
              "  %2 = Copy 20\n"
              "b3: preds=b1,b2\n"
              "  %3 = Phi %0 (b0), %2 (b2)\n"
              "  %4 = Copy %3\n"
              "  Return\n");
}

// b1 is its own predecessor, so the phi takes %2, a value defined further down in the same block.
// The Add reads the phi, while the compare and the copy after the loop read the Add's result. P(0)
// gets no phi although the loop writes it, since nothing reads it before that write.
TEST_F(SsaTest, LoopCarriedRegister) {
    Operand* head = Label();
    Copy(R(0), Const(0));
    Mark(head);
    Op(Instruction::Add, R(0), {R(0), Const(1)});
    Op(Instruction::CompareLess, P(0), {R(0), Const(10)});
    BranchIfTrue(head, P(0));
    Copy(R(1), R(0));
    Return();
    EXPECT_EQ(Rename(),
              "b0: next=b1\n"
              "  %0 = Copy 0\n"
              "b1: preds=b0,b1 next=b2 branch=b1\n"
              "  %1 = Phi %0 (b0), %2 (b1)\n"
              "  %2 = Add %1, 1\n"
              "  %3 = CompareLess %2, 10\n"
              "  BranchIfTrue L0, %3\n"
              "b2: preds=b1\n"
              "  %4 = Copy %2\n"
              "  Return\n");
}

TEST_F(SsaTest, PredicateWrittenInTheLoopBodyAndFlagsAcrossBlocks) {
    Operand* head = Label();
    Operand* done = Label();
    Copy(Flag(0), Const(-1));
    Mark(head);
    // The entry never writes P(0), so the first trip round the loop sees an undefined value and
    // later trips see the compare's result.
    Copy(R(2), P(0)); // read before the body writes it
    Op(Instruction::CompareEqual, P(0), {R(2), Const(0)});
    BranchIfFalse(done, P(0));
    Branch(head); // the body's value reaches the header through this block
    Mark(done);
    // No block on the way writes the flag, so the lookup climbs from b3 through b1 to b0 and finds
    // %0 without a phi.
    Copy(R(3), Flag(0));
    Return();
    // Numbers follow the first appearance in the text. The phi mentions %2 before the next line
    // defines %3, which is why they look out of order.
    EXPECT_EQ(Rename(),
              "b0: next=b1\n"
              "  %0 = Copy -1\n"
              "b1: preds=b0,b2 next=b2 branch=b3\n"
              "  %1 = Phi undef (b0), %2 (b1)\n"
              "  %3 = Copy %1\n"
              "  %2 = CompareEqual %3, 0\n"
              "  BranchIfFalse L0, %2\n"
              "b2: preds=b1 branch=b1\n"
              "  Branch L1\n"
              "b3: preds=b1\n"
              "  %4 = Copy %0\n"
              "  Return\n");
}

// A read at the end of a long chain of joins needs a phi in every join; the
// lookups must not recurse once per join.
TEST_F(SsaTest, DeepChainsOfPhisNeedNoDeepStack) {
    constexpr int Joins = 20000;
    Operand* c = Local();
    Copy(c, Const(1));
    // Each round ends in a join with two ways in: the branch that skips the copy, and the copy of
    // i.
    for (int i = 0; i < Joins; ++i) {
        Operand* skip = Label();
        BranchIfTrue(skip, c);
        Copy(R(0), Const(i));
        Mark(skip);
    }
    Copy(R(1), R(0));
    Return();
    ControlFlowGraph graph = ControlFlowGraph::Create(arena, ops);
    Dominance::FindDominators(graph);
    Dominance::FindDominanceFrontiers(graph.Blocks);
    Ssa::Rename(arena, graph.Blocks);

    BasicBlock* last = graph.Blocks.back();
    // The last operation is the Return, so the one before it is the copy that reads R(0).
    auto* read = last->GetLastOp()->PreviousNode()->AsOperation();
    ASSERT_NE(read, nullptr);
    int phis = 0;
    const Operand* value = read->GetSource(0);
    // Walks from the last join back to the first through source 0, the value that skipped the
    // copy. An undefined operand has no assigning node, which ends the loop.
    while (value->AssigningNode != nullptr && value->AssigningNode->AsPhi() != nullptr) {
        const PhiNode* phi = value->AssigningNode->AsPhi();
        ASSERT_EQ(phi->SourcesCount(), 2);
        // Source 1 is the constant copied just before this join: 19999 at the first step, then
        // 19998, down to 0.
        EXPECT_EQ(phi->GetSource(1)->AssigningNode->AsOperation()->GetSource(0)->Value, Joins - 1 - phis);
        value = phi->GetSource(0);
        ++phis;
    }
    EXPECT_EQ(phis, Joins);
    // R(0) has no value before the first branch, so the chain ends in an undefined operand.
    EXPECT_EQ(value->Type, OperandType::Undefined);
}

// Blocks the entry does not reach have no dominator; their upward-exposed
// reads become undefined values.
TEST_F(SsaTest, UnreachedCyclesReadUndefinedValues) {
    Operand* a = Label();
    Operand* b = Label();
    Copy(R(0), Const(1));
    Return();
    Mark(a);
    // b2 writes R(0) and is the only predecessor, yet the read is undefined: with no dominator to
    // climb to, the lookup gives up at once. The read of R(1) in b2 goes the same way.
    Copy(R(1), R(0));
    Branch(b);
    Mark(b);
    Copy(R(0), R(1));
    Branch(a);
    EXPECT_EQ(Rename(),
              "b0:\n"
              "  %0 = Copy 1\n"
              "  Return\n"
              "b1: preds=b2 branch=b2\n"
              "  %1 = Copy undef\n"
              "  Branch L0\n"
              "b2: preds=b1 branch=b1\n"
              "  %2 = Copy undef\n"
              "  Branch L1\n");
}

// Keys run without gaps: 255 general registers from 0, 7 predicates from 255 and 4 flags from 262,
// which makes 266 keys in all.
TEST(SsaKeys, RegistersMapToKeysAndBack) {
    struct Case {
        Register Reg;
        int32_t Key;
    };
    const Case cases[] = {
        {Register(0, RegisterType::Gpr), 0},
        {Register(254, RegisterType::Gpr), 254},
        {Register(0, RegisterType::Predicate), 255},
        {Register(6, RegisterType::Predicate), 261},
        {Register(0, RegisterType::Flag), 262},
        {Register(3, RegisterType::Flag), 265},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ssa::GetKeyFromRegister(c.Reg), c.Key);
        EXPECT_EQ(Ssa::GetRegisterFromKey(c.Key), c.Reg);
    }
    // RZ and PT would collide with the next register kind's keys.
    for (Register bad : {Register(255, RegisterType::Gpr), Register(7, RegisterType::Predicate),
                         Register(4, RegisterType::Flag), Register(-1, RegisterType::Gpr),
                         Register(0, static_cast<RegisterType>(3))}) {
        // General register 255 would get key 255, which is predicate 0, and predicate 7 would get
        // 262, which is flag 0. Flag 4 would get 266, one past the last key; a negative index and
        // an unknown register type must throw too.
        EXPECT_THROW(Ssa::GetKeyFromRegister(bad), Common::IndexOutOfRangeException);
    }
    // The way back has the same limits: 265 is the last valid key and 0 the first.
    EXPECT_THROW(Ssa::GetRegisterFromKey(266), Common::IndexOutOfRangeException);
    EXPECT_THROW(Ssa::GetRegisterFromKey(-1), Common::IndexOutOfRangeException);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation
