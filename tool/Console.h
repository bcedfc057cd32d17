#pragma once
// Console lines of the tool: UTF-8 text, each line ending with CR LF and
// flushed at once, so that whoever reads the other end sees it straight away.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace SwshDezuv {

// Writes text and CR LF, then flushes; a failed write raises IOException. The
// text is written as given: make echoed parts safe with ConsoleText first.
void WriteLine(std::FILE* stream, std::string_view text);

// Writes text of several lines separated by '\n', each made safe with
// ConsoleText and ending with CR LF.
void WriteLines(std::FILE* stream, std::string_view text);

// Reads lines of standard input. A line ends at LF, at CR LF, or at a CR
// alone; the line end is not part of the line. A CR is answered at once, not
// held back to see whether LF follows, so that a client that ends its lines
// with CR alone gets its reply. A UTF-8 byte-order mark at the very start of
// the input is dropped.
class LineReader {
public:
    explicit LineReader(std::FILE* stream) noexcept : stream_(stream) {}

    // The next line, or nothing at the end of the input; a read error raises
    // IOException. A last line without line end still counts.
    std::optional<std::string> ReadLine();

private:
    std::FILE* stream_;
    bool skipLineFeed_ = false;
    bool atStart_ = true;
};

} // namespace SwshDezuv
