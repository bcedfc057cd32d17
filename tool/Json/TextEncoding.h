#pragma once
// Unicode text helpers of the tool: reading text files whatever Unicode form
// their byte-order mark announces, and walking UTF-8 by code point.

#include <cstddef>
#include <string>
#include <string_view>

namespace SwshDezuv::Json {

// The text of a file as UTF-8. A byte-order mark of UTF-8, UTF-16 LE or BE, or
// UTF-32 LE or BE selects that form and is dropped; bytes without one are taken
// as UTF-8 unchanged (the JSON reader checks them). UTF-16 or UTF-32 that is cut
// short or holds an unpaired surrogate or a value beyond U+10FFFF raises
// FormatException.
std::string DecodeTextFile(std::string_view bytes);

// Stands for a byte sequence that is not well-formed UTF-8.
inline constexpr char32_t InvalidCodePoint = 0xFFFFFFFF;

// The code point starting at bytes[position], advancing position past it. A
// byte that does not start a well-formed sequence (overlong forms, surrogates
// and values beyond U+10FFFF included) gives InvalidCodePoint and advances by
// that one byte. Requires position < bytes.size().
char32_t NextCodePoint(std::string_view bytes, std::size_t& position) noexcept;

// Appends a code point (at most U+10FFFF, not a surrogate) as UTF-8.
void AppendUtf8(std::string& text, char32_t codePoint);

} // namespace SwshDezuv::Json
