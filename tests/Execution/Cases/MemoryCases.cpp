// Translated Maxwell compute shaders that move data through global memory:
// loads and stores of every size through storage buffers whose addresses the
// shader reads from constant buffer 0, with buffers bound at their own
// address and, with "sbuf_align", at an address below it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Vulkan {
namespace {

// A storage buffer's contents as bytes, so that the narrow loads and stores
// of the reference read and write the way the instructions do.
class ByteBuffer {
public:
    explicit ByteBuffer(const std::vector<uint32_t>& words) : words_(words) {}

    uint32_t Byte(uint32_t offset) const { return (words_.at(offset / 4) >> (offset % 4 * 8)) & 0xFFu; }
    uint32_t Half(uint32_t offset) const { return Byte(offset) | Byte(offset + 1) << 8; }
    uint32_t Word(uint32_t offset) const { return words_.at(offset / 4); }

    void SetByte(uint32_t offset, uint32_t value) {
        uint32_t shift = offset % 4 * 8;
        uint32_t& word = words_.at(offset / 4);
        word = (word & ~(0xFFu << shift)) | (value & 0xFFu) << shift;
    }
    void SetHalf(uint32_t offset, uint32_t value) {
        SetByte(offset, value);
        SetByte(offset + 1, value >> 8);
    }
    void SetWord(uint32_t offset, uint32_t value) { words_.at(offset / 4) = value; }

    const std::vector<uint32_t>& Words() const { return words_; }

private:
    std::vector<uint32_t> words_;
};

uint32_t SignExtend(uint32_t value, int bits) {
    uint32_t sign = 1u << (bits - 1);
    return (value ^ sign) - sign;
}

// Words whose bytes run through both halves of the byte range, so that sign
// and zero extension differ.
std::vector<uint32_t> Pattern(std::size_t count, uint32_t seed) {
    std::vector<uint32_t> words(count);
    uint32_t state = seed;
    for (uint32_t& word : words) {
        state = state * 1664525u + 1013904223u;
        word = state;
    }
    return words;
}

// Every size of global load and store, eight threads each moving one element
// of every form. Buffer a (c0[0x110]) is read, buffer b (c0[0x120]) written:
//   b words  0- 7: B32 copies of a[t]
//   b words  8-23: B64 copies of a's doublewords
//   b words 24-55: B128 copies of a's quadwords
//   b words 56-63: U8 loads from byte 5t+1 of a, 64-71 the S8 loads
//   b words 72-79: U16 loads from byte 6t of a, 80-87 the S16 loads
//   b words 88-91: U8 stores into byte 2t+1, 92-95 S8 stores into byte 2t
//   b words 96-103: U16 stores into byte 4t+2, 104-111 S16 stores into 4t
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
        Exit
)";

constexpr uint32_t GlobalThreads = 8;
constexpr std::size_t GlobalInputWords = 64;
constexpr std::size_t GlobalOutputWords = 112;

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
    }
    return b.Words();
}

// The global-sizes shader with both buffers at `address` and the one above
// it; `alignment` set binds them the way unaligned storage buffers are bound,
// from the address rounded down, so the words the shader addresses start
// `address % alignment` bytes into the bound range.
ExecutionCase GlobalSizesCase(std::string name, std::optional<uint64_t> address, std::optional<int32_t> alignment) {
    ExecutionCase c;
    c.Name = std::move(name);
    c.Job = {{"local", {GlobalThreads, 1, 1}}};
    std::size_t lead = 0;
    if (alignment.has_value()) {
        c.Job["sbuf_align"] = *alignment;
        lead = static_cast<std::size_t>(*address % static_cast<uint64_t>(*alignment)) / 4;
    }
    c.Code = MaxwellCode(GlobalSizes);
    std::vector<uint32_t> input = Pattern(GlobalInputWords, 1);
    std::vector<uint32_t> initial = Pattern(GlobalOutputWords, 2);
    std::vector<uint32_t> expected = GlobalSizesExpected(input, initial);
    // Words before the addressed ones belong to the bound range too and must
    // stay as they were.
    std::vector<uint32_t> padding = Pattern(lead, 3);
    input.insert(input.begin(), padding.begin(), padding.end());
    initial.insert(initial.begin(), padding.begin(), padding.end());
    expected.insert(expected.begin(), padding.begin(), padding.end());
    std::optional<uint64_t> second;
    if (address.has_value()) {
        second = *address + 0x10000;
    }
    c.Inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 0x44, .Address = address, .Initial = input},
                               {.CbSlot = 0, .CbOffset = 0x48, .Address = second, .Initial = initial,
                                .Expected = expected}};
    return c;
}

std::vector<ExecutionCase> MemoryCases() {
    return {
        GlobalSizesCase("global_sizes", std::nullopt, std::nullopt),
        // The host's alignment is 64 and the buffers start 0x24 bytes past an
        // aligned address, not even 16-byte aligned.
        GlobalSizesCase("global_sizes_unaligned", 0x2'0000'0024ull, 64),
    };
}

} // namespace

BRIMCAST_EXECUTION_CASES(Memory, MemoryCases);

} // namespace TestSupport::Vulkan
