/*
 * Finds an opcode's name by binary search over a constant table, which works only while the table
 * stays sorted.
 */
#include "Spv.Generator/OpNames.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace Spv::Generator {

namespace {

struct OpName {
    uint32_t Opcode;
    std::string_view Name;
};

// Ascending by opcode.
constexpr OpName OpNames[] = {
#include "Spv.Generator/Generated/OpNames.inc"
};

} // namespace

std::string_view GetOpName(Specification::Op opcode) noexcept {
    auto value = static_cast<uint32_t>(opcode);
    const OpName* end = std::end(OpNames);
    // Among entries with equal opcodes, this lands on the first.
    const OpName* found = std::lower_bound(std::begin(OpNames), end, value,
                                           [](const OpName& entry, uint32_t key) { return entry.Opcode < key; });
    // A value in a gap lands on the next higher opcode, hence the equality test; end must be ruled
    // out before dereferencing.
    if (found == end || found->Opcode != value) {
        return {};
    }
    return found->Name;
}

} // namespace Spv::Generator
