// Translated Maxwell compute shaders that move data through memory: global
// loads and stores of every size through storage buffers whose addresses the
// shader reads from constant buffer 0 (buffers bound at their own address
// and, with "sbuf_align", at an address below it), constant-buffer reads,
// local arrays, and shared memory across a workgroup's barrier.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Execution/Cases/CaseSupport.h"
#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Vulkan {
namespace {

using Cases::ByteBuffer;
using Cases::Pattern;
using Cases::SignExtend;
using Cases::Unalign;

// Every size of global load and store, eight threads each moving one element
// of every form. Buffer a (c0[0x110]) is read, buffer b (c0[0x120]) written:
//   b words  0- 7: B32 copies of a[t]
//   b words  8-23: B64 copies of a's doublewords
//   b words 24-55: B128 copies of a's quadwords
//   b words 56-63: U8 loads from byte 5t+1 of a, 64-71 the S8 loads
//   b words 72-79: U16 loads from byte 6t of a, 80-87 the S16 loads
//   b words 88-91: U8 stores into byte 2t+1, 92-95 S8 stores into byte 2t
//   b words 96-103: U16 stores into byte 4t+2, 104-111 S16 stores into 4t
//   b words 112-119: B32 copies of a[t] through negative offsets
//   b words 120-151: copies of a's quadwords loaded with the second 128-bit
//   size (7)
//   b words 152-159: written by threads 4-7 only: 0x777, which a load
//   guarded to threads 0-3 leaves alone; 160-167: a[t] by threads 0-3 only
// The narrow stores share words between threads, so a store that does not
// keep its neighbours' bytes, or is not atomic, loses them.
constexpr const char* GlobalSizes = R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IaddC R2, R1, c[0][0x110] WriteCC=1
        IaddC R3, RZ, c[0][0x114] X=1
        IaddC R8, R1, c[0][0x120] WriteCC=1
        IaddC R9, RZ, c[0][0x124] X=1
        Ldg R4, R2 Size=4 E=1
        Stg R4, R8 Size=4 E=1
        ShlI R1, R0, 3
        IaddC R2, R1, c[0][0x110]
        IaddC R8, R1, c[0][0x120]
        Ldg R4, R2 Size=5
        Stg R4, R8 Offset=32 Size=5
        ShlI R1, R0, 4
        IaddC R2, R1, c[0][0x110] WriteCC=1
        IaddC R3, RZ, c[0][0x114] X=1
        IaddC R8, R1, c[0][0x120] WriteCC=1
        IaddC R9, RZ, c[0][0x124] X=1
        Ldg R4, R2 Size=6 E=1
        Stg R4, R8 Offset=96 Size=6 E=1
        ShlI R1, R0, 2
        IaddR R1, R1, R0
        IaddC R2, R1, c[0][0x110]
        Ldg R4, R2 Offset=1 Size=0
        Ldg R5, R2 Offset=1 Size=1
        ShlI R1, R0, 2
        IaddC R8, R1, c[0][0x120]
        Stg R4, R8 Offset=224 Size=4
        Stg R5, R8 Offset=256 Size=4
        ShlI R1, R0, 1
        IaddR R1, R1, R0
        ShlI R1, R1, 1
        IaddC R2, R1, c[0][0x110]
        Ldg R4, R2 Size=2
        Ldg R5, R2 Size=3
        Stg R4, R8 Offset=288 Size=4
        Stg R5, R8 Offset=320 Size=4
        ShlI R6, R0, 4
        IaddR R6, R6, R0
        Iadd32i R6, R6, 0x12345680
        ShlI R1, R0, 1
        IaddC R8, R1, c[0][0x120]
        Stg R6, R8 Offset=353 Size=0
        Stg R6, R8 Offset=368 Size=1
        ShlI R1, R0, 2
        IaddC R8, R1, c[0][0x120]
        Stg R6, R8 Offset=386 Size=2
        Stg R6, R8 Offset=416 Size=3
        Iadd32i R9, R1, 8
        IaddC R2, R9, c[0][0x110]
        Ldg R4, R2 Offset=-8 Size=4
        Iadd32i R9, R1, 452
        IaddC R8, R9, c[0][0x120]
        Stg R4, R8 Offset=-4 Size=4
        ShlI R1, R0, 4
        IaddC R2, R1, c[0][0x110]
        IaddC R8, R1, c[0][0x120]
        Ldg R4, R2 Size=7
        Stg R4, R8 Offset=480 Size=6
        ShlI R1, R0, 2
        IaddC R2, R1, c[0][0x110]
        IaddC R8, R1, c[0][0x120]
        IsetpI P0, PT, R0, 4, PT IComp=1
        Mov32i R4, 0x777
        @P0 Ldg R4, R2 Size=4
        @!P0 Stg R4, R8 Offset=608 Size=4
        @P0 Stg R4, R8 Offset=640 Size=4
        Exit
)";

constexpr uint32_t GlobalThreads = 8;
constexpr std::size_t GlobalInputWords = 64;
constexpr std::size_t GlobalOutputWords = 168;

std::vector<uint32_t> GlobalSizesExpected(const std::vector<uint32_t>& input, const std::vector<uint32_t>& initial) {
    ByteBuffer a(input);
    ByteBuffer b(initial);
    for (uint32_t t = 0; t < GlobalThreads; ++t) {
        b.SetWord(4 * t, a.Word(4 * t));
        for (uint32_t i = 0; i < 2; ++i) {
            b.SetWord(32 + 8 * t + 4 * i, a.Word(8 * t + 4 * i));
        }
        for (uint32_t i = 0; i < 4; ++i) {
            b.SetWord(96 + 16 * t + 4 * i, a.Word(16 * t + 4 * i));
        }
        b.SetWord(224 + 4 * t, a.Byte(5 * t + 1));
        b.SetWord(256 + 4 * t, SignExtend(a.Byte(5 * t + 1), 8));
        b.SetWord(288 + 4 * t, a.Half(6 * t));
        b.SetWord(320 + 4 * t, SignExtend(a.Half(6 * t), 16));
        uint32_t value = 0x12345680u + 17 * t;
        b.SetByte(353 + 2 * t, value);
        b.SetByte(368 + 2 * t, value);
        b.SetHalf(386 + 4 * t, value);
        b.SetHalf(416 + 4 * t, value);
        b.SetWord(448 + 4 * t, a.Word(4 * t));
        for (uint32_t i = 0; i < 4; ++i) {
            b.SetWord(480 + 16 * t + 4 * i, a.Word(16 * t + 4 * i));
        }
        if (t < 4) {
            b.SetWord(640 + 4 * t, a.Word(4 * t));
        } else {
            b.SetWord(608 + 4 * t, 0x777);
        }
    }
    return b.Words();
}

// The global-sizes shader at the host's own buffer addresses or, with an
// alignment, at `address` and the one above it, bound as unaligned storage
// buffers: from the address rounded down, so the words the shader addresses
// start `address % alignment` bytes into the bound range.
ExecutionCase GlobalSizesCase(std::string name, std::optional<uint64_t> address, std::optional<int32_t> alignment) {
    ExecutionCase c;
    c.Name = std::move(name);
    c.Job = {{"local", {GlobalThreads, 1, 1}}};
    c.Code = MaxwellCode(GlobalSizes);
    std::vector<uint32_t> input = Pattern(GlobalInputWords, 1);
    std::vector<uint32_t> initial = Pattern(GlobalOutputWords, 2);
    std::vector<uint32_t> expected = GlobalSizesExpected(input, initial);
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 0x44, .Initial = input},
                               {.CbSlot = 0, .CbOffset = 0x48, .Initial = initial, .Expected = expected}};
    if (alignment.has_value()) {
        Unalign(c, *address, *alignment);
    }
    return c;
}

// Threads that reach loads and stores with the address of either of two
// buffers: even threads take buffer a (c0[0x110]), odd ones buffer b
// (c0[0x120]), chosen on the two sides of an if/else, so no single base
// address reaches the accesses and the translated code must find the buffer
// from the 64-bit address at run time, by the addresses and sizes in c0
// (the whole address: the buffers lie above 4 GiB). Thread t copies word t
// of its buffer to word t of buffer c (c0[0x130]) and the word's high
// halfword, as S16, to word 16 + t; then it stores the word back plus 0x100,
// and 0x5A + t into its top byte (U8), and adds 0x10000 to it atomically,
// copying the old value to word 32 + t.
constexpr const char* GlobalTwoBases = R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        Lop32i R2, R0, 1
        IsetpI P0, PT, R2, 0, PT IComp=5
        Ssy join
        @P0 Bra odd
        IaddC R4, R1, c[0][0x110] WriteCC=1
        IaddC R5, RZ, c[0][0x114] X=1
        Sync
    odd:
        IaddC R4, R1, c[0][0x120] WriteCC=1
        IaddC R5, RZ, c[0][0x124] X=1
        Sync
    join:
        Ldg R6, R4 Size=4 E=1
        Ldg R7, R4 Offset=2 Size=3 E=1
        IaddC R8, R1, c[0][0x130]
        Stg R6, R8 Size=4
        Stg R7, R8 Offset=64 Size=4
        Iadd32i R6, R6, 0x100
        Stg R6, R4 Size=4 E=1
        Iadd32i R6, R0, 0x5A
        Stg R6, R4 Offset=3 Size=0 E=1
        Mov32i R9, 0x10000
        Atom R10, R4, R9 Op=0 Size=0 E=1
        Stg R10, R8 Offset=128 Size=4
        Exit
)";

constexpr uint32_t TwoBasesThreads = 16;

ExecutionCase GlobalTwoBasesCase(std::string name, std::optional<uint64_t> address,
                                 std::optional<int32_t> alignment) {
    std::vector<uint32_t> a = Pattern(TwoBasesThreads, 4);
    std::vector<uint32_t> b = Pattern(TwoBasesThreads, 5);
    std::vector<uint32_t> aAfter = a;
    std::vector<uint32_t> bAfter = b;
    std::vector<uint32_t> copies(3 * TwoBasesThreads);
    for (uint32_t t = 0; t < TwoBasesThreads; ++t) {
        std::vector<uint32_t>& after = t % 2 == 0 ? aAfter : bAfter;
        copies[t] = after[t];
        copies[TwoBasesThreads + t] = SignExtend(after[t] >> 16, 16);
        after[t] = ((after[t] + 0x100) & 0x00FFFFFFu) | (0x5A + t) << 24;
        copies[2 * TwoBasesThreads + t] = after[t];
        after[t] += 0x10000;
    }
    ExecutionCase c;
    c.Name = std::move(name);
    c.Job = {{"local", {TwoBasesThreads, 1, 1}}};
    c.Code = MaxwellCode(GlobalTwoBases);
    c.Inputs.StorageBuffers = {
        {.CbSlot = 0, .CbOffset = 0x44, .Initial = a, .Expected = aAfter},
        {.CbSlot = 0, .CbOffset = 0x48, .Initial = b, .Expected = bAfter},
        {.CbSlot = 0,
         .CbOffset = 0x4C,
         .Initial = std::vector<uint32_t>(copies.size(), 0xFFFFFFFFu),
         .Expected = copies},
    };
    if (alignment.has_value()) {
        Unalign(c, *address, *alignment);
    }
    return c;
}

// A loop that walks a 64-bit pointer through eight words of buffer a
// (c0[0x110]) per thread, adding the carry into the high word as it goes:
// thread t sums words 8t to 8t + 7 into word t of buffer b (c0[0x120]) and
// doubles each word in place. The loop's address is its own previous value
// plus 4, so the buffer is found at run time from the address.
constexpr const char* GlobalPointerLoop = R"(
        S2r R0 SReg=33
        ShlI R1, R0, 5
        IaddC R2, R1, c[0][0x110] WriteCC=1
        IaddC R3, RZ, c[0][0x114] X=1
        Mov32i R4, 0
        Mov32i R5, 8
    loop:
        Ldg R6, R2 Size=4 E=1
        IaddR R4, R4, R6
        ShlI R6, R6, 1
        Stg R6, R2 Size=4 E=1
        Iadd32i R2, R2, 4 WriteCC=1
        Iadd32i R3, R3, 0 X=1
        Iadd32i R5, R5, -1
        IsetpI P0, PT, R5, 0, PT IComp=5
        @P0 Bra loop
        ShlI R7, R0, 2
        IaddC R8, R7, c[0][0x120]
        Stg R4, R8 Size=4
        Exit
)";

constexpr uint32_t PointerLoopThreads = 16;

ExecutionCase GlobalPointerLoopCase() {
    std::vector<uint32_t> a = Pattern(8 * PointerLoopThreads, 6);
    std::vector<uint32_t> doubled(a.size());
    std::vector<uint32_t> sums(PointerLoopThreads, 0);
    for (uint32_t i = 0; i < a.size(); ++i) {
        sums[i / 8] += a[i];
        doubled[i] = a[i] << 1;
    }
    ExecutionCase c;
    c.Name = "global_pointer_loop";
    c.Job = {{"local", {PointerLoopThreads, 1, 1}}};
    c.Code = MaxwellCode(GlobalPointerLoop);
    c.Inputs.StorageBuffers = {
        {.CbSlot = 0, .CbOffset = 0x44, .Initial = a, .Expected = doubled},
        {.CbSlot = 0,
         .CbOffset = 0x48,
         .Initial = std::vector<uint32_t>(PointerLoopThreads, 0xFFFFFFFFu),
         .Expected = sums},
    };
    return c;
}

// Thread t (eight of them) reads constant buffers 3 and 0 and writes buffer
// c0[0x110]:
//   words  0- 7: c3 word 2 + t (IADD with an immediate-offset operand)
//   words  8-15: LDC c3 at register offset 4t + 0x20: c3 word 8 + t
//   words 16-31: LDC.64 at 8t + 0x40: c3 words 16 + 2t and 17 + 2t
//   words 32-39: LDC.U8 of c3 byte 0x80 + 3t, 40-47 LDC.S8 of it
//   words 48-55: LDC.U16 of c3 byte 0xA0 + 2t, 56-63 LDC.S16 of it
//   words 64-71: LDC c0 at 4t + 0x204 with offset -4: c0 word 0x80 + t
//   words 72-79: c0 word 0x88 (MOV from constant buffer)
constexpr const char* ConstantReads = R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IaddC R20, R1, c[0][0x110]
        IaddC R2, R0, c[3][0x8]
        Stg R2, R20 Size=4
        Ldc R3, R1 Slot=3 Offset=0x20 Size=4
        Stg R3, R20 Offset=32 Size=4
        ShlI R4, R0, 3
        Ldc R6, R4 Slot=3 Offset=0x40 Size=5
        IaddC R21, R4, c[0][0x110]
        Stg R6, R21 Offset=64 Size=5
        IscaddR R8, R0, R0 ShiftAmount=1
        Ldc R9, R8 Slot=3 Offset=0x80 Size=0
        Ldc R10, R8 Slot=3 Offset=0x80 Size=1
        Stg R9, R20 Offset=128 Size=4
        Stg R10, R20 Offset=160 Size=4
        ShlI R11, R0, 1
        Ldc R12, R11 Slot=3 Offset=0xA0 Size=2
        Ldc R13, R11 Slot=3 Offset=0xA0 Size=3
        Stg R12, R20 Offset=192 Size=4
        Stg R13, R20 Offset=224 Size=4
        Iadd32i R14, R1, 0x204
        Ldc R15, R14 Slot=0 Offset=-4 Size=4
        Stg R15, R20 Offset=256 Size=4
        MovC R16, c[0][0x220]
        Stg R16, R20 Offset=288 Size=4
        Exit
)";

constexpr uint32_t ConstantThreads = 8;

ExecutionCase ConstantReadsCase() {
    std::vector<uint32_t> c3 = Pattern(64, 7);
    std::vector<uint32_t> c0(0x90, 0);
    std::vector<uint32_t> user = Pattern(16, 8);
    std::copy(user.begin(), user.end(), c0.begin() + 0x80);
    ByteBuffer bytes(c3);
    std::vector<uint32_t> expected(80);
    for (uint32_t t = 0; t < ConstantThreads; ++t) {
        expected[t] = c3[2] + t;
        expected[8 + t] = c3[8 + t];
        expected[16 + 2 * t] = c3[16 + 2 * t];
        expected[17 + 2 * t] = c3[17 + 2 * t];
        expected[32 + t] = bytes.Byte(0x80 + 3 * t);
        expected[40 + t] = SignExtend(bytes.Byte(0x80 + 3 * t), 8);
        expected[48 + t] = bytes.Half(0xA0 + 2 * t);
        expected[56 + t] = SignExtend(bytes.Half(0xA0 + 2 * t), 16);
        expected[64 + t] = c0[0x80 + t];
        expected[72 + t] = c0[0x88];
    }
    ExecutionCase c;
    c.Name = "constant_reads";
    c.Job = {{"local", {ConstantThreads, 1, 1}}};
    c.Code = MaxwellCode(ConstantReads);
    c.Inputs.ConstantBuffers = {{.Slot = 0, .Words = c0}, {.Slot = 3, .Words = c3}};
    c.Inputs.StorageBuffers = {{.CbSlot = 0,
                                .CbOffset = 0x44,
                                .Initial = std::vector<uint32_t>(expected.size(), 0xFFFFFFFFu),
                                .Expected = expected}};
    return c;
}

// A local array of sixteen words per thread (t, sixteen threads), written and
// read back through every size, at constant and at computed addresses:
//   local words 0-3: 16t + 0 .. 3;  4, 5: ~t and t << 8 (STL.64)
//   words 6, 7: 0xAAAAAAAA, then byte 25 := 0x80 + t (STL.U8) and
//   halfword 30 := 0xFFF0 + t (STL.S16), read-modify-writes of words 6 and 7
//   words 8-11: 0 (STL.128), then word 8 + t % 4 := 0x777 + t
// Each thread writes 16 words from word 16t of buffer c0[0x110]:
//   0: local word t % 4;  1, 2: LDL.64 of words 4, 5
//   3: LDL.S8 and 4: LDL.U8 of byte 25;  5: LDL.U16 and 6: LDL.S16 of byte 30
//   7-10: LDL.128 of words 0-3;  11: word 6;  12-15: LDL.128 of words 8-11
constexpr const char* LocalArray = R"(
        S2r R0 SReg=33
        ShlI R1, R0, 4
        Stl R1, RZ Size=4
        Iadd32i R2, R1, 1
        Stl R2, RZ Offset=4 Size=4
        Iadd32i R2, R1, 2
        Stl R2, RZ Offset=8 Size=4
        Iadd32i R2, R1, 3
        Stl R2, RZ Offset=12 Size=4
        Lop32i R4, R0, 0xFFFFFFFF LogicOp=2
        ShlI R5, R0, 8
        Stl R4, RZ Offset=16 Size=5
        Mov32i R6, 0xAAAAAAAA
        Stl R6, RZ Offset=24 Size=4
        Stl R6, RZ Offset=28 Size=4
        Iadd32i R6, R0, 0x12345680
        Stl R6, RZ Offset=25 Size=0
        Iadd32i R6, R0, 0x5678FFF0
        Stl R6, RZ Offset=30 Size=3
        Stl RZ, RZ Offset=32 Size=6
        Lop32i R7, R0, 3
        ShlI R7, R7, 2
        Iadd32i R6, R0, 0x777
        Stl R6, R7 Offset=32 Size=4
        Ldl R8, R7 Size=4
        Ldl R9, RZ Offset=16 Size=5
        Ldl R11, RZ Offset=25 Size=1
        Ldl R12, RZ Offset=25 Size=0
        Ldl R13, RZ Offset=30 Size=2
        Ldl R14, RZ Offset=30 Size=3
        Ldl R16, RZ Size=6
        Ldl R20, RZ Offset=24 Size=4
        Ldl R24, RZ Offset=32 Size=6
        ShlI R2, R0, 6
        IaddC R2, R2, c[0][0x110]
        Stg R8, R2 Size=4
        Stg R9, R2 Offset=4 Size=4
        Stg R10, R2 Offset=8 Size=4
        Stg R11, R2 Offset=12 Size=4
        Stg R12, R2 Offset=16 Size=4
        Stg R13, R2 Offset=20 Size=4
        Stg R14, R2 Offset=24 Size=4
        Stg R16, R2 Offset=28 Size=4
        Stg R17, R2 Offset=32 Size=4
        Stg R18, R2 Offset=36 Size=4
        Stg R19, R2 Offset=40 Size=4
        Stg R20, R2 Offset=44 Size=4
        Stg R24, R2 Offset=48 Size=6
        Exit
)";

constexpr uint32_t LocalThreads = 16;

ExecutionCase LocalArrayCase() {
    std::vector<uint32_t> expected(16 * LocalThreads);
    for (uint32_t t = 0; t < LocalThreads; ++t) {
        ByteBuffer local(std::vector<uint32_t>(12, 0));
        for (uint32_t i = 0; i < 4; ++i) {
            local.SetWord(4 * i, 16 * t + i);
        }
        local.SetWord(16, ~t);
        local.SetWord(20, t << 8);
        local.SetWord(24, 0xAAAAAAAAu);
        local.SetWord(28, 0xAAAAAAAAu);
        local.SetByte(25, 0x12345680u + t);
        local.SetHalf(30, 0x5678FFF0u + t);
        local.SetWord(32 + 4 * (t % 4), 0x777 + t);
        uint32_t* out = expected.data() + 16 * t;
        out[0] = local.Word(4 * (t % 4));
        out[1] = local.Word(16);
        out[2] = local.Word(20);
        out[3] = SignExtend(local.Byte(25), 8);
        out[4] = local.Byte(25);
        out[5] = local.Half(30);
        out[6] = SignExtend(local.Half(30), 16);
        for (uint32_t i = 0; i < 4; ++i) {
            out[7 + i] = local.Word(4 * i);
            out[12 + i] = local.Word(32 + 4 * i);
        }
        out[11] = local.Word(24);
    }
    ExecutionCase c;
    c.Name = "local_array";
    c.Job = {{"local", {LocalThreads, 1, 1}}};
    c.Code = MaxwellCode(LocalArray);
    c.Inputs.StorageBuffers = {{.CbSlot = 0,
                                .CbOffset = 0x44,
                                .Initial = std::vector<uint32_t>(expected.size(), 0xFFFFFFFFu),
                                .Expected = expected}};
    return c;
}

// Two workgroups of 64 threads share memory within their group: every thread
// stores a word, a byte, a halfword, a doubleword and a quadword of its own,
// BAR.SYNC, and then loads those of a neighbour. Thread t of group g (R0, R1)
// writes to buffer c0[0x110], from word 576g:
//   words   0- 63: the B32 word of thread (t + 1) % 64
//   words  64-127: the byte of thread (t + 1) % 64, loaded as S8
//   words 128-191: the halfword of thread (t + 3) % 64, loaded as U16
//   words 192-319: the doubleword of thread (t + 5) % 64
//   words 320-575: the quadword of thread (t + 7) % 64
// Bytes and halfwords of neighbouring threads share words, so a narrow store
// that is not atomic, or does not keep the other bytes, loses them.
constexpr const char* SharedNeighbours = R"(
        S2r R0 SReg=33
        S2r R1 SReg=37
        ShlI R2, R1, 16
        IscaddR R3, R0, R0 ShiftAmount=1
        IaddR R2, R2, R3
        Iadd32i R2, R2, 1
        ShlI R4, R0, 2
        Sts R2, R4 Size=4
        IaddR R5, R0, R1
        Iadd32i R5, R5, 0xABCD70
        Sts R5, R0 Offset=256 Size=0
        IscaddR R5, R0, R1 ShiftAmount=1
        IaddR R5, R5, R0
        Iadd32i R5, R5, 0x12347FF0
        ShlI R6, R0, 1
        Sts R5, R6 Offset=384 Size=3
        IaddR R12, R2, RZ
        Lop32i R13, R2, 0xFFFFFFFF LogicOp=2
        ShlI R6, R0, 3
        Sts R12, R6 Offset=512 Size=5
        ShlI R6, R0, 4
        IaddR R14, R0, RZ
        IaddR R15, R1, RZ
        Sts R12, R6 Offset=1024 Size=6
        Bar BarOp=0
        ShlI R7, R1, 11
        ShlI R8, R1, 8
        IaddR R7, R7, R8
        ShlI R8, R0, 2
        IaddR R9, R7, R8
        IaddC R9, R9, c[0][0x110]
        Iadd32i R10, R0, 1
        Lop32i R10, R10, 63
        ShlI R11, R10, 2
        Lds R12, R11 Size=4
        Stg R12, R9 Size=4
        Lds R12, R10 Offset=256 Size=1
        Stg R12, R9 Offset=256 Size=4
        Iadd32i R10, R0, 3
        Lop32i R10, R10, 63
        ShlI R11, R10, 1
        Lds R12, R11 Offset=384 Size=2
        Stg R12, R9 Offset=512 Size=4
        Iadd32i R10, R0, 5
        Lop32i R10, R10, 63
        ShlI R11, R10, 3
        Lds R12, R11 Offset=512 Size=5
        ShlI R8, R0, 3
        IaddR R9, R7, R8
        IaddC R9, R9, c[0][0x110]
        Stg R12, R9 Offset=768 Size=5
        Iadd32i R10, R0, 7
        Lop32i R10, R10, 63
        ShlI R11, R10, 4
        Lds R12, R11 Offset=1024 Size=6
        ShlI R8, R0, 4
        IaddR R9, R7, R8
        IaddC R9, R9, c[0][0x110]
        Stg R12, R9 Offset=1280 Size=6
        Exit
)";

constexpr uint32_t SharedThreads = 64;
constexpr uint32_t SharedGroups = 2;
constexpr uint32_t SharedWordsPerGroup = 576;

ExecutionCase SharedNeighboursCase() {
    std::vector<uint32_t> expected(SharedGroups * SharedWordsPerGroup);
    for (uint32_t g = 0; g < SharedGroups; ++g) {
        auto word = [g](uint32_t t) { return (g << 16) + 3 * t + 1; };
        auto byte = [g](uint32_t t) { return (t + g + 0x70u) & 0xFFu; };
        auto half = [g](uint32_t t) { return (3 * t + g + 0x7FF0u) & 0xFFFFu; };
        uint32_t* out = expected.data() + g * SharedWordsPerGroup;
        for (uint32_t t = 0; t < SharedThreads; ++t) {
            out[t] = word((t + 1) % SharedThreads);
            out[64 + t] = SignExtend(byte((t + 1) % SharedThreads), 8);
            out[128 + t] = half((t + 3) % SharedThreads);
            uint32_t pair = (t + 5) % SharedThreads;
            out[192 + 2 * t] = word(pair);
            out[193 + 2 * t] = ~word(pair);
            uint32_t quad = (t + 7) % SharedThreads;
            out[320 + 4 * t] = word(quad);
            out[321 + 4 * t] = ~word(quad);
            out[322 + 4 * t] = quad;
            out[323 + 4 * t] = g;
        }
    }
    ExecutionCase c;
    c.Name = "shared_neighbours";
    c.Job = {{"local", {SharedThreads, 1, 1}}, {"shared", 2048}};
    c.Code = MaxwellCode(SharedNeighbours);
    c.Inputs.StorageBuffers = {{.CbSlot = 0,
                                .CbOffset = 0x44,
                                .Initial = std::vector<uint32_t>(expected.size(), 0xFFFFFFFFu),
                                .Expected = expected}};
    c.Inputs.Grid = {SharedGroups, 1, 1};
    return c;
}

// An 8 x 8 workgroup (two of them) transposing through shared memory of the
// default size (the job gives none): invocation (x, y) stores the word of
// buffer c0[0x110] at its own position into shared word 8y + x, BAR.SYNC,
// and writes shared word 8x + y to its position of buffer c0[0x120].
constexpr const char* Transpose = R"(
        S2r R0 SReg=33
        S2r R1 SReg=34
        S2r R2 SReg=37
        IscaddR R3, R1, R0 ShiftAmount=3
        IscaddR R4, R2, R3 ShiftAmount=6
        ShlI R4, R4, 2
        IaddC R5, R4, c[0][0x110]
        Ldg R6, R5 Size=4
        ShlI R7, R3, 2
        Sts R6, R7 Size=4
        Bar BarOp=0
        IscaddR R8, R0, R1 ShiftAmount=3
        ShlI R8, R8, 2
        Lds R9, R8 Size=4
        IaddC R10, R4, c[0][0x120]
        Stg R9, R10 Size=4
        Exit
)";

ExecutionCase TransposeCase() {
    constexpr uint32_t side = 8;
    constexpr uint32_t groups = 2;
    std::vector<uint32_t> input = Pattern(side * side * groups, 10);
    std::vector<uint32_t> expected(input.size());
    for (uint32_t g = 0; g < groups; ++g) {
        for (uint32_t y = 0; y < side; ++y) {
            for (uint32_t x = 0; x < side; ++x) {
                expected[g * side * side + y * side + x] = input[g * side * side + x * side + y];
            }
        }
    }
    ExecutionCase c;
    c.Name = "shared_transpose";
    c.Job = {{"local", {side, side, 1}}};
    c.Code = MaxwellCode(Transpose);
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 0x44, .Initial = input},
                               {.CbSlot = 0,
                                .CbOffset = 0x48,
                                .Initial = std::vector<uint32_t>(expected.size(), 0xFFFFFFFFu),
                                .Expected = expected}};
    c.Inputs.Grid = {groups, 1, 1};
    return c;
}

std::vector<ExecutionCase> MemoryCases() {
    return {
        GlobalSizesCase("global_sizes", std::nullopt, std::nullopt),
        // The host's alignment is 64 and the buffers start 0x24 bytes past an
        // aligned address, not even 16-byte aligned.
        GlobalSizesCase("global_sizes_unaligned", 0x2'0000'0024ull, 64),
        GlobalTwoBasesCase("global_two_bases", std::nullopt, std::nullopt),
        GlobalTwoBasesCase("global_two_bases_unaligned", 0x2'0000'0048ull, 128),
        GlobalPointerLoopCase(),
        ConstantReadsCase(),
        LocalArrayCase(),
        SharedNeighboursCase(),
        TransposeCase(),
    };
}

} // namespace

BRIMCAST_EXECUTION_CASES(Memory, MemoryCases);

} // namespace TestSupport::Vulkan
