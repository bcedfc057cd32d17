/*
 * Checks the text that NumberFormatter makes of 32-bit shader constants, against fixed strings and
 * by reading the text back into bits. The round-trip tests share one list of bit patterns, pass
 * each through TryFormat as a signed integer with the wanted type, and compare what the two
 * readers return with the bits they began with. The readers also hold expectations about spelling,
 * so a literal with the right value in the wrong form still fails. Floats that are not finite give
 * an empty optional from the Try functions and an ArgumentException from FormatFloat.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {
namespace {

struct FloatCase {
    float Value;
    const char* Text;
};

class FloatFormat : public testing::TestWithParam<FloatCase> {};

TEST_P(FloatFormat, PrintsTheGeneralNineDigitForm) {
    EXPECT_EQ(NumberFormatter::FormatFloat(GetParam().Value), GetParam().Text);
}

// Nine significant digits decide the form. 100000000 has nine digits and stays plain, while
// 1234567890 has ten and takes an exponent. At the small end 0.00025f stays plain, but 0.0001f is
// stored slightly below 0.0001, so its leading digit falls to E-05. Whole numbers in plain form
// get ".0".
INSTANTIATE_TEST_SUITE_P(
    Values, FloatFormat,
    testing::Values(FloatCase{1.0f, "1.0"}, FloatCase{0.5f, "0.5"}, FloatCase{0.1f, "0.100000001"},
                    FloatCase{1e10f, "1E+10"}, FloatCase{100000000.0f, "100000000.0"},
                    FloatCase{1234567890.0f, "1.23456794E+09"}, FloatCase{1e-5f, "9.99999975E-06"},
                    FloatCase{-0.0f, "-0.0"}, FloatCase{0.0f, "0.0"},
                    FloatCase{std::numeric_limits<float>::max(), "3.40282347E+38"},
                    FloatCase{0.0001f, "9.99999975E-05"}, FloatCase{0.00025f, "0.000250000012"},
                    FloatCase{-2.5f, "-2.5"}, FloatCase{123456.789f, "123456.789"},
                    FloatCase{std::numeric_limits<float>::denorm_min(), "1.40129846E-45"}));

// The literal read back as C does it (the way a GLSL compiler reads one).
uint32_t ReadFloatBits(const std::string& text) {
    float value = 0.0f;
    // The general format accepts both spellings the formatter uses, plain and with an exponent.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    EXPECT_EQ(error, std::errc()) << text;
    // A number followed by leftover characters parses without an error, so the end position is
    // checked as well.
    EXPECT_EQ(end, text.data() + text.size()) << text;
    // Returning bits rather than the float keeps -0.0 apart from 0.0, which compare equal as
    // floats.
    return std::bit_cast<uint32_t>(value);
}

// An int or uint literal read back: decimal with an optional "-", or "0x"
// and hexadecimal digits, and the "u" suffix exactly when unsigned.
uint32_t ReadIntBits(std::string text, bool isUnsigned) {
    EXPECT_EQ(!text.empty() && text.back() == 'u', isUnsigned) << text;
    if (isUnsigned) {
        text.pop_back();
    }
    if (text.starts_with("0x")) {
        uint32_t value = 0;
        auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
        EXPECT_EQ(error, std::errc()) << text;
        EXPECT_EQ(end, text.data() + text.size()) << text;
        // Hexadecimal digits must be upper case: 0xFFFFFEFF passes, 0xfffffeff does not.
        EXPECT_EQ(text.substr(2).find_first_of("abcdef"), std::string::npos) << text;
        return value;
    }
    // Parsing into 64 bits lets a decimal such as 4294967295 be read in full and then fail the
    // range check below.
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    EXPECT_EQ(error, std::errc()) << text;
    EXPECT_EQ(end, text.data() + text.size()) << text;
    EXPECT_LE(value, 256) << text;
    EXPECT_GE(value, isUnsigned ? 0 : -256) << text;
    // The conversion wraps modulo 2^32, so -1 becomes 0xFFFFFFFF, the pattern it was formatted
    // from.
    return static_cast<uint32_t>(value);
}

// The fixed patterns cover edges of both readings. As integers 0x100 and 0x101 lie on either side
// of the decimal limit; as floats 0x7F800000 is infinity and 0x7FC00000 a NaN.
std::vector<uint32_t> BoundaryAndRandomBits() {
    std::vector<uint32_t> bits = {0x00000000u, 0x80000000u, 0x00000001u, 0x80000001u, 0x007FFFFFu, 0x00800000u,
                                  0x7F7FFFFFu, 0xFF7FFFFFu, 0x3F800000u, 0x3F800001u, 0x3F7FFFFFu, 0x4B7FFFFFu,
                                  0x4B800000u, 0x4CBEBC20u, 0x38D1B717u, 0x0000FFFFu, 0x00000100u, 0x00000101u,
                                  0xFFFFFF00u, 0xFFFFFEFFu, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x7F800000u, 0x7FC00000u};
    // The constant seed gives the same patterns on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int i = 0; i < 100000; ++i) {
        bits.push_back(static_cast<uint32_t>(random()));
    }
    return bits;
}

TEST(NumberFormatterRoundTrip, EveryFiniteFloatReadsBackToTheSameBits) {
    for (uint32_t bits : BoundaryAndRandomBits()) {
        const float value = std::bit_cast<float>(bits);
        std::optional<std::string> text = NumberFormatter::TryFormat(static_cast<int32_t>(bits), AggregateType::FP32);
        if (!std::isfinite(value)) {
            EXPECT_FALSE(text.has_value()) << std::hex << bits;
            continue;
        }
        ASSERT_TRUE(text.has_value()) << std::hex << bits;
        // Without a point or an exponent GLSL would read the literal as an int.
        EXPECT_NE(text->find_first_of(".E"), std::string::npos) << *text;
        ASSERT_EQ(ReadFloatBits(*text), bits) << *text;
    }
}

TEST(NumberFormatterRoundTrip, EveryIntegerReadsBackToTheSameBitsInBothForms) {
    for (uint32_t bits : BoundaryAndRandomBits()) {
        const auto value = static_cast<int32_t>(bits);
        ASSERT_EQ(ReadIntBits(*NumberFormatter::TryFormat(value, AggregateType::S32), false), bits);
        ASSERT_EQ(ReadIntBits(*NumberFormatter::TryFormat(value, AggregateType::U32), true), bits);
    }
}

TEST(NumberFormatter, WritesIntegersInDecimalUpTo256AndHexadecimalBeyond) {
    EXPECT_EQ(NumberFormatter::FormatInt(256), "256");
    EXPECT_EQ(NumberFormatter::FormatInt(257), "0x101");
    EXPECT_EQ(NumberFormatter::FormatInt(-256), "-256");
    // -257 is past the decimal limit, so its two's complement bits are written: 2^32 - 257 is
    // 0xFFFFFEFF.
    EXPECT_EQ(NumberFormatter::FormatInt(-257), "0xFFFFFEFF");
    EXPECT_EQ(NumberFormatter::FormatInt(0), "0");
    EXPECT_EQ(NumberFormatter::FormatUint(256), "256u");
    EXPECT_EQ(NumberFormatter::FormatUint(257), "0x101u");
    EXPECT_EQ(NumberFormatter::FormatUint(4294967295u), "0xFFFFFFFFu");
    // The type picks the form: the same -1 is a hexadecimal word as U32 and plain decimal as S32.
    EXPECT_EQ(NumberFormatter::FormatInt(-1, AggregateType::U32), "0xFFFFFFFFu");
    EXPECT_EQ(NumberFormatter::FormatInt(-1, AggregateType::S32), "-1");
}

TEST(NumberFormatter, BooleansAndRefusals) {
    EXPECT_EQ(NumberFormatter::TryFormat(-1, AggregateType::Bool), "true");
    EXPECT_EQ(NumberFormatter::TryFormat(0, AggregateType::Bool), "false");
    EXPECT_FALSE(NumberFormatter::TryFormatFloat(std::numeric_limits<float>::infinity()).has_value());
    EXPECT_FALSE(NumberFormatter::TryFormatFloat(-std::numeric_limits<float>::infinity()).has_value());
    try {
        NumberFormatter::FormatFloat(std::numeric_limits<float>::quiet_NaN());
        FAIL() << "no exception";
    } catch (const Common::ArgumentException& error) {
        EXPECT_STREQ(error.what(), "Failed to convert float value to string.");
    }
    try {
        // An unsupported type throws even from TryFormat; the empty optional is kept for values,
        // not types.
        static_cast<void>(NumberFormatter::TryFormat(0, AggregateType::FP64));
        FAIL() << "no exception";
    } catch (const Common::ArgumentException& error) {
        EXPECT_STREQ(error.what(), "Invalid variable type \"FP64\".");
    }
    EXPECT_THROW(NumberFormatter::FormatInt(0, AggregateType::FP32), Common::ArgumentException);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl
