/*
 * Checks the text JsonWriter builds from a sequence of calls, and the escaping AppendQuoted
 * applies to strings. The writer follows the nesting as calls arrive: in an object a Name must
 * come before its value, an End call must match the open container, and Text is available only
 * once a single root value is complete. One test feeds escaped text back through JsonDocument to
 * show that both sides agree.
 */
#include "tool/Json/JsonWriter.h"

#include <gtest/gtest.h>

#include "Tarnvale.Common/Exceptions.h"
#include "tool/Json/JsonNode.h"

namespace SwshDezuv::Json {
namespace {

using Tarnvale::Common::InvalidOperationException;

// AppendQuoted adds to the end of its target, so an empty string leaves exactly one quoted
// literal.
std::string Quoted(std::string_view value) {
    std::string text;
    AppendQuoted(text, value);
    return text;
}

TEST(JsonWriter, IndentsEveryMemberAndElementWithCrLf) {
    JsonWriter writer;
    writer.StartObject();
    writer.Name("key");
    writer.String("a");
    writer.Name("stage");
    writer.Null();
    writer.Name("empty");
    writer.StartArray();
    writer.EndArray();
    writer.Name("list");
    writer.StartArray();
    writer.Int(1);
    writer.StartObject();
    writer.Name("binding");
    writer.Int(-3);
    writer.Name("inner");
    writer.StartArray();
    writer.Bool(true);
    writer.EndArray();
    writer.EndObject();
    writer.StartArray();
    writer.EndArray();
    writer.StartObject();
    writer.EndObject();
    writer.EndArray();
    writer.Name("flag");
    writer.Bool(false);
    writer.EndObject();
    // Two blanks per open container: true stands inside the root, list, object and inner array,
    // hence eight. Empty containers close on the same line, and no line end follows the last
    // brace.
    EXPECT_EQ(writer.Text(),
              "{\r\n"
              "  \"key\": \"a\",\r\n"
              "  \"stage\": null,\r\n"
              "  \"empty\": [],\r\n"
              "  \"list\": [\r\n"
              "    1,\r\n"
              "    {\r\n"
              "      \"binding\": -3,\r\n"
              "      \"inner\": [\r\n"
              "        true\r\n"
              "      ]\r\n"
              "    },\r\n"
              "    [],\r\n"
              "    {}\r\n"
              "  ],\r\n"
              "  \"flag\": false\r\n"
              "}");
}

TEST(JsonWriter, ScalarRoot) {
    JsonWriter writer;
    // The smallest value has no positive counterpart in 64 bits, so code that negates first and
    // then prints digits would overflow.
    writer.Int(INT64_MIN);
    EXPECT_EQ(writer.Text(), "-9223372036854775808");
}

TEST(JsonWriter, RefusesCallsOutOfPlace) {
    {
        // One writer serves the whole sequence, so each refused call must leave its state
        // untouched. After the refused Name("b") and EndObject, for instance, Int(1) still becomes
        // the value of "a".
        JsonWriter writer;
        EXPECT_THROW(writer.Text(), InvalidOperationException); // nothing written yet
        writer.StartObject();
        EXPECT_THROW(writer.Int(1), InvalidOperationException); // no name
        EXPECT_THROW(writer.EndArray(), InvalidOperationException);
        writer.Name("a");
        EXPECT_THROW(writer.Name("b"), InvalidOperationException); // two names
        EXPECT_THROW(writer.EndObject(), InvalidOperationException); // name without value
        writer.Int(1);
        EXPECT_THROW(writer.Text(), InvalidOperationException); // still open
        writer.EndObject();
        EXPECT_THROW(writer.Int(2), InvalidOperationException); // second root
        EXPECT_THROW(writer.EndObject(), InvalidOperationException);
    }
    JsonWriter array;
    array.StartArray();
    EXPECT_THROW(array.Name("a"), InvalidOperationException);
    EXPECT_THROW(array.EndObject(), InvalidOperationException);
}

struct EscapeCase {
    const char* Name;
    std::string Input;
    std::string Expected; // without the surrounding quotes
};

// Makes GoogleTest show the short label instead of the raw, partly unprintable input.
void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.Name; }

class JsonWriterEscapes : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonWriterEscapes, AsTheResultFileRequires) {
    EXPECT_EQ(Quoted(GetParam().Input), "\"" + GetParam().Expected + "\"");
}

// Hex digits are upper case, and characters above U+FFFF become two escapes: U+1F600 less 0x10000
// is 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits 0x200 give DE00. In the
// invalid case \xC0\xAF yields two replacements, one per bad byte. The control string passes its
// length because it starts with a NUL.
INSTANTIATE_TEST_SUITE_P(
    Characters, JsonWriterEscapes,
    testing::Values(
        EscapeCase{"PlainAscii", "abc XYZ 019 /_-.,;:!?()[]{}|~^%$#@=*", "abc XYZ 019 /_-.,;:!?()[]{}|~^%$#@=*"},
        EscapeCase{"HtmlSensitive", "\"&'+<>`", "\\u0022\\u0026\\u0027\\u002B\\u003C\\u003E\\u0060"},
        EscapeCase{"Backslash", "a\\b", "a\\\\b"},
        EscapeCase{"ShortForms", "\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
        EscapeCase{"OtherControls", std::string("\0\x01\x0B\x1F\x7F", 5), "\\u0000\\u0001\\u000B\\u001F\\u007F"},
        EscapeCase{"Latin", "\xC3\xA9", "\\u00E9"},
        EscapeCase{"ChineseNote", "\xE8\xB4\xB4\xE5\x9B\xBE", "\\u8D34\\u56FE"},
        EscapeCase{"FullWidthColon", "\xEF\xBC\x9A", "\\uFF1A"},
        EscapeCase{"AstralAsSurrogatePair", "\xF0\x9F\x98\x80", "\\uD83D\\uDE00"},
        EscapeCase{"LastCodePoint", "\xF4\x8F\xBF\xBF", "\\uDBFF\\uDFFF"},
        EscapeCase{"InvalidUtf8", "a\xFF" "b\xC0\xAF", "a\\uFFFDb\\uFFFD\\uFFFD"},
        EscapeCase{"Empty", "", ""}));

TEST(JsonWriter, EscapedTextReadsBackUnchanged) {
    std::string original = "k\xC3\xA9y \xF0\x9F\x98\x80 <&>\"\\\n\x01";
    // The quoted text is a temporary that is gone after this line, so the document must not depend
    // on it when read below.
    JsonDocument doc(Quoted(original));
    EXPECT_EQ(doc.Root().AsString(), original);
}

} // namespace
} // namespace SwshDezuv::Json
