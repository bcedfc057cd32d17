/*
 * Expands the instruction rows into a flat array indexed by the 14-bit opcode, so decoding a word
 * takes one index instead of a pattern search. The first lookup runs Instance, which hands the
 * rows in order to Add, and Add offers each row to the opcodes its pattern matches. Overlaps are
 * settled during this build, so GetOp compares no encodings.
 */
#include "Tarnvale.Graphics.Shader/Decoders/InstTable.h"

#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstTableRows.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"

namespace Tarnvale::Graphics::Shader::Decoders {

std::span<const InstTableRow> InstTable::Rows() noexcept {
    using enum InstProps;
    namespace InstEmit = Instructions::InstEmit;
    static constexpr InstTableRow rows[] = {
#define TARNVALE_X(encoding, name, emitter, props) {encoding, InstName::name, &InstEmit::emitter, props, #emitter},
        TARNVALE_INST_TABLE_ROWS(TARNVALE_X)
#undef TARNVALE_X
    };
    static_assert(std::size(rows) == 294);
    return rows;
}

const InstTable& InstTable::Instance() {
    // An exception from Add would end the program, because GetOp, which triggers this build, is
    // noexcept.
    static const InstTable table = [] {
        InstTable built;
        for (const InstTableRow& row : Rows()) {
            built.Add(row.Encoding, row.Name, row.Emitter, row.Props);
        }
        return built;
    }();
    return table;
}

void InstTable::Add(const char* encoding, InstName name, InstEmitter emitter, InstProps props) {
    if (encoding == nullptr) {
        throw Common::ArgumentOutOfRangeException("The encoding is missing.");
    }
    int length = 0;
    while (length < OpcodeBits && encoding[length] != '\0') {
        length++;
    }
    if (length < OpcodeBits) {
        throw Common::ArgumentOutOfRangeException("The encoding \"" + std::string(encoding) +
                                                  "\" is shorter than 14 characters.");
    }

    // Character i stands for opcode bit 13 - i; don't-care positions are
    // collected most significant first.
    uint32_t fixedBits = 0;
    int dontCarePositions[OpcodeBits];
    int dontCareCount = 0;
    for (int i = 0; i < OpcodeBits; i++) {
        const int bit = OpcodeBits - 1 - i;
        // A character other than '1' or 'x' leaves its bit clear, just as '0' does.
        if (encoding[i] == '1') {
            fixedBits |= 1u << bit;
        } else if (encoding[i] == 'x') {
            dontCarePositions[dontCareCount++] = bit;
        }
    }

    const uint32_t combinations = 1u << dontCareCount;
    // Bra's "111000100100xx" has positions {1, 0}, so counters 0 to 3 give slots 0x3890, 0x3892,
    // 0x3891 and 0x3893.
    for (uint32_t counter = 0; counter < combinations; counter++) {
        uint32_t index = fixedBits;
        for (int k = 0; k < dontCareCount; k++) {
            index |= ((counter >> k) & 1u) << dontCarePositions[k];
        }
        TableEntry& entry = entries_[index];
        // TxdB (four x) comes after Txd (five x) and takes 16 of its 32 slots, since 5 > 4.
        if (entry.Emitter == nullptr || entry.DontCareBits > dontCareCount) {
            entry = TableEntry{name, emitter, props, dontCareCount};
        }
    }
}

} // namespace Tarnvale::Graphics::Shader::Decoders
