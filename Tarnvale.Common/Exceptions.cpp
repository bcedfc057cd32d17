/*
 * Records the call stack while an exception is being constructed, and builds the messages of the
 * two common range failures in one place for their callers.
 */
#include "Tarnvale.Common/Exceptions.h"

#include <utility>

namespace Tarnvale::Common {

Exception::Exception(std::string message)
    : message_(std::move(message)), trace_(StackTrace::Capture(/*skipFrames=*/1)) {}

void ThrowIndexOutOfRange() {
    throw IndexOutOfRangeException("Index was outside the bounds of the array.");
}

void ThrowArgumentOutOfRange(std::string_view parameter) {
    throw ArgumentOutOfRangeException("Specified argument was out of the range of valid values. (Parameter '" +
                                      std::string(parameter) + "')");
}

} // namespace Tarnvale::Common
