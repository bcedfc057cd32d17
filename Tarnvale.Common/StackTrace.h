#pragma once
// A captured call stack. Capturing only records return addresses (cheap);
// symbol names are looked up when the trace is turned into text.

#include <array>
#include <cstddef>
#include <string>

namespace Tarnvale::Common {

class StackTrace {
public:
    static constexpr std::size_t MaxFrames = 64;

    // The stack of the caller, leaving out skipFrames frames above it.
    static StackTrace Capture(std::size_t skipFrames = 0) noexcept;

    std::size_t FrameCount() const noexcept { return count_; }

    // One line per frame, innermost first: "   at <function> (<module>)",
    // lines separated by '\n', no line end after the last.
    std::string ToString() const;

private:
    std::array<void*, MaxFrames> frames_{};
    std::size_t count_ = 0;
};

} // namespace Tarnvale::Common
