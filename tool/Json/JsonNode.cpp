/*
 * Parses JSON text into a tree of read-only nodes and serves typed reads of it. The document
 * constructor runs nlohmann's event parser, whose callbacks on JsonBuilder create nodes in the
 * document's arena and link them to their parents. Children wait on a shared stack until their
 * container closes, when they move to an arena array and repeated names are noted. Faults of the
 * text surface during parsing, while wrong kinds, repeated names and numbers outside the 32-bit
 * range surface when a value is read. Those messages carry a location worked out from the parent
 * links.
 */
#include "tool/Json/JsonNode.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "Tarnvale.Common/Exceptions.h"

namespace SwshDezuv::Json {

using Tarnvale::Common::Arena;
using Tarnvale::Common::ArgumentException;
using Tarnvale::Common::FormatException;
using Tarnvale::Common::InvalidOperationException;

std::string_view JsonKindName(JsonKind kind) noexcept {
    switch (kind) {
    case JsonKind::Null:
        return "null";
    case JsonKind::Bool:
        return "boolean";
    case JsonKind::Number:
        return "number";
    case JsonKind::String:
        return "string";
    case JsonKind::Array:
        return "array";
    case JsonKind::Object:
        return "object";
    }
    // Reached only by a value outside the enumerators. With no default label in the switch,
    // compilers can warn when a new kind lacks its case.
    return "unknown";
}

namespace {

// The whole number a JSON number text stands for, when it is one in the signed
// 32-bit range. Works on the decimal digits, so that no rounding of a binary
// float can let 2147483647.5 or 1e-400 pass as whole.
std::optional<int32_t> ExactInt32(std::string_view text) {
    std::size_t i = 0;
    bool negative = i < text.size() && text[i] == '-';
    if (negative) {
        ++i;
    }
    // Collects all digits without the point, while the exponent records where the point stood:
    // "1.50e1" gives digits 150 and exponent -2 + 1 = -1.
    std::string digits;
    int64_t exponent = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits += text[i];
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            digits += text[i];
            --exponent;
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        // Saturates: any exponent beyond a million decides the answer alone.
        int64_t written = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (written < 1000000) {
                written = written * 10 + (text[i] - '0');
            }
        }
        exponent += negativeExponent ? -written : written;
    }
    // Leftover characters mean that the text is not a plain decimal number.
    if (i != text.size()) {
        return std::nullopt;
    }
    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return 0; // zero in any spelling, -0.0e5 included
    }
    std::size_t last = digits.find_last_not_of('0');
    // Trailing zeros move from the digits to the exponent. For 150 with exponent -1, one zero
    // goes, leaving 15 and exponent 0, so 1.50e1 is the whole number 15. In the same way 4.0
    // becomes 4 with exponent 0.
    exponent += static_cast<int64_t>(digits.size() - 1 - last);
    std::string_view significant(digits.data() + first, last - first + 1);
    // The last significant digit is not zero, so a negative exponent leaves a real fraction:
    // 2147483647.5 ends with exponent -1.
    if (exponent < 0) {
        return std::nullopt; // a fraction remains
    }
    // Must precede the loops below. With at most ten digits the value stays under 10,000,000,000,
    // which int64_t holds, and a huge exponent cannot make the multiplication run long or
    // overflow.
    if (static_cast<int64_t>(significant.size()) + exponent > 10) {
        return std::nullopt; // eleven digits or more
    }
    int64_t value = 0;
    for (char c : significant) {
        value = value * 10 + (c - '0');
    }
    for (int64_t e = 0; e < exponent; ++e) {
        value *= 10;
    }
    if (negative) {
        value = -value;
    }
    // Compared after the sign is applied, because -2147483648 fits while 2147483648 does not.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

} // namespace

// Nodes are placed in the arena without registering destructors.
static_assert(std::is_trivially_destructible_v<JsonNode>);
// Members lie in the arena as well, as the arrays that back objects.
static_assert(std::is_trivially_destructible_v<JsonMember>);

// Turns the parser's events into nodes. Containers are created when they
// open, so that their children can point at them; the children collect on one
// shared stack and move into an arena array when the container closes.
class JsonBuilder {
public:
    explicit JsonBuilder(Arena& arena) : arena_(arena) {}

    const JsonNode* Root() const noexcept { return root_; }
    bool TooDeep() const noexcept { return tooDeep_; }
    const std::string& ErrorMessage() const noexcept { return error_; }

    // The names and signatures of these public callbacks are fixed by nlohmann's SAX interface.
    // Returning true lets the parse go on; false stops it and makes sax_parse return false.
    bool null() {
        Add(JsonKind::Null);
        return true;
    }
    bool boolean(bool value) {
        Add(JsonKind::Bool)->boolValue_ = value;
        return true;
    }
    // The parser sends negative integers here and the others to number_unsigned. Both rebuild the
    // text from the value, and 24 characters suffice, as a 64-bit integer takes at most 20 with
    // its sign.
    bool number_integer(int64_t value) {
        AddInteger(value, value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max());
        return true;
    }
    bool number_unsigned(uint64_t value) {
        JsonNode* node = Add(JsonKind::Number);
        char buffer[24];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        node->text_ = Copy(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        if (value <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            node->fitsInt32_ = true;
            node->int32Value_ = static_cast<int32_t>(value);
        }
        return true;
    }
    // Receives numbers with a fraction or exponent, and integers too large for 64 bits. The double
    // is ignored because it may be rounded; the original text decides whether the value is a whole
    // 32-bit number.
    bool number_float(double, const std::string& text) {
        JsonNode* node = Add(JsonKind::Number);
        node->text_ = Copy(text);
        if (auto exact = ExactInt32(text)) {
            node->fitsInt32_ = true;
            node->int32Value_ = *exact;
        }
        return true;
    }
    bool string(std::string& value) {
        Add(JsonKind::String)->text_ = Copy(value);
        return true;
    }
    bool binary(nlohmann::json::binary_t&) {
        error_ = "Binary values are not JSON.";
        return false;
    }
    bool start_object(std::size_t) { return Open(JsonKind::Object); }
    bool key(std::string& name) {
        // Kept until the member's value arrives, which is the next event; Add then takes it,
        // before a nested object can overwrite it.
        pendingName_ = Copy(name);
        return true;
    }
    bool end_object() {
        Close();
        return true;
    }
    bool start_array(std::size_t) { return Open(JsonKind::Array); }
    bool end_array() {
        Close();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& error) {
        // "[json.exception.parse_error.101] parse error at line 1, column 4: ..."
        std::string_view what = error.what();
        if (auto close = what.find("] "); what.starts_with("[json.exception.") && close != std::string_view::npos) {
            what.remove_prefix(close + 2);
        }
        error_ = what;
        if (!error_.empty() && error_[0] >= 'a' && error_[0] <= 'z') {
            error_[0] = static_cast<char>(error_[0] - 'a' + 'A');
        }
        if (!error_.empty() && error_.back() != '.') {
            error_ += '.';
        }
        return false;
    }

private:
    // An open container and the position on children_ where its own children begin.
    struct Frame {
        JsonNode* container;
        std::size_t firstChild;
    };

    // Moves text into the arena, since the parser's strings do not outlive the callback while
    // nodes keep views of them. Empty text needs no storage and becomes an empty view.
    std::string_view Copy(std::string_view text) {
        if (text.empty()) {
            return {};
        }
        auto* bytes = static_cast<char*>(arena_.Allocate(text.size(), 1));
        std::memcpy(bytes, text.data(), text.size());
        return {bytes, text.size()};
    }

    // Creates a node and ties it to the innermost open container, or makes it the root when none
    // is open. The index is the number of siblings already on the stack, so it must be taken
    // before the node is pushed.
    JsonNode* Add(JsonKind kind) {
        // JsonNode's constructor is private to keep nodes immutable for
        // everyone but this builder.
        JsonNode* node = ::new (arena_.Allocate(sizeof(JsonNode), alignof(JsonNode))) JsonNode();
        node->kind_ = kind;
        if (frames_.empty()) {
            root_ = node;
        } else {
            const Frame& frame = frames_.back();
            node->parent_ = frame.container;
            node->index_ = children_.size() - frame.firstChild;
            if (frame.container->kind_ == JsonKind::Object) {
                node->name_ = pendingName_;
            }
            children_.push_back({node->name_, node});
        }
        return node;
    }

    void AddInteger(int64_t value, bool fitsInt32) {
        JsonNode* node = Add(JsonKind::Number);
        char buffer[24];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        node->text_ = Copy(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        if (fitsInt32) {
            node->fitsInt32_ = true;
            node->int32Value_ = static_cast<int32_t>(value);
        }
    }

    bool Open(JsonKind kind) {
        // With 64 containers open, the next one is refused. No parse_error event follows, so the
        // flag is what tells the document why parsing stopped.
        if (frames_.size() >= static_cast<std::size_t>(JsonDocument::MaxDepth)) {
            tooDeep_ = true;
            return false;
        }
        // Add comes before the new frame, so the container counts as a child of its parent and its
        // own children start right after it. In [10,[20,30]] the stack holds 10 and the inner
        // array when the inner frame starts at 2.
        JsonNode* node = Add(kind);
        frames_.push_back({node, children_.size()});
        return true;
    }

    // Turns the children above the frame's start into the container's final array. For the inner
    // array of [10,[20,30]], four entries minus a start of 2 give a count of 2. An empty container
    // keeps its null pointer and a count of 0.
    void Close() {
        Frame frame = frames_.back();
        frames_.pop_back();
        JsonNode* node = frame.container;
        std::size_t count = children_.size() - frame.firstChild;
        node->count_ = count;
        if (count != 0) {
            const JsonMember* first = children_.data() + frame.firstChild;
            if (node->kind_ == JsonKind::Object) {
                auto members = arena_.NewArray<JsonMember>(count);
                std::copy(first, first + count, members.begin());
                node->members_ = members.data();
                // Needs members_ and count_ to be set already, as it reads the finished array.
                FindRepeatedName(*node);
            } else {
                auto elements = arena_.NewArray<const JsonNode*>(count);
                for (std::size_t i = 0; i < count; ++i) {
                    elements[i] = first[i].Value;
                }
                node->elements_ = elements.data();
            }
        }
        // Takes off only this container's children; its own entry lies just below and stays for
        // the parent.
        children_.resize(frame.firstChild);
    }

    // Records the first member name, in document order, that an earlier
    // member already had.
    void FindRepeatedName(JsonNode& object) {
        std::span<const JsonMember> members(object.members_, object.count_);
        constexpr std::size_t PairwiseLimit = 8;
        // Up to eight members take at most 28 comparisons and need no hashing. The later member
        // drives the outer loop, so for the names a, b, b, a the answer is b, just as the set
        // below finds it.
        if (members.size() <= PairwiseLimit) {
            for (std::size_t j = 1; j < members.size(); ++j) {
                for (std::size_t i = 0; i < j; ++i) {
                    if (members[i].Name == members[j].Name) {
                        object.hasDuplicateName_ = true;
                        // An object has no text of its own, so this field is free to carry the
                        // repeated name to CheckMembersReadable.
                        object.text_ = members[j].Name;
                        return;
                    }
                }
            }
            return;
        }
        // The set is shared by all objects of the document and must start empty, or names of an
        // earlier object would count as repeats.
        seen_.clear();
        for (const JsonMember& member : members) {
            if (!seen_.insert(member.Name).second) {
                object.hasDuplicateName_ = true;
                object.text_ = member.Name;
                return;
            }
        }
    }

    Arena& arena_;
    const JsonNode* root_ = nullptr;
    std::vector<Frame> frames_;
    // Finished children of all open containers, innermost last. Array elements sit here too, with
    // an empty name.
    std::vector<JsonMember> children_;
    std::unordered_set<std::string_view> seen_;
    std::string_view pendingName_;
    bool tooDeep_ = false;
    std::string error_;
};

JsonDocument::JsonDocument(std::string_view utf8Text) {
    // The parser takes a NUL byte for the end of the text and would accept
    // "[1]\0anything"; JSON has no place for a raw NUL, so refuse it here.
    if (std::size_t nul = utf8Text.find('\0'); nul != std::string_view::npos) {
        std::size_t lineStart = utf8Text.rfind('\n', nul);
        lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
        std::size_t line = 1 + static_cast<std::size_t>(std::count(utf8Text.begin(), utf8Text.begin() + nul, '\n'));
        throw FormatException("Parse error at line " + std::to_string(line) + ", column " +
                              std::to_string(nul - lineStart + 1) + ": a NUL character cannot stand in JSON text.");
    }
    JsonBuilder builder(arena_);
    bool parsed = nlohmann::json::sax_parse(utf8Text.begin(), utf8Text.end(), &builder, nlohmann::json::input_format_t::json,
                                            /*strict=*/true, /*ignore_comments=*/false);
    // Asked first, because a stop for depth also makes parsed false but leaves no error message.
    if (builder.TooDeep()) {
        throw FormatException("The JSON text nests arrays and objects more than " + std::to_string(MaxDepth) +
                              " levels deep.");
    }
    if (!parsed || builder.Root() == nullptr) {
        throw FormatException(builder.ErrorMessage().empty() ? "The text is not valid JSON."
                                                             : builder.ErrorMessage());
    }
    root_ = builder.Root();
}

// One shared node outside any document, so a reference to it stays valid when a document goes
// away. Path recognises it by its address, which a null written in the text does not share.
const JsonNode& JsonNode::Null() noexcept {
    static const JsonNode null;
    return null;
}

std::string JsonNode::Path() const {
    if (this == &Null()) {
        return {};
    }
    std::vector<const JsonNode*> chain;
    // Climbs from the value to the root, which has no parent and is left out; the loop below then
    // walks the chain backwards. A result looks like $.jobs[0]["odd name"].
    for (const JsonNode* node = this; node->parent_ != nullptr; node = node->parent_) {
        chain.push_back(node);
    }
    std::string path = "$";
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const JsonNode* node = *it;
        if (node->parent_->kind_ == JsonKind::Array) {
            path += '[' + std::to_string(node->index_) + ']';
            continue;
        }
        // Only ASCII letters, digits and underscores allow the dotted form. An empty name or one
        // with other bytes, such as non-ASCII UTF-8, is put in brackets and quotes, with quotes
        // and backslashes escaped.
        bool plain = !node->name_.empty();
        for (char c : node->name_) {
            bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
            plain = plain && word;
        }
        if (plain) {
            path += '.';
            path += node->name_;
            continue;
        }
        path += "[\"";
        for (char c : node->name_) {
            if (c == '"' || c == '\\') {
                path += '\\';
            }
            path += c;
        }
        path += "\"]";
    }
    return path;
}

// Builds messages such as "The JSON value at $.id is a string, not a number." The location is left
// out for an absent member, whose path is empty.
void JsonNode::RaiseWrongKind(std::string_view wanted) const {
    auto withArticle = [](std::string_view kindName) {
        if (kindName == "null") {
            return std::string(kindName);
        }
        return std::string(kindName == "array" || kindName == "object" ? "an " : "a ") + std::string(kindName);
    };
    std::string location = Path();
    std::string message = "The JSON value";
    if (!location.empty()) {
        message += " at " + location;
    }
    message += " is " + withArticle(JsonKindName(kind_)) + ", not " + withArticle(wanted) + ".";
    throw InvalidOperationException(message);
}

bool JsonNode::AsBool() const {
    if (kind_ != JsonKind::Bool) {
        RaiseWrongKind("boolean");
    }
    return boolValue_;
}

std::string_view JsonNode::AsString() const {
    if (kind_ != JsonKind::String) {
        RaiseWrongKind("string");
    }
    return text_;
}

int32_t JsonNode::AsInt32() const {
    if (kind_ != JsonKind::Number) {
        RaiseWrongKind("number");
    }
    if (!fitsInt32_) {
        // Cuts the quoted number at 32 characters, as a number in the text can have any length.
        constexpr std::size_t Shown = 32;
        std::string shown(text_.substr(0, Shown));
        if (text_.size() > Shown) {
            shown += "...";
        }
        throw FormatException("The JSON number " + shown + " at " + Path() +
                              " is not a whole number in the signed 32-bit range.");
    }
    return int32Value_;
}

// Only null gives no value. Any other wrong kind still raises through AsBool, and the two reads
// below follow the same pattern.
std::optional<bool> JsonNode::OptionalBool() const {
    if (IsNull()) {
        return std::nullopt;
    }
    return AsBool();
}

std::optional<std::string_view> JsonNode::OptionalString() const {
    if (IsNull()) {
        return std::nullopt;
    }
    return AsString();
}

std::optional<int32_t> JsonNode::OptionalInt32() const {
    if (IsNull()) {
        return std::nullopt;
    }
    return AsInt32();
}

std::span<const JsonNode* const> JsonNode::Elements() const {
    if (kind_ != JsonKind::Array) {
        RaiseWrongKind("array");
    }
    return {elements_, count_};
}

// Guards both ways of reading members. One repeated name blocks the whole object, even for a
// lookup of a different name.
void JsonNode::CheckMembersReadable() const {
    if (kind_ != JsonKind::Object) {
        RaiseWrongKind("object");
    }
    if (hasDuplicateName_) {
        throw ArgumentException("The JSON object at " + Path() + " has the member \"" + std::string(text_) +
                                "\" more than once.");
    }
}

// Searches the members in order. An absent name yields the null node, which is not an object, so a
// further Get on that result raises InvalidOperationException.
const JsonNode& JsonNode::Get(std::string_view name) const {
    CheckMembersReadable();
    for (std::size_t i = 0; i < count_; ++i) {
        if (members_[i].Name == name) {
            return *members_[i].Value;
        }
    }
    return Null();
}

std::span<const JsonMember> JsonNode::Members() const {
    CheckMembersReadable();
    return {members_, count_};
}

} // namespace SwshDezuv::Json
