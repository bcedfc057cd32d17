/*
 * Sorts a caught exception into kind, message and trace, and shortens or cleans text for output.
 * DescribeCurrentError builds the record from which ErrorText makes one line; ConsoleText works on
 * any text and is separate from both.
 */
#include "tool/ErrorText.h"

#include <filesystem>
#include <ios>
#include <new>
#include <stdexcept>

#include "Tarnvale.Common/Exceptions.h"
#include "tool/Json/TextEncoding.h"

namespace SwshDezuv {

CaughtError DescribeCurrentError() {
    constexpr const char* NoTrace = "   at (no stack was recorded: the error was raised outside brimcast's own code)";
    try {
        // Rethrowing lets the handlers below sort the exception by type; with none in flight this
        // would end the program. Derived types must stand before their bases: std::out_of_range
        // after std::logic_error would never be reached.
        throw;
    } catch (const Tarnvale::Common::Exception& e) {
        return {std::string(e.KindName()), e.Message(), e.Trace().ToString()};
    } catch (const std::bad_alloc&) {
        return {"OutOfMemoryException", "There is not enough memory to finish the job.", NoTrace};
    } catch (const std::filesystem::filesystem_error& e) {
        return {"IOException", e.what(), NoTrace};
    } catch (const std::ios_base::failure& e) {
        return {"IOException", e.what(), NoTrace};
    } catch (const std::out_of_range& e) {
        return {"ArgumentOutOfRangeException", e.what(), NoTrace};
    } catch (const std::length_error& e) {
        return {"ArgumentOutOfRangeException", e.what(), NoTrace};
    } catch (const std::invalid_argument& e) {
        return {"ArgumentException", e.what(), NoTrace};
    } catch (const std::logic_error& e) {
        return {"InvalidOperationException", e.what(), NoTrace};
    } catch (const std::exception& e) {
        return {"Exception", e.what(), NoTrace};
    } catch (...) {
        return {"Exception", "An error of an unknown kind was raised.", NoTrace};
    }
}

std::string ErrorText(const CaughtError& error) {
    std::string_view message = error.Message;
    // Without a line feed, find gives npos and the whole message is kept.
    message = message.substr(0, message.find('\n'));
    std::string text = error.Kind;
    text += ": ";
    text += message;
    return text;
}

std::string ConsoleText(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t start = position;
        // NextCodePoint moves position past what it read, so start to position spans the
        // character's original bytes, which are copied unchanged below.
        char32_t c = Json::NextCodePoint(text, position);
        if (c == Json::InvalidCodePoint) {
            // These three bytes are U+FFFD in UTF-8, so the result can grow longer than the input.
            safe += "\xEF\xBF\xBD";
        } else if (c < 0x20 || c == 0x7F) {
            safe += ' ';
        } else {
            safe.append(text.substr(start, position - start));
        }
    }
    return safe;
}

} // namespace SwshDezuv
