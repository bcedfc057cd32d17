// Translated Maxwell compute shaders whose global addresses reach their base
// address in less direct ways: a base added before the offset, a base kept
// in shared or local memory and read back, either of two bases chosen by a
// guard (a range test against both at run time, with 64-bit addresses), and
// an address with no base at all, whose loads read 0.

#include <cstdint>
#include <vector>

#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Vulkan {
namespace {

constexpr uint32_t Threads = 8;
constexpr std::size_t SourceWords = 32;
constexpr std::size_t ResultWords = 72;

// Buffers a (c0[0x110]) and c (c0[0x130]) are read, b (c0[0x120]) written;
// thread t, with R1 = 4t and R8 the address of b[t]:
//   b[t]      = a[t], the base first in the add
//   b[16 + t] = a[t + 1], through a base stored to shared memory and loaded
//   b[32 + t] = a[8], through a base stored to local memory and loaded
//   b[48 + t] = a[t] for t < 4, else c[t], by a 64-bit address from either
//               base; the same address then stores 0x100 + t at word 16 + t
//               of a (t < 4) or of c (t >= 4)
//   b[64 + t] = 0, a load from address 4t, which has no base
constexpr const char* GlobalAddresses = R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IaddC R8, R1, c[0][0x120]
        MovC R3, c[0][0x110]
        IaddR R2, R3, R1
        Ldg R4, R2 Size=4
        Stg R4, R8 Size=4
        ShlI R5, R0, 3
        IaddC R2, R1, c[0][0x110]
        Sts R2, R5 Size=4 Offset=8
        Lds R3, R5 Size=4 Offset=8
        Ldg R4, R3 Size=4 Offset=4
        Stg R4, R8 Size=4 Offset=0x40
        MovC R2, c[0][0x110]
        Stl R2, RZ Size=4 Offset=0x10
        Ldl R3, RZ Size=4 Offset=0x10
        Ldg R4, R3 Size=4 Offset=0x20
        Stg R4, R8 Size=4 Offset=0x80
        IsetpI P0, PT, R0, 4, PT IComp=1
        IaddC R2, R1, c[0][0x130] WriteCC=1
        IaddC R3, RZ, c[0][0x134] X=1
        @P0 IaddC R2, R1, c[0][0x110] WriteCC=1
        @P0 IaddC R3, RZ, c[0][0x114] X=1
        Ldg R4, R2 Size=4 E=1
        Stg R4, R8 Size=4 Offset=0xC0
        Iadd32i R6, R0, 0x100
        Stg R6, R2 Size=4 Offset=0x40 E=1
        Ldg R4, R1 Size=4
        Stg R4, R8 Size=4 Offset=0x100
        Exit
)";

// Words whose values differ from each other and from their indices.
std::vector<uint32_t> Pattern(std::size_t count, uint32_t seed) {
    std::vector<uint32_t> words(count);
    uint32_t state = seed;
    for (uint32_t& word : words) {
        state = state * 1664525u + 1013904223u;
        word = state;
    }
    return words;
}

ExecutionCase GlobalAddressesCase() {
    ExecutionCase c;
    c.Name = "global_addresses";
    c.Job = {{"local", {Threads, 1, 1}}, {"shared", 128}};
    c.Code = MaxwellCode(GlobalAddresses);
    const std::vector<uint32_t> a = Pattern(SourceWords, 11);
    const std::vector<uint32_t> cWords = Pattern(SourceWords, 12);
    const std::vector<uint32_t> b = Pattern(ResultWords, 13);
    std::vector<uint32_t> aAfter = a;
    std::vector<uint32_t> cAfter = cWords;
    std::vector<uint32_t> bAfter = b;
    for (uint32_t t = 0; t < Threads; ++t) {
        bAfter[t] = a[t];
        bAfter[16 + t] = a[t + 1];
        bAfter[32 + t] = a[8];
        bAfter[48 + t] = t < 4 ? a[t] : cWords[t];
        (t < 4 ? aAfter : cAfter)[16 + t] = 0x100 + t;
        bAfter[64 + t] = 0;
    }
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 0x44, .Initial = a, .Expected = aAfter},
                               {.CbSlot = 0, .CbOffset = 0x48, .Initial = b, .Expected = bAfter},
                               {.CbSlot = 0, .CbOffset = 0x4C, .Initial = cWords, .Expected = cAfter}};
    return c;
}

// A base moved on by two immediates, one added to the register and one in the
// load's offset, with and without a thread's offset before them:
//   b[t]      = a[10], from c0[0x110] + 0x20, then + 8
//   b[16 + t] = a[t + 10], from c0[0x110] + 4t + 0x20, then + 8
constexpr const char* StackedImmediates = R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IaddC R8, R1, c[0][0x120]
        MovC R2, c[0][0x110]
        Iadd32i R2, R2, 0x20
        Ldg R4, R2 Size=4 Offset=8
        Stg R4, R8 Size=4
        IaddC R3, R1, c[0][0x110]
        Iadd32i R3, R3, 0x20
        Ldg R5, R3 Size=4 Offset=8
        Stg R5, R8 Size=4 Offset=0x40
        Exit
)";

ExecutionCase StackedImmediatesCase() {
    ExecutionCase c;
    c.Name = "global_address_stacked_immediates";
    c.Job = {{"local", {Threads, 1, 1}}};
    c.Code = MaxwellCode(StackedImmediates);
    const std::vector<uint32_t> a = Pattern(SourceWords, 21);
    const std::vector<uint32_t> b = Pattern(SourceWords, 22);
    std::vector<uint32_t> bAfter = b;
    for (uint32_t t = 0; t < Threads; ++t) {
        bAfter[t] = a[10];
        bAfter[16 + t] = a[t + 10];
    }
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 0x44, .Initial = a, .Expected = a},
                               {.CbSlot = 0, .CbOffset = 0x48, .Initial = b, .Expected = bAfter}};
    return c;
}

std::vector<ExecutionCase> GlobalAddressCases() { return {GlobalAddressesCase(), StackedImmediatesCase()}; }

} // namespace

BRIMCAST_EXECUTION_CASES(GlobalAddress, GlobalAddressCases);

} // namespace TestSupport::Vulkan
