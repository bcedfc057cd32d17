/*
 * Writes flushed CR LF lines and reads lines byte by byte, turning stream failures into
 * IOException. WriteLines cleans each piece of its text and passes it to WriteLine. A LineReader
 * keeps state between calls, so one reader should serve a stream from its start.
 */
#include "tool/Console.h"

#include <cerrno>
#include <cstring>

#include "Tarnvale.Common/Exceptions.h"
#include "tool/ErrorText.h"

namespace SwshDezuv {

using Tarnvale::Common::IOException;

namespace {

[[noreturn]] void RaiseStreamError(std::FILE* stream, std::string_view action) {
    // Saved first, because building the strings below may change errno.
    int error = errno;
    std::string name = stream == stdout ? "standard output" : stream == stderr ? "standard error" : "a stream";
    if (stream == stdin) {
        name = "standard input";
    }
    throw IOException("Could not " + std::string(action) + " " + name + ": " +
                      (error != 0 ? std::strerror(error) : "unknown error") + ".");
}

} // namespace

void WriteLine(std::FILE* stream, std::string_view text) {
    // Library calls do not reset errno on success, so an old value could otherwise be reported as
    // the cause.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() || std::fwrite("\r\n", 1, 2, stream) != 2 ||
        std::fflush(stream) != 0) {
        RaiseStreamError(stream, "write to");
    }
}

void WriteLines(std::FILE* stream, std::string_view text) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        // Text ending in '\n' yields a final empty line, and empty text yields one empty line.
        std::string line =
            ConsoleText(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        WriteLine(stream, line);
        if (end == std::string_view::npos) {
            return;
        }
        start = end + 1;
    }
}

std::optional<std::string> LineReader::ReadLine() {
    std::string line;
    bool sawAnything = false;
    for (;;) {
        errno = 0;
        int c = std::getc(stream_);
        if (c == EOF) {
            if (std::ferror(stream_)) {
                RaiseStreamError(stream_, "read");
            }
            if (!sawAnything) {
                return std::nullopt;
            }
            break;
        }
        if (skipLineFeed_) {
            // The CR ended an earlier line, perhaps in the previous call. Its LF is dropped before
            // sawAnything is set, so "a\r\n" gives one line and then the end.
            skipLineFeed_ = false;
            if (c == '\n') {
                continue; // the second half of CR LF
            }
        }
        sawAnything = true;
        if (c == '\n') {
            break;
        }
        if (c == '\r') {
            skipLineFeed_ = true;
            break;
        }
        line += static_cast<char>(c);
    }
    // Only the first line returned is tested for the mark.
    if (atStart_) {
        atStart_ = false;
        if (line.starts_with("\xEF\xBB\xBF")) {
            line.erase(0, 3);
        }
    }
    return line;
}

} // namespace SwshDezuv
