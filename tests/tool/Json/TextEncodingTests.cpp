/*
 * Covers the step from raw file bytes to UTF-8 text and the code point helpers for UTF-8.
 * DecodeTextFile picks the encoding by the byte order mark and drops the mark; broken UTF-16 or
 * UTF-32 raises FormatException, while bytes without a mark pass through unchecked. NextCodePoint
 * never has to throw in these tests: it reports a bad byte as InvalidCodePoint and moves on.
 */
#include "tool/Json/TextEncoding.h"

#include <gtest/gtest.h>

#include "Tarnvale.Common/Exceptions.h"

namespace SwshDezuv::Json {
namespace {

using Tarnvale::Common::FormatException;
using namespace std::string_literals;

// "[\"翻😀\"]" in every form the byte-order mark can announce.
const std::string Utf8Text = "[\"\xE7\xBF\xBB\xF0\x9F\x98\x80\"]";

struct BomCase {
    // Also becomes part of the test's name below, so it must be unique and made of letters and
    // digits.
    const char* Name;
    std::string Bytes;
};

void PrintTo(const BomCase& c, std::ostream* out) { *out << c.Name; }

class DecodeTextFileForms : public testing::TestWithParam<BomCase> {};

TEST_P(DecodeTextFileForms, GiveUtf8WithoutTheMark) {
    EXPECT_EQ(DecodeTextFile(GetParam().Bytes), Utf8Text) << GetParam().Name;
}

// The s suffix keeps the embedded NULs, where a plain literal would end at the first. The UTF-32
// little-endian mark FF FE 00 00 begins with the UTF-16 mark FF FE, so the longer one has to be
// tried first. The second character needs a surrogate pair in UTF-16, D83D DE00, but one unit in
// UTF-32.
INSTANTIATE_TEST_SUITE_P(
    ByteOrderMarks, DecodeTextFileForms,
    testing::Values(
        BomCase{"NoMark", Utf8Text}, BomCase{"Utf8", "\xEF\xBB\xBF" + Utf8Text},
        BomCase{"Utf16Le", "\xFF\xFE[\0\"\0\xFB\x7F\x3D\xD8\x00\xDE\"\0]\0"s},
        BomCase{"Utf16Be", "\xFE\xFF\0[\0\"\x7F\xFB\xD8\x3D\xDE\x00\0\"\0]"s},
        BomCase{"Utf32Le", "\xFF\xFE\0\0[\0\0\0\"\0\0\0\xFB\x7F\0\0\x00\xF6\x01\0\"\0\0\0]\0\0\0"s},
        BomCase{"Utf32Be", "\0\0\xFE\xFF\0\0\0[\0\0\0\"\0\0\x7F\xFB\0\x01\xF6\x00\0\0\0\"\0\0\0]"s}),
    [](const testing::TestParamInfo<BomCase>& param) { return std::string(param.param.Name); });

TEST(DecodeTextFile, EmptyAndMarkOnly) {
    EXPECT_EQ(DecodeTextFile(""), "");
    EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBF"), "");
    EXPECT_EQ(DecodeTextFile("\xFF\xFE"), "");
    EXPECT_EQ(DecodeTextFile("\xFE\xFF"), "");
    // Bytes that are no mark pass through for the JSON reader to judge.
    EXPECT_EQ(DecodeTextFile("\xEF\xBB"), "\xEF\xBB");
}

TEST(DecodeTextFile, RefusesBrokenUtf16AndUtf32) {
    EXPECT_THROW(DecodeTextFile("\xFF\xFE[\0]"s), FormatException);          // odd length
    // D83D is followed by U+005B, which is no low surrogate.
    EXPECT_THROW(DecodeTextFile("\xFF\xFE\x3D\xD8[\0"s), FormatException);    // high surrogate alone
    EXPECT_THROW(DecodeTextFile("\xFF\xFE\x3D\xD8"s), FormatException);       // high surrogate at the end
    EXPECT_THROW(DecodeTextFile("\xFE\xFF\xDE\x00"s), FormatException);       // low surrogate alone
    EXPECT_THROW(DecodeTextFile("\xFF\xFE\0\0[\0\0"s), FormatException);      // cut UTF-32
    // The four bytes after the mark read as 0x110000, the first value past the limit.
    EXPECT_THROW(DecodeTextFile("\xFF\xFE\0\0\0\0\x11\0"s), FormatException); // beyond U+10FFFF
    EXPECT_THROW(DecodeTextFile("\0\0\xFE\xFF\0\0\xD8\0"s), FormatException); // surrogate value
}

TEST(NextCodePoint, WalksWellFormedUtf8AndFlagsTheRest) {
    struct Case {
        std::string Bytes;
        char32_t Expected;
        // Bad input moves by one byte, even where more bytes belong to the broken sequence. The
        // caller thus makes progress and judges the next byte afresh: after E7 BF is cut short, BF
        // is looked at on its own.
        std::size_t Advance;
    };
    const Case cases[] = {
        {"A", U'A', 1},
        {"\xC3\xA9", U'\u00E9', 2},
        {"\xE7\xBF\xBB", U'\u7FFB', 3},
        {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
        {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
        {"\x80", InvalidCodePoint, 1},         // continuation byte first
        {"\xC0\xAF", InvalidCodePoint, 1},     // overlong
        {"\xE0\x80\xAF", InvalidCodePoint, 1}, // overlong
        {"\xED\xA0\x80", InvalidCodePoint, 1}, // surrogate
        {"\xF4\x90\x80\x80", InvalidCodePoint, 1}, // beyond U+10FFFF
        {"\xE7\xBF", InvalidCodePoint, 1},     // cut short
        {"\xC3(", InvalidCodePoint, 1},        // bad continuation
        {"\xFF", InvalidCodePoint, 1},
    };
    for (const Case& c : cases) {
        // Passed by reference: the call reads at this offset and moves it forward.
        std::size_t position = 0;
        EXPECT_EQ(NextCodePoint(c.Bytes, position), c.Expected) << testing::PrintToString(c.Bytes);
        EXPECT_EQ(position, c.Advance) << testing::PrintToString(c.Bytes);
    }
}

TEST(AppendUtf8, WritesEveryLength) {
    std::string text;
    // One character for each UTF-8 length from one to four bytes, ten bytes in total.
    for (char32_t c : {U'A', U'\u00E9', U'\u7FFB', U'\U0001F600'}) {
        AppendUtf8(text, c);
    }
    EXPECT_EQ(text, "A\xC3\xA9\xE7\xBF\xBB\xF0\x9F\x98\x80");
}

} // namespace
} // namespace SwshDezuv::Json
