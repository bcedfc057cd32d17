#pragma once
// What the tables of translated execution cases share: reference models of
// memory, input patterns, and the binding of a case's storage buffers as
// unaligned ones.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Vulkan::Cases {

// A buffer's contents as bytes, so that the narrow loads and stores of a
// reference read and write the way the instructions do.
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

// The low `bits` bits of value, sign-extended (1 <= bits <= 32).
inline uint32_t SignExtend(uint32_t value, int bits) {
    uint32_t sign = 1u << (bits - 1);
    uint32_t low = bits == 32 ? value : value & ((sign << 1) - 1);
    return (low ^ sign) - sign;
}

// Words whose bytes run through both halves of the byte range, so that sign
// and zero extension differ; the same seed gives the same words.
inline std::vector<uint32_t> Pattern(std::size_t count, uint32_t seed) {
    std::vector<uint32_t> words(count);
    uint32_t state = seed;
    for (uint32_t& word : words) {
        state = state * 1664525u + 1013904223u;
        word = state;
    }
    return words;
}

// Binds the case's storage buffers as unaligned ones with the host alignment
// `alignment`: the first at `address`, each further one 64 KiB above the one
// before. Such a buffer is bound from its address rounded down to the
// alignment, so its words start `address % alignment` bytes into the bound
// range; the words before them are given a pattern that must stay as it is.
inline void Unalign(ExecutionCase& c, uint64_t address, int32_t alignment) {
    c.Job["sbuf_align"] = alignment;
    std::size_t lead = static_cast<std::size_t>(address % static_cast<uint64_t>(alignment)) / 4;
    std::vector<uint32_t> padding = Pattern(lead, 3);
    for (std::size_t i = 0; i < c.Inputs.StorageBuffers.size(); ++i) {
        StorageBufferInput& buffer = c.Inputs.StorageBuffers[i];
        std::vector<uint32_t> expected = buffer.Expected.value_or(buffer.Initial);
        buffer.Initial.insert(buffer.Initial.begin(), padding.begin(), padding.end());
        expected.insert(expected.begin(), padding.begin(), padding.end());
        buffer.Expected = expected;
        buffer.Address = address + 0x10000 * i;
    }
}

} // namespace TestSupport::Vulkan::Cases
