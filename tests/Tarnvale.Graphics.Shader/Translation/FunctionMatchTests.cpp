/*
 * Checks how the function-matching pass recognises the routines of a shader interlock and what it
 * retypes once they are found. InterlockSource holds the routines as assembler text, a test alters
 * one part to spoil or vary the match, and Run decodes the joined text, runs the pass and returns
 * the resulting type per label. A second fixture stops one step earlier and inspects the trees
 * BuildTree makes from the blocks, where operations hang under their readers and loads carry an
 * order number. The last test checks which instruction names count as order dependent.
 */
#include "Tarnvale.Graphics.Shader/Translation/FunctionMatch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstTable.h"
#include "tests/Tarnvale.Graphics.Shader/Decoders/DecoderTestSupport.h"

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

using Decoders::Block;
using Decoders::DecodedFunction;
using Decoders::DecodedFunctionType;
using Decoders::InstName;
using Decoders::InstOp;
namespace Asm = TestSupport::Maxwell;

// The interlock routines as a compiler emits them, called from main. Each
// part can be replaced to make a near miss.
struct InterlockSource {
    std::string Main = R"(
            Cal getAddress
            Cal begin
            Cal end
            Exit
    )";
    // The lock word's address in R4 (low) and R5 (high), the value to add in
    // R8 and the value to wait for in R6.
    std::string GetAddress = R"(
        getAddress:
            S2r R0 [20..27]=28
            Lop32i R0, R0, 0xFF
            S2r R1 [20..27]=15
            Lop32i R2, R1, 0xFF
            IscaddR R3, R0, R2 [39..43]=8
            IscaddC R4, R3, c[0][0x650] [39..43]=2 [47]=1
            ShrI R6, R1, 16 [39]=1
            Lop32i R7, R1, 0xFE00
            Iadd32i R8, R7, 512
            IaddC R5, RZ, c[0][0x654] [43]=1
            Ret
    )";
    // Sets P3 when the thread is the last active one of its warp.
    std::string LastThread = R"(
        lastThread:
            S2r R0 [20..27]=19
            LopR R1, PT, RZ, R0 [40]=1 [41..42]=3
            IsetpR P0, PT, R1, RZ, PT [49..51]=5
            Vote R2, PT, P0 [48..49]=1
            FloR R3, R2
            S2r R4 [20..27]=0
            IsetpR P3, PT, R3, R4, PT [49..51]=2
            Ret
    )";
    // Kept apart from Begin() because the routine performs this load twice, before the loop and
    // inside it. One replacement here changes both loads alike.
    std::string BeginLoad = "Ldg R0, R4 [45]=1 [46..47]=1 [48..50]=4";
    // Put together on each call, so a BeginLoad replaced after construction still takes effect.
    // The routine tests the upper half of the lock word once and returns on a match, and otherwise
    // repeats the load and test under the label until they match. With R6 = 5, a loaded word of
    // 0x00050003 shifts down to 5 and ends the wait.
    std::string Begin() const {
        return R"(
        begin:
            Cal lastThread [6]=1
            @!P3 Ret
            )" + BeginLoad + R"(
            ShrI R1, R0, 16 [39]=1
            IsetpR P0, PT, R1, R6, PT [49..51]=2
            @P0 Ret
        wait:
            )" + BeginLoad + R"(
            ShrI R1, R0, 16 [39]=1
            IsetpR P0, PT, R1, R6, PT [49..51]=2
            @!P0 Bra wait
            Ret
    )";
    }
    // One thread adds on behalf of the warp. The vote mask in R1 is counted into R2, the three
    // XmadR steps multiply R8 by that count, and P1 lets the Red run just where the highest set
    // bit of the mask equals the thread's own number. With R8 = 512 and three active threads, the
    // sum grows by 1536.
    std::string End = R"(
        end:
            Cal lastThread [6]=1
            @!P3 Ret
            Membar [8..9]=3
            S2r R0 [20..27]=19
            IsetpR P0, PT, R0, RZ, PT [49..51]=5
            @P0 Ret
            Vote R1, PT, PT
            PopcR R2, R1
            FloR R3, R1
            S2r R7 [20..27]=0
            IsetpR P1, PT, R3, R7, PT [49..51]=2
            XmadR R9, R8, R2, RZ
            XmadR R10, R8, R2, RZ [37]=1 [35]=1
            XmadR R11, R8, R10, R9 [50..52]=4 [36]=1 [53]=1 [35]=1
            @P1 Red R4, R11 [48]=1
            Ret
    )";
    // Further routines, placed after the others; empty unless a test adds some.
    std::string Extra;

    // Main stands first and has no label, so Run looks it up as the program's entry function and
    // not by name.
    std::string Text() const { return Main + GetAddress + LastThread + Begin() + End + Extra; }
};

class FunctionMatchTest : public Decoders::Testing::DecoderTest {
protected:
    // Returns a type for each label that starts a function, plus one for main. Expected maps list
    // every function, so a function that is missing or wrongly typed fails the comparison.
    std::map<std::string, DecodedFunctionType> Run(const InterlockSource& source) {
        Decode(source.Text());
        FunctionMatch::RunPass(program);
        std::map<std::string, DecodedFunctionType> types;
        for (const auto& [name, address] : assembled.Labels) {
            // A label inside a routine, such as wait, starts no function and gives null here, so
            // it does not reach the map.
            if (DecodedFunction* function = program.GetFunctionByAddress(address)) {
                types[name] = function->Type;
            }
        }
        types["main"] = program.EntryFunction->Type;
        return types;
    }

    // Short names for the expected maps. Begin and End are function types here, not the parts of
    // InterlockSource that share those names.
    static constexpr DecodedFunctionType Regular = DecodedFunctionType::Regular;
    static constexpr DecodedFunctionType Unused = DecodedFunctionType::Unused;
    static constexpr DecodedFunctionType Begin = DecodedFunctionType::FSIBegin;
    static constexpr DecodedFunctionType End = DecodedFunctionType::FSIEnd;
    using Types = std::map<std::string, DecodedFunctionType>;
};

// With both interlock routines replaced, nothing needs the address or last-thread routine any
// more, so these two become Unused and not Regular.
TEST_F(FunctionMatchTest, TheInterlockRoutinesAreReplaced) {
    EXPECT_EQ(Run({}), (Types{{"main", Regular},
                              {"getAddress", Unused},
                              {"lastThread", Unused},
                              {"begin", Begin},
                              {"end", End}}));
    // Both callers, begin and end, were replaced, so neither may remain in the callee's list.
    EXPECT_TRUE(Function(Label("lastThread")).Callers.Empty());
    // The begin routine's wait loop starts at a label; both loads are in the
    // pattern, with their orders.
    ASSERT_EQ(FunctionMatch::Patterns().FsiBegin.size(), 6u);
}

// An ordinary call and return must pass through untouched, the entry function included.
TEST_F(FunctionMatchTest, ProgramsWithoutTheRoutinesKeepEveryFunction) {
    Decode(R"(
            Cal first
            Exit
        first:
            MovI R0, 1
            Ret
    )");
    FunctionMatch::RunPass(program);
    for (const DecodedFunction* function : program) {
        EXPECT_EQ(function->Type, Regular);
    }
}

TEST_F(FunctionMatchTest, TheAddressRegistersMustBeAPair) {
    // begin and end keep their matching text here, yet they stay Regular too: without a recognised
    // address routine the pass retypes nothing.
    InterlockSource source;
    // The high word in R9 instead of R5.
    source.GetAddress.replace(source.GetAddress.find("IaddC R5"), 8, "IaddC R9");
    EXPECT_EQ(Run(source), (Types{{"main", Regular},
                                  {"getAddress", Regular},
                                  {"lastThread", Regular},
                                  {"begin", Regular},
                                  {"end", Regular}}));
}

TEST_F(FunctionMatchTest, ANearlyMatchingBeginRoutineStaysAndSoDoesTheAddressRoutine) {
    InterlockSource source;
    // Another cache operation on the loads.
    source.BeginLoad = "Ldg R0, R4 [45]=1 [46..47]=2 [48..50]=4";
    // The end routine is replaced, but the begin routine still reads what the
    // get-address routine computes, and still calls the last-thread routine.
    EXPECT_EQ(Run(source), (Types{{"main", Regular},
                                  {"getAddress", Regular},
                                  {"lastThread", Regular},
                                  {"begin", Regular},
                                  {"end", End}}));
    // The count drops from two to one: the call from the replaced end routine is gone, the one
    // from begin remains.
    EXPECT_EQ(Function(Label("lastThread")).Callers.Count(), 1u);
}

TEST_F(FunctionMatchTest, ACalleeThatIsNoLastThreadRoutineMatchesNothing) {
    InterlockSource source;
    // Changes the mode of the Vote, the single place in this routine where the ten characters
    // occur. Both begin and end call it, so neither matches, and the address routine keeps its
    // type as well.
    source.LastThread.replace(source.LastThread.find("[48..49]=1"), 10, "[48..49]=2");
    EXPECT_EQ(Run(source), (Types{{"main", Regular},
                                  {"getAddress", Regular},
                                  {"lastThread", Regular},
                                  {"begin", Regular},
                                  {"end", Regular}}));
}

TEST_F(FunctionMatchTest, OnlyTheFirstAddressRoutineIsRetyped) {
    InterlockSource source;
    // The copy is called after the original and also lies behind it in the text, so the original
    // comes first by either measure.
    source.Main = R"(
            Cal getAddress
            Cal getAddress2
            Cal begin
            Cal end
            Exit
    )";
    std::string second = source.GetAddress;
    // The colon is part of the search, so exactly the eleven characters of the label are renamed
    // and the body stays identical.
    second.replace(second.find("getAddress:"), 11, "getAddress2:");
    source.Extra = second;
    const Types types = Run(source);
    EXPECT_EQ(types.at("getAddress"), Unused);
    EXPECT_EQ(types.at("getAddress2"), Regular);
    EXPECT_EQ(types.at("begin"), Begin);
}

TEST_F(FunctionMatchTest, TheSecondFormOfTheAddressRoutineIsRecognised) {
    InterlockSource source;
    // The operations come in another order, and one BfiI stands where the first form masks R0 and
    // then adds it, shifted, to R2. The results still land in R4, R5, R6 and R8, the registers
    // that begin and end read.
    source.GetAddress = R"(
        getAddress:
            S2r R1 [20..27]=15
            ShrI R6, R1, 16 [39]=1
            Lop32i R7, R1, 0xFE00
            Iadd32i R8, R7, 512
            S2r R0 [20..27]=28
            Lop32i R2, R1, 0xFF
            BfiI R3, R0, 2056, R2
            IscaddC R4, R3, c[0][0x650] [39..43]=2 [47]=1
            IaddC R5, RZ, c[0][0x654] [43]=1
            Ret
    )";
    const Types types = Run(source);
    EXPECT_EQ(types.at("getAddress"), Unused);
    EXPECT_EQ(types.at("begin"), Begin);
    EXPECT_EQ(types.at("end"), End);
}

// --- Trees ------------------------------------------------------------------

class FunctionTreeTest : public Decoders::Testing::DecoderTest {
protected:
    // Decodes the source and builds the tree of its entry function alone. The nodes are made with
    // the fixture's arena, not with storage local to this call, so tests can follow them
    // afterwards.
    std::span<TreeNode* const> Tree(std::string_view source) {
        Decode(source);
        return FunctionMatch::BuildTree(arena, program.EntryFunction->Blocks());
    }
};

TEST_F(FunctionTreeTest, UsesPointToTheLatestDefinition) {
    const std::span<TreeNode* const> roots = Tree(R"(
            MovI R1, 1
            MovI R1, 2
            IaddR R2, R1, R7
            @!P2 Exit
            Exit
    )");
    // The first MOV is read by nobody; the second hangs under the IADD.
    ASSERT_EQ(roots.size(), 4u);
    // The two MovI differ by address: 0x08 for the first, 0x10 for the second.
    EXPECT_EQ(roots[0]->Op.Address, 0x08u);
    EXPECT_EQ(roots[1]->Op.Name, InstName::Iadd);
    const TreeNode& add = *roots[1];
    // Guard, first source and second source. The guard takes up entry 0 even when the instruction
    // is unconditional.
    ASSERT_EQ(add.Uses.size(), 3u);
    EXPECT_EQ(add.Uses[0].Node, nullptr); // guard PT
    EXPECT_EQ(add.Uses[0].Index, -1);
    ASSERT_NE(add.Uses[1].Node, nullptr);
    EXPECT_EQ(add.Uses[1].Node->Op.Address, 0x10u);
    EXPECT_EQ(add.Uses[1].Index, 0);
    // Inputs are numbered -(n + 2), which keeps -1 free for uses without a definition or input,
    // such as PT. R7 becomes -9, and P2 below becomes -4.
    EXPECT_EQ(add.Uses[2].Index, -(7 + 2)); // R7 is a function input
    // A negated guard predicate that is an input.
    EXPECT_EQ(roots[2]->Uses[0].Index, -(2 + 2));
    EXPECT_TRUE(roots[2]->Uses[0].Inverted);
}

TEST_F(FunctionTreeTest, LabelsOrderMemoryAccessesAndBackwardBranchesUseThem) {
    const std::span<TreeNode* const> roots = Tree(R"(
            Ldg R0, R4
            @P0 Bra ahead
        loop:
            Ldg R1, R4
            IsetpR P1, PT, R1, R0, PT
            @P1 Bra loop
        ahead:
            Exit
    )");
    // Roots: the forward branch, the label of loop, the backward branch, the
    // label of ahead and the exit; the loads and the compare hang under the
    // backward branch.
    ASSERT_EQ(roots.size(), 5u);
    EXPECT_EQ(roots[0]->Op.Name, InstName::Bra);
    EXPECT_EQ(roots[0]->Uses.size(), 1u); // no label use for a forward branch
    EXPECT_EQ(roots[1]->Type, TreeNodeType::Label);
    // A label takes the current count and then raises it. The first load and loop both get 0, the
    // second load and ahead both get 1.
    EXPECT_EQ(roots[1]->Order, 0);
    const TreeNode& back = *roots[2];
    ASSERT_EQ(back.Uses.size(), 2u);
    // Compares node identity: the use refers to the very node that stands among the roots, not to
    // a copy of the label.
    EXPECT_EQ(back.Uses[1].Node, roots[1]);
    EXPECT_EQ(back.Uses[1].Index, 0);
    // Entry 0 of the branch is its guard P1, so following it leads to the compare that wrote P1.
    const TreeNode& compare = *back.Uses[0].Node;
    ASSERT_EQ(compare.Uses.size(), 4u); // guard, Ps, Ra, Rb
    EXPECT_EQ(compare.Uses[2].Node->Op.Address, 0x18u);
    EXPECT_EQ(compare.Uses[2].Node->Order, 1); // after the first label
    EXPECT_EQ(compare.Uses[3].Node->Op.Address, 0x08u);
    EXPECT_EQ(compare.Uses[3].Node->Order, 0);
    EXPECT_EQ(roots[3]->Type, TreeNodeType::Label);
    EXPECT_EQ(roots[3]->Order, 1);
    EXPECT_EQ(roots[4]->Op.Name, InstName::Exit);
}

TEST_F(FunctionTreeTest, UnknownPredicateDestinationKindsFail) {
    Common::Arena treeArena;
    // Built by hand and not decoded, so that Props can hold a combination chosen by the test.
    Block* block = treeArena.New<Block>(treeArena, 0);
    block->Ops.push_back(InstOp{8, 0, nullptr, static_cast<Decoders::InstProps>(768), InstName::Invalid});
    Block* blocks[] = {block};
    try {
        FunctionMatch::BuildTree(treeArena, blocks);
        // FAIL returns from the test without throwing, so the handler below cannot swallow it.
        FAIL();
    } catch (const Common::InvalidOperationException& error) {
        EXPECT_EQ(error.Message(), "Table has unknown predicate destination 768.");
    }
    // The full mask sets every bit of the field and is not a known kind either.
    block->Ops[0].Props = Decoders::InstProps::PdMask;
    EXPECT_THROW(FunctionMatch::BuildTree(treeArena, blocks), Common::InvalidOperationException);
}

TEST(FunctionMatchOrder, MemoryAccessesAreOrderDependant) {
    // These give a result to a reader. They hang under that reader in the tree, so their place
    // among the labels has to be recorded separately.
    for (InstName name : {InstName::Atom, InstName::AtomCas, InstName::Atoms, InstName::AtomsCas, InstName::Ld,
                          InstName::Ldg, InstName::Ldl, InstName::Lds, InstName::SuatomB, InstName::Suld}) {
        EXPECT_TRUE(FunctionMatch::IsOrderDependant(name)) << static_cast<int>(name);
    }
    for (InstName name : {InstName::St, InstName::Stg, InstName::Red, InstName::Ldc, InstName::SuredB}) {
        EXPECT_FALSE(FunctionMatch::IsOrderDependant(name)) << static_cast<int>(name);
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation
