#pragma once
// Immutable JSON values of jobs files and request lines.
//
// A JsonDocument parses one text and owns every node of it in one arena; nodes
// link to each other by plain pointers and stay valid as long as the document
// lives. Reading follows the rules of the job format:
// - member names match exactly; an absent member reads as JSON null;
// - a typed read of a value of another kind raises InvalidOperationException;
// - an object that repeats a member name raises ArgumentException whenever its
//   members are read, not when the text is parsed, so that a batch still runs
//   the jobs before a faulty one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Tarnvale.Common/Arena.h"

namespace SwshDezuv::Json {

enum class JsonKind : uint8_t {
    Null,
    Bool,
    Number,
    String,
    Array,
    Object,
};

// "null", "boolean", "number", "string", "array" or "object".
std::string_view JsonKindName(JsonKind kind) noexcept;

class JsonNode;

struct JsonMember {
    std::string_view Name;
    const JsonNode* Value;
};

class JsonNode {
public:
    JsonKind Kind() const noexcept { return kind_; }
    bool IsNull() const noexcept { return kind_ == JsonKind::Null; }
    bool IsBool() const noexcept { return kind_ == JsonKind::Bool; }
    bool IsNumber() const noexcept { return kind_ == JsonKind::Number; }
    bool IsString() const noexcept { return kind_ == JsonKind::String; }
    bool IsArray() const noexcept { return kind_ == JsonKind::Array; }
    bool IsObject() const noexcept { return kind_ == JsonKind::Object; }

    // Typed reads; a value of another kind raises InvalidOperationException.
    bool AsBool() const;
    std::string_view AsString() const;
    // A number whose value is a whole number in the signed 32-bit range
    // (3, -7, 1e2 and 4.0 qualify; 3.5 and 2147483648 do not); a number that
    // does not qualify raises FormatException.
    int32_t AsInt32() const;

    // As above, but JSON null (and so an absent member) gives no value.
    std::optional<bool> OptionalBool() const;
    std::optional<std::string_view> OptionalString() const;
    std::optional<int32_t> OptionalInt32() const;

    // The elements of an array, in order.
    std::span<const JsonNode* const> Elements() const;

    // The member of an object with exactly this name, or the null node when
    // there is none.
    const JsonNode& Get(std::string_view name) const;
    // The members of an object, in document order.
    std::span<const JsonMember> Members() const;

    // Where the value sits in its document, for messages: "$" for the root,
    // then ".name" or "[\"odd name\"]" per member and "[index]" per element;
    // empty for the null node of absent members.
    std::string Path() const;

    // The value that absent members read as.
    static const JsonNode& Null() noexcept;

private:
    friend class JsonBuilder;

    JsonNode() = default;

    [[noreturn]] void RaiseWrongKind(std::string_view wanted) const;
    void CheckMembersReadable() const;

    JsonKind kind_ = JsonKind::Null;
    bool boolValue_ = false;
    bool fitsInt32_ = false;
    bool hasDuplicateName_ = false;
    int32_t int32Value_ = 0;
    // String: its UTF-8 bytes (NULs possible); number: its JSON text;
    // object with a repeated member name: the first name that repeats.
    std::string_view text_;
    // Array: count elements at elements_; object: count members at members_.
    const JsonNode* const* elements_ = nullptr;
    const JsonMember* members_ = nullptr;
    std::size_t count_ = 0;
    // Location: the enclosing array or object, and the member name or the
    // element index within it.
    const JsonNode* parent_ = nullptr;
    std::string_view name_;
    std::size_t index_ = 0;
};

// One parsed JSON text: standard JSON only (no comments, no trailing commas,
// nothing after the value), nesting at most MaxDepth arrays and objects deep.
// Text that breaks these rules, or is not valid UTF-8, raises FormatException.
class JsonDocument {
public:
    static constexpr int MaxDepth = 64;

    explicit JsonDocument(std::string_view utf8Text);
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    const JsonNode& Root() const noexcept { return *root_; }

private:
    Tarnvale::Common::Arena arena_;
    const JsonNode* root_ = nullptr;
};

} // namespace SwshDezuv::Json
