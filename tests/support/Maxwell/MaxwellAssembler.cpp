/*
 * Turns assembly text, or a form with field values, into 64-bit Maxwell instruction words, driven
 * by the translator's opcode table. Assemble parses the lines and assigns addresses first, then
 * encodes them once the labels are known. Text operands and field values both end as bit ranges
 * written through WordBuilder, which rejects contradictions; Finish then adds defaults and picks
 * an opcode slot that the row owns. The slot map is built on first use and shared afterwards. Bad
 * input raises std::invalid_argument, with the line number when it comes from Assemble.
 */
#include "support/Maxwell/MaxwellAssembler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <optional>
#include <stdexcept>

#include "Tarnvale.Graphics.Shader/Decoders/InstTable.h"
#include "support/Maxwell/MaxwellFormFields.h"

namespace TestSupport::Maxwell {

using Tarnvale::Graphics::Shader::Decoders::InstName;
using Tarnvale::Graphics::Shader::Decoders::InstProps;
using Tarnvale::Graphics::Shader::Decoders::InstTable;
using Tarnvale::Graphics::Shader::Decoders::InstTableRow;

namespace {

// The opcode is the top 14 bits of a word, bits 50-63, which makes 16384 slots.
constexpr int SlotCount = 1 << 14;

// Being noreturn, it may end a function that returns a value. The exception type matters: Assemble
// catches std::invalid_argument to add the line number.
[[noreturn]] void Fail(const std::string& message) { throw std::invalid_argument(message); }

// Without building lowered copies: the form lookup compares a line's
// mnemonic against every table row.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// --- Opcode slots, derived from the rows' encodings ------------------------

struct Pattern {
    uint32_t Mask = 0;  // fixed positions
    uint32_t Value = 0; // their values
    int DontCares = 0;
};

// The first character of an encoding is the highest opcode bit, bit 63 of the word. An encoding
// that starts with "01x" adds 0x3000 to Mask, 0x1000 to Value and one to DontCares.
Pattern PatternOf(const InstTableRow& row) {
    Pattern pattern;
    for (int i = 0; i < 14; i++) {
        const uint32_t bit = 1u << (13 - i);
        if (row.Encoding[i] == 'x') {
            pattern.DontCares++;
        } else {
            pattern.Mask |= bit;
            if (row.Encoding[i] == '1') {
                pattern.Value |= bit;
            }
        }
    }
    return pattern;
}

struct SlotMap {
    std::array<int, SlotCount> Owner{};        // row index, or -1
    std::vector<std::vector<uint32_t>> Owned;  // slots per row, ascending
};

// Gives each slot to at most one row by testing it against all patterns; the static local does
// this work once. Where a broad and a narrow encoding overlap, the narrow row gets the slot. The
// broad row's Owned list then lacks it, so Finish cannot encode the broad form as the narrow one.
const SlotMap& Slots() {
    static const SlotMap map = [] {
        SlotMap built;
        const auto rows = InstTable::Rows();
        std::vector<Pattern> patterns;
        for (const InstTableRow& row : rows) {
            patterns.push_back(PatternOf(row));
        }
        built.Owned.resize(rows.size());
        for (uint32_t slot = 0; slot < SlotCount; slot++) {
            int best = -1;
            for (size_t r = 0; r < rows.size(); r++) {
                if ((slot & patterns[r].Mask) != patterns[r].Value) {
                    continue;
                }
                // The most specific encoding wins; on a tie the first row.
                if (best < 0 || patterns[r].DontCares < patterns[static_cast<size_t>(best)].DontCares) {
                    best = static_cast<int>(r);
                }
            }
            built.Owner[slot] = best;
            if (best >= 0) {
                built.Owned[static_cast<size_t>(best)].push_back(slot);
            }
        }
        return built;
    }();
    return map;
}

// Rows are identified by address, so callers must pass a reference into the table; a copy of a row
// fails here.
size_t RowIndex(const InstTableRow& row) {
    const auto rows = InstTable::Rows();
    const InstTableRow* first = rows.data();
    if (&row < first || &row >= first + rows.size()) {
        Fail("the row is not one of the opcode table's rows");
    }
    return static_cast<size_t>(&row - first);
}

// --- Fields ----------------------------------------------------------------

const std::vector<FieldSpec>& CommonFields() {
    // Names that forms share. Ranges are filled from the value's low bits up, and the entry after
    // them names the invert bit of a predicate. Some fields overlap, such as Dest with Rb2 and
    // SrcB with Imm20; WordBuilder refuses them together unless their common bits agree.
    static const std::vector<FieldSpec> fields = {
        {"Dest", {{0, 8}}},
        {"ConditionCode", {{0, 5}}},
        {"SrcA", {{8, 8}}},
        {"Pred", {{16, 3}}, "PredInv"},
        {"PredInv", {{19, 1}}},
        {"SrcB", {{20, 8}}},
        {"Imm20", {{20, 19}, {56, 1}}},
        {"Imm32", {{20, 32}}},
        {"CbufOffset", {{20, 14}}},
        {"CbufSlot", {{34, 5}}},
        {"SrcC", {{39, 8}}},
        {"Offset", {{20, 24}}, {}, /*Signed=*/true},
        {"Dest2", {{28, 8}}},
        {"Rb2", {{0, 8}}},
        {"SrcPred", {{39, 3}}, "SrcPredInv"},
        {"SrcPredInv", {{42, 1}}},
        {"DestPredInv", {{0, 3}}},
    };
    return fields;
}

// The predicate destination lies where the row's kind says.
std::optional<FieldSpec> DestPredField(const InstTableRow& row) {
    switch (static_cast<uint16_t>(row.Props & InstProps::PdMask)) {
    case static_cast<uint16_t>(InstProps::Pd):
        return FieldSpec{"DestPred", {{3, 3}}};
    case static_cast<uint16_t>(InstProps::LPd):
        return FieldSpec{"DestPred", {{48, 3}}};
    case static_cast<uint16_t>(InstProps::SPd):
        return FieldSpec{"DestPred", {{30, 3}}};
    case static_cast<uint16_t>(InstProps::TPd):
        return FieldSpec{"DestPred", {{51, 3}}};
    case static_cast<uint16_t>(InstProps::VPd):
        return FieldSpec{"DestPred", {{45, 3}}};
    default:
        return std::nullopt;
    }
}

std::optional<FieldSpec> FindField(const InstTableRow& row, std::string_view name) {
    // The form's own fields are tried first, so a form can place a common name such as SrcB
    // elsewhere.
    for (const FieldSpec& field : FormFields(row.FormName)) {
        if (field.Name == name) {
            return field;
        }
    }
    if (name == "DestPred") {
        return DestPredField(row);
    }
    for (const FieldSpec& field : CommonFields()) {
        if (field.Name == name) {
            return field;
        }
    }
    return std::nullopt;
}

int WidthOf(const FieldSpec& field) {
    int width = 0;
    for (const BitRange& range : field.Ranges) {
        width += range.Width;
    }
    return width;
}

// The word under construction, with the field that set each bit.
class WordBuilder {
public:
    // Accepts signed and unsigned values alike: an 8-bit field takes -128 to 255, and -1 is stored
    // as 0xFF. Values outside that range raise an error instead of being cut.
    void Set(const FieldSpec& field, int64_t value) {
        const int width = WidthOf(field);
        if (width < 1 || width > 32) {
            Fail("field " + std::string(field.Name) + " must be 1 to 32 bits wide");
        }
        const int64_t limit = int64_t{1} << width;
        if (value >= limit || value < -(limit / 2)) {
            Fail("value " + std::to_string(value) + " does not fit the " + std::to_string(width) +
                 "-bit field " + std::string(field.Name));
        }
        uint64_t bits = static_cast<uint64_t>(value) & static_cast<uint64_t>(limit - 1);
        // The lowest bits go to the first range. For Imm20, the value 0x80001 sets bit 20 of the
        // word and, through the second range, bit 56.
        for (const BitRange& range : field.Ranges) {
            for (int i = 0; i < range.Width; i++) {
                SetBit(range.Lo + i, (bits & 1u) != 0, field.Name);
                bits >>= 1;
            }
        }
    }

    // Tells a bit that was explicitly set to 0 from one that was never given, which the word alone
    // cannot show. Finish needs this to add defaults only where the line was silent.
    bool Touched(int lo, int width) const {
        for (int i = lo; i < lo + width; i++) {
            if (!setBy_[static_cast<size_t>(i)].empty()) {
                return true;
            }
        }
        return false;
    }

    uint64_t Word() const { return word_; }
    uint64_t SetMask() const { return setMask_; }

private:
    // A bit may be written twice if both values agree, so overlapping fields can be combined when
    // they are consistent. Dest=0 with Rb2=1 differs at bit 0 and fails, naming both fields.
    void SetBit(int position, bool value, std::string_view who) {
        if (position < 0 || position > 63) {
            Fail("bit " + std::to_string(position) + " is outside the word");
        }
        const uint64_t bit = uint64_t{1} << position;
        std::string& owner = setBy_[static_cast<size_t>(position)];
        if (!owner.empty() && ((word_ & bit) != 0) != value) {
            Fail("field " + std::string(who) + " gives bit " + std::to_string(position) +
                 " another value than field " + owner);
        }
        owner = std::string(who);
        setMask_ |= bit;
        word_ = value ? (word_ | bit) : (word_ & ~bit);
    }

    uint64_t word_ = 0;
    uint64_t setMask_ = 0;
    std::array<std::string, 64> setBy_;
};

bool IsFlowControlWithCondition(InstName name) {
    switch (name) {
    case InstName::Bra:
    case InstName::Brx:
    case InstName::Brk:
    case InstName::Cont:
    case InstName::Sync:
    case InstName::Exit:
    case InstName::Kil:
    case InstName::Ret:
        return true;
    default:
        return false;
    }
}

// Instructions whose last positional operand is a target. Sync, Brk and Cont are absent because
// they continue at the address that an earlier Ssy, Pbk or Pcnt pushed.
bool HasBranchTarget(InstName name) {
    switch (name) {
    case InstName::Bra:
    case InstName::Brx:
    case InstName::Cal:
    case InstName::Jcal:
    case InstName::Ssy:
    case InstName::Pbk:
    case InstName::Pcnt:
    case InstName::Pret:
    case InstName::Plongjmp:
        return true;
    default:
        return false;
    }
}

// Applies the defaults and picks the opcode slot.
uint64_t Finish(const InstTableRow& row, WordBuilder& builder) {
    // Bits 16-19 are judged together: if a guard or field touched one of them they are left alone,
    // otherwise the predicate becomes PT (7) and the instruction runs unconditionally.
    if (!builder.Touched(16, 4)) {
        builder.Set({"Pred", {{16, 3}}}, 7);
    }
    if (IsFlowControlWithCondition(row.Name) && !builder.Touched(0, 5)) {
        builder.Set({"ConditionCode", {{0, 5}}}, 15);
    }
    // Fields may reach into the opcode bits, as Imm20 does with bit 56, which is bit 6 of the
    // slot. A slot has to agree with each opcode bit already set, and the lowest such slot wins.
    // With the top bit of Imm20 set, slots whose bit 6 is clear are passed over.
    const uint64_t opcodeMask = builder.SetMask() >> InstTable::OpcodeShift;
    const uint64_t opcodeBits = builder.Word() >> InstTable::OpcodeShift;
    for (uint32_t slot : Slots().Owned[RowIndex(row)]) {
        if ((slot & opcodeMask) == (opcodeBits & opcodeMask)) {
            // The low 50 bits come from the fields and the rest from the slot, which also supplies
            // the opcode bits no field gave.
            const uint64_t low = builder.Word() & ((uint64_t{1} << InstTable::OpcodeShift) - 1);
            return (uint64_t{slot} << InstTable::OpcodeShift) | low;
        }
    }
    Fail("no opcode slot of " + std::string(row.FormName) + " agrees with the given bits 50-63");
}

// --- Values ------------------------------------------------------------------

std::optional<int64_t> ParseInteger(std::string_view text) {
    // Reads decimal or 0x hex with an optional sign and needs the whole text to be a number:
    // "-0x10" gives -16, while "12a" and "0x" give nothing. Failure is an empty result, not an
    // exception, because callers go on to try other readings.
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    if (!negative) {
        if (magnitude > static_cast<uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return static_cast<int64_t>(magnitude);
    }
    // Negative magnitudes stop at 2^62, well inside the range where the negation cannot overflow.
    if (magnitude > uint64_t{1} << 62) {
        return std::nullopt;
    }
    return -static_cast<int64_t>(magnitude);
}

std::optional<double> ParseFloat(std::string_view text) {
    // Plain digits are not floats, so "1" means the bit value 1 and "1.0" the number. The test for
    // x keeps hex such as 0x1e5 from passing as an exponent.
    const bool looksFloat = text.find('.') != std::string_view::npos ||
                            ((text.find('e') != std::string_view::npos || text.find('E') != std::string_view::npos) &&
                             text.find('x') == std::string_view::npos && text.find('X') == std::string_view::npos);
    if (!looksFloat) {
        return std::nullopt;
    }
    std::string copy(text);
    size_t used = 0;
    try {
        double value = std::stod(copy, &used);
        if (used != copy.size()) {
            return std::nullopt;
        }
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<int> ParseRegister(std::string_view text) {
    if (EqualsIgnoreCase(text, "RZ")) {
        return 255;
    }
    if (text.size() < 2 || (text[0] != 'R' && text[0] != 'r')) {
        return std::nullopt;
    }
    auto value = ParseInteger(text.substr(1));
    // The digit test is needed because ParseInteger accepts a sign and would read "R+1" as
    // register 1.
    if (!value || *value < 0 || *value > 255 || !std::isdigit(static_cast<unsigned char>(text[1]))) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

struct PredicateValue {
    int Index;
    bool Inverted;
};

// PT is index 7, so P7 and PT mean the same. "!P3" gives index 3, inverted.
std::optional<PredicateValue> ParsePredicate(std::string_view text) {
    bool inverted = false;
    if (!text.empty() && text[0] == '!') {
        inverted = true;
        text.remove_prefix(1);
    }
    if (EqualsIgnoreCase(text, "PT")) {
        return PredicateValue{7, inverted};
    }
    if (text.size() != 2 || (text[0] != 'P' && text[0] != 'p') || text[1] < '0' || text[1] > '7') {
        return std::nullopt;
    }
    return PredicateValue{text[1] - '0', inverted};
}

struct CbufValue {
    int64_t Slot;
    int64_t ByteOffset;
};

std::optional<CbufValue> ParseCbuf(std::string_view text) {
    // c[slot][byte offset]
    if (text.size() < 6 || (text[0] != 'c' && text[0] != 'C') || text[1] != '[') {
        return std::nullopt;
    }
    // In "c[1][0x10]" the first closing bracket is at position 3, so the slot is "1" and the
    // offset is the 4 characters from position 5, "0x10". The tests for the second opening and the
    // last closing bracket keep that length from going negative.
    const size_t close1 = text.find(']');
    if (close1 == std::string_view::npos || close1 + 1 >= text.size() || text[close1 + 1] != '[' ||
        text.back() != ']') {
        return std::nullopt;
    }
    auto slot = ParseInteger(text.substr(2, close1 - 2));
    auto offset = ParseInteger(text.substr(close1 + 2, text.size() - close1 - 3));
    if (!slot || !offset) {
        return std::nullopt;
    }
    return CbufValue{*slot, *offset};
}

bool IsIdentifier(std::string_view text) {
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) {
        return false;
    }
    for (char c : text) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) {
            return false;
        }
    }
    return true;
}

// Where labels come from while a line is encoded.
struct EncodeContext {
    // The address of a program's first instruction, since a scheduling word fills address 0.
    uint64_t Address = 8;
    const std::map<std::string, uint64_t, std::less<>>* Labels = nullptr;

    std::optional<uint64_t> Label(std::string_view name) const {
        // A single instruction is assembled without a label map; a label in it then counts as
        // unknown.
        if (Labels == nullptr) {
            return std::nullopt;
        }
        auto found = Labels->find(name);
        if (found == Labels->end()) {
            return std::nullopt;
        }
        return found->second;
    }
};

// Distances count from the following word. A branch at 40 to a label at 8 gives 8 - 48 = -40: the
// unsigned difference wraps and the cast restores the sign.
int64_t BranchOffset(uint64_t target, uint64_t address) {
    return static_cast<int64_t>(target - (address + 8));
}

bool IsDoubleForm(const InstTableRow& row) {
    switch (row.Name) {
    case InstName::Dadd:
    case InstName::Dfma:
    case InstName::Dmnmx:
    case InstName::Dmul:
    case InstName::Dset:
    case InstName::Dsetp:
        return true;
    default:
        return false;
    }
}

// A floating-point literal as the 20-bit immediate: the top 20 bits of the
// single (or, for double-precision forms, the double) bit pattern.
int64_t FloatImm20(const InstTableRow& row, double value, std::string_view text) {
    // The dropped bits must be zero, or the literal would silently change. In a double form 1.5
    // becomes 0x3FF80; in the others 0.5 becomes 0x3F000, and 0.1 fails because 0x3DCCCCCD has low
    // bits set.
    if (IsDoubleForm(row)) {
        const uint64_t bits = std::bit_cast<uint64_t>(value);
        if ((bits & ((uint64_t{1} << 44) - 1)) != 0) {
            Fail("the double " + std::string(text) + " has more than 20 significant bits");
        }
        return static_cast<int64_t>(bits >> 44);
    }
    const auto single = static_cast<float>(value); // the nearest float
    const uint32_t bits = std::bit_cast<uint32_t>(single);
    if ((bits & 0xFFFu) != 0) {
        Fail("the float " + std::string(text) + " has more than 20 significant bits");
    }
    return static_cast<int64_t>(bits >> 12);
}

int64_t FloatImm32(double value) {
    const auto single = static_cast<float>(value); // the nearest float
    return static_cast<int64_t>(std::bit_cast<uint32_t>(single));
}

void SetCbuf(WordBuilder& builder, const CbufValue& cbuf, std::string_view text) {
    // The text gives a byte offset but the field counts words: 0x110 is stored as 0x44. The 14
    // bits reach up to byte 65532.
    if (cbuf.ByteOffset < 0 || cbuf.ByteOffset % 4 != 0) {
        Fail("the constant-buffer offset of " + std::string(text) + " is not a multiple of 4");
    }
    builder.Set({"CbufSlot", {{34, 5}}}, cbuf.Slot);
    builder.Set({"CbufOffset", {{20, 14}}}, cbuf.ByteOffset / 4);
}

// A named field: Name=value, or raw bits [lo]=v / [lo..hi]=v.
void SetNamedField(const InstTableRow& row, WordBuilder& builder, std::string_view name, std::string_view text,
                   const EncodeContext& context) {
    FieldSpec field;
    // Raw bits: "[28..30]=2" makes a three-bit field at bit 28, and "[26]=1" sets a single bit.
    // Without dots, find returns npos, so substr takes the whole inner text and the range is one
    // bit wide.
    if (!name.empty() && name.front() == '[' && name.back() == ']') {
        const std::string_view inner = name.substr(1, name.size() - 2);
        const size_t dots = inner.find("..");
        auto lo = ParseInteger(inner.substr(0, dots));
        auto hi = dots == std::string_view::npos ? lo : ParseInteger(inner.substr(dots + 2));
        if (!lo || !hi || *lo < 0 || *hi > 63 || *hi < *lo) {
            Fail("bad bit range " + std::string(name));
        }
        field = FieldSpec{name, {{static_cast<int>(*lo), static_cast<int>(*hi - *lo + 1)}}};
    } else if (name == "Cbuf") {
        auto cbuf = ParseCbuf(text);
        if (!cbuf) {
            Fail("Cbuf needs c[slot][byte offset], not " + std::string(text));
        }
        SetCbuf(builder, *cbuf, text);
        return;
    } else {
        auto found = FindField(row, name);
        if (!found) {
            Fail(std::string(row.FormName) + " has no field " + std::string(name));
        }
        field = *found;
    }

    // The readings are tried in a fixed order with labels last. A label must therefore not look
    // like a register or predicate: the operand R1 is read as register 1 even if a label has that
    // name.
    if (auto reg = ParseRegister(text)) {
        builder.Set(field, *reg);
    } else if (auto pred = ParsePredicate(text)) {
        // Index and inversion are separate fields. "!PT" for the common Pred field puts 7 in bits
        // 16-18 and 1 in bit 19; a field without an invert partner refuses the "!".
        builder.Set(field, pred->Index);
        if (pred->Inverted) {
            auto invert = field.InvertField.empty() ? std::nullopt : FindField(row, field.InvertField);
            if (!invert) {
                Fail("field " + std::string(name) + " has no invert bit for " + std::string(text));
            }
            builder.Set(*invert, 1);
        }
    } else if (auto integer = ParseInteger(text)) {
        builder.Set(field, *integer);
    } else if (auto real = ParseFloat(text)) {
        // Only these two names have a rule for turning a float into field bits; other fields need
        // the bit pattern as an integer.
        if (name == "Imm20") {
            builder.Set(field, FloatImm20(row, *real, text));
        } else if (name == "Imm32") {
            builder.Set(field, FloatImm32(*real));
        } else {
            Fail("field " + std::string(name) + " takes no floating-point value");
        }
    } else if (IsIdentifier(text) && field.Signed) {
        // Only signed fields take a label, and they store the distance from this instruction, not
        // the label's address.
        auto target = context.Label(text);
        if (!target) {
            Fail("unknown label " + std::string(text));
        }
        builder.Set(field, BranchOffset(*target, context.Address));
    } else {
        Fail("bad value " + std::string(text) + " for field " + std::string(name));
    }
}

// --- Positional operands ---------------------------------------------------

enum class SlotKind { Register, Predicate, Imm20, Imm32, Cbuf, Target };

struct OperandSlot {
    SlotKind Kind;
    std::string_view Field;
};

// The form's suffix: R, I, C, Rc, 32i (or SHF's LR, RR, LI, RI), empty for
// instructions with one form.
std::string FormSuffix(const InstTableRow& row) {
    // "IaddR" less the name "Iadd" leaves "R". If the name is no prefix of the form, or equals it,
    // nothing is left, and the second test still recognises a form ending in 32i.
    const std::string form = row.FormName;
    const std::string name = Tarnvale::Graphics::Shader::Decoders::ToString(row.Name);
    std::string suffix = form.compare(0, name.size(), name) == 0 ? form.substr(name.size()) : std::string();
    if (suffix.empty() && form.size() > 3 && form.compare(form.size() - 3, 3, "32i") == 0) {
        suffix = "32i";
    }
    return suffix;
}

std::vector<OperandSlot> OperandSlots(const InstTableRow& row) {
    // The order of the pushes is the operand order of the text: destinations, sources, source
    // predicate, branch target. An R form with Rd, Ra and Rb thus reads Dest, SrcA, SrcB. Changing
    // the order changes what existing source text means.
    std::vector<OperandSlot> slots;
    const InstProps props = row.Props;
    const std::string suffix = FormSuffix(row);
    const bool isR = suffix == "R" || suffix == "LR" || suffix == "RR";
    const bool isI = suffix == "I" || suffix == "LI" || suffix == "RI";

    if (HasAny(props, InstProps::Rd)) {
        slots.push_back({SlotKind::Register, "Dest"});
    }
    if (HasAny(props, InstProps::Rd2)) {
        slots.push_back({SlotKind::Register, "Dest2"});
    }
    if (HasAny(props, InstProps::PdMask)) {
        slots.push_back({SlotKind::Predicate, "DestPred"});
    }
    if (HasAny(props, InstProps::Pdn)) {
        slots.push_back({SlotKind::Predicate, "DestPredInv"});
    }
    if (HasAny(props, InstProps::Ra)) {
        slots.push_back({SlotKind::Register, "SrcA"});
    }
    if (suffix == "C") {
        slots.push_back({SlotKind::Cbuf, "Cbuf"});
    } else if (suffix == "Rc") {
        // An Rc form names register C before the constant buffer, so the later step for Rc skips
        // it.
        slots.push_back({SlotKind::Register, "SrcC"});
        slots.push_back({SlotKind::Cbuf, "Cbuf"});
    } else if (suffix == "32i") {
        slots.push_back({SlotKind::Imm32, "Imm32"});
    } else if (isI || (!isR && HasAny(props, InstProps::Ib))) {
        slots.push_back({SlotKind::Imm20, "Imm20"});
    } else if (HasAny(props, InstProps::Rb)) {
        slots.push_back({SlotKind::Register, "SrcB"});
    }
    if (HasAny(props, InstProps::Rb2)) {
        slots.push_back({SlotKind::Register, "Rb2"});
    }
    if (HasAny(props, InstProps::Rc) && suffix != "Rc") {
        slots.push_back({SlotKind::Register, "SrcC"});
    }
    if (HasAny(props, InstProps::Ps)) {
        slots.push_back({SlotKind::Predicate, "SrcPred"});
    }
    if (HasBranchTarget(row.Name)) {
        slots.push_back({SlotKind::Target, "Offset"});
    }
    return slots;
}

std::string DescribeSlots(const std::vector<OperandSlot>& slots) {
    std::string text;
    for (const OperandSlot& slot : slots) {
        text += text.empty() ? "" : ", ";
        text += slot.Field;
    }
    return text.empty() ? "none" : text;
}

void SetPositional(const InstTableRow& row, WordBuilder& builder, const OperandSlot& slot, std::string_view text,
                   const EncodeContext& context) {
    const std::string field(slot.Field);
    // SetNamedField takes a value of another kind without complaint, so the kind is checked here
    // first. Otherwise a register in a predicate's place could be encoded as a plain number.
    switch (slot.Kind) {
    case SlotKind::Register:
        if (!ParseRegister(text)) {
            Fail(field + " needs a register, not " + std::string(text));
        }
        break;
    case SlotKind::Predicate:
        if (!ParsePredicate(text)) {
            Fail(field + " needs a predicate, not " + std::string(text));
        }
        break;
    case SlotKind::Cbuf:
        if (!ParseCbuf(text)) {
            Fail("the operand needs c[slot][byte offset], not " + std::string(text));
        }
        break;
    case SlotKind::Imm20:
    case SlotKind::Imm32:
        if (!ParseInteger(text) && !ParseFloat(text)) {
            Fail(field + " needs a number, not " + std::string(text));
        }
        break;
    case SlotKind::Target:
        // A number here is an absolute address and is turned into a distance, whereas the named
        // form Offset=16 stores 16 itself.
        if (auto absolute = ParseInteger(text)) {
            builder.Set(*FindField(row, "Offset"), BranchOffset(static_cast<uint64_t>(*absolute), context.Address));
            return;
        }
        if (!IsIdentifier(text)) {
            Fail("the branch target needs a label or an address, not " + std::string(text));
        }
        break;
    }
    SetNamedField(row, builder, slot.Field, text, context);
}

std::vector<std::string_view> SplitOperands(std::string_view text) {
    std::vector<std::string_view> tokens;
    // Whitespace and commas separate alike, and repeated ones leave no empty token. An operand
    // cannot contain spaces: "c[1] [4]" would become two tokens.
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == ',')) {
            i++;
        }
        const size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != ',') {
            i++;
        }
        if (i > start) {
            tokens.push_back(text.substr(start, i - start));
        }
    }
    return tokens;
}

// One source line, split into its parts.
struct ParsedLine {
    // These views point into the source text, which must outlive the parsed line.
    std::vector<std::string_view> Labels;
    std::string_view Guard;    // "@P0", "@!P1", or empty
    std::string_view Mnemonic; // form, "#N" or ".word"; empty for a label-only line
    std::vector<std::string_view> Operands;
};

std::string_view StripComment(std::string_view line) {
    const size_t semicolon = line.find(';');
    const size_t slashes = line.find("//");
    // npos is the largest value, so min gives the earlier comment mark or, with none, keeps the
    // whole line.
    return line.substr(0, std::min(semicolon, slashes));
}

ParsedLine ParseLine(std::string_view line) {
    ParsedLine parsed;
    std::vector<std::string_view> tokens = SplitOperands(StripComment(line));
    size_t i = 0;
    // Labels come first, then a guard, then the mnemonic: "loop: @!P0 Bra loop" gives one of each
    // and the operand "loop". The colon must end its token, so a space has to follow it.
    while (i < tokens.size() && tokens[i].size() > 1 && tokens[i].back() == ':') {
        const std::string_view label = tokens[i].substr(0, tokens[i].size() - 1);
        if (!IsIdentifier(label)) {
            Fail("bad label " + std::string(label));
        }
        parsed.Labels.push_back(label);
        i++;
    }
    if (i < tokens.size() && tokens[i].front() == '@') {
        parsed.Guard = tokens[i];
        i++;
    }
    if (i < tokens.size()) {
        parsed.Mnemonic = tokens[i];
        i++;
    } else if (!parsed.Guard.empty()) {
        Fail("a guard needs an instruction");
    }
    parsed.Operands.assign(tokens.begin() + static_cast<std::ptrdiff_t>(i), tokens.end());
    return parsed;
}

uint64_t EncodeParsed(const ParsedLine& line, const EncodeContext& context) {
    // A raw word goes into the stream without a table row, defaults or conflict checks.
    if (line.Mnemonic == ".word") {
        if (line.Operands.size() != 1) {
            Fail(".word takes one value");
        }
        auto value = ParseInteger(line.Operands[0]);
        if (!value) {
            // Words above INT64_MAX are written in hex.
            uint64_t raw = 0;
            std::string_view digits = line.Operands[0];
            if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
                digits.remove_prefix(2);
                auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), raw, 16);
                if (error == std::errc() && end == digits.data() + digits.size()) {
                    return raw;
                }
            }
            Fail("bad word " + std::string(line.Operands[0]));
        }
        return static_cast<uint64_t>(*value);
    }

    const InstTableRow& row = FindRow(line.Mnemonic);
    WordBuilder builder;
    if (!line.Guard.empty()) {
        auto guard = ParsePredicate(line.Guard.substr(1));
        if (!guard) {
            Fail("bad guard " + std::string(line.Guard));
        }
        builder.Set({"Pred", {{16, 3}}}, guard->Index);
        // Written even when it is 0, so that a contradicting PredInv field on the same line is
        // reported.
        builder.Set({"PredInv", {{19, 1}}}, guard->Inverted ? 1 : 0);
    }

    std::vector<std::string_view> positional;
    // Named fields are applied as they are met and positional operands afterwards. The order does
    // not affect the word, since a bit given twice must agree.
    for (std::string_view operand : line.Operands) {
        const size_t equals = operand.find('=');
        if (equals == std::string_view::npos) {
            positional.push_back(operand);
            continue;
        }
        SetNamedField(row, builder, operand.substr(0, equals), operand.substr(equals + 1), context);
    }
    // Positional operands are all or nothing, because each gets its meaning from its place. With
    // none, bits that no named field sets stay 0 apart from what Finish adds.
    if (!positional.empty()) {
        const std::vector<OperandSlot> slots = OperandSlots(row);
        if (positional.size() != slots.size()) {
            Fail(std::string(row.FormName) + " takes " + std::to_string(slots.size()) + " operands (" +
                 DescribeSlots(slots) + "), not " + std::to_string(positional.size()));
        }
        for (size_t i = 0; i < slots.size(); i++) {
            SetPositional(row, builder, slots[i], positional[i], context);
        }
    }
    return Finish(row, builder);
}

std::string AtLine(size_t number, const std::exception& error) {
    return "line " + std::to_string(number) + ": " + error.what();
}

} // namespace

uint64_t Program::Address(std::string_view label) const {
    auto found = Labels.find(label);
    if (found == Labels.end()) {
        Fail("no label " + std::string(label));
    }
    return found->second;
}

std::vector<uint8_t> Program::Bytes() const {
    std::vector<uint8_t> bytes;
    bytes.reserve(Words.size() * 8);
    for (uint64_t word : Words) {
        // Lowest byte first and with the scheduling words included, so a byte's index equals its
        // address.
        for (int i = 0; i < 8; i++) {
            bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
        }
    }
    return bytes;
}

const InstTableRow& FindRow(std::string_view form) {
    const auto rows = InstTable::Rows();
    // "#N" picks a row by index, which also reaches a row whose form name an earlier row already
    // has; the search by name stops at the first match.
    if (!form.empty() && form[0] == '#') {
        auto index = ParseInteger(form.substr(1));
        if (!index || *index < 0 || static_cast<size_t>(*index) >= rows.size()) {
            Fail("no table row " + std::string(form));
        }
        return rows[static_cast<size_t>(*index)];
    }
    for (const InstTableRow& row : rows) {
        if (EqualsIgnoreCase(row.FormName, form)) {
            return row;
        }
    }
    Fail("no instruction form " + std::string(form));
}

const std::vector<uint32_t>& OwnedSlots(const InstTableRow& row) { return Slots().Owned[RowIndex(row)]; }

// Null means that no row's encoding matches the slot; a slot number past the table is an error
// instead.
const InstTableRow* SlotOwner(uint32_t slot) {
    if (slot >= SlotCount) {
        Fail("slot " + std::to_string(slot) + " is outside the table");
    }
    const int owner = Slots().Owner[slot];
    return owner < 0 ? nullptr : &InstTable::Rows()[static_cast<size_t>(owner)];
}

uint64_t Encode(const InstTableRow& row, const FieldValues& fields) {
    // Values are raw field contents, without the conversions of the text path: CbufOffset counts
    // words here, and a branch Offset is already a distance.
    WordBuilder builder;
    for (const auto& [name, value] : fields) {
        auto field = FindField(row, name);
        if (!field) {
            if (!name.empty() && name.front() == '[') {
                SetNamedField(row, builder, name, std::to_string(value), EncodeContext{});
                continue;
            }
            Fail(std::string(row.FormName) + " has no field " + name);
        }
        builder.Set(*field, value);
    }
    return Finish(row, builder);
}

uint64_t Encode(std::string_view form, const FieldValues& fields) { return Encode(FindRow(form), fields); }

uint64_t AssembleInstruction(std::string_view line, uint64_t address) {
    const ParsedLine parsed = ParseLine(line);
    // There is no label map here, so a positional branch target has to be an absolute address,
    // measured against the given one.
    if (!parsed.Labels.empty() || parsed.Mnemonic.empty()) {
        Fail("AssembleInstruction takes one instruction without labels");
    }
    return EncodeParsed(parsed, EncodeContext{address, nullptr});
}

Program Assemble(std::string_view source) {
    // Pass 1: lay the lines out and bind the labels; pass 2: encode.
    struct Placed {
        ParsedLine Line;
        size_t Number;
        uint64_t Address;
    };
    Program program;
    std::vector<Placed> placed;
    std::vector<std::string_view> pendingLabels;
    uint64_t address = 0;
    size_t number = 0;
    size_t start = 0;
    // The <= lets a last line without a newline be read; an empty source counts as one empty line.
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos) {
            end = source.size();
        }
        const std::string_view text = source.substr(start, end - start);
        number++;
        try {
            ParsedLine line = ParseLine(text);
            for (std::string_view label : line.Labels) {
                // Labels still waiting for an instruction are not in the map yet, so both places
                // are searched for duplicates.
                if (program.Labels.count(label) != 0 ||
                    std::find(pendingLabels.begin(), pendingLabels.end(), label) != pendingLabels.end()) {
                    Fail("label " + std::string(label) + " is defined twice");
                }
                pendingLabels.push_back(label);
            }
            if (!line.Mnemonic.empty()) {
                // Each group of 32 bytes opens with a scheduling word, so instructions sit at 8,
                // 16, 24, 40 and so on. This step comes before the labels are bound; otherwise a
                // label could name the scheduling word instead of its instruction.
                if (address % 32 == 0) {
                    address += 8; // the scheduling word
                }
                for (std::string_view label : pendingLabels) {
                    program.Labels.emplace(std::string(label), address);
                }
                pendingLabels.clear();
                placed.push_back({std::move(line), number, address});
                address += 8;
            }
        } catch (const std::invalid_argument& error) {
            throw std::invalid_argument(AtLine(number, error));
        }
        start = end + 1;
    }
    for (std::string_view label : pendingLabels) {
        program.Labels.emplace(std::string(label), address);
    }

    // The size reaches to the last instruction: four instructions end at address 40 and give 6
    // words, with scheduling words at indices 0 and 4.
    program.Words.assign(static_cast<size_t>(placed.empty() ? 0 : placed.back().Address / 8 + 1), 0);
    for (size_t i = 0; i < program.Words.size(); i += 4) {
        program.Words[i] = SchedulingWord;
    }
    for (const Placed& item : placed) {
        try {
            // The labels are all bound by now, so forward branches resolve just as backward ones
            // do.
            program.Words[static_cast<size_t>(item.Address / 8)] =
                EncodeParsed(item.Line, EncodeContext{item.Address, &program.Labels});
        } catch (const std::invalid_argument& error) {
            throw std::invalid_argument(AtLine(item.Number, error));
        }
        program.InstructionAddresses.push_back(item.Address);
    }
    return program;
}

} // namespace TestSupport::Maxwell
