#pragma once
// Wickstart's whole job: find the setup's Python interpreter, either in
// "python\" beside the launcher or in the versioned folder
// ".launcher\<marker>\" that the marker file "launcher-current.txt" names, and
// start the setup application with it, passing on the launcher's arguments.
// Any failure shows one error box and ends with exit code 1.

#include <cstddef>
#include <cstdint>

#include "launcher/WindowsApi.h"

namespace Wickstart {

// Capacity of each text buffer in UTF-16 code units: the longest path or
// command line is one less, for the terminator.
inline constexpr std::size_t BufferSize = 32768;
// Exactly this many lowercase hexadecimal bytes, nothing else.
inline constexpr std::size_t MarkerSize = 64;

inline constexpr char16_t ErrorText[] =
    u"Extract the entire setup ZIP, keeping its files together, then run Wickstart.exe again.";
inline constexpr char16_t ErrorCaption[] = u"Brantmere PC Revesta";

inline constexpr int ExitStarted = 0;
inline constexpr int ExitFailed = 1;

// Runs the launcher over its argument text (its command line after the
// program name, leading blanks removed; null counts as empty) and returns the
// exit code. Does not wait for the started interpreter.
int Launch(IWindowsApi& windows, const char16_t* arguments);

} // namespace Wickstart
