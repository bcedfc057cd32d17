// Translated Maxwell compute shaders whose threads take different paths:
// guarded instructions, if/else joined by SSY/SYNC, loops with a backward
// branch and with PBK/BRK/PCNT/CONT, subroutine calls (nested, with a branch
// inside), a guarded early EXIT and a jump table. Every thread of the one
// workgroup writes one word per construct, so diverging threads check each
// other's paths.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/Maxwell/MaxwellAssembler.h"
#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Vulkan {
namespace {

constexpr uint32_t Threads = 32;

// Thread t (R0), with R8 the address of its word in region 0; region r
// starts at byte 128 * r:
//   0: 0x100, plus 0x10 when t < 16 (@P0), plus 1 when t is even (@!P1)
//   1: if/else: 2t for even t, t + 1000 for odd t
//   2: a loop running t + 1 times: the sum 0 + 1 + ... + t
//   3: a PBK/BRK loop doubling from 1 until above t: the least power of two
//      (at least 2) above t
//   4: two calls of R7 = 2 * R7 + t from R7 = 3: 12 + 3t
//   5: a PBK/PCNT loop over i = 1, 2, ... leaving by BRK once i > t and
//      skipping even i by CONT: the sum of the odd numbers up to t
//   6: a call of a subroutine that adds 5 for even t (odd threads branch
//      around it) and then calls the subroutine of 4: 34 + 7t or 24 + 7t
//   7: a loop over i = 0 .. t whose body is an if/else with an if nested
//      in its else arm: 1 for even i, i for odd i, and 100 more for odd i
//      above 4
//   8: t + 0x800, written only by threads below 24: the others leave by a
//      guarded EXIT first
constexpr const char* ControlFlow = R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IaddC R8, R1, c[0][0x110]
        IsetpI P0, PT, R0, 16, PT IComp=1
        Lop32i R1, R0, 1
        IsetpI P1, PT, R1, 0, PT IComp=5
        Mov32i R2, 0x100
        @P0 Iadd32i R2, R2, 0x10
        @!P1 Iadd32i R2, R2, 1
        Stg R2, R8 Size=4
        Ssy join
        @P1 Bra odd
        ShlI R3, R0, 1
        Sync
    odd:
        Iadd32i R3, R0, 1000
        Sync
    join:
        Stg R3, R8 Offset=128 Size=4
        Mov32i R4, 0
        Mov32i R5, 0
    loop:
        IaddR R5, R5, R4
        Iadd32i R4, R4, 1
        IsetpR P2, PT, R4, R0, PT IComp=3
        @P2 Bra loop
        Stg R5, R8 Offset=256 Size=4
        Mov32i R6, 1
        Pbk done
    top:
        ShlI R6, R6, 1
        IsetpR P3, PT, R6, R0, PT IComp=4
        @P3 Brk
        Bra top
    done:
        Stg R6, R8 Offset=384 Size=4
        Mov32i R7, 3
        Cal twice
        Cal twice
        Stg R7, R8 Offset=512 Size=4
        Mov32i R4, 0
        Mov32i R5, 0
        Pbk done2
    top2:
        Pcnt top2
        Iadd32i R4, R4, 1
        IsetpR P4, PT, R4, R0, PT IComp=4
        @P4 Brk
        Lop32i R9, R4, 1
        IsetpI P5, PT, R9, 0, PT IComp=2
        @P5 Cont
        IaddR R5, R5, R4
        Cont
    done2:
        Stg R5, R8 Offset=640 Size=4
        Cal nested
        Stg R7, R8 Offset=768 Size=4
        Mov32i R4, 0
        Mov32i R5, 0
    l3:
        Lop32i R9, R4, 1
        IsetpI P2, PT, R9, 0, PT IComp=5
        Ssy j3
        @P2 Bra odd3
        Iadd32i R5, R5, 1
        Sync
    odd3:
        IaddR R5, R5, R4
        Ssy j4
        IsetpI P3, PT, R4, 4, PT IComp=4
        @!P3 Sync
        Iadd32i R5, R5, 100
        Sync
    j4:
        Sync
    j3:
        Iadd32i R4, R4, 1
        IsetpR P2, PT, R4, R0, PT IComp=3
        @P2 Bra l3
        Stg R5, R8 Offset=896 Size=4
        IsetpI P6, PT, R0, 24, PT IComp=6
        @P6 Exit
        Iadd32i R9, R0, 0x800
        Stg R9, R8 Offset=1024 Size=4
        Exit
    twice:
        ShlI R7, R7, 1
        IaddR R7, R7, R0
        Ret
    nested:
        @P1 Bra skip
        Iadd32i R7, R7, 5
    skip:
        Cal twice
        Ret
)";

ExecutionCase ControlFlowCase() {
    std::vector<uint32_t> expected(9 * Threads, 0xFFFFFFFFu);
    for (uint32_t t = 0; t < Threads; ++t) {
        expected[t] = 0x100u + (t < 16 ? 0x10u : 0u) + (t % 2 == 0 ? 1u : 0u);
        expected[Threads + t] = t % 2 == 0 ? 2 * t : t + 1000;
        expected[2 * Threads + t] = t * (t + 1) / 2;
        uint32_t power = 2;
        while (power <= t) {
            power *= 2;
        }
        expected[3 * Threads + t] = power;
        expected[4 * Threads + t] = 12 + 3 * t;
        uint32_t odd = (t + 1) / 2;
        expected[5 * Threads + t] = odd * odd;
        expected[6 * Threads + t] = (t % 2 == 0 ? 34 : 24) + 7 * t;
        uint32_t nested = 0;
        for (uint32_t i = 0; i <= t; ++i) {
            nested += i % 2 == 0 ? 1 : i + (i > 4 ? 100 : 0);
        }
        expected[7 * Threads + t] = nested;
        if (t < 24) {
            expected[8 * Threads + t] = t + 0x800;
        }
    }
    ExecutionCase c;
    c.Name = "control_flow";
    c.Job = {{"local", {Threads, 1, 1}}};
    c.Code = MaxwellCode(ControlFlow);
    c.Inputs.StorageBuffers = {{.CbSlot = 0,
                                .CbOffset = 0x44,
                                .Initial = std::vector<uint32_t>(expected.size(), 0xFFFFFFFFu),
                                .Expected = expected}};
    return c;
}

// A jump table: thread t takes case t % 4 of a BRX whose offsets the shader
// loads from constant buffer 1 at 0x40, after clamping the index to the
// table's last entry (IMNMX); cases 0, 1, 2 and 1 again leave 10 + the
// case's number, which thread t writes to word t of buffer c0[0x110]. The
// translator reads the table from the job's "c1"; the run binds the same
// words as constant buffer 1.
constexpr const char* JumpTable = R"(
        S2r R5 SReg=33
        Lop32i R2, R5, 3
        ImnmxI R1, R2, 3, PT
        ShlI R3, R1, 2
        Ldc R4, R3 Offset=0x40 Slot=1 Size=4
        Brx R4, cases
    cases:
        Mov32i R0, 10
        Bra store
    one:
        Mov32i R0, 11
        Bra store
    two:
        Mov32i R0, 12
        Bra store
    store:
        ShlI R6, R5, 2
        IaddC R6, R6, c[0][0x110]
        Stg R0, R6 Size=4
        Exit
)";

constexpr uint32_t JumpTableThreads = 16;

ExecutionCase JumpTableCase() {
    Maxwell::Program program = Maxwell::Assemble(JumpTable);
    uint64_t cases = program.Address("cases");
    std::vector<uint32_t> c1(0x50 / 4, 0);
    const char* targets[] = {"cases", "one", "two", "one"};
    for (uint32_t i = 0; i < 4; ++i) {
        c1[0x40 / 4 + i] = static_cast<uint32_t>(program.Address(targets[i]) - cases);
    }
    std::string hex;
    for (uint32_t word : c1) {
        for (int byte = 0; byte < 4; ++byte) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", (word >> (8 * byte)) & 0xFFu);
            hex += digits;
        }
    }
    std::vector<uint32_t> expected(JumpTableThreads);
    const uint32_t caseValues[] = {10, 11, 12, 11};
    for (uint32_t t = 0; t < JumpTableThreads; ++t) {
        expected[t] = caseValues[t % 4];
    }
    ExecutionCase c;
    c.Name = "jump_table";
    c.Job = {{"local", {JumpTableThreads, 1, 1}}, {"c1", hex}};
    c.Code = program.Bytes();
    c.Inputs.ConstantBuffers = {{.Slot = 1, .Words = c1}};
    c.Inputs.StorageBuffers = {{.CbSlot = 0,
                                .CbOffset = 0x44,
                                .Initial = std::vector<uint32_t>(expected.size(), 0xFFFFFFFFu),
                                .Expected = expected}};
    return c;
}

std::vector<ExecutionCase> ControlFlowCases() { return {ControlFlowCase(), JumpTableCase()}; }

} // namespace

BRIMCAST_EXECUTION_CASES(ControlFlow, ControlFlowCases);

} // namespace TestSupport::Vulkan
