// Translated Maxwell compute shaders whose threads meet at the same words:
// global atomics (ATOM) and reductions (RED) from two workgroups, and shared
// atomics (ATOMS) within each workgroup. Results that depend on the order the
// threads ran in are turned into words that do not: every old value an
// atomic add or exchange hands out marks its own word, so a lost or repeated
// update leaves a mark at 0 or 2.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Execution/Cases/CaseSupport.h"
#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Vulkan {
namespace {

constexpr uint32_t Threads = 64;
constexpr uint32_t Groups = 2;

// The operand every thread (global index i) brings to the minimum, maximum
// and exclusive-or operations: spread over the whole word, negative as often
// as not.
uint32_t Operand(uint32_t i) { return i * 0x9E3779B9u + 0x01234567u; }

int32_t Signed(uint32_t value) { return static_cast<int32_t>(value); }

struct Folds {
    uint32_t MinU = 0xFFFFFFFFu;
    int32_t MinS = INT32_MAX;
    uint32_t MaxU = 0;
    int32_t MaxS = INT32_MIN;
    uint32_t Xor = 0;
    uint32_t Sum = 0;
};

// The folds of Operand over threads [first, first + count), starting from
// the given initial words.
Folds Fold(uint32_t first, uint32_t count, Folds folds) {
    for (uint32_t i = first; i < first + count; ++i) {
        uint32_t w = Operand(i);
        folds.MinU = std::min(folds.MinU, w);
        folds.MinS = std::min(folds.MinS, Signed(w));
        folds.MaxU = std::max(folds.MaxU, w);
        folds.MaxS = std::max(folds.MaxS, Signed(w));
        folds.Xor ^= w;
        folds.Sum += i;
    }
    return folds;
}

// The mask operands: thread i clears bit i % 16 (AND) and sets bit i % 16 + 8
// (OR).
constexpr uint32_t AndAll = 0xFFFF0000u;
constexpr uint32_t OrAll = 0x00FFFF00u;

// Every thread of both workgroups (i = 64g + t) on the words of buffer
// c0[0x110]:
//   0: ATOM.ADD 1, whose old value o marks word o of buffer c0[0x120] (RED.ADD)
//   1, 2: ATOM.MIN of Operand(i), U32 and S32;  3, 4: ATOM.MAX, U32 and S32
//   5: ATOM.AND ~(1 << i % 16);  6: ATOM.OR 1 << (i % 16 + 8)
//   7: ATOM.XOR Operand(i)
//   8: RED.ADD i;  9: RED.MIN.S32 and 10: RED.MAX.U32 of Operand(i)
//   11: RED.AND, 12: RED.OR, 13: RED.XOR with the operands of 5 to 7
// The adds use the extended (64-bit) address of the buffer.
constexpr const char* GlobalAtomics = R"(
        S2r R0 SReg=33
        S2r R1 SReg=37
        IscaddR R2, R1, R0 ShiftAmount=6
        MovC R3, c[0][0x110]
        MovC R4, c[0][0x114]
        Mov32i R5, 1
        Atom R6, R3, R5 Op=0 Size=0 E=1
        IscaddC R7, R6, c[0][0x120] ShiftAmount=2
        Red Dest=R5 SrcA=R7 Op=0 Size=0
        Imul32i R8, R2, 0x9E3779B9
        Iadd32i R8, R8, 0x01234567
        Atom RZ, R3, R8 Offset=4 Op=1 Size=0
        Atom RZ, R3, R8 Offset=8 Op=1 Size=1
        Atom RZ, R3, R8 Offset=12 Op=2 Size=0
        Atom RZ, R3, R8 Offset=16 Op=2 Size=1
        Lop32i R9, R2, 15
        Mov32i R10, 1
        ShlR R10, R10, R9
        Lop32i R11, R10, 0xFFFFFFFF LogicOp=2
        Atom RZ, R3, R11 Offset=20 Op=5 Size=0
        ShlI R12, R10, 8
        Atom RZ, R3, R12 Offset=24 Op=6 Size=0
        Atom RZ, R3, R8 Offset=28 Op=7 Size=0
        Red Dest=R2 SrcA=R3 Offset=32 Op=0 Size=0 E=1
        Red Dest=R8 SrcA=R3 Offset=36 Op=1 Size=1
        Red Dest=R8 SrcA=R3 Offset=40 Op=2 Size=0
        Red Dest=R11 SrcA=R3 Offset=44 Op=5 Size=0
        Red Dest=R12 SrcA=R3 Offset=48 Op=6 Size=0
        Red Dest=R8 SrcA=R3 Offset=52 Op=7 Size=0
        Exit
)";

// The global atomics at the host's own buffer addresses or, with an
// alignment, at `address` and the one above it, bound as unaligned storage
// buffers.
ExecutionCase GlobalAtomicsCase(std::string name, std::optional<uint64_t> address,
                                std::optional<int32_t> alignment) {
    std::vector<uint32_t> initial = {0,          0xFFFFFFFFu, 0x7FFFFFFFu, 0,           0x80000000u,
                                     0xFFFFFFFFu, 0x00000001u, 0x5A5A5A5Au, 0x10000000u, 0x7FFFFFFFu,
                                     0x00000000u, 0xF0F0F0F0u, 0x80000000u, 0x00C0FFEEu};
    uint32_t total = Threads * Groups;
    Folds atom = Fold(0, total, {.MinU = initial[1], .MinS = Signed(initial[2]), .MaxU = initial[3],
                                 .MaxS = Signed(initial[4]), .Xor = initial[7]});
    Folds red = Fold(0, total, {.MinS = Signed(initial[9]), .MaxU = initial[10], .Xor = initial[13],
                                .Sum = initial[8]});
    std::vector<uint32_t> expected = {initial[0] + total,
                                      atom.MinU,
                                      static_cast<uint32_t>(atom.MinS),
                                      atom.MaxU,
                                      static_cast<uint32_t>(atom.MaxS),
                                      initial[5] & AndAll,
                                      initial[6] | OrAll,
                                      atom.Xor,
                                      red.Sum,
                                      static_cast<uint32_t>(red.MinS),
                                      red.MaxU,
                                      initial[11] & AndAll,
                                      initial[12] | OrAll,
                                      red.Xor};
    ExecutionCase c;
    c.Name = std::move(name);
    c.Job = {{"local", {Threads, 1, 1}}};
    c.Code = MaxwellCode(GlobalAtomics);
    StorageBufferInput counters{.CbSlot = 0, .CbOffset = 0x44, .Initial = initial, .Expected = expected};
    StorageBufferInput marks{.CbSlot = 0,
                             .CbOffset = 0x48,
                             .Initial = std::vector<uint32_t>(total, 0),
                             .Expected = std::vector<uint32_t>(total, 1)};
    c.Inputs.StorageBuffers = {counters, marks};
    if (alignment.has_value()) {
        Cases::Unalign(c, *address, *alignment);
    }
    c.Inputs.Grid = {Groups, 1, 1};
    return c;
}

// ATOM.EXCH on one global word from the 64 threads of one workgroup, each
// swapping in its thread id t; the old value o marks word o of buffer
// c0[0x120]. After BAR.SYNC thread 0 swaps in 0x80 and marks the value it
// takes out, the one left by the last exchange, so words 0-64 (the ids and
// the initial 64) end as 1 whatever order the exchanges ran in. The address
// is the buffer's plus 16, with the atomic's offset -16.
constexpr const char* GlobalExchange = R"(
        S2r R0 SReg=33
        MovC R3, c[0][0x110]
        Iadd32i R3, R3, 16
        Mov32i R5, 1
        Atom R6, R3, R0 Offset=-16 Op=8 Size=0
        IscaddC R7, R6, c[0][0x120] ShiftAmount=2
        Red Dest=R5 SrcA=R7 Op=0 Size=0
        Bar BarOp=0
        IsetpI P0, PT, R0, 0, PT IComp=2
        @P0 Mov32i R8, 0x80
        @P0 Atom R9, R3, R8 Offset=-16 Op=8 Size=0
        @P0 IscaddC R7, R9, c[0][0x120] ShiftAmount=2
        @P0 Red Dest=R5 SrcA=R7 Op=0 Size=0
        Exit
)";

ExecutionCase GlobalExchangeCase() {
    ExecutionCase c;
    c.Name = "global_exchange";
    c.Job = {{"local", {Threads, 1, 1}}};
    c.Code = MaxwellCode(GlobalExchange);
    c.Inputs.StorageBuffers = {
        {.CbSlot = 0,
         .CbOffset = 0x44,
         .Initial = {Threads, 0xABCDEF01u},
         .Expected = std::vector<uint32_t>{0x80, 0xABCDEF01u}},
        {.CbSlot = 0, .CbOffset = 0x48, .Initial = std::vector<uint32_t>(Threads + 2, 0),
         .Expected = [] {
             std::vector<uint32_t> marks(Threads + 2, 1);
             marks.back() = 0;
             return marks;
         }()},
    };
    return c;
}

// Shared words of each workgroup, t its thread and i = 64g + t:
//   0: ATOMS.ADD 1, whose old value o adds 1 to word 16 + o
//   1: ATOMS.MIN.S32 and 2: ATOMS.MAX.U32 of Operand(i)
//   3: ATOMS.EXCH t, whose old value o adds 1 to word 80 + o; thread 0 marks
//      the value left in the end too, and then clears word 3
//   4: ATOMS.AND, 5: ATOMS.OR, 6: ATOMS.XOR with the operands of the global
//      shader; 7: ATOMS.MIN.U32 and 8: ATOMS.MAX.S32 of Operand(i)
// Words 0-15 start as words 0x80-0x8F of c0 (word 3 as 64, outside the
// exchanged values), 16-207 as 0. Each workgroup then copies shared words
// 0-191 to its 192 words of buffer c0[0x110].
constexpr const char* SharedAtomics = R"(
        S2r R0 SReg=33
        S2r R1 SReg=37
        ShlI R2, R0, 2
        IsetpI P0, PT, R0, 16, PT IComp=1
        IsetpI P1, PT, R0, 0, PT IComp=2
        @P0 Ldc R3, R2 Slot=0 Offset=0x200 Size=4
        @P0 Sts R3, R2 Size=4
        Sts RZ, R2 Offset=64 Size=4
        Sts RZ, R2 Offset=320 Size=4
        Sts RZ, R2 Offset=576 Size=4
        Bar BarOp=0
        Mov32i R4, 1
        Atoms R5, RZ, R4 Op=0 Size=0
        ShlI R6, R5, 2
        Atoms RZ, R6, R4 Offset=16 Op=0 Size=0
        IscaddR R7, R1, R0 ShiftAmount=6
        Imul32i R7, R7, 0x9E3779B9
        Iadd32i R7, R7, 0x01234567
        Atoms RZ, RZ, R7 Offset=1 Op=1 Size=1
        Atoms RZ, RZ, R7 Offset=2 Op=2 Size=0
        Atoms R8, RZ, R0 Offset=3 Op=8 Size=0
        ShlI R9, R8, 2
        Atoms RZ, R9, R4 Offset=80 Op=0 Size=0
        IscaddR R10, R1, R0 ShiftAmount=6
        Lop32i R10, R10, 15
        Mov32i R11, 1
        ShlR R11, R11, R10
        Lop32i R12, R11, 0xFFFFFFFF LogicOp=2
        Atoms RZ, RZ, R12 Offset=4 Op=5 Size=0
        ShlI R13, R11, 8
        Atoms RZ, RZ, R13 Offset=5 Op=6 Size=0
        Atoms RZ, RZ, R7 Offset=6 Op=7 Size=0
        Atoms RZ, RZ, R7 Offset=7 Op=1 Size=0
        Atoms RZ, RZ, R7 Offset=8 Op=2 Size=1
        Bar BarOp=0
        @P1 Lds R14, RZ Offset=12 Size=4
        @P1 ShlI R14, R14, 2
        @P1 Atoms RZ, R14, R4 Offset=80 Op=0 Size=0
        @P1 Sts RZ, RZ Offset=12 Size=4
        Bar BarOp=0
        Imul32i R15, R1, 768
        IaddR R15, R15, R2
        IaddC R15, R15, c[0][0x110]
        Lds R16, R2 Size=4
        Stg R16, R15 Size=4
        Lds R16, R2 Offset=256 Size=4
        Stg R16, R15 Offset=256 Size=4
        Lds R16, R2 Offset=512 Size=4
        Stg R16, R15 Offset=512 Size=4
        Exit
)";

constexpr uint32_t SharedWordsPerGroup = 192;

ExecutionCase SharedAtomicsCase() {
    std::vector<uint32_t> constants(0x90, 0);
    std::vector<uint32_t> initial = {0,           0x7FFFFFFFu, 0x00000010u, 64,          0xFFFFFFFFu, 0x00000001u,
                                     0x5A5A5A5Au, 0xFFFFFFFFu, 0x80000000u, 0x11111111u, 0x22222222u, 0x33333333u,
                                     0x44444444u, 0x55555555u, 0x66666666u, 0x77777777u};
    std::copy(initial.begin(), initial.end(), constants.begin() + 0x80);
    std::vector<uint32_t> expected(Groups * SharedWordsPerGroup, 0);
    for (uint32_t g = 0; g < Groups; ++g) {
        Folds folds = Fold(g * Threads, Threads,
                           {.MinU = initial[7], .MinS = Signed(initial[1]), .MaxU = initial[2],
                            .MaxS = Signed(initial[8]), .Xor = initial[6]});
        uint32_t* out = expected.data() + g * SharedWordsPerGroup;
        std::copy(initial.begin(), initial.end(), out);
        out[0] = initial[0] + Threads;
        out[1] = static_cast<uint32_t>(folds.MinS);
        out[2] = folds.MaxU;
        out[3] = 0;
        out[4] = initial[4] & AndAll;
        out[5] = initial[5] | OrAll;
        out[6] = folds.Xor;
        out[7] = folds.MinU;
        out[8] = static_cast<uint32_t>(folds.MaxS);
        std::fill(out + 16, out + 16 + Threads, 1u);
        std::fill(out + 80, out + 80 + Threads + 1, 1u);
    }
    ExecutionCase c;
    c.Name = "shared_atomics";
    c.Job = {{"local", {Threads, 1, 1}}, {"shared", 1024}};
    c.Code = MaxwellCode(SharedAtomics);
    c.Inputs.ConstantBuffers = {{.Slot = 0, .Words = constants}};
    c.Inputs.StorageBuffers = {{.CbSlot = 0,
                                .CbOffset = 0x44,
                                .Initial = std::vector<uint32_t>(expected.size(), 0xFFFFFFFFu),
                                .Expected = expected}};
    c.Inputs.Grid = {Groups, 1, 1};
    return c;
}

// A histogram over 32 bins, as compute shaders build one: each of the 64
// threads of each of two workgroups reads its word of buffer c0[0x110]
// (addressed with LEA), adds 1 to the shared bin of its low five bits
// (ATOMS.ADD at a computed address), and after BAR.SYNC threads 0-31 add
// their group's bins to the global bins of buffer c0[0x120] (RED.ADD).
constexpr const char* Histogram = R"(
        S2r R0 SReg=33
        S2r R1 SReg=37
        IsetpI P0, PT, R0, 32, PT IComp=1
        ShlI R2, R0, 2
        @P0 Sts RZ, R2 Size=4
        Bar BarOp=0
        IscaddR R3, R1, R0 ShiftAmount=6
        LeaC R4, PT, R3, c[0][0x110] ShiftAmount=2
        Ldg R5, R4 Size=4
        Lop32i R5, R5, 31
        ShlI R5, R5, 2
        Mov32i R6, 1
        Atoms RZ, R5, R6 Op=0 Size=0
        Bar BarOp=0
        @!P0 Exit
        Lds R7, R2 Size=4
        IaddC R8, R2, c[0][0x120]
        Red Dest=R7 SrcA=R8 Op=0 Size=0
        Exit
)";

ExecutionCase HistogramCase() {
    std::vector<uint32_t> input = Cases::Pattern(Threads * Groups, 9);
    std::vector<uint32_t> bins(32, 0);
    for (uint32_t word : input) {
        ++bins[word & 31];
    }
    // The global bins start at 1000 + bin, so the groups' counts add to them.
    std::vector<uint32_t> initial(32);
    for (uint32_t i = 0; i < 32; ++i) {
        initial[i] = 1000 + i;
        bins[i] += initial[i];
    }
    ExecutionCase c;
    c.Name = "histogram";
    c.Job = {{"local", {Threads, 1, 1}}, {"shared", 128}};
    c.Code = MaxwellCode(Histogram);
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 0x44, .Initial = input},
                               {.CbSlot = 0, .CbOffset = 0x48, .Initial = initial, .Expected = bins}};
    c.Inputs.Grid = {Groups, 1, 1};
    return c;
}

// Compare-and-swap (ATOM.CAS, ATOMS.CAS) is one of the forms the translator
// deliberately leaves untranslated, so it has no case here.
std::vector<ExecutionCase> AtomicCases() {
    return {
        GlobalAtomicsCase("global_atomics", std::nullopt, std::nullopt),
        // Buffers 0x74 bytes past a 256-byte boundary.
        GlobalAtomicsCase("global_atomics_unaligned", 0x3'0000'0174ull, 256),
        GlobalExchangeCase(),
        SharedAtomicsCase(),
        HistogramCase(),
    };
}

} // namespace

BRIMCAST_EXECUTION_CASES(Atomic, AtomicCases);

} // namespace TestSupport::Vulkan
