/*
 * Checks how text becomes SPIR-V words: the bytes in order, a terminating zero, then zeros up to a
 * multiple of four. Bytes() writes a literal into an empty vector for comparison, and the last
 * test covers equality, hash and text.
 */
#include "Spv.Generator/LiteralString.h"

#include <gtest/gtest.h>

#include "Spv.Generator/BinaryWriter.h"

namespace {

using Spv::Generator::BinaryWriter;
using Spv::Generator::LiteralString;

std::vector<uint8_t> Bytes(const LiteralString& literal) {
    std::vector<uint8_t> bytes;
    BinaryWriter writer(bytes);
    literal.WriteOperand(writer);
    return bytes;
}

TEST(LiteralStringTests, TextIsTerminatedAndPaddedToWholeWords) {
    struct Case {
        const char* Text;
        uint32_t Words;
    };
    // The terminator counts: "abc" fills one word with it, while "main" needs five bytes and so
    // two words.
    const Case cases[] = {{"", 1}, {"abc", 1}, {"main", 2}, {"GLSL.std.450", 4}, {"abcdefg", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        LiteralString literal(c.Text);
        std::vector<uint8_t> bytes = Bytes(literal);
        EXPECT_EQ(literal.WordCount(), c.Words);
        // Fatal on a mismatch, because the reads below index into these bytes.
        ASSERT_EQ(bytes.size(), c.Words * 4);
        std::string_view text(c.Text);
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(bytes.data()), text.size()), text);
        for (std::size_t i = text.size(); i < bytes.size(); ++i) {
            EXPECT_EQ(bytes[i], 0);
        }
    }
}

TEST(LiteralStringTests, BytesOutsideAsciiBecomeQuestionMarks) {
    // One accented letter in UTF-8 is two bytes, and each is replaced on its own, giving two
    // question marks.
    LiteralString literal("a\xC3\xA9");
    EXPECT_EQ(Bytes(literal), (std::vector<uint8_t>{'a', '?', '?', 0}));
    EXPECT_EQ(literal.WordCount(), 1u);
}

TEST(LiteralStringTests, EqualByText) {
    std::string one = "main";
    std::string two = "main";
    LiteralString a(one);
    LiteralString b(two);
    LiteralString c("Main");
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    EXPECT_FALSE(a.Equals(c));
    EXPECT_EQ(a.ToString(), "main");
}

} // namespace
