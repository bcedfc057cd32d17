/*
 * Exercises the JSON reader from text to typed values. A JsonDocument parses the whole text at
 * once and refuses what is not standard JSON; its nodes are then walked with Get, Elements and
 * Members and converted by the As and Optional reads. Some errors wait for those reads: a repeated
 * member name, a value of the wrong kind, and a number that does not fit 32 bits. The tests
 * therefore separate what must fail in the constructor from what must parse and fail later, and
 * compare several messages word for word, including the path of the value.
 */
#include "tool/Json/JsonNode.h"

#include <gtest/gtest.h>

#include "Tarnvale.Common/Exceptions.h"

namespace SwshDezuv::Json {
namespace {

using Tarnvale::Common::ArgumentException;
using Tarnvale::Common::FormatException;
using Tarnvale::Common::InvalidOperationException;

// Wraps a 0 in depth copies of open and close: depth 2 with brackets gives [[0]]. The 0 itself is
// no level.
std::string Nested(int depth, std::string_view open, std::string_view close) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += open;
    }
    text += "0";
    for (int i = 0; i < depth; ++i) {
        text += close;
    }
    return text;
}

TEST(JsonDocument, ReadsEveryKind) {
    JsonDocument doc(R"( {"n": null, "t": true, "f": false, "i": -12, "s": "x", "a": [1, [2]], "o": {"k": {}}} )");
    const JsonNode& root = doc.Root();
    // ASSERT rather than EXPECT: on another kind the reads below would throw and hide the real
    // cause.
    ASSERT_TRUE(root.IsObject());
    EXPECT_TRUE(root.Get("n").IsNull());
    EXPECT_TRUE(root.Get("t").AsBool());
    EXPECT_FALSE(root.Get("f").AsBool());
    EXPECT_EQ(root.Get("i").AsInt32(), -12);
    EXPECT_EQ(root.Get("s").AsString(), "x");
    // Stops the test before a list that is too short gets indexed.
    ASSERT_EQ(root.Get("a").Elements().size(), 2u);
    EXPECT_EQ(root.Get("a").Elements()[0]->AsInt32(), 1);
    EXPECT_EQ(root.Get("a").Elements()[1]->Elements()[0]->AsInt32(), 2);
    EXPECT_TRUE(root.Get("o").Get("k").IsObject());
    EXPECT_TRUE(root.Get("o").Get("k").Members().empty());
    EXPECT_TRUE(JsonDocument("[]").Root().Elements().empty());
    EXPECT_TRUE(JsonDocument("\"\"").Root().AsString().empty());
}

TEST(JsonDocument, KeepsMembersInDocumentOrder) {
    JsonDocument doc(R"({"b": 1, "a": 2, "c": 3})");
    auto members = doc.Root().Members();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].Name, "b");
    EXPECT_EQ(members[1].Name, "a");
    EXPECT_EQ(members[2].Name, "c");
    EXPECT_EQ(members[2].Value->AsInt32(), 3);
}

TEST(JsonDocument, MatchesNamesExactlyAndReadsAbsentAsNull) {
    JsonDocument doc(R"({"Key": "a", "key ": "b", "nul": null})");
    const JsonNode& root = doc.Root();
    EXPECT_TRUE(root.Get("key").IsNull());
    EXPECT_TRUE(root.Get("KEY").IsNull());
    EXPECT_EQ(root.Get("Key").AsString(), "a");
    EXPECT_EQ(root.Get("key ").AsString(), "b");
    // Absent and null give the same nullopt, so callers of the optional reads cannot tell them
    // apart.
    EXPECT_EQ(root.Get("key").OptionalString(), std::nullopt);
    EXPECT_EQ(root.Get("nul").OptionalString(), std::nullopt);
    EXPECT_EQ(root.Get("nul").OptionalBool(), std::nullopt);
    EXPECT_EQ(root.Get("nul").OptionalInt32(), std::nullopt);
    EXPECT_EQ(root.Get("Key").OptionalString(), "a");
    // Absent members read like null all the way down.
    EXPECT_TRUE(root.Get("missing").IsNull());
    // Compares addresses: an absent member gives the one shared null node, not a fresh one.
    EXPECT_EQ(&root.Get("missing"), &JsonNode::Null());
}

TEST(JsonDocument, KeepsStringBytesExactly) {
    JsonDocument doc(R"(["a\u0000b", "\"\\\/\b\f\n\r\t", "\u7ffb\ud83d\ude00", "é"])");
    auto elements = doc.Root().Elements();
    EXPECT_EQ(elements[0]->AsString(), std::string_view("a\0b", 3));
    EXPECT_EQ(elements[1]->AsString(), "\"\\/\b\f\n\r\t");
    EXPECT_EQ(elements[2]->AsString(), "\xE7\xBF\xBB\xF0\x9F\x98\x80");
    EXPECT_EQ(elements[3]->AsString(), "\xC3\xA9");
}

// Standard JSON only: everything below is refused when parsed.
class JsonRejects : public testing::TestWithParam<std::string_view> {};

TEST_P(JsonRejects, WithFormatException) {
    // The braces are needed: JsonDocument(GetParam()) as a statement would declare a function
    // named GetParam instead of parsing anything.
    EXPECT_THROW(JsonDocument{GetParam()}, FormatException) << GetParam();
}

// Texts with a NUL carry their length, as the view would otherwise end before it. 1e400 follows
// the grammar but exceeds the range of a double and fails here, while 1e-400 and a 23-digit
// integer parse and fail only when read as Int32.
INSTANTIATE_TEST_SUITE_P(
    NonStandardText, JsonRejects,
    testing::Values("", "   ", "[1,]", R"({"a": 1,})", "// c\n1", "/* c */ 1", "[1] // c", "'a'", "{a: 1}",
                    "NaN", "Infinity", "-Infinity", "01", "+1", "1.", ".5", "0x10", "1 2", "{} {}", "[1] x",
                    "tru", "nul", "\"a", "\"\t\"", std::string_view("\"\0\"", 3), std::string_view("1\0", 2), std::string_view("[1]\0[", 5),
                    "\"\\x41\"", "\"\\ud800\"", "\"\\udc00x\"", "\"\xFF\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"",
                    "1e400", "[1}", "{\"a\" 1}"));

TEST(JsonDocument, ParseErrorsSayWhereAndWhy) {
    try {
        JsonDocument doc("   ");
        FAIL();
    } catch (const FormatException& e) {
        // Three blanks fill columns 1 to 3, so the end of the text, where a value is missing, is
        // column 4.
        EXPECT_NE(e.Message().find("line 1, column 4"), std::string::npos) << e.Message();
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(e.Message().rfind("Parse error", 0), 0u) << e.Message();
        EXPECT_EQ(e.Message().find("json.exception"), std::string::npos) << e.Message();
    }
}

TEST(JsonDocument, NulErrorSaysWhere) {
    try {
        JsonDocument doc(std::string_view("[1,\n 2]\0", 9));
        FAIL();
    } catch (const FormatException& e) {
        EXPECT_EQ(e.Message(), "Parse error at line 2, column 4: a NUL character cannot stand in JSON text.");
    }
}

TEST(JsonDocument, NestsAtMost64Deep) {
    EXPECT_NO_THROW(JsonDocument(Nested(64, "[", "]")));
    EXPECT_THROW(JsonDocument(Nested(65, "[", "]")), FormatException);
    EXPECT_NO_THROW(JsonDocument(Nested(64, "{\"a\":", "}")));
    EXPECT_THROW(JsonDocument(Nested(65, "{\"a\":", "}")), FormatException);
    EXPECT_NO_THROW(JsonDocument(Nested(32, "[{\"a\":", "}]")));
    // Arrays and objects share one count: 32 pairs make 64 levels, and the outer array is the
    // 65th.
    EXPECT_THROW(JsonDocument("[" + Nested(32, "[{\"a\":", "}]") + "]"), FormatException);
    // Far beyond the limit fails the same way, without deep recursion.
    EXPECT_THROW(JsonDocument(std::string(100000, '[')), FormatException);
    // A document at the limit must also be readable to the bottom: 64 steps through the first
    // element end at the 0.
    JsonDocument deepest(Nested(64, "[", "]"));
    const JsonNode* node = &deepest.Root();
    for (int i = 0; i < 64; ++i) {
        node = node->Elements()[0];
    }
    EXPECT_EQ(node->AsInt32(), 0);
}

TEST(JsonDocument, RepeatedMemberNameFailsWhenTheObjectIsRead) {
    // Parsing succeeds, and so do reads of everything around the object.
    JsonDocument doc(R"([{"key": "a"}, {"key": "b", "code": "x", "key": "c"}, 5])");
    auto elements = doc.Root().Elements();
    EXPECT_EQ(elements[0]->Get("key").AsString(), "a");
    // Asking for the kind does not look at the members, so it works on the faulty object too.
    EXPECT_TRUE(elements[1]->IsObject());
    EXPECT_EQ(elements[2]->AsInt32(), 5);
    EXPECT_THROW(elements[1]->Get("key"), ArgumentException);
    // "code" occurs once, yet reading it fails: the object is refused as a whole, not just its
    // repeated name.
    EXPECT_THROW(elements[1]->Get("code"), ArgumentException);
    EXPECT_THROW(elements[1]->Members(), ArgumentException);
    // Every later read fails again.
    try {
        // "other" is not in the object and would otherwise read as null.
        elements[1]->Get("other");
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.Message(), "The JSON object at $[1] has the member \"key\" more than once.");
    }
}

TEST(JsonDocument, RepeatedNameInLargeOrNestedObjects) {
    std::string large = "{";
    for (int i = 0; i < 40; ++i) {
        large += "\"m" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    }
    // The message must name m7, whose second occurrence comes first, although m3 stands earlier
    // among the first 40 members. The lookup of m0, itself unique, triggers the check.
    large += "\"m7\": 0, \"m3\": 0}";
    JsonDocument doc(large);
    try {
        doc.Root().Get("m0");
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.Message(), "The JSON object at $ has the member \"m7\" more than once.");
    }

    JsonDocument nested(R"({"job": {"tex": {"5": "a", "5": "b"}}, "out": "o"})");
    // The repeat sits two objects deeper and does not disturb reads of the root or of "job"; even
    // fetching "tex" works until its own members are read.
    EXPECT_EQ(nested.Root().Get("out").AsString(), "o");
    const JsonNode& tex = nested.Root().Get("job").Get("tex");
    EXPECT_THROW(tex.Get("5"), ArgumentException);
    // Same name in different objects, and an empty name, are no repeats.
    JsonDocument distinct(R"({"a": {"a": 1}, "": {"": 2}})");
    EXPECT_EQ(distinct.Root().Get("").Get("").AsInt32(), 2);
}

TEST(JsonNode, ReadsOfTheWrongKindRaiseInvalidOperation) {
    JsonDocument doc(R"({"key": 7, "debug": "no", "a": [null], "o": {}})");
    const JsonNode& root = doc.Root();
    try {
        root.Get("key").AsString();
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "The JSON value at $.key is a number, not a string.");
    }
    try {
        root.Get("debug").OptionalBool();
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "The JSON value at $.debug is a string, not a boolean.");
    }
    try {
        // A null written in the document knows its path. The missing member read next is the
        // shared null node, so that message has no place to name.
        root.Get("a").Elements()[0]->AsInt32();
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "The JSON value at $.a[0] is null, not a number.");
    }
    try {
        root.Get("missing").AsString();
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "The JSON value is null, not a string.");
    }
    EXPECT_THROW(root.Get("o").Elements(), InvalidOperationException);
    EXPECT_THROW(root.Elements(), InvalidOperationException);
    EXPECT_THROW(root.Get("a").Get("x"), InvalidOperationException);
    EXPECT_THROW(root.Get("a").Members(), InvalidOperationException);
    EXPECT_THROW(root.Get("o").AsBool(), InvalidOperationException);
    EXPECT_THROW(JsonNode::Null().Get("x"), InvalidOperationException);
    EXPECT_THROW(JsonNode::Null().Elements(), InvalidOperationException);
}

struct Int32Case {
    std::string_view Text;
    std::optional<int32_t> Expected; // nullopt: not a whole 32-bit number
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Int32Case.
void PrintTo(const Int32Case& c, std::ostream* out) { *out << c.Text; }

class JsonInt32 : public testing::TestWithParam<Int32Case> {};

TEST_P(JsonInt32, ChecksRangeAndFraction) {
    const Int32Case& c = GetParam();
    // Must not throw even for the numbers refused below: the range check belongs to AsInt32, not
    // to parsing.
    JsonDocument doc(c.Text);
    if (c.Expected) {
        EXPECT_EQ(doc.Root().AsInt32(), *c.Expected) << c.Text;
        EXPECT_EQ(doc.Root().OptionalInt32(), c.Expected) << c.Text;
    } else {
        EXPECT_THROW(doc.Root().AsInt32(), FormatException) << c.Text;
    }
}

// The value counts, not the notation: 21474836.47e2 is exactly 2147483647 and 10e-1 is 1, but
// 25e-1 is 2.5 and fails. Going through a double would give wrong answers, as
// 2147483647.0000000001 would round to the whole number and 1e-400 to zero; both must be refused.
// A zero stays zero whatever its exponent, even one as large as 999999999999.
INSTANTIATE_TEST_SUITE_P(
    Numbers, JsonInt32,
    testing::Values(Int32Case{"0", 0}, Int32Case{"-0", 0}, Int32Case{"7", 7}, Int32Case{"2147483647", 2147483647},
                    Int32Case{"-2147483648", INT32_MIN}, Int32Case{"2147483648", std::nullopt},
                    Int32Case{"-2147483649", std::nullopt}, Int32Case{"18446744073709551615", std::nullopt},
                    Int32Case{"99999999999999999999999", std::nullopt}, Int32Case{"1e2", 100},
                    Int32Case{"4.0", 4}, Int32Case{"-1.0e0", -1}, Int32Case{"21474836.47e2", 2147483647},
                    Int32Case{"2147483647.5", std::nullopt}, Int32Case{"2147483647.0000000001", std::nullopt},
                    Int32Case{"3.5", std::nullopt}, Int32Case{"1E9", 1000000000}, Int32Case{"1e10", std::nullopt},
                    Int32Case{"0.00000000000000000000000001e26", 1}, Int32Case{"1e-400", std::nullopt},
                    Int32Case{"0e-400", 0}, Int32Case{"-0.0e5", 0}, Int32Case{"0e999999999999", 0},
                    Int32Case{"10e-1", 1}, Int32Case{"25e-1", std::nullopt}));

TEST(JsonNode, Int32ErrorNamesTheNumberAndItsPlace) {
    JsonDocument doc(R"({"shared": 3.5})");
    try {
        doc.Root().Get("shared").AsInt32();
        FAIL();
    } catch (const FormatException& e) {
        // The number is quoted as it stands in the text.
        EXPECT_EQ(e.Message(), "The JSON number 3.5 at $.shared is not a whole number in the signed 32-bit range.");
    }
}

TEST(JsonNode, PathNamesTheValue) {
    JsonDocument doc(R"({"job": {"local": [1, 2], "odd \"name\"": [{"x.y": 0}]}})");
    const JsonNode& job = doc.Root().Get("job");
    EXPECT_EQ(doc.Root().Path(), "$");
    EXPECT_EQ(job.Path(), "$.job");
    EXPECT_EQ(job.Get("local").Elements()[1]->Path(), "$.job.local[1]");
    const JsonNode& odd = job.Get("odd \"name\"");
    // Without the C++ escapes this reads $.job["odd \"name\""]: a name that does not fit the dot
    // form goes in brackets, quoted and escaped. The same form keeps "x.y" below from looking like
    // a member y inside x.
    EXPECT_EQ(odd.Path(), "$.job[\"odd \\\"name\\\"\"]");
    EXPECT_EQ(odd.Elements()[0]->Get("x.y").Path(), "$.job[\"odd \\\"name\\\"\"][0][\"x.y\"]");
    EXPECT_EQ(JsonNode::Null().Path(), "");
}

} // namespace
} // namespace SwshDezuv::Json
