/*
 * Checks how caught exceptions become a kind, a message and a trace, and how such text is prepared
 * for display. Catch runs a throwing callable and hands back the description made inside its
 * handler, which the tests then compare field by field. ErrorText and ConsoleText are tested on
 * plain values, without a throw.
 */
#include "tool/ErrorText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "Tarnvale.Common/Exceptions.h"

// Outside the anonymous namespace: only functions with external linkage can
// be named in a trace.
[[gnu::noinline]] void RaiseInvalidOperationForTheTrace() {
    // Two lines, so the test can see that Message keeps the whole text although ErrorText shows
    // just the first line.
    throw Tarnvale::Common::InvalidOperationException("state\nmore");
}

namespace SwshDezuv {
namespace {

using namespace Tarnvale::Common;

template <typename Raise>
CaughtError Catch(Raise raise) {
    try {
        raise();
    } catch (...) {
        // Must run inside the handler: the current exception exists only until the handler ends.
        return DescribeCurrentError();
    }
    // Reached when raise returns normally. The empty Kind then fails the comparison in the calling
    // test.
    return {};
}

TEST(ErrorText, KindColonAndTheFirstLineOfTheMessage) {
    EXPECT_EQ(ErrorText({"ArgumentException", "bad key", ""}), "ArgumentException: bad key");
    EXPECT_EQ(ErrorText({"IOException", "first\nsecond\nthird", ""}), "IOException: first");
    // A CR before the line feed stays; the console blanks it later.
    EXPECT_EQ(ErrorText({"IOException", "first\r\nsecond", ""}), "IOException: first\r");
    EXPECT_EQ(ErrorText({"IOException", "\nsecond", ""}), "IOException: ");
    EXPECT_EQ(ErrorText({"IOException", "", ""}), "IOException: ");
}

TEST(ErrorText, DescribesTheSystemsOwnKindsWithTheirTrace) {
    CaughtError error = Catch([] { RaiseInvalidOperationForTheTrace(); });
    EXPECT_EQ(error.Kind, "InvalidOperationException");
    EXPECT_EQ(error.Message, "state\nmore");
    EXPECT_NE(error.Trace.find("RaiseInvalidOperationForTheTrace"), std::string::npos) << error.Trace;
    EXPECT_EQ(Catch([] { throw ArgumentOutOfRangeException("x"); }).Kind, "ArgumentOutOfRangeException");
    EXPECT_EQ(Catch([] { throw FileNotFoundException("x"); }).Kind, "FileNotFoundException");
}

TEST(ErrorText, GivesForeignErrorsTheNearestKind) {
    struct Case {
        CaughtError Error;
        std::string_view Kind;
    };
    // Order matters to the code under test: filesystem_error derives from runtime_error, and
    // out_of_range, length_error and invalid_argument derive from logic_error, so a base class
    // matched first would give the wrong kind.
    const Case cases[] = {
        {Catch([] { throw std::bad_alloc(); }), "OutOfMemoryException"},
        {Catch([] {
             throw std::filesystem::filesystem_error("cannot", std::make_error_code(std::errc::permission_denied));
         }),
         "IOException"},
        {Catch([] { throw std::out_of_range("index"); }), "ArgumentOutOfRangeException"},
        {Catch([] { throw std::length_error("size"); }), "ArgumentOutOfRangeException"},
        {Catch([] { throw std::invalid_argument("arg"); }), "ArgumentException"},
        {Catch([] { throw std::logic_error("logic"); }), "InvalidOperationException"},
        {Catch([] { throw std::runtime_error("runtime"); }), "Exception"},
        {Catch([] { throw 42; }), "Exception"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Error.Kind, c.Kind);
        // Holds for the thrown int too, which has no what() to take a message from.
        EXPECT_FALSE(c.Error.Message.empty()) << c.Kind;
        EXPECT_FALSE(c.Error.Trace.empty()) << c.Kind;
    }
    // Index 2 is the out_of_range row; a row inserted above it shifts this.
    EXPECT_EQ(cases[2].Error.Message, "index");
}

TEST(ConsoleText, BlanksControlCharactersAndRepairsBrokenUtf8) {
    EXPECT_EQ(ConsoleText("plain \xE7\xBF\xBB\xF0\x9F\x98\x80"), "plain \xE7\xBF\xBB\xF0\x9F\x98\x80");
    // The length 11 carries the text past its NUL, and "e" is a separate literal because \x7F
    // would otherwise take it as a hex digit. Eleven bytes give eleven characters: \r\n becomes
    // two blanks, not one.
    EXPECT_EQ(ConsoleText(std::string("a\r\nb\tc\0d\x1F\x7F" "e", 11)), "a  b c d  e");
    EXPECT_EQ(ConsoleText("x\xFFy"), "x\xEF\xBF\xBDy");
    EXPECT_EQ(ConsoleText(""), "");
}

} // namespace
} // namespace SwshDezuv
