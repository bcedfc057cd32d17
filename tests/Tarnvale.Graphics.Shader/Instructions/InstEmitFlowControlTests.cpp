#include "Tarnvale.Graphics.Shader/Instructions/InstEmitFlowControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlowEmission.h"
#include "InstEmitFixture.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using Testing::CaseName;
using Testing::FlowEmission;
using Testing::Gpr;
using Testing::Pred;
using Testing::True;

// A jump table at c[1][0x40]: entries 0x00, 0x18, 0x28 and 0x18 again.
std::vector<uint32_t> JumpTable() {
    std::vector<uint32_t> words(0x50 / 4, 0);
    words[0x40 / 4] = 0x00;
    words[0x44 / 4] = 0x18;
    words[0x48 / 4] = 0x28;
    words[0x4C / 4] = 0x18;
    return words;
}

// The switch sequence whose table the decoder reads; its own emitters are
// stood in for.
constexpr const char* SwitchSequence = R"(
        ImnmxI R1, R2, 3, PT
        ShlI R3, R1, 2
        Ldc R4, R3 [20..35]=0x40 [36..40]=1
)";

// Three cases after the BRX at 0x28, entered only from it: 0x30, 0x48, 0x58.
const std::string ChainSwitch = std::string(SwitchSequence) + R"(
        Brx R4, cases
    cases:
        Mov32i R0, 10
        Exit
        Mov32i R0, 11
        Exit
        Mov32i R0, 12
        Exit
)";

// The same with the second case (0x50) also reached by a branch; the BRX at
// 0x30 jumps to 0x38, 0x50 and 0x60 (the scheduling word before the third
// case, whose block starts there).
const std::string CompareSwitch = std::string("@P5 Bra c2\n") + SwitchSequence + R"(
        Brx R4, cases
    cases:
        Mov32i R0, 10
        Exit
    c2: Mov32i R0, 11
        Exit
        Mov32i R0, 12
        Exit
)";

// SSY if/else whose arms end in SYNC; the first arm's SYNC is guarded.
constexpr const char* IfElse = R"(
        Ssy join
        @P0 Bra else
        Mov32i R0, 1
        @P1 Sync
    else:
        Mov32i R0, 2
        Sync
    join:
        Exit
)";

// Three SSYs on three paths into one SYNC block; its merge targets are
// joinA #0, joinB #1, joinC #2. The SYNC itself is guarded by P3.
constexpr const char* ThreeTargets = R"(
        @P1 Bra b
        Ssy joinA
        Bra common
    b:  @P2 Bra c
        Ssy joinB
        Bra common
    c:  Ssy joinC
        Bra common
    common:
        @P3 Sync
    joinA: Mov32i R0, 1
        Exit
    joinB: Mov32i R0, 2
        Exit
    joinC: Mov32i R0, 3
        Exit
)";

// An inner SSY nested in an outer one, and a SYNC at x that pops the outer
// entry when reached past the inner SSY's skip (P0) and the inner one
// otherwise.
constexpr const char* NestedSsy = R"(
        Mov32i R0, 1
        Ssy outer
        @P0 Bra x
        Ssy inner
        Bra x
    x:  Sync
    inner:
        Mov32i R0, 2
        Sync
    outer:
        Exit
)";

// A loop left by BRK and repeated by CONT.
constexpr const char* BreakLoop = R"(
        Mov32i R0, 0
        Pbk done
    top:
        Pcnt top
        @P0 Brk
        Cont
    done:
        Exit
)";

struct ProgramCase {
    const char* Name;
    std::string Source;
    const char* Expected;
    std::vector<uint32_t> ConstantBuffer1 = {};
};

class FlowControlPrograms : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(FlowControlPrograms, EmitTheEntryFunction) {
    FlowEmission emission(GetParam().Source, GetParam().ConstantBuffer1);
    EXPECT_EQ(emission.Main(), GetParam().Expected) << GetParam().Source;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, FlowControlPrograms,
    ::testing::Values(
        // BRA reads its guard itself: no wrapper around it.
        ProgramCase{"BraGuarded", "@P0 Bra skip\nMov32i R0, 1\nskip:\nExit",
                    "MarkLabel L0\n"
                    "BranchIfTrue L1, P0\n"
                    "MarkLabel L2\n"
                    "R0 = Copy 1\n"
                    "MarkLabel L1\n"
                    "Return\n"},
        ProgramCase{"BraNegatedGuard", "@!P0 Bra skip\nMov32i R0, 1\nskip:\nExit",
                    "MarkLabel L0\n"
                    "BranchIfFalse L1, P0\n"
                    "MarkLabel L2\n"
                    "R0 = Copy 1\n"
                    "MarkLabel L1\n"
                    "Return\n"},
        // The condition, then the negated guard, combined.
        ProgramCase{"BraNegatedGuardAndCondition", "@!P0 Bra skip ConditionCode=5\nMov32i R0, 1\nskip:\nExit",
                    "MarkLabel L0\n"
                    "%0 = BitwiseNot Z\n"
                    "%1 = BitwiseNot P0\n"
                    "%2 = BitwiseAnd %1, %0\n"
                    "BranchIfTrue L1, %2\n"
                    "MarkLabel L2\n"
                    "R0 = Copy 1\n"
                    "MarkLabel L1\n"
                    "Return\n"},
        ProgramCase{"BraCondition", "Bra skip ConditionCode=2\nMov32i R0, 1\nskip:\nExit",
                    "MarkLabel L0\n"
                    "%0 = BitwiseNot N\n"
                    "%1 = BitwiseAnd %0, Z\n"
                    "BranchIfTrue L1, %1\n"
                    "MarkLabel L2\n"
                    "R0 = Copy 1\n"
                    "MarkLabel L1\n"
                    "Return\n"},
        // A code without a test branches always.
        ProgramCase{"BraConditionWithoutTest", "Bra skip ConditionCode=26\nMov32i R0, 1\nskip:\nExit",
                    "MarkLabel L0\n"
                    "BranchIfTrue L1, -1\n"
                    "MarkLabel L2\n"
                    "R0 = Copy 1\n"
                    "MarkLabel L1\n"
                    "Return\n"},
        ProgramCase{"BraUnconditional", "Bra skip\nMov32i R0, 1\nskip:\nExit",
                    "MarkLabel L0\n"
                    "Branch L1\n"
                    "MarkLabel L1\n"
                    "Return\n"},
        ProgramCase{"BraToTheNextWord", "@P0 Bra next\nnext:\nMov32i R0, 1\nExit",
                    "MarkLabel L0\n"
                    "MarkLabel L1\n"
                    "R0 = Copy 1\n"
                    "Return\n"},
        // Each arm is a consumer with its own local; with one merge target
        // a SYNC is a (guarded) branch to the SSY's target.
        ProgramCase{"SsyIfElse", IfElse,
                    "MarkLabel L0\n"
                    "%0 = Copy 0\n"
                    "%1 = Copy 0\n"
                    "BranchIfTrue L1, P0\n"
                    "MarkLabel L2\n"
                    "R0 = Copy 1\n"
                    "BranchIfTrue L3, P1\n"
                    "MarkLabel L1\n"
                    "R0 = Copy 2\n"
                    "Branch L3\n"
                    "MarkLabel L3\n"
                    "Return\n"},
        // With three targets the driver guards the SYNC, which compares the
        // id and falls through when none matches.
        ProgramCase{"SyncWithThreeTargets", ThreeTargets,
                    "MarkLabel L0\n"
                    "BranchIfTrue L1, P1\n"
                    "MarkLabel L2\n"
                    "%0 = Copy 0\n"
                    "Branch L3\n"
                    "MarkLabel L1\n"
                    "BranchIfTrue L4, P2\n"
                    "MarkLabel L5\n"
                    "%0 = Copy 1\n"
                    "Branch L3\n"
                    "MarkLabel L4\n"
                    "%0 = Copy 2\n"
                    "MarkLabel L3\n"
                    "BranchIfFalse L6, P3\n"
                    "%1 = CompareEqual %0, 0\n"
                    "BranchIfTrue L7, %1\n"
                    "%2 = CompareEqual %0, 1\n"
                    "BranchIfTrue L8, %2\n"
                    "%3 = CompareEqual %0, 2\n"
                    "BranchIfTrue L9, %3\n"
                    "MarkLabel L6\n"
                    "MarkLabel L7\n"
                    "R0 = Copy 1\n"
                    "Return\n"
                    "MarkLabel L8\n"
                    "R0 = Copy 2\n"
                    "Return\n"
                    "MarkLabel L9\n"
                    "R0 = Copy 3\n"
                    "Return\n"},
        // Both pushes write the one id local of x; the later push decides.
        // The inner block's SYNC has no merge target and goes on into the
        // outer target after it.
        ProgramCase{"NestedSsy", NestedSsy,
                    "MarkLabel L0\n"
                    "R0 = Copy 1\n"
                    "%0 = Copy 0\n"
                    "BranchIfTrue L1, P0\n"
                    "MarkLabel L2\n"
                    "%0 = Copy 1\n"
                    "MarkLabel L1\n"
                    "%1 = CompareEqual %0, 0\n"
                    "BranchIfTrue L3, %1\n"
                    "%2 = CompareEqual %0, 1\n"
                    "BranchIfTrue L4, %2\n"
                    "MarkLabel L4\n"
                    "R0 = Copy 2\n"
                    "MarkLabel L3\n"
                    "Return\n"},
        ProgramCase{"BreakOutOfALoop", BreakLoop,
                    "MarkLabel L0\n"
                    "R0 = Copy 0\n"
                    "%0 = Copy 0\n"
                    "MarkLabel L1\n"
                    "%1 = Copy 0\n"
                    "BranchIfTrue L2, P0\n"
                    "MarkLabel L3\n"
                    "Branch L1\n"
                    "MarkLabel L2\n"
                    "Return\n"},
        // The cases test the target address on entry, each handing on to the
        // next; the last takes what is left.
        ProgramCase{"BrxChain", ChainSwitch,
                    "MarkLabel L0\n"
                    "// feed Imnmx\n"
                    "// feed Shl\n"
                    "// feed Ldc\n"
                    "%0 = Add R4, 48\n"
                    "Branch L1\n"
                    "MarkLabel L1\n"
                    "%1 = CompareEqual %0, 48\n"
                    "BranchIfFalse L2, %1\n"
                    "R0 = Copy 10\n"
                    "Return\n"
                    "MarkLabel L2\n"
                    "%2 = CompareEqual %0, 72\n"
                    "BranchIfFalse L3, %2\n"
                    "R0 = Copy 11\n"
                    "Return\n"
                    "MarkLabel L3\n"
                    "R0 = Copy 12\n"
                    "Return\n",
                    JumpTable()},
        // A case with another predecessor: compare from the highest address
        // down, the lowest takes what is left.
        ProgramCase{"BrxCompare", CompareSwitch,
                    "MarkLabel L0\n"
                    "BranchIfTrue L1, P5\n"
                    "MarkLabel L2\n"
                    "// feed Imnmx\n"
                    "// feed Shl\n"
                    "// feed Ldc\n"
                    "%0 = Add R4, 56\n"
                    "%1 = CompareEqual %0, 96\n"
                    "BranchIfTrue L3, %1\n"
                    "%2 = CompareEqual %0, 80\n"
                    "BranchIfTrue L1, %2\n"
                    "Branch L4\n"
                    "MarkLabel L4\n"
                    "R0 = Copy 10\n"
                    "Return\n"
                    "MarkLabel L1\n"
                    "R0 = Copy 11\n"
                    "Return\n"
                    "MarkLabel L3\n"
                    "R0 = Copy 12\n"
                    "Return\n",
                    JumpTable()},
        ProgramCase{"ExitWithACondition", "Exit ConditionCode=5\nMov32i R0, 1\nExit",
                    "MarkLabel L0\n"
                    "%0 = BitwiseNot Z\n"
                    "BranchIfFalse L1, %0\n"
                    "Return\n"
                    "MarkLabel L1\n"
                    "MarkLabel L2\n"
                    "R0 = Copy 1\n"
                    "Return\n"},
        // F never exits: nothing at all.
        ProgramCase{"ExitNever", "Exit ConditionCode=0\nMov32i R0, 1\nExit",
                    "MarkLabel L0\n"
                    "MarkLabel L1\n"
                    "R0 = Copy 1\n"
                    "Return\n"}),
    CaseName<ProgramCase>);

// --- What the branches do ------------------------------------------------------

uint32_t ResultOf(FlowEmission& emission, std::map<int32_t, uint32_t> registers) {
    std::map<int32_t, uint32_t> after = emission.Run(std::move(registers));
    return after.count(Gpr(0)) != 0 ? after.at(Gpr(0)) : 0xDEADu;
}

TEST(FlowControlExecution, SyncReturnsToThePushOfThePathTaken) {
    FlowEmission emission(ThreeTargets);
    EXPECT_EQ(ResultOf(emission, {{Pred(1), 0}, {Pred(2), 0}, {Pred(3), True}}), 1u);
    EXPECT_EQ(ResultOf(emission, {{Pred(1), True}, {Pred(2), 0}, {Pred(3), True}}), 2u);
    EXPECT_EQ(ResultOf(emission, {{Pred(1), True}, {Pred(2), True}, {Pred(3), True}}), 3u);
    // Not executed: on to the next word, joinA.
    EXPECT_EQ(ResultOf(emission, {{Pred(1), True}, {Pred(2), True}, {Pred(3), 0}}), 1u);
}

TEST(FlowControlExecution, ANestedSyncReturnsToTheInnerPush) {
    FlowEmission emission(NestedSsy);
    // Past the inner SSY: its target runs.
    EXPECT_EQ(ResultOf(emission, {{Pred(0), 0}}), 2u);
    // Branched over it: the outer target.
    EXPECT_EQ(ResultOf(emission, {{Pred(0), True}}), 1u);
}

TEST(FlowControlExecution, IfElseArmsMeetAtTheJoin) {
    FlowEmission emission(IfElse);
    EXPECT_EQ(ResultOf(emission, {{Pred(0), 0}, {Pred(1), True}}), 1u);
    EXPECT_EQ(ResultOf(emission, {{Pred(0), True}, {Pred(1), True}}), 2u);
    // The first arm's SYNC not executed: on into the second arm.
    EXPECT_EQ(ResultOf(emission, {{Pred(0), 0}, {Pred(1), 0}}), 2u);
}

TEST(FlowControlExecution, BreakLeavesTheLoop) {
    FlowEmission emission(BreakLoop);
    EXPECT_EQ(ResultOf(emission, {{Pred(0), True}}), 0u);
    // Without the break the loop never ends.
    EXPECT_ANY_THROW(emission.Run({{Pred(0), 0}}));
}

TEST(FlowControlExecution, BrxReachesTheCaseOfTheTableValue) {
    for (const std::string* source : {&ChainSwitch, &CompareSwitch}) {
        FlowEmission emission(*source, JumpTable());
        EXPECT_EQ(ResultOf(emission, {{Gpr(4), 0x00}, {Pred(5), 0}}), 10u);
        EXPECT_EQ(ResultOf(emission, {{Gpr(4), 0x18}, {Pred(5), 0}}), 11u);
        EXPECT_EQ(ResultOf(emission, {{Gpr(4), 0x28}, {Pred(5), 0}}), 12u);
    }
}

// --- Calls ---------------------------------------------------------------------

constexpr const char* CallProgram = R"(
        Cal sub
        Exit
    sub:
        Mov32i R0, 1
        Ret
)";

TEST(FlowControlCalls, ACallNamesTheCalleeById) {
    FlowEmission emission(CallProgram);
    const std::vector<std::string>& functions = emission.Emit();
    ASSERT_EQ(functions.size(), 2u);
    EXPECT_EQ(functions[0], "MarkLabel L0\nCall 1\nMarkLabel L1\nReturn\n");
    // RET returns from the subroutine.
    EXPECT_EQ(functions[1], "MarkLabel L0\nR0 = Copy 1\nReturn\n");
}

TEST(FlowControlCalls, InterlockRoutinesAndUnusedFunctions) {
    struct Case {
        Decoders::DecodedFunctionType Type;
        const char* Expected;
    };
    const Case cases[] = {
        {Decoders::DecodedFunctionType::FSIBegin, "MarkLabel L0\nFSIBegin\nMarkLabel L1\nReturn\n"},
        {Decoders::DecodedFunctionType::FSIEnd, "MarkLabel L0\nFSIEnd\nMarkLabel L1\nReturn\n"},
        {Decoders::DecodedFunctionType::Unused, "MarkLabel L0\nMarkLabel L1\nReturn\n"},
    };
    for (const Case& c : cases) {
        FlowEmission emission(CallProgram);
        Decoders::DecodedFunction* callee = emission.Program().GetFunctionByAddress(0x18);
        ASSERT_NE(callee, nullptr);
        callee->Type = c.Type;
        const std::vector<std::string>& functions = emission.Emit();
        ASSERT_EQ(functions.size(), 1u);
        EXPECT_EQ(functions[0], c.Expected);
    }
}

// --- Ends of the shader and blocks without a known successor -------------------

TEST(FlowControlEnds, ExitInAFragmentShaderWritesTheOutputsFirst) {
    TestSupport::Maxwell::GraphicsHeaderOptions header;
    header.Stage = ShaderStage::Fragment;
    header.OmapTarget = 0x3; // red and green of target 0
    FlowEmission emission(header, "Mov32i R0, 1\nExit");
    EXPECT_EQ(emission.Main(), "MarkLabel L0\n"
                               "R0 = Copy 1\n"
                               "Store{Output} 10, 0, 0, R0\n"
                               "Store{Output} 10, 0, 1, R1\n"
                               "Return\n");
}

// EXIT outside the entry function emits no exit; its block has no
// successor, so it returns instead of running into the next block.
TEST(FlowControlEnds, ExitInASubroutineReturns) {
    FlowEmission emission(R"(
            Cal sub
            Exit
        sub:
            @P0 Bra tail
            Exit
        tail:
            Mov32i R0, 7
            Ret
    )");
    EXPECT_EQ(emission.Emit().at(1), "MarkLabel L0\n"
                                     "BranchIfTrue L1, P0\n"
                                     "MarkLabel L2\n"
                                     "Return\n"
                                     "MarkLabel L1\n"
                                     "R0 = Copy 7\n"
                                     "Return\n");
    EXPECT_EQ(emission.Messages(), std::vector<std::string>{"EXIT at 0x28 outside the entry function is not translated."});
    EXPECT_EQ(emission.Run({{Pred(0), 0}}, 1).count(Gpr(0)), 0u);
    EXPECT_EQ(emission.Run({{Pred(0), True}}, 1).at(Gpr(0)), 7u);
}

// RET in the entry function returns nowhere: it ends the shader as EXIT
// would.
TEST(FlowControlEnds, RetInTheEntryFunctionEndsTheShader) {
    FlowEmission emission("@P0 Bra tail\nRet\ntail:\nMov32i R0, 7\nExit");
    EXPECT_EQ(emission.Main(), "MarkLabel L0\n"
                               "BranchIfTrue L1, P0\n"
                               "MarkLabel L2\n"
                               "Return\n"
                               "MarkLabel L1\n"
                               "R0 = Copy 7\n"
                               "Return\n");
    EXPECT_EQ(emission.Messages(), std::vector<std::string>{"RET at 0x10 in the entry function is not translated."});
}

TEST(FlowControlEnds, BrxWithoutTargetsReturns) {
    FlowEmission emission("@P0 Bra tail\nBrx R4, tail\ntail:\nMov32i R0, 2\nExit");
    EXPECT_EQ(emission.Main(), "MarkLabel L0\n"
                               "BranchIfTrue L1, P0\n"
                               "MarkLabel L2\n"
                               "Return\n"
                               "MarkLabel L1\n"
                               "R0 = Copy 2\n"
                               "Return\n");
    EXPECT_EQ(emission.Messages(), std::vector<std::string>{"Failed to find targets for BRX instruction at 0x10."});
    EXPECT_EQ(emission.Run({{Pred(0), 0}}).count(Gpr(0)), 0u);
}

// A guarded BRX without targets falls through to its decoded successor.
TEST(FlowControlEnds, AGuardedBrxWithoutTargetsFallsThrough) {
    FlowEmission emission("@P0 Brx R4, tail\ntail:\nMov32i R0, 2\nExit");
    EXPECT_EQ(emission.Main(), "MarkLabel L0\n"
                               "BranchIfFalse L1, P0\n"
                               "MarkLabel L1\n"
                               "R0 = Copy 2\n"
                               "Return\n");
}

// --- Single instructions without a decoded block -------------------------------

TEST(FlowControlSingle, ABranchWithoutItsBlockGoesToItsOwnTarget) {
    Testing::InstEmitFixture fixture;
    fixture.Emit("Bra 0x40", 0x10);
    EXPECT_EQ(fixture.Dump(), "Branch L0\n");
    EXPECT_EQ(fixture.Context().Labels.Count(), 1u);
    EXPECT_NE(fixture.Context().Labels.TryGet(0x40), nullptr);
}

// A guarded KIL (fragment shaders only) that ends its block skips to the
// next block.
TEST(FlowControlSingle, GuardedKilSkipsToTheNextBlock) {
    TestSupport::Maxwell::GraphicsHeaderOptions header;
    header.Stage = ShaderStage::Fragment;
    FlowEmission emission(header, "@P0 Kil\nMov32i R0, 1\nExit");
    EXPECT_EQ(emission.Main(), "MarkLabel L0\n"
                               "BranchIfFalse L1, P0\n"
                               "Discard\n"
                               "MarkLabel L1\n"
                               "R0 = Copy 1\n"
                               "Return\n");
}

TEST(FlowControlSingle, KilAndReturnInASubroutine) {
    Testing::EmitterSetup setup;
    setup.Stage = ShaderStage::Fragment;
    setup.IsNonMain = true;
    Testing::InstEmitFixture fixture(setup);
    fixture.Emit("Kil");
    fixture.Emit("Ret");
    EXPECT_EQ(fixture.Dump(), "Discard\nReturn\n");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
