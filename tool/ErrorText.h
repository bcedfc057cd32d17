#pragma once
// How the tool turns errors into text: the one-line error text of a failed
// job, and the text that may reach a console line.

#include <string>
#include <string_view>

namespace SwshDezuv {

// An error caught at the tool's boundary, whatever was thrown.
struct CaughtError {
    // The simple name of the error's kind, e.g. "ArgumentException". Errors
    // from outside the system get the nearest kind name: "OutOfMemoryException",
    // "IOException", "ArgumentException", "ArgumentOutOfRangeException",
    // "InvalidOperationException", or "Exception" for anything else.
    std::string Kind;
    // The whole message, possibly several lines.
    std::string Message;
    // The call stack where the error was raised, one "   at ..." line per
    // frame separated by '\n'; for errors raised outside the system, which
    // carry no stack, a line that says so.
    std::string Trace;
};

// Describes the exception being handled; call only inside a catch block.
CaughtError DescribeCurrentError();

// The error text of a failed job: the kind, ": ", and the message up to (not
// including) its first line feed. A carriage return before that line feed
// stays.
std::string ErrorText(const CaughtError& error);

// Text made safe for one console line: every control character (U+0000 to
// U+001F and U+007F) becomes a blank, so a line never breaks inside, and
// bytes that are not well-formed UTF-8 become U+FFFD.
std::string ConsoleText(std::string_view text);

} // namespace SwshDezuv
