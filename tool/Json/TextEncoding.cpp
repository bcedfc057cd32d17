/*
 * Converts text between Unicode forms, with UTF-8 as the common result. DecodeTextFile picks a
 * decoder by the leading mark; the UTF-16 and UTF-32 decoders check each character and pass it to
 * AppendUtf8, which does no checking itself. NextCodePoint goes the other way, from UTF-8 bytes to
 * a code point. The decoders raise FormatException on bad input, while NextCodePoint returns a
 * marker value so that its caller can carry on.
 */
#include "tool/Json/TextEncoding.h"

#include <cstdint>

#include "Tarnvale.Common/Exceptions.h"

namespace SwshDezuv::Json {

using Tarnvale::Common::FormatException;

namespace {

enum class Form { Utf8, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

bool StartsWith(std::string_view bytes, std::initializer_list<unsigned char> mark) {
    if (bytes.size() < mark.size()) {
        return false;
    }
    std::size_t i = 0;
    for (unsigned char b : mark) {
        if (static_cast<unsigned char>(bytes[i++]) != b) {
            return false;
        }
    }
    return true;
}

// The cast to unsigned char matters where char is signed: byte 0xE2 would otherwise widen to
// 0xFFFFFFE2 and spoil the shifts and comparisons.
uint32_t Byte(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) {
        throw FormatException("The UTF-16 text ends in the middle of a character.");
    }
    auto unitAt = [&](std::size_t i) -> uint32_t {
        return bigEndian ? (Byte(bytes, i) << 8) | Byte(bytes, i + 1) : Byte(bytes, i) | (Byte(bytes, i + 1) << 8);
    };
    std::string text;
    // A starting size, not a limit: one 16-bit unit can take three bytes in UTF-8, as U+20AC does.
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        uint32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // When the high surrogate is the last unit, 0 stands in for the missing one and fails
            // the range test below.
            uint32_t low = i + 2 < bytes.size() ? unitAt(i + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                throw FormatException("The UTF-16 text holds an unpaired surrogate at byte " + std::to_string(i) +
                                      ".");
            }
            // Each surrogate carries ten bits. 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            // Skips the low surrogate; the loop's own step skips the high one.
            i += 2;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            throw FormatException("The UTF-16 text holds an unpaired surrogate at byte " + std::to_string(i) + ".");
        } else {
            AppendUtf8(text, unit);
        }
    }
    return text;
}

std::string DecodeUtf32(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 4 != 0) {
        throw FormatException("The UTF-32 text ends in the middle of a character.");
    }
    std::string text;
    // Enough for the whole result, as no code point needs more than four bytes in UTF-8.
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        uint32_t value = bigEndian ? (Byte(bytes, i) << 24) | (Byte(bytes, i + 1) << 16) |
                                         (Byte(bytes, i + 2) << 8) | Byte(bytes, i + 3)
                                   : Byte(bytes, i) | (Byte(bytes, i + 1) << 8) | (Byte(bytes, i + 2) << 16) |
                                         (Byte(bytes, i + 3) << 24);
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            // The offset counts from the first byte after the mark, which DecodeTextFile has
            // already cut off.
            throw FormatException("The UTF-32 text holds the invalid character value " + std::to_string(value) +
                                  " at byte " + std::to_string(i) + ".");
        }
        AppendUtf8(text, value);
    }
    return text;
}

} // namespace

std::string DecodeTextFile(std::string_view bytes) {
    // UTF-32 LE before UTF-16 LE: its mark begins with the UTF-16 LE mark.
    if (StartsWith(bytes, {0xFF, 0xFE, 0x00, 0x00})) {
        return DecodeUtf32(bytes.substr(4), /*bigEndian=*/false);
    }
    if (StartsWith(bytes, {0x00, 0x00, 0xFE, 0xFF})) {
        return DecodeUtf32(bytes.substr(4), /*bigEndian=*/true);
    }
    if (StartsWith(bytes, {0xFF, 0xFE})) {
        return DecodeUtf16(bytes.substr(2), /*bigEndian=*/false);
    }
    if (StartsWith(bytes, {0xFE, 0xFF})) {
        return DecodeUtf16(bytes.substr(2), /*bigEndian=*/true);
    }
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        return std::string(bytes.substr(3));
    }
    return std::string(bytes);
}

char32_t NextCodePoint(std::string_view bytes, std::size_t& position) noexcept {
    uint32_t lead = Byte(bytes, position);
    if (lead < 0x80) {
        ++position;
        return lead;
    }
    std::size_t length;
    uint32_t value;
    uint32_t minimum;
    // The high bits of the lead byte give the sequence length and the rest start the value. The
    // minimum is the smallest value that needs this length.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a sequence.
        ++position;
        return InvalidCodePoint;
    }
    // Cannot wrap, because position is below the size on entry. It keeps the loop below from
    // reading past the end.
    if (bytes.size() - position < length) {
        ++position;
        return InvalidCodePoint;
    }
    for (std::size_t i = 1; i < length; ++i) {
        uint32_t next = Byte(bytes, position + i);
        if ((next & 0xC0) != 0x80) {
            // Moves past the lead byte alone, so the byte that broke the sequence is read afresh:
            // E2 41 gives one InvalidCodePoint and then 'A'.
            ++position;
            return InvalidCodePoint;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++position;
        return InvalidCodePoint;
    }
    position += length;
    return value;
}

void AppendUtf8(std::string& text, char32_t codePoint) {
    uint32_t c = codePoint;
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes hold 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace SwshDezuv::Json
