#pragma once
// Little-endian writer over a growable byte buffer: the form in which a module
// and each of its instructions are serialised.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Spv::Generator {

class BinaryWriter {
public:
    explicit BinaryWriter(std::vector<uint8_t>& buffer) noexcept : buffer_(&buffer) {}

    void WriteUInt32(uint32_t value) {
        const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        buffer_->insert(buffer_->end(), bytes, bytes + 4);
    }

    void WriteByte(uint8_t value) { buffer_->push_back(value); }

    void WriteZeros(std::size_t count) { buffer_->insert(buffer_->end(), count, uint8_t{0}); }

    // Bytes written so far (everything in the buffer).
    std::size_t Length() const noexcept { return buffer_->size(); }

private:
    std::vector<uint8_t>* buffer_;
};

} // namespace Spv::Generator
