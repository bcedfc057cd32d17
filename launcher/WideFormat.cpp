/*
 * Expands a pattern in one pass from left to right, sending every code unit through a Writer that
 * refuses to fill the terminator's place. Any refusal or mismatch empties the buffer and returns
 * FormatFailed, so no partial text is left behind.
 */
#include "launcher/WideFormat.h"

namespace Wickstart {

namespace {

// Appends to the buffer, keeping one place for the terminator.
class Writer {
public:
    explicit Writer(std::span<char16_t> buffer) noexcept : buffer_(buffer) {}

    bool Put(char16_t unit) noexcept {
        // A buffer of 4 takes 3 units: at length 3, 4 - 3 is below 2 and Put refuses. length_
        // never passes the size, so the subtraction cannot wrap.
        if (buffer_.size() - length_ < 2) {
            return false;
        }
        buffer_[length_++] = unit;
        return true;
    }

    std::size_t Length() const noexcept { return length_; }

private:
    std::span<char16_t> buffer_;
    std::size_t length_ = 0;
};

} // namespace

std::ptrdiff_t FormatWide(std::span<char16_t> buffer, std::u16string_view pattern,
                          std::initializer_list<FormatArgument> arguments) noexcept {
    if (buffer.empty()) {
        return FormatFailed;
    }
    auto fail = [&]() noexcept {
        buffer[0] = u'\0';
        return FormatFailed;
    };
    Writer out(buffer);
    const FormatArgument* next = arguments.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char16_t unit = pattern[i];
        if (unit != u'%') {
            if (!out.Put(unit)) {
                return fail();
            }
            continue;
        }
        std::u16string_view rest = pattern.substr(i + 1);
        if (rest.starts_with(u"%")) {
            if (!out.Put(u'%')) {
                return fail();
            }
            i += 1;
            continue;
        }
        bool wide = rest.starts_with(u"ls");
        // The end is checked before next is read. A lone percent sign or an unknown letter also
        // fails here.
        if ((!wide && !rest.starts_with(u"hs")) || next == arguments.end() || next->IsWide() != wide) {
            return fail();
        }
        if (wide) {
            for (char16_t c : next->Wide()) {
                if (!out.Put(c)) {
                    return fail();
                }
            }
        } else {
            for (char c : next->Narrow()) {
                // Without the step through unsigned char, a signed char 0xE9 would become 0xFFE9
                // instead of 0x00E9.
                if (!out.Put(static_cast<char16_t>(static_cast<unsigned char>(c)))) {
                    return fail();
                }
            }
        }
        ++next;
        // Skips the two letters; the loop's own step passes the percent sign.
        i += 2;
    }
    if (next != arguments.end()) {
        return fail();
    }
    buffer[out.Length()] = u'\0';
    return static_cast<std::ptrdiff_t>(out.Length());
}

} // namespace Wickstart
