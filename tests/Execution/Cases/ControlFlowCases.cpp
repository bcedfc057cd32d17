// Translated Maxwell compute shaders whose threads take different paths:
// guarded instructions, if/else joined by SSY/SYNC, loops with a backward
// branch and with PBK/BRK/PCNT/CONT, subroutine calls (nested, with a branch
// inside) and a guarded early EXIT. Every thread of the one
// workgroup writes one word per construct, so diverging threads check each
// other's paths.

#include <cstdint>
#include <vector>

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
//   7: t + 0x700, written only by threads below 24: the others leave by a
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
        IsetpI P6, PT, R0, 24, PT IComp=6
        @P6 Exit
        Iadd32i R9, R0, 0x700
        Stg R9, R8 Offset=896 Size=4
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
    std::vector<uint32_t> expected(8 * Threads, 0xFFFFFFFFu);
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
        if (t < 24) {
            expected[7 * Threads + t] = t + 0x700;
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

std::vector<ExecutionCase> ControlFlowCases() { return {ControlFlowCase()}; }

} // namespace

BRIMCAST_EXECUTION_CASES(ControlFlow, ControlFlowCases);

} // namespace TestSupport::Vulkan
