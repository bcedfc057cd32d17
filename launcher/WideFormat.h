#pragma once
// Width-limited formatting of UTF-16 text, the launcher's only formatting:
// "%ls" takes the next UTF-16 argument, "%hs" the next 8-bit one (each byte
// becomes one code unit; the launcher passes ASCII only), "%%" a percent sign.
// Everything else of the pattern is copied as it is.

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

namespace Wickstart {

// One argument of FormatWide: UTF-16 text for "%ls" or 8-bit text for "%hs".
class FormatArgument {
public:
    FormatArgument(std::u16string_view wide) noexcept : wide_(wide), isWide_(true) {}
    // A null pointer counts as an empty text.
    FormatArgument(const char16_t* wide) noexcept
        : wide_(wide != nullptr ? std::u16string_view(wide) : std::u16string_view()), isWide_(true) {}
    FormatArgument(std::string_view narrow) noexcept : narrow_(narrow), isWide_(false) {}
    FormatArgument(const char* narrow) noexcept
        : narrow_(narrow != nullptr ? std::string_view(narrow) : std::string_view()), isWide_(false) {}

    bool IsWide() const noexcept { return isWide_; }
    std::u16string_view Wide() const noexcept { return wide_; }
    std::string_view Narrow() const noexcept { return narrow_; }

private:
    std::u16string_view wide_{};
    std::string_view narrow_{};
    bool isWide_;
};

// Result of FormatWide when the text does not fit or the pattern does not
// match its arguments.
inline constexpr std::ptrdiff_t FormatFailed = -1;

// Writes the formatted text and a terminator into buffer and returns the
// number of code units written before the terminator. When the text with its
// terminator is longer than the buffer, or the pattern asks for another kind
// or number of arguments than given, returns FormatFailed and leaves buffer
// holding an empty text (when it has room for the terminator).
std::ptrdiff_t FormatWide(std::span<char16_t> buffer, std::u16string_view pattern,
                          std::initializer_list<FormatArgument> arguments) noexcept;

} // namespace Wickstart
