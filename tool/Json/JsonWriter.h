#pragma once
// Writes indented JSON text in the one fixed layout of the tool's result
// files:
// - every member and array element on a line of its own, indented by two
//   blanks per level; a member is written "name": value;
// - a container that is a member's value opens on the member's line, one that
//   is an array element on a line of its own; it closes on a line of its own
//   at the indentation of the line it opened on; empty ones are "[]" and "{}";
// - lines end with CR LF, and the text has no line end after its last line;
// - strings keep only printable ASCII as it is: the quotation mark, & ' + < >
//   and `, every control character without a short form and every character
//   beyond ASCII become \uXXXX escapes of UTF-16 code units (upper-case hex),
//   the backslash becomes \\ and backspace, form feed, line feed, carriage
//   return and tab \b \f \n \r \t. Bytes that are not well-formed UTF-8 are
//   written as U+FFFD.
//
// Calls must form one well-nested value; a call out of place (a value in an
// object without a name, a second root value, a close without an open) raises
// InvalidOperationException.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace SwshDezuv::Json {

class JsonWriter {
public:
    void StartObject();
    void EndObject();
    void StartArray();
    void EndArray();
    // The name of the next value in the current object.
    void Name(std::string_view name);
    void String(std::string_view value);
    void Int(int64_t value);
    void Bool(bool value);
    void Null();

    // The text written; raises InvalidOperationException until one complete
    // value has been written.
    const std::string& Text() const;

private:
    struct Frame {
        bool IsObject;
        std::size_t Count;
    };

    void BeforeValue();
    void NewLine(std::size_t depth);
    void Close(bool isObject);

    std::string text_;
    std::vector<Frame> frames_;
    bool nameWritten_ = false;
    bool rootDone_ = false;
};

// Appends value as a quoted JSON string with the escaping described above.
void AppendQuoted(std::string& text, std::string_view value);

} // namespace SwshDezuv::Json
