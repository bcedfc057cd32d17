#include "Tarnvale.Common/Exceptions.h"

#include <utility>

namespace Tarnvale::Common {

Exception::Exception(std::string message)
    : message_(std::move(message)), trace_(StackTrace::Capture(/*skipFrames=*/1)) {}

} // namespace Tarnvale::Common
