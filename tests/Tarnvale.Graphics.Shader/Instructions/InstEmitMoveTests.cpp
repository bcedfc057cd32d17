/*
 * Checks the IR emitted for the move, select, register-to-predicate and special-register
 * instructions in two ways. A table of cases feeds one parameterized test, which emits a single
 * instruction line into a fresh fixture and compares the resulting IR text exactly. Two further
 * tests run the emitted operations in an interpreter, with registers seeded or loads answered by a
 * callback, and check the values left behind. The text cases pin the shape of the sequence, while
 * the executed ones show that its selects pick the right result.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitMove.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "../Translation/IrInterpreter.h"
#include "InstEmitFixture.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using Decoders::Register;
using Decoders::RegisterType;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using Testing::CaseName;
using Testing::EmitterSetup;
using Testing::InstEmitFixture;
using Testing::IrInterpreter;

struct MoveCase {
    const char* Name;
    ShaderStage Stage;
    // Sizes up to 32 load the lane id and mask word directly. Above 32 the lane id is reduced with
    // an AND of 31, and a mask register needs selects to find the word for the current lane.
    int32_t SubgroupSize;
    InputTopology Topology;
    const char* Line;
    // The whole IR text, one operation per line with a closing newline. Temporaries count up from
    // %0, so adding, dropping or reordering an operation changes the later numbers too.
    const char* Expected;
};

class MoveForms : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveForms, EmitTheIrSequence) {
    EmitterSetup setup;
    // Stage and topology go into the setup before the fixture is built from it. The subgroup size
    // is set on the fixture's accessor instead, and must be there before Emit because it changes
    // which operations are produced.
    setup.Stage = GetParam().Stage;
    setup.GraphicsState.Topology = GetParam().Topology;
    InstEmitFixture fixture(setup);
    fixture.Accessor().SubgroupSize = GetParam().SubgroupSize;
    EXPECT_EQ(fixture.Emit(GetParam().Line), GetParam().Expected) << GetParam().Line;
    // Registers that simply read as 0 must also pass this, so emitting them may not leave a
    // message behind.
    EXPECT_TRUE(fixture.Accessor().Messages.empty());
}

constexpr ShaderStage Compute = ShaderStage::Compute;
constexpr InputTopology Points = InputTopology::Points;

// Defaults for cases that need no particular stage, topology or subgroup width. With 32 lanes the
// lane id already fits in five bits, so no masking appears in the expected text.
MoveCase Case(const char* name, const char* line, const char* expected) {
    return {name, Compute, 32, Points, line, expected};
}

MoveCase InStage(const char* name, ShaderStage stage, const char* line, const char* expected) {
    return {name, stage, 32, Points, line, expected};
}

MoveCase WithSubgroup(const char* name, int32_t size, const char* line, const char* expected) {
    return {name, Compute, size, Points, line, expected};
}

// Some expected values are derived. Constant buffer offsets are in bytes and the IR indexes words,
// so c[2][0x20] becomes cb2[8] and c[1][4] becomes cb1[1]. PT appears as -1, all bits set, and !PT
// as its bitwise NOT. The invocation info puts its count at bit 16: 3 for triangles gives 0x30000.
// For 128 lanes the word number is lane >> 5, and a chain starts from word 0 and replaces it on a
// match with 1, 2 or 3; lane 100 gives 3, so the last select wins.
INSTANTIATE_TEST_SUITE_P(
    Moves, MoveForms,
    ::testing::Values(
        // MOV R copies SrcB; its other fields are not read.
        Case("MovR", "MovR Dest=R1 SrcA=R7 SrcB=R3 [39..42]=0xF", "R1 = Copy R3\n"),
        // Bit 56 is bit 19 of the immediate and is not spread upwards.
        Case("MovIBit19", "MovI R1, 0x80000", "R1 = Copy 0x80000\n"),
        Case("MovC", "MovC R1, c[2][0x20]", "R1 = Copy cb2[8]\n"),
        Case("Mov32i", "Mov32i R1, 0xDEADBEEF", "R1 = Copy 0xdeadbeef\n"),
        Case("MovToRZ", "Mov32i RZ, 7", ""),
        Case("SelR", "SelR R1, R2, R3, P0",
             "%0 = ConditionalSelect P0, R2, R3\n"
             "R1 = Copy %0\n"),
        // SEL's immediate is sign-extended.
        Case("SelISignExtends", "SelI R1, R2, 0x80000, PT",
             "%0 = ConditionalSelect -1, R2, 0xfff80000\n"
             "R1 = Copy %0\n"),
        Case("SelCNotPT", "SelC R1, R2, c[1][4], !PT",
             "%0 = BitwiseNot -1\n"
             "%1 = ConditionalSelect %0, R2, cb1[1]\n"
             "R1 = Copy %1\n"),
        // Only the flags: Z from bit 0, N from bit 1 ... of byte 0, each
        // where the mask has its bit.
        Case("R2pIFlags", "R2pI R2, 5 Ccpr=1",
             "%0 = BitwiseAnd 5, 1\n"
             "%1 = CompareNotEqual %0, 0\n"
             "%2 = BitwiseAnd R2, 1\n"
             "%3 = CompareNotEqual %2, 0\n"
             "%4 = ConditionalSelect %1, %3, Z\n"
             "Z = Copy %4\n"
             "%5 = BitwiseAnd 5, 2\n"
             "%6 = CompareNotEqual %5, 0\n"
             "%7 = BitwiseAnd R2, 2\n"
             "%8 = CompareNotEqual %7, 0\n"
             "%9 = ConditionalSelect %6, %8, N\n"
             "N = Copy %9\n"
             "%10 = BitwiseAnd 5, 4\n"
             "%11 = CompareNotEqual %10, 0\n"
             "%12 = BitwiseAnd R2, 4\n"
             "%13 = CompareNotEqual %12, 0\n"
             "%14 = ConditionalSelect %11, %13, C\n"
             "C = Copy %14\n"
             "%15 = BitwiseAnd 5, 8\n"
             "%16 = CompareNotEqual %15, 0\n"
             "%17 = BitwiseAnd R2, 8\n"
             "%18 = CompareNotEqual %17, 0\n"
             "%19 = ConditionalSelect %16, %18, V\n"
             "V = Copy %19\n"),
        // Special registers.
        Case("S2rLaneId", "S2r R1 SReg=0",
             "%0 = Load{Input} 28\n"
             "R1 = Copy %0\n"),
        WithSubgroup("S2rLaneIdOnAWideSubgroup", 64, "S2r R1 SReg=0",
                     "%0 = Load{Input} 28\n"
                     "%1 = BitwiseAnd %0, 31\n"
                     "R1 = Copy %1\n"),
        InStage("S2rInvocationId", ShaderStage::Geometry, "S2r R1 SReg=17",
                "%0 = Load{Input} 18\n"
                "R1 = Copy %0\n"),
        Case("S2rYDirection", "S2r R1 SReg=18", "R1 = Copy 0x3f800000\n"),
        InStage("S2rThreadKillOutsideFragment", ShaderStage::Vertex, "S2r R1 SReg=19", "R1 = Copy 0\n"),
        InStage("S2rThreadKill", ShaderStage::Fragment, "S2r R1 SReg=19",
                "%0 = Load{Input} 36\n"
                "R1 = Copy %0\n"),
        Case("S2rInvocationInfoCompute", "S2r R1 SReg=29", "R1 = Copy 0\n"),
        InStage("S2rInvocationInfoFragment", ShaderStage::Fragment, "S2r R1 SReg=29", "R1 = Copy 0\n"),
        InStage("S2rInvocationInfoTessellation", ShaderStage::TessellationControl, "S2r R1 SReg=29",
                "%0 = Load{Input} 20\n"
                "%1 = ShiftLeft %0, 16\n"
                "R1 = Copy %1\n"),
        MoveCase{"S2rInvocationInfoGeometryTriangles", ShaderStage::Geometry, 32, InputTopology::Triangles,
                 "S2r R1 SReg=29", "R1 = Copy 0x30000\n"},
        InStage("S2rInvocationInfoVertex", ShaderStage::Vertex, "S2r R1 SReg=29", "R1 = Copy 0x10000\n"),
        // z goes to bit 26.
        Case("S2rPackedThreadId", "S2r R1 SReg=32",
             "%0 = Load{Input} 35, 0\n"
             "%1 = Load{Input} 35, 1\n"
             "%2 = ShiftLeft %1, 16\n"
             "%3 = BitwiseOr %0, %2\n"
             "%4 = Load{Input} 35, 2\n"
             "%5 = ShiftLeft %4, 26\n"
             "%6 = BitwiseOr %3, %5\n"
             "R1 = Copy %6\n"),
        Case("S2rThreadIdX", "S2r R1 SReg=33", "%0 = Load{Input} 35, 0\nR1 = Copy %0\n"),
        Case("S2rThreadIdY", "S2r R1 SReg=34", "%0 = Load{Input} 35, 1\nR1 = Copy %0\n"),
        Case("S2rThreadIdZ", "S2r R1 SReg=35", "%0 = Load{Input} 35, 2\nR1 = Copy %0\n"),
        Case("S2rBlockIdX", "S2r R1 SReg=37", "%0 = Load{Input} 6, 0\nR1 = Copy %0\n"),
        Case("S2rBlockIdY", "S2r R1 SReg=38", "%0 = Load{Input} 6, 1\nR1 = Copy %0\n"),
        Case("S2rBlockIdZ", "S2r R1 SReg=39", "%0 = Load{Input} 6, 2\nR1 = Copy %0\n"),
        Case("S2rEqMask", "S2r R1 SReg=56", "%0 = Load{Input} 25, 0\nR1 = Copy %0\n"),
        Case("S2rLtMask", "S2r R1 SReg=57", "%0 = Load{Input} 30, 0\nR1 = Copy %0\n"),
        Case("S2rLeMask", "S2r R1 SReg=58", "%0 = Load{Input} 29, 0\nR1 = Copy %0\n"),
        Case("S2rGtMask", "S2r R1 SReg=59", "%0 = Load{Input} 27, 0\nR1 = Copy %0\n"),
        Case("S2rGeMask", "S2r R1 SReg=60", "%0 = Load{Input} 26, 0\nR1 = Copy %0\n"),
        WithSubgroup("S2rMaskOf64Lanes", 64, "S2r R1 SReg=56",
                     "%0 = Load{Input} 28\n"
                     "%1 = BitwiseAnd %0, 32\n"
                     "%2 = Load{Input} 25, 1\n"
                     "%3 = Load{Input} 25, 0\n"
                     "%4 = ConditionalSelect %1, %2, %3\n"
                     "R1 = Copy %4\n"),
        WithSubgroup("S2rMaskOf128Lanes", 128, "S2r R1 SReg=57",
                     "%0 = Load{Input} 28\n"
                     "%1 = ShiftRightU32 %0, 5\n"
                     "%2 = Load{Input} 30, 0\n"
                     "%3 = CompareEqual %1, 1\n"
                     "%4 = Load{Input} 30, 1\n"
                     "%5 = ConditionalSelect %3, %4, %2\n"
                     "%6 = CompareEqual %1, 2\n"
                     "%7 = Load{Input} 30, 2\n"
                     "%8 = ConditionalSelect %6, %7, %5\n"
                     "%9 = CompareEqual %1, 3\n"
                     "%10 = Load{Input} 30, 3\n"
                     "%11 = ConditionalSelect %9, %10, %8\n"
                     "R1 = Copy %11\n"),
        WithSubgroup("S2rMaskOfASmallSubgroup", 16, "S2r R1 SReg=60", "%0 = Load{Input} 26, 0\nR1 = Copy %0\n"),
        // Clocks, hardware ids and the like read 0, without a note.
        Case("S2rClock", "S2r R1 SReg=80", "R1 = Copy 0\n"),
        Case("S2rLastNumber", "S2r R1 SReg=255", "R1 = Copy 0\n")),
    CaseName<MoveCase>);

// Builds the key under which the interpreter stores a register, for both seeding and reading back.
// The type must take part in it, since the tests keep flag 0 and predicate 0 apart. The arguments
// are in the opposite order to Register's constructor.
int32_t Key(RegisterType type, int32_t index) {
    return Register(index, type).GetHashCode();
}

// A true condition is all ones in this IR, not 1, so the test compares with the full word.
constexpr uint32_t True = 0xFFFFFFFFu;

// R2P with byte 1 and mask 0x05 sets P0 from bit 8 and P2 from bit 10; the
// others keep their values. With the flags, only Z, N, C, V change.
TEST(MoveExecution, R2pWritesOnlyTheMaskedDestinations) {
    for (bool ccpr : {false, true}) {
        InstEmitFixture fixture;
        fixture.Emit(ccpr ? "R2pI R2, 5 ByteSel=1 Ccpr=1" : "R2pI R2, 5 ByteSel=1");
        IrInterpreter interpreter(fixture.Context().Operations);
        const RegisterType type = ccpr ? RegisterType::Flag : RegisterType::Predicate;
        // Four flags, or predicates 0 to 6. PT is left out, as the IR shows it as a constant.
        const int32_t count = ccpr ? 4 : 7;
        // Byte 0 is zero, so an emitter that ignored ByteSel would test bit 0 and leave
        // destination 0 false.
        interpreter.Registers[Key(RegisterType::Gpr, 2)] = 0x00000100u; // bit 8 set, bit 10 clear
        for (int32_t i = 0; i < count; i++) {
            // Seeding has to come before Run, because each select reads the old value to keep it
            // when the mask bit is clear. 0x1234 is neither 0 nor all ones, so a stray write of
            // either shows up. Destination 2 starts true so that clearing it is visible.
            interpreter.Registers[Key(type, i)] = i == 2 ? True : 0x1234u; // recognisable old values
        }
        interpreter.Run();
        EXPECT_EQ(interpreter.Registers.at(Key(type, 0)), True);
        // Mask 5 has bit 1 clear: 5 & 2 is 0, so the select returns the old value.
        EXPECT_EQ(interpreter.Registers.at(Key(type, 1)), 0x1234u);
        EXPECT_EQ(interpreter.Registers.at(Key(type, 2)), 0u);
        for (int32_t i = 3; i < count; i++) {
            EXPECT_EQ(interpreter.Registers.at(Key(type, i)), 0x1234u) << i;
        }
        // The other register kind was never seeded, so an entry here would mean the wrong kind was
        // written.
        EXPECT_EQ(interpreter.Registers.count(Key(ccpr ? RegisterType::Predicate : RegisterType::Flag, 0)), 0u);
    }
}

// The lane masks of wide subgroups: the word that holds the current lane.
TEST(MoveExecution, LaneMasksSelectTheWordOfTheCurrentLane) {
    // The three sizes cover the three shapes of emitted code: a direct load, one select between
    // two words, and the chain over four words.
    for (int32_t size : {32, 64, 128}) {
        // Pairs such as 31 and 32, or 63 and 64, sit on either side of a word boundary, where a
        // wrong shift or mask would pick the neighbouring word.
        for (uint32_t lane : {0u, 31u, 32u, 63u, 64u, 100u, 127u}) {
            if (lane >= static_cast<uint32_t>(size)) {
                continue;
            }
            InstEmitFixture fixture;
            fixture.Accessor().SubgroupSize = size;
            fixture.Emit("S2r R1 SReg=56");
            // Both instructions go into the same operation list, so one run yields the mask word
            // in R1 and the lane's position inside that word in R2.
            fixture.Emit("S2r R2 SReg=0");
            IrInterpreter interpreter(fixture.Context().Operations);
            // Stands in for the shader inputs. The first source is the input's number and, for a
            // mask, the second is the word index. The lane id load has no second source, so it
            // must return before sources[1] is read.
            interpreter.OnLoad = [lane](StorageKind kind, std::span<const uint32_t> sources) -> uint32_t {
                EXPECT_EQ(kind, StorageKind::Input);
                if (sources[0] == static_cast<uint32_t>(IoVariable::SubgroupLaneId)) {
                    return lane;
                }
                EXPECT_EQ(sources[0], static_cast<uint32_t>(IoVariable::SubgroupEqMask));
                return 0xA0 + sources[1]; // word j reads 0xA0 + j
            };
            interpreter.Run();
            // For lane 100 of 128, R1 is 0xA0 + 3 = 0xA3 and R2 is 100 % 32 = 4.
            EXPECT_EQ(interpreter.Registers.at(Key(RegisterType::Gpr, 1)), 0xA0 + lane / 32) << size << " " << lane;
            EXPECT_EQ(interpreter.Registers.at(Key(RegisterType::Gpr, 2)), lane % 32) << size << " " << lane;
        }
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
