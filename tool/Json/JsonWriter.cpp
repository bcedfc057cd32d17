/*
 * Builds JSON text in one string as the calls arrive, with a stack of open containers deciding
 * where commas, line breaks and indentation go. Each value method first passes through
 * BeforeValue, which checks the position and writes the separator an array element needs; inside
 * an object, Name has already written it. The start methods push a frame and Close pops it. When
 * the stack is empty again after a value, rootDone_ is set, which bars a second root value and
 * lets Text hand out the result.
 */
#include "tool/Json/JsonWriter.h"

#include "Tarnvale.Common/Exceptions.h"
#include "tool/Json/TextEncoding.h"

namespace SwshDezuv::Json {

using Tarnvale::Common::InvalidOperationException;

namespace {

void AppendUnitEscape(std::string& text, uint32_t unit) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    text += "\\u";
    text += Hex[(unit >> 12) & 0xF];
    text += Hex[(unit >> 8) & 0xF];
    text += Hex[(unit >> 4) & 0xF];
    text += Hex[unit & 0xF];
}

} // namespace

void AppendQuoted(std::string& text, std::string_view value) {
    text += '"';
    std::size_t position = 0;
    while (position < value.size()) {
        // NextCodePoint moves position on by at least one byte, even over malformed input, so the
        // loop ends.
        char32_t c = NextCodePoint(value, position);
        switch (c) {
        case U'\\':
            text += "\\\\";
            // Goes on with the next code point; the break under default leaves just the switch and
            // reaches the range tests below.
            continue;
        case U'\b':
            text += "\\b";
            continue;
        case U'\f':
            text += "\\f";
            continue;
        case U'\n':
            text += "\\n";
            continue;
        case U'\r':
            text += "\\r";
            continue;
        case U'\t':
            text += "\\t";
            continue;
        case U'"':
        case U'&':
        case U'\'':
        case U'+':
        case U'<':
        case U'>':
        case U'`':
            AppendUnitEscape(text, c);
            continue;
        default:
            break;
        }
        // Must precede the range tests: InvalidCodePoint is 0xFFFFFFFF and would otherwise reach
        // the surrogate branch.
        if (c == InvalidCodePoint) {
            AppendUnitEscape(text, 0xFFFD);
        } else if (c < 0x20 || c == 0x7F) {
            AppendUnitEscape(text, c);
        } else if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x10000) {
            AppendUnitEscape(text, c);
        } else {
            uint32_t offset = c - 0x10000;
            AppendUnitEscape(text, 0xD800 + (offset >> 10));
            AppendUnitEscape(text, 0xDC00 + (offset & 0x3FF));
        }
    }
    text += '"';
}

void JsonWriter::NewLine(std::size_t depth) {
    text_ += "\r\n";
    text_.append(2 * depth, ' ');
}

void JsonWriter::BeforeValue() {
    if (frames_.empty()) {
        if (rootDone_) {
            throw InvalidOperationException("The JSON text already holds its one value.");
        }
        return;
    }
    Frame& frame = frames_.back();
    if (frame.IsObject) {
        if (!nameWritten_) {
            throw InvalidOperationException("A value inside a JSON object needs a member name first.");
        }
        // The name is used up here, so the next value in this object needs a Name call of its own.
        // Comma, line break and count were dealt with in Name.
        nameWritten_ = false;
        return;
    }
    if (frame.Count != 0) {
        text_ += ',';
    }
    ++frame.Count;
    NewLine(frames_.size());
}

void JsonWriter::Name(std::string_view name) {
    // The nameWritten_ test refuses two names in a row. Repeated names within one object are not
    // detected.
    if (frames_.empty() || !frames_.back().IsObject || nameWritten_) {
        throw InvalidOperationException("A member name belongs inside a JSON object, before its value.");
    }
    Frame& frame = frames_.back();
    if (frame.Count != 0) {
        text_ += ',';
    }
    ++frame.Count;
    NewLine(frames_.size());
    AppendQuoted(text_, name);
    text_ += ": ";
    nameWritten_ = true;
}

void JsonWriter::StartObject() {
    BeforeValue();
    text_ += '{';
    // Pushed after BeforeValue, which must still see the parent's frame on top.
    frames_.push_back({true, 0});
}

void JsonWriter::StartArray() {
    BeforeValue();
    text_ += '[';
    frames_.push_back({false, 0});
}

void JsonWriter::Close(bool isObject) {
    // A pending name also blocks the close, or the text would hold a member without a value.
    if (frames_.empty() || frames_.back().IsObject != isObject || nameWritten_) {
        throw InvalidOperationException(isObject ? "No JSON object is open to close."
                                                 : "No JSON array is open to close.");
    }
    // Read before the pop, which discards the frame. After it, frames_.size() is the depth of the
    // line the container opened on: an array that is a member of the root object closes at depth
    // 1, two blanks in.
    bool empty = frames_.back().Count == 0;
    frames_.pop_back();
    if (!empty) {
        NewLine(frames_.size());
    }
    text_ += isObject ? '}' : ']';
    rootDone_ = frames_.empty();
}

void JsonWriter::EndObject() { Close(/*isObject=*/true); }

void JsonWriter::EndArray() { Close(/*isObject=*/false); }

void JsonWriter::String(std::string_view value) {
    BeforeValue();
    AppendQuoted(text_, value);
    rootDone_ = frames_.empty();
}

void JsonWriter::Int(int64_t value) {
    BeforeValue();
    text_ += std::to_string(value);
    rootDone_ = frames_.empty();
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    text_ += value ? "true" : "false";
    rootDone_ = frames_.empty();
}

void JsonWriter::Null() {
    BeforeValue();
    text_ += "null";
    rootDone_ = frames_.empty();
}

const std::string& JsonWriter::Text() const {
    if (!rootDone_) {
        throw InvalidOperationException("The JSON text is not complete.");
    }
    return text_;
}

} // namespace SwshDezuv::Json
