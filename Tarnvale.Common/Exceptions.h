#pragma once
// The error kinds of the system. Every failure the translator or the tool
// raises on purpose is one of these; the tool reports a failed job as the
// kind's simple name, ": " and the first line of the message, so KindName()
// must return exactly the class name.

#include <exception>
#include <string>
#include <string_view>

#include "Tarnvale.Common/StackTrace.h"

namespace Tarnvale::Common {

class Exception : public std::exception {
public:
    explicit Exception(std::string message);

    // Simple name of the error kind, e.g. "ArgumentException".
    virtual std::string_view KindName() const noexcept = 0;

    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // Call stack at the point where the error was raised.
    const StackTrace& Trace() const noexcept { return trace_; }

private:
    std::string message_;
    StackTrace trace_;
};

#define TARNVALE_DECLARE_EXCEPTION(Name, Base)                                    \
    class Name : public Base {                                                    \
    public:                                                                       \
        using Base::Base;                                                         \
        std::string_view KindName() const noexcept override { return #Name; }    \
    };

TARNVALE_DECLARE_EXCEPTION(ArgumentException, Exception)
TARNVALE_DECLARE_EXCEPTION(ArgumentOutOfRangeException, ArgumentException)
TARNVALE_DECLARE_EXCEPTION(IndexOutOfRangeException, Exception)
TARNVALE_DECLARE_EXCEPTION(InvalidOperationException, Exception)
TARNVALE_DECLARE_EXCEPTION(NotImplementedException, Exception)
TARNVALE_DECLARE_EXCEPTION(NotSupportedException, Exception)
TARNVALE_DECLARE_EXCEPTION(FormatException, Exception)
TARNVALE_DECLARE_EXCEPTION(OverflowException, Exception)
TARNVALE_DECLARE_EXCEPTION(IOException, Exception)
TARNVALE_DECLARE_EXCEPTION(FileNotFoundException, IOException)
TARNVALE_DECLARE_EXCEPTION(DirectoryNotFoundException, IOException)
TARNVALE_DECLARE_EXCEPTION(UnauthorizedAccessException, Exception)

#undef TARNVALE_DECLARE_EXCEPTION

// The standard failures of an index check on an array ("Index was outside the
// bounds of the array.") and of a range check on a named argument.
[[noreturn]] void ThrowIndexOutOfRange();
[[noreturn]] void ThrowArgumentOutOfRange(std::string_view parameter);

} // namespace Tarnvale::Common
