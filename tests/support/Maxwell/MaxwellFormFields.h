#pragma once
// Positions of the instruction-word fields that the test assembler knows by
// name: the fields every form shares, and the fields of single forms.

#include <string_view>
#include <vector>

namespace TestSupport::Maxwell {

// Bits Lo to Lo + Width - 1 of the word.
struct BitRange {
    int Lo;
    int Width;
};

struct FieldSpec {
    std::string_view Name;
    // Low bits of the value first.
    std::vector<BitRange> Ranges;
    // Field set to 1 when the value is written as a negated predicate (!P1).
    std::string_view InvertField = {};
    // The value is sign-extended from its top bit when read back (a branch
    // offset), so negative values are stored in two's complement.
    bool Signed = false;
};

// The fields of one form beyond the common ones; empty when it has none.
const std::vector<FieldSpec>& FormFields(std::string_view form);

} // namespace TestSupport::Maxwell
