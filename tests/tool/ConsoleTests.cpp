/*
 * Feeds byte strings to LineReader through a C stream and compares the lines that come back,
 * covering mixed line ends and a leading byte order mark.
 */
#include "tool/Console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace SwshDezuv {
namespace {

std::vector<std::string> ReadAll(std::string input) {
    // fmemopen may refuse a size of zero, so empty input reads from an empty temporary file. The
    // other stream reads straight from input's buffer, which outlives it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(
        input.empty() ? std::tmpfile() : fmemopen(input.data(), input.size(), "r"), std::fclose);
    EXPECT_NE(stream, nullptr);
    LineReader reader(stream.get());
    std::vector<std::string> lines;
    while (std::optional<std::string> line = reader.ReadLine()) {
        lines.push_back(*line);
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReader, SplitsAtEveryKindOfLineEnd) {
    EXPECT_EQ(ReadAll(""), Lines{});
    EXPECT_EQ(ReadAll("a"), Lines{"a"});
    EXPECT_EQ(ReadAll("a\n"), Lines{"a"});
    EXPECT_EQ(ReadAll("a\nb"), Lines({"a", "b"}));
    EXPECT_EQ(ReadAll("a\r\nb\r\n"), Lines({"a", "b"}));
    EXPECT_EQ(ReadAll("a\rb\r"), Lines({"a", "b"}));
    // Splits as \n, \r\n, \r, \r\n: four ends, four empty lines.
    EXPECT_EQ(ReadAll("\n\r\n\r\r\n"), Lines({"", "", "", ""}));
    EXPECT_EQ(ReadAll("  \t \n"), Lines{"  \t "});
    EXPECT_EQ(ReadAll("a\n\nb"), Lines({"a", "", "b"}));
}

TEST(LineReader, DropsAByteOrderMarkAtTheStartOnly) {
    EXPECT_EQ(ReadAll("\xEF\xBB\xBF{}\n\xEF\xBB\xBF{}"), Lines({"{}", "\xEF\xBB\xBF{}"}));
    EXPECT_EQ(ReadAll("\xEF\xBB\xBF\n"), Lines{""});
}

} // namespace
} // namespace SwshDezuv
