#pragma once
// Little-endian writer over a growable byte buffer: the form in which a module
// and each of its instructions are serialised.
//
// Writes append to the buffer. A caller that knows how much it will write
// (the module, which sizes itself before it is written) can Prepare that
// many bytes: the buffer grows by them at once and the writes that follow
// fill them in place, which spares a capacity check and a size update of the
// buffer per word. Finish drops whatever of a prepared stretch was not
// filled; until then the buffer holds it as zeros after what was written.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Spv::Generator {

class BinaryWriter {
public:
    explicit BinaryWriter(std::vector<uint8_t>& buffer) noexcept : buffer_(&buffer) {}

    BinaryWriter(const BinaryWriter&) = delete;
    BinaryWriter& operator=(const BinaryWriter&) = delete;

    void WriteUInt32(uint32_t value) {
        const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        Write(bytes, 4);
    }

    void WriteByte(uint8_t value) { Write(&value, 1); }

    void WriteZeros(std::size_t count) {
        const std::size_t prepared = Prepared();
        const std::size_t inPlace = count < prepared ? count : prepared;
        if (inPlace != 0) {
            std::memset(cursor_, 0, inPlace);
            cursor_ += inPlace;
        }
        if (inPlace != count) {
            Unprepare();
            buffer_->insert(buffer_->end(), count - inPlace, uint8_t{0});
        }
    }

    // Takes the next count bytes of the buffer for the caller to fill at once;
    // the pointer is valid until the next write.
    uint8_t* Append(std::size_t count) {
        if (Prepared() >= count) {
            uint8_t* out = cursor_;
            cursor_ += count;
            return out;
        }
        const std::size_t written = Length();
        Unprepare();
        buffer_->resize(written);
        buffer_->resize(written + count);
        return buffer_->data() + written;
    }

    // Grows the buffer by that many bytes for the writes that follow to fill.
    // Invalidates pointers into the buffer.
    void Prepare(std::size_t bytes) {
        const std::size_t written = Length();
        buffer_->resize(buffer_->size() + bytes);
        cursor_ = buffer_->data() + written;
        end_ = buffer_->data() + buffer_->size();
    }

    // Drops the prepared bytes that were not written.
    void Finish() {
        buffer_->resize(Length());
        Unprepare();
    }

    // Bytes written so far.
    std::size_t Length() const noexcept { return buffer_->size() - Prepared(); }

private:
    std::size_t Prepared() const noexcept { return static_cast<std::size_t>(end_ - cursor_); }

    // Forgets a fully written stretch before the buffer grows (and may move).
    void Unprepare() noexcept {
        cursor_ = nullptr;
        end_ = nullptr;
    }

    void Write(const uint8_t* bytes, std::size_t count) {
        if (Prepared() >= count) {
            std::memcpy(cursor_, bytes, count);
            cursor_ += count;
            return;
        }
        // Fill what is prepared, append the rest.
        const std::size_t inPlace = Prepared();
        if (inPlace != 0) {
            std::memcpy(cursor_, bytes, inPlace);
        }
        Unprepare();
        buffer_->insert(buffer_->end(), bytes + inPlace, bytes + count);
    }

    std::vector<uint8_t>* buffer_;
    // The prepared stretch not yet written: always the end of the buffer.
    uint8_t* cursor_ = nullptr;
    uint8_t* end_ = nullptr;
};

} // namespace Spv::Generator
