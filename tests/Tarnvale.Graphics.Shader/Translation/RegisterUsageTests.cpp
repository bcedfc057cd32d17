/*
 * Builds small functions operation by operation, runs the register usage pass on them, and checks
 * the lists of registers a function takes in and hands back together with the printed blocks. The
 * pass edits the blocks it is given, so each dump shows the copies it has put at the entry and
 * before the returns. Later tests take the side of the caller: FixupCalls completes Call
 * operations from a table of usages, and RunAll analyses callees before callers so that registers
 * travel up through nested calls. The last test checks how registers map to the words and bits of
 * the mask.
 */
#include "Tarnvale.Graphics.Shader/Translation/RegisterUsage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IrPrinter.h"
#include "Tarnvale.Graphics.Shader/IrTestBuilder.h"
#include "Tarnvale.Graphics.Shader/Translation/Dominance.h"
#include "Tarnvale.Graphics.Shader/Translation/Ssa.h"

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

using Decoders::Register;
using Decoders::RegisterType;
using IntermediateRepresentation::IrPrinter;
using Usage = RegisterUsage::FunctionRegisterUsage;

Register Gpr(int32_t index) { return Register(index, RegisterType::Gpr); }
Register Pred(int32_t index) { return Register(index, RegisterType::Predicate); }
Register FlagReg(int32_t index) { return Register(index, RegisterType::Flag); }

// The builder is a protected base, so test bodies call Op, Copy, Label and the rest directly and
// share its arena and operation list. GoogleTest makes a new fixture for each test, which is why
// the local and label numbers in the expected text start again at 0.
class RegisterUsageTest : public ::testing::Test, protected Testing::IrTestBuilder {
protected:
    // Builds the graph of the operations so far and runs the pass on it.
    Usage Run() {
        // The graph is built from the operations recorded up to now, so Run belongs after the last
        // of them; anything added later would not be part of it.
        graph.emplace(ControlFlowGraph::Create(arena, ops));
        return RegisterUsage::RunPass(arena, *graph);
    }
    // Reads through the optional, so Run must have filled it first.
    std::string Dump() const { return IrPrinter::PrintBlocks(graph->Blocks); }

    std::optional<ControlFlowGraph> graph;
};

TEST_F(RegisterUsageTest, ReadAndWrittenRegistersBecomeArguments) {
    // R2 is read before any write and becomes argument 0, loaded at the entry. R3 is written and
    // becomes an output. Outputs are numbered after the inputs, so with one input the copy before
    // Return goes to a1.
    Op(Instruction::Add, R(3), {R(2), Const(1)});
    Return();
    Usage usage = Run();
    EXPECT_EQ(usage.InArguments, std::vector<Register>{Gpr(2)});
    EXPECT_EQ(usage.OutArguments, std::vector<Register>{Gpr(3)});
    EXPECT_EQ(Dump(),
              "b0:\n"
              "  R2 = Copy a0\n"
              "  R3 = Add R2, 1\n"
              "  a1 = Copy R3\n"
              "  Return\n");
}

TEST_F(RegisterUsageTest, WrittenBeforeReadIsAnOutputOnly) {
    // The write comes ahead of the read in the same block, so the value R1 had at the entry is
    // never seen and no argument is needed for it.
    Copy(R(1), Const(4));
    Copy(Local(), R(1));
    Return();
    Usage usage = Run();
    EXPECT_TRUE(usage.InArguments.empty());
    EXPECT_EQ(usage.OutArguments, std::vector<Register>{Gpr(1)});
}

// The arm that does not write R4 must return the caller's R4.
TEST_F(RegisterUsageTest, WrittenOnOnlyOnePathIsAlsoAnInput) {
    Operand* otherwise = Label();
    Operand* end = Label();
    Operand* c = Local();
    Copy(c, Const(1));
    // Only the fall-through block b1 writes R4. The block b2 leaves it alone, yet both meet at b3,
    // where the output copy reads R4. The entry copy from a0 supplies the value for the path over
    // b2, and b1 simply overwrites it.
    BranchIfTrue(otherwise, c);
    Copy(R(4), Const(1));
    Branch(end);
    Mark(otherwise);
    Work(2);
    Mark(end);
    Return();
    Usage usage = Run();
    EXPECT_EQ(usage.InArguments, std::vector<Register>{Gpr(4)});
    EXPECT_EQ(usage.OutArguments, std::vector<Register>{Gpr(4)});
    EXPECT_EQ(Dump(),
              "b0: next=b1 branch=b2\n"
              "  R4 = Copy a0\n"
              "  %0 = Copy 1\n"
              "  BranchIfTrue L0, %0\n"
              "b1: preds=b0 branch=b3\n"
              "  R4 = Copy 1\n"
              "  Branch L1\n"
              "b2: preds=b0 next=b3\n"
              "  %1 = Copy 2\n"
              "b3: preds=b1,b2\n"
              "  a1 = Copy R4\n"
              "  Return\n");
}

TEST_F(RegisterUsageTest, MaskOrderPutsPredicatesAndFlagsLast) {
    // The writes run flag, predicate, then general registers, the reverse of the expected list, so
    // the list order can't come from the order of the operations. It follows the mask words: 40 is
    // in word 0, 130 in word 2, predicates in word 4 and flags in word 5.
    Copy(Flag(1), Const(0));
    Copy(P(0), Const(-1));
    Copy(R(40), Const(1));
    Copy(R(130), Const(2));
    Copy(Local(), Flag(3));
    Return();
    Usage usage = Run();
    EXPECT_EQ(usage.InArguments, std::vector<Register>{FlagReg(3)});
    EXPECT_EQ(usage.OutArguments, (std::vector<Register>{Gpr(40), Gpr(130), Pred(0), FlagReg(1)}));
}

TEST_F(RegisterUsageTest, EveryReturnGetsAllOutputCopiesAndTheListHoldsEachOnce) {
    Operand* second = Label();
    Operand* c = Local();
    Copy(c, Const(1));
    // Each arm writes one of the two registers and returns by itself. Both returns still hand back
    // both registers, so the arm that leaves R2 or R1 alone has to pass on the caller's value,
    // which makes both of them inputs too. With inputs a0 and a1, the outputs are a2 and a3 at
    // either return.
    BranchIfTrue(second, c);
    Copy(R(1), Const(1));
    Return();
    Mark(second);
    Copy(R(2), Const(2));
    Return();
    Usage usage = Run();
    EXPECT_EQ(usage.InArguments, (std::vector<Register>{Gpr(1), Gpr(2)}));
    EXPECT_EQ(usage.OutArguments, (std::vector<Register>{Gpr(1), Gpr(2)}));
    EXPECT_EQ(Dump(),
              "b0: next=b1 branch=b2\n"
              "  R1 = Copy a0\n"
              "  R2 = Copy a1\n"
              "  %0 = Copy 1\n"
              "  BranchIfTrue L0, %0\n"
              "b1: preds=b0\n"
              "  R1 = Copy 1\n"
              "  a2 = Copy R1\n"
              "  a3 = Copy R2\n"
              "  Return\n"
              "b2: preds=b0\n"
              "  R2 = Copy 2\n"
              "  a2 = Copy R1\n"
              "  a3 = Copy R2\n"
              "  Return\n");
}

TEST_F(RegisterUsageTest, NoRegistersNoArgumentsNoCopies) {
    Work(1);
    Return();
    Usage usage = Run();
    EXPECT_TRUE(usage.InArguments.empty());
    EXPECT_TRUE(usage.OutArguments.empty());
    EXPECT_EQ(Dump(),
              "b0:\n"
              "  %0 = Copy 1\n"
              "  Return\n");
}

// At the loop head R0 and P1 may still hold the caller's values (on the path
// from the entry), so both are inputs, although only R0 is read.
TEST_F(RegisterUsageTest, RegistersWrittenOnlyInsideALoopMayStillHoldTheCallersValues) {
    Operand* head = Label();
    // This operation puts an entry block in front of the loop head, so the head is reached from
    // two sides: from the entry and over the back edge.
    Work(0);
    Mark(head);
    Op(Instruction::Add, R(0), {R(0), Const(1)});
    Op(Instruction::CompareLess, P(1), {R(0), Const(8)});
    BranchIfTrue(head, P(1));
    Return();
    Usage usage = Run();
    EXPECT_EQ(usage.InArguments, (std::vector<Register>{Gpr(0), Pred(1)}));
    EXPECT_EQ(usage.OutArguments, (std::vector<Register>{Gpr(0), Pred(1)}));
}

TEST_F(RegisterUsageTest, FixupCallsAddsTheCalleesRegistersAndSsaLinksThem) {
    // The table is indexed by function number, as the Call operations are. Entry 2 is left empty
    // on purpose to stand for a callee that uses no registers.
    std::vector<Usage> usages(3);
    usages[1].InArguments = {Gpr(2)};
    usages[1].OutArguments = {Gpr(3), Pred(0)};
    Copy(R(2), Const(5));
    Call(1);
    Call(2); // a callee without arguments gets only the empty result position
    Copy(R(4), R(3));
    Return();
    // The graph is built here and not through Run, because Run would also add the entry and return
    // copies. This way only the changes made to the calls show in the dump.
    ControlFlowGraph built = ControlFlowGraph::Create(arena, ops);
    // The callee's inputs are appended to the call's sources and its outputs to its destinations.
    // The outputs follow the call's own result position, printed as "_".
    RegisterUsage::FixupCalls(arena, built.Blocks, usages);
    EXPECT_EQ(IrPrinter::PrintBlocks(built.Blocks),
              "b0:\n"
              "  R2 = Copy 5\n"
              "  _, R3, P0 = Call 1, R2\n"
              "  _ = Call 2\n"
              "  R4 = Copy R3\n"
              "  Return\n");
    // The order matters: the frontiers are derived from the dominators, and renaming relies on
    // both. The calls must be completed before this as well, since renaming can only link
    // registers that the call names. Here the call defines %1 for R3, and the later copy into R4
    // reads that %1.
    Dominance::FindDominators(built);
    Dominance::FindDominanceFrontiers(built.Blocks);
    Ssa::Rename(arena, built.Blocks);
    EXPECT_EQ(IrPrinter::PrintBlocks(built.Blocks),
              "b0:\n"
              "  %0 = Copy 5\n"
              "  _, %1, %2 = Call 1, %0\n"
              "  _ = Call 2\n"
              "  %3 = Copy %1\n"
              "  Return\n");
}

TEST_F(RegisterUsageTest, FixupCallsRefusesUnknownFunctions) {
    // Two entries make 0 and 1 the known functions, so Call 2 is the first number past the end.
    std::vector<Usage> usages(2);
    Call(2);
    ControlFlowGraph built = ControlFlowGraph::Create(arena, ops);
    EXPECT_THROW(RegisterUsage::FixupCalls(arena, built.Blocks, usages), Common::IndexOutOfRangeException);

    // A second builder is used because the fixture's operation list already holds the refused Call
    // 2. Here the callee is a local and not a constant, so there is no function number to look up,
    // and the exception is a different one.
    Testing::IrTestBuilder other;
    other.Op(Instruction::Call, nullptr, {other.Local()});
    ControlFlowGraph otherGraph = ControlFlowGraph::Create(other.arena, other.ops);
    EXPECT_THROW(RegisterUsage::FixupCalls(other.arena, otherGraph.Blocks, usages),
                 Common::InvalidOperationException);
}

// A subroutine that calls another passes on what its callee reads and
// writes, though it touches none of those registers itself; a caller of both
// sees the same registers.
TEST(RegisterUsageRunAll, CalleesComeFirstSoNestedCallsPassTheirRegistersOn) {
    // Function 0 calls 1, which calls 2 (numbered so that the caller comes
    // before its callee); 2 reads R0 and writes R7.
    Testing::IrTestBuilder main;
    // R0 is written before the call that reads it, so function 0 provides the callee's input
    // itself.
    main.Copy(main.R(0), main.Const(3));
    main.Call(1);
    main.Copy(main.R(1), main.R(7));
    main.Return();
    Testing::IrTestBuilder middle;
    middle.Call(2);
    middle.Return();
    Testing::IrTestBuilder inner;
    inner.Op(IntermediateRepresentation::Instruction::Add, inner.R(7), {inner.R(0), inner.Const(1)});
    inner.Return();
    Common::Arena arena;
    std::vector<ControlFlowGraph> graphs;
    // The position in this vector is the function number that the calls use.
    graphs.push_back(ControlFlowGraph::Create(main.arena, main.ops));
    graphs.push_back(ControlFlowGraph::Create(middle.arena, middle.ops));
    graphs.push_back(ControlFlowGraph::Create(inner.arena, inner.ops));

    std::vector<Usage> usages = RegisterUsage::RunAll(arena, graphs);
    ASSERT_EQ(usages.size(), 3u);
    // Nothing calls function 0, and it gets no arguments of either kind, although it writes R0 and
    // R1. Its dump accordingly has no copies from or to arguments.
    EXPECT_TRUE(usages[0].InArguments.empty());
    EXPECT_TRUE(usages[0].OutArguments.empty());
    for (size_t function : {size_t{1}, size_t{2}}) {
        EXPECT_EQ(usages[function].InArguments, std::vector<Register>{Gpr(0)}) << "function " << function;
        EXPECT_EQ(usages[function].OutArguments, std::vector<Register>{Gpr(7)}) << "function " << function;
    }
    EXPECT_EQ(IrPrinter::PrintBlocks(graphs[0].Blocks),
              "b0:\n"
              "  R0 = Copy 3\n"
              "  _, R7 = Call 1, R0\n"
              "  R1 = Copy R7\n"
              "  Return\n");
    EXPECT_EQ(IrPrinter::PrintBlocks(graphs[1].Blocks),
              "b0:\n"
              "  R0 = Copy a0\n"
              "  _, R7 = Call 2, R0\n"
              "  a1 = Copy R7\n"
              "  Return\n");
}

// Functions that call each other in a cycle still get every call completed
// once.
TEST(RegisterUsageRunAll, ACycleOfCallsIsCompletedOnce) {
    // Function 0 only leads into the cycle, in which 1 calls 2 and 2 calls 1.
    Testing::IrTestBuilder main;
    main.Call(1);
    main.Return();
    Testing::IrTestBuilder first;
    first.Copy(first.R(2), first.R(3));
    first.Call(2);
    first.Return();
    Testing::IrTestBuilder second;
    second.Call(1);
    second.Copy(second.R(5), second.R(4));
    second.Return();
    Common::Arena arena;
    std::vector<ControlFlowGraph> graphs;
    graphs.push_back(ControlFlowGraph::Create(main.arena, main.ops));
    graphs.push_back(ControlFlowGraph::Create(first.arena, first.ops));
    graphs.push_back(ControlFlowGraph::Create(second.arena, second.ops));

    std::vector<Usage> usages = RegisterUsage::RunAll(arena, graphs);
    // The walk reaches 2 from 1 and finds 1 on its path: 2 is analysed
    // first, without its call, and 1 then knows 2.
    EXPECT_EQ(usages[2].InArguments, std::vector<Register>{Gpr(4)});
    EXPECT_EQ(usages[2].OutArguments, std::vector<Register>{Gpr(5)});
    // Function 1 has R3 and R2 from its own copy, and R4 and R5 from the call to 2.
    EXPECT_EQ(usages[1].InArguments, (std::vector<Register>{Gpr(3), Gpr(4)}));
    EXPECT_EQ(usages[1].OutArguments, (std::vector<Register>{Gpr(2), Gpr(5)}));
    // The call in 2 is completed once 1 is known, so it names R3 and R2. The lists and argument
    // copies of 2 stay as they were first computed, with R4 and R5 only.
    EXPECT_EQ(IrPrinter::PrintBlocks(graphs[2].Blocks),
              "b0:\n"
              "  R4 = Copy a0\n"
              "  _, R2, R5 = Call 1, R3, R4\n"
              "  R5 = Copy R4\n"
              "  a1 = Copy R5\n"
              "  Return\n");
}

TEST(RegisterMask, BitsWordsAndOperators) {
    using Mask = RegisterUsage::RegisterMask;
    // 70 is 64 + 6, which is bit 6 of word 1. General registers fill words 0 to 3, so 255 is the
    // top bit of word 3 and 256 is refused.
    Mask r70 = RegisterUsage::GetMask(Gpr(70));
    EXPECT_EQ(r70.GetMask(1), uint64_t{1} << 6);
    EXPECT_EQ(RegisterUsage::GetMask(Gpr(255)).GetMask(3), uint64_t{1} << 63);
    EXPECT_EQ(RegisterUsage::GetMask(Pred(6)).GetMask(4), uint64_t{1} << 6);
    EXPECT_EQ(RegisterUsage::GetMask(FlagReg(3)).GetMask(5), uint64_t{8});
    // A register type that has no word in the mask gives the empty mask, while an index out of
    // range for a known type throws.
    EXPECT_TRUE(RegisterUsage::GetMask(Register(1, static_cast<RegisterType>(3))).IsEmpty());
    EXPECT_THROW(RegisterUsage::GetMask(Gpr(256)), Common::IndexOutOfRangeException);
    EXPECT_THROW(RegisterUsage::GetMask(Pred(64)), Common::IndexOutOfRangeException);
    EXPECT_THROW(RegisterUsage::GetMask(FlagReg(-1)), Common::IndexOutOfRangeException);
    EXPECT_THROW(r70.GetMask(6), Common::ArgumentOutOfRangeException);
    EXPECT_THROW(r70.GetMask(-1), Common::ArgumentOutOfRangeException);

    Mask both = r70 | RegisterUsage::GetMask(Pred(0));
    EXPECT_EQ(both & r70, r70);
    // The complement binds first and the two ANDs run from left to right, so r70's bit is removed
    // before it is asked for again.
    EXPECT_TRUE((both & ~r70 & r70).IsEmpty());
    EXPECT_EQ((~Mask()), Mask::All());
    EXPECT_NE(both, r70);
    // The third element is built anew but equals both, so the set keeps two. This needs the hash
    // to agree with the equality operator.
    std::unordered_set<Mask> set{both, r70, r70 | RegisterUsage::GetMask(Pred(0))};
    EXPECT_EQ(set.size(), 2u);

    // The second value is the index of the first register in the word: word 3 starts at 3 * 64 =
    // 192. Predicates and flags have one word each and start at 0.
    EXPECT_EQ(RegisterUsage::GetRegTypeAndBaseIndex(3), std::make_pair(RegisterType::Gpr, 192));
    EXPECT_EQ(RegisterUsage::GetRegTypeAndBaseIndex(4), std::make_pair(RegisterType::Predicate, 0));
    EXPECT_EQ(RegisterUsage::GetRegTypeAndBaseIndex(5), std::make_pair(RegisterType::Flag, 0));
    EXPECT_THROW(RegisterUsage::GetRegTypeAndBaseIndex(6), Common::ArgumentOutOfRangeException);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation
