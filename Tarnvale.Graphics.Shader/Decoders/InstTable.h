#pragma once
// The Maxwell opcode table: word bits 50-63 select one of 16384 slots, each
// naming the instruction, its properties and its emitter. The table is built
// once, on first use, from the rows of InstTableRows.h and is only read after
// that, so lookups from any thread need no lock.

#include <array>
#include <cstdint>
#include <span>

#include "Tarnvale.Graphics.Shader/Decoders/InstName.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstOp.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstProps.h"

namespace Tarnvale::Graphics::Shader::Decoders {

// One slot of the table.
struct TableEntry {
    InstName Name = InstName::Invalid;
    // Null in an empty slot.
    InstEmitter Emitter = nullptr;
    InstProps Props = InstProps::None;
    // Number of don't-care positions of the encoding that filled the slot.
    int32_t DontCareBits = 0;
};

// One row of the table as written in InstTableRows.h.
struct InstTableRow {
    // Word bits 63 down to 50: '1', '0' or 'x' (don't care).
    const char* Encoding;
    InstName Name;
    InstEmitter Emitter;
    InstProps Props;
    // Name of the emitter, which is the form's name (FaddR, Iadd32i, ...).
    const char* FormName;
};

class InstTable {
public:
    static constexpr int OpcodeBits = 14;
    static constexpr int OpcodeShift = 64 - OpcodeBits;
    static constexpr int Size = 1 << OpcodeBits;

    // The decoded instruction at a byte address. A word whose slot is empty
    // gives a null emitter, no props and the name Invalid.
    static InstOp GetOp(uint64_t address, uint64_t word) noexcept {
        const TableEntry& entry = Instance().entries_[word >> OpcodeShift];
        if (entry.Emitter == nullptr) {
            return InstOp{address, word, nullptr, InstProps::None, InstName::Invalid};
        }
        return InstOp{address, word, entry.Emitter, entry.Props, entry.Name};
    }

    // The rows the table is built from, in build order.
    static std::span<const InstTableRow> Rows() noexcept;

private:
    friend struct InstTableTestAccess;

    InstTable() = default;

    static const InstTable& Instance();

    // Fills every slot the encoding matches, unless the slot already holds an
    // encoding with as few or fewer don't-care positions: the more specific
    // encoding wins whatever the order, and on a tie the first one added.
    // Only the first 14 characters are read; a shorter or missing encoding
    // raises ArgumentOutOfRangeException.
    void Add(const char* encoding, InstName name, InstEmitter emitter, InstProps props);

    std::array<TableEntry, Size> entries_{};
};

} // namespace Tarnvale::Graphics::Shader::Decoders
