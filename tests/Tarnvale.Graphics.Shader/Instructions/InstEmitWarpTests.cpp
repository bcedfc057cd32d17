/*
 * Emits one instruction line per case and compares the resulting IR text and the logged messages
 * with the expected ones. The cases are rows built by Warp; googletest passes them one at a time
 * to the WarpForms body, which sets the subgroup size, emits the line and then reads the messages.
 * The body makes its own fixture, so no state passes from one case to the next and the locals are
 * numbered from %0 again. The rows cover votes, shuffles, swizzled adds, barriers and instructions
 * that emit nothing.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitWarp.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "InstEmitFixture.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using Testing::CaseName;
using Testing::InstEmitFixture;

// One row of the table. The text members are plain pointers, which is enough because the rows pass
// string literals, and those outlive the parameter copies googletest keeps.
struct WarpCase {
    const char* Name;
    // Decides the shape of a vote: the rows with 16 and 32 lanes expect a direct vote operation,
    // while those with 64 and 128 expect ballot words that are selected and compared.
    int32_t SubgroupSize;
    // Operands may be given by position or as Name=value. A bracketed range such as [20..27]=0x40
    // sets raw bits of the encoding, which lets a row fill bits that the emitter is expected to
    // ignore.
    const char* Line;
    // The full text, with one line per operation and a newline after the last, so an extra,
    // missing or reordered operation fails the case. Immediates appear in decimal: the mask 0x99
    // becomes 153 and 0x1C1F becomes 7199. An empty string means that nothing may be emitted.
    const char* Expected;
    // Messages in the order they are logged. An empty list is a check too: the case fails if an
    // instruction that should be accepted logs anything.
    std::vector<std::string> Messages;
};

// Builds a row by position. The default for messages lets the rows for valid instructions leave
// the list out, and they are then held to logging nothing.
WarpCase Warp(const char* name, int32_t subgroupSize, const char* line, const char* expected,
              std::vector<std::string> messages = {}) {
    // The values follow the member order of WarpCase, so a member added or moved there has to be
    // matched here. The vector is taken by value and moved on, which saves a second copy.
    return {name, subgroupSize, line, expected, std::move(messages)};
}

// Carries no state of its own; it ties the parameter type to the suite, and the body builds what
// it needs.
class WarpForms : public ::testing::TestWithParam<WarpCase> {};

TEST_P(WarpForms, EmitTheIrSequence) {
    InstEmitFixture fixture;
    // Has to come before Emit, since the size selects the sequence while the instruction is being
    // emitted. Set later, it would leave the rows for 64 and 128 lanes with the wrong form.
    fixture.Accessor().SubgroupSize = GetParam().SubgroupSize;
    // A non-fatal check, so the messages are still compared when the text differs. The source line
    // is added to the failure output to show which instruction was emitted.
    EXPECT_EQ(fixture.Emit(GetParam().Line), GetParam().Expected) << GetParam().Line;
    // Read after Emit, which is what causes the messages. An unsupported mode can both log and
    // emit: the row for vote mode 3 on 32 lanes expects a ballot as well as a message.
    EXPECT_EQ(fixture.Accessor().Messages, GetParam().Messages);
}

// For 64 lanes, bit 5 of the loaded input picks the ballot word: 37 & 32 is 32, so the word at
// index 1 is taken. For 128 lanes the input is shifted: 70 >> 5 is 2, which takes index 2, and
// word 0 remains when no compare matches. A vote for "all" compares the chosen word with the same
// word of a ballot over -1, and "any" compares it with 0. Results going to RZ or PT get no Copy.
// The last argument generates the instance names, which must be unique.
INSTANTIATE_TEST_SUITE_P(
    Warp, WarpForms,
    ::testing::Values(
        Warp("VoteAny", 32, "Vote RZ, P1, P2 VoteMode=1",
                 "%0 = VoteAny P2\n"
                 "P1 = Copy %0\n"),
        Warp("VoteAllWithBallot", 32, "Vote R1, P1, !P2 VoteMode=0",
                 "%0 = BitwiseNot P2\n"
                 "%1 = VoteAll %0\n"
                 "P1 = Copy %1\n"
                 "%2 = Ballot %0\n"
                 "R1 = Copy %2\n"),
        Warp("VoteEqBallotOnly", 16, "Vote R1, PT, P2 VoteMode=2",
                 "%0 = VoteAllEqual P2\n"
                 "%1 = Ballot P2\n"
                 "R1 = Copy %1\n"),
        // Mode 3 has no vote; the ballot is still written.
        Warp("VoteInvalidMode", 32, "Vote R1, P1, P2 VoteMode=3",
                 "%0 = Ballot P2\n"
                 "R1 = Copy %0\n",
                 {"Invalid vote operation: 3."}),
        // On 64 lanes the vote is rebuilt from the ballot word.
        Warp("VoteAnyOn64Lanes", 64, "Vote R1, P1, P2 VoteMode=1",
                 "%0 = Load{Input} 28\n"
                 "%1 = Ballot P2\n"
                 "%2 = Ballot{index 1} P2\n"
                 "%3 = BitwiseAnd %0, 32\n"
                 "%4 = ConditionalSelect %3, %2, %1\n"
                 "%5 = CompareNotEqual %4, 0\n"
                 "P1 = Copy %5\n"
                 "%6 = Load{Input} 28\n"
                 "%7 = Ballot P2\n"
                 "%8 = Ballot{index 1} P2\n"
                 "%9 = BitwiseAnd %6, 32\n"
                 "%10 = ConditionalSelect %9, %8, %7\n"
                 "R1 = Copy %10\n"),
        // Eq: every lane that takes part voted true, or none did.
        Warp("VoteEqOn64Lanes", 64, "Vote RZ, P1, P2 VoteMode=2",
                 "%0 = Load{Input} 28\n"
                 "%1 = Ballot P2\n"
                 "%2 = Ballot{index 1} P2\n"
                 "%3 = BitwiseAnd %0, 32\n"
                 "%4 = ConditionalSelect %3, %2, %1\n"
                 "%5 = Load{Input} 28\n"
                 "%6 = Ballot -1\n"
                 "%7 = Ballot{index 1} -1\n"
                 "%8 = BitwiseAnd %5, 32\n"
                 "%9 = ConditionalSelect %8, %7, %6\n"
                 "%10 = CompareEqual %4, %9\n"
                 "%11 = CompareEqual %4, 0\n"
                 "%12 = BitwiseOr %10, %11\n"
                 "P1 = Copy %12\n"),
        Warp("VoteAllOn128Lanes", 128, "Vote RZ, P1, P2 VoteMode=0",
                 "%0 = Load{Input} 28\n"
                 "%1 = ShiftRightU32 %0, 5\n"
                 "%2 = Ballot P2\n"
                 "%3 = CompareEqual %1, 1\n"
                 "%4 = Ballot{index 1} P2\n"
                 "%5 = ConditionalSelect %3, %4, %2\n"
                 "%6 = CompareEqual %1, 2\n"
                 "%7 = Ballot{index 2} P2\n"
                 "%8 = ConditionalSelect %6, %7, %5\n"
                 "%9 = CompareEqual %1, 3\n"
                 "%10 = Ballot{index 3} P2\n"
                 "%11 = ConditionalSelect %9, %10, %8\n"
                 "%12 = Load{Input} 28\n"
                 "%13 = ShiftRightU32 %12, 5\n"
                 "%14 = Ballot -1\n"
                 "%15 = CompareEqual %13, 1\n"
                 "%16 = Ballot{index 1} -1\n"
                 "%17 = ConditionalSelect %15, %16, %14\n"
                 "%18 = CompareEqual %13, 2\n"
                 "%19 = Ballot{index 2} -1\n"
                 "%20 = ConditionalSelect %18, %19, %17\n"
                 "%21 = CompareEqual %13, 3\n"
                 "%22 = Ballot{index 3} -1\n"
                 "%23 = ConditionalSelect %21, %22, %20\n"
                 "%24 = CompareEqual %11, %23\n"
                 "P1 = Copy %24\n"),
        // A wide subgroup appends the ballot even for a mode without a vote.
        Warp("VoteInvalidModeOn64Lanes", 64, "Vote RZ, P1, P2 VoteMode=3",
                 "%0 = Load{Input} 28\n"
                 "%1 = Ballot P2\n"
                 "%2 = Ballot{index 1} P2\n"
                 "%3 = BitwiseAnd %0, 32\n"
                 "%4 = ConditionalSelect %3, %2, %1\n",
                 {"Invalid vote operation: 3."}),
        Warp("ShflIndexRegisters", 32, "Shfl R1, P1, R2, R3, R4 ShuffleMode=0",
                 "%0, %1 = Shuffle R2, R3, R4\n"
                 "R1 = Copy %0\n"
                 "P1 = Copy %1\n"),
        Warp("ShflUp", 32, "Shfl R1, P1, R2, R3, R4 ShuffleMode=1",
                 "%0, %1 = ShuffleUp R2, R3, R4\n"
                 "R1 = Copy %0\n"
                 "P1 = Copy %1\n"),
        Warp("ShflDown", 32, "Shfl R1, P1, R2, R3, R4 ShuffleMode=2",
                 "%0, %1 = ShuffleDown R2, R3, R4\n"
                 "R1 = Copy %0\n"
                 "P1 = Copy %1\n"),
        // Both operands as immediates (5 and 13 bits); a valid flag into PT
        // is dropped.
        Warp("ShflButterflyImmediates", 32,
                 "Shfl Dest=R1 DestPred=PT SrcA=R2 BImm=1 SrcBImm=31 CImm=1 SrcCImm=0x1C1F ShuffleMode=3",
                 "%0, %1 = ShuffleXor R2, 31, 7199\n"
                 "R1 = Copy %0\n"),
        Warp("Fswzadd", 32, "Fswzadd R1, R2, R3 SwizzleMask=0x99",
                 "%0 = SwizzleAdd R2, R3, 153\n"
                 "R1 = Copy %0\n"),
        Warp("FswzaddFlags", 32, "Fswzadd R1, R2, R3 SwizzleMask=0x99 WriteCC=1",
                 "%0 = SwizzleAdd R2, R3, 153\n"
                 "R1 = Copy %0\n"
                 "%1 = CompareEqual.FP32 R1, 0\n"
                 "Z = Copy %1\n"
                 "%2 = CompareLess.FP32 R1, 0\n"
                 "N = Copy %2\n"),
        // Into RZ the flags test 0.0: Z true, N false.
        Warp("FswzaddFlagsOfRZ", 32, "Fswzadd RZ, R2, R3 WriteCC=1",
                 "%0 = SwizzleAdd R2, R3, 0\n"
                 "%1 = CompareEqual.FP32 0, 0\n"
                 "Z = Copy %1\n"
                 "%2 = CompareLess.FP32 0, 0\n"
                 "N = Copy %2\n"),
        Warp("BarSync", 32, "Bar BarOp=0", "Barrier\n"),
        // The barrier number and thread count are not read.
        Warp("BarSyncWithACount", 32, "Bar BarOp=0 SrcA=R5 [43..44]=3 [20..27]=0x40", "Barrier\n"),
        Warp("BarArrive", 32, "Bar BarOp=1", "", {"Invalid barrier mode: Arv."}),
        Warp("BarSyncAll", 32, "Bar BarOp=4", "", {"Invalid barrier mode: SyncAll."}),
        Warp("BarUnnamed", 32, "Bar BarOp=6", "", {"Invalid barrier mode: 6."}),
        Warp("MembarWorkgroup", 32, "Membar MembarLevel=0", "GroupMemoryBarrier\n"),
        Warp("MembarGlobal", 32, "Membar MembarLevel=1", "MemoryBarrier\n"),
        Warp("MembarSystem", 32, "Membar MembarLevel=2", "MemoryBarrier\n"),
        Warp("MembarLevel3", 32, "Membar MembarLevel=3", "MemoryBarrier\n"),
        Warp("Depbar", 32, "Depbar [0..31]=0xFFFFFFFF", ""),
        Warp("Nop", 32, "Nop [0..31]=0xFFFFFFFF", "")),
    CaseName<WarpCase>);

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
