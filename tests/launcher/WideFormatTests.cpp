// The launcher's formatting: arguments in order, 8-bit text widened byte by
// byte, and the limit of the buffer counted with the terminator.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/FakeWindowsApi.h"
#include "launcher/WideFormat.h"

namespace Wickstart::Testing {
namespace {

// Checks FormatWide from three sides: the text and length it yields, the limit of the buffer, and
// the input it refuses. The plain tests call it on fixed patterns, while the limit test runs once
// per LimitCase row, which gives a capacity, an argument length and the expected outcome. Success
// shows as a length without the terminator, failure as FormatFailed.
TEST(WideFormat, ReplacesEachPlaceholderByItsArgumentInOrder) {
    std::vector<char16_t> buffer(64, u'?');
    std::ptrdiff_t length = FormatWide(buffer, u"\"%ls\" -m %% %hs|%ls", {u"C:\\a b", "0f", u""});
    EXPECT_EQ(Utf8(buffer.data()), "\"C:\\a b\" -m % 0f|");
    EXPECT_EQ(length, 17);
}

TEST(WideFormat, WidensEachByteOnItsOwn) {
    std::vector<char16_t> buffer(8);
    // E9 followed by "z" is not valid UTF-8, yet it must come out as the single unit U+00E9, so
    // two bytes give length 2.
    ASSERT_EQ(FormatWide(buffer, u"%hs", {"\xE9z"}), 2);
    EXPECT_EQ(buffer[0], u'\u00E9');
    EXPECT_EQ(buffer[1], u'z');
    EXPECT_EQ(buffer[2], u'\0');
}

struct LimitCase {
    const char* Name;
    std::size_t Capacity;
    std::size_t ArgumentLength;
    bool Fits;
};

class WideFormatLimit : public testing::TestWithParam<LimitCase> {};

// "<" + argument + ">" in a buffer of the given capacity.
TEST_P(WideFormatLimit, FitsOnlyWithItsTerminator) {
    const LimitCase& c = GetParam();
    // The '?' fill proves that the call itself wrote the terminator, or the zero in the first unit
    // after a failure.
    std::vector<char16_t> buffer(c.Capacity, u'?');
    std::u16string argument(c.ArgumentLength, u'x');
    std::ptrdiff_t length = FormatWide(buffer, u"<%ls>", {std::u16string_view(argument)});
    if (c.Fits) {
        EXPECT_EQ(length, static_cast<std::ptrdiff_t>(c.ArgumentLength + 2));
        EXPECT_EQ(buffer[c.ArgumentLength + 2], u'\0');
        EXPECT_EQ(buffer[c.ArgumentLength + 1], u'>');
    } else {
        EXPECT_EQ(length, FormatFailed);
        EXPECT_EQ(buffer[0], u'\0');
    }
}

// Brackets and terminator take three units: 32765 + 3 = 32768 just fits and 1 + 3 = 4 fills the
// small buffer, while capacity 3 holds the text but not its terminator. googletest needs the row
// names to be unique.
INSTANTIATE_TEST_SUITE_P(Lengths, WideFormatLimit,
                         testing::Values(LimitCase{"Longest", 32768, 32765, true},
                                         LimitCase{"OneTooLong", 32768, 32766, false},
                                         LimitCase{"FarTooLong", 32768, 100000, false},
                                         LimitCase{"TextEndsAtTheLimit", 4, 1, true},
                                         LimitCase{"LiteralPastTheLimit", 3, 1, false},
                                         LimitCase{"RoomForTheTerminatorOnly", 1, 0, false}),
                         [](const testing::TestParamInfo<LimitCase>& row) { return std::string(row.param.Name); });

TEST(WideFormat, FailsWhenArgumentsDoNotMatchThePattern) {
    std::vector<char16_t> buffer(64);
    EXPECT_EQ(FormatWide(buffer, u"%ls", {"narrow"}), FormatFailed);
    EXPECT_EQ(FormatWide(buffer, u"%hs", {u"wide"}), FormatFailed);
    EXPECT_EQ(FormatWide(buffer, u"%ls %ls", {u"one"}), FormatFailed);
    EXPECT_EQ(FormatWide(buffer, u"%ls", {u"one", u"two"}), FormatFailed);
    EXPECT_EQ(FormatWide(buffer, u"%d", {}), FormatFailed);
    EXPECT_EQ(FormatWide(buffer, u"100%", {}), FormatFailed);
    // Even empty text needs one unit for its terminator, so a buffer of size zero fails.
    std::vector<char16_t> none;
    EXPECT_EQ(FormatWide(none, u"", {}), FormatFailed);
}

} // namespace
} // namespace Wickstart::Testing
