#pragma once
// The command line of brimcast.
//
//   brimcast --serve                      serve mode: one JSON request per line
//                                         of standard input, {"job": {...},
//                                         "out": "folder"}; one reply line per
//                                         non-empty request, "ok <key>" or
//                                         "fail <key> <error text>"
//   brimcast <jobs file> <output folder>  batch mode over a JSON array of jobs
//
// Exit codes: 0 when serve mode reaches the end of its input or every batch
// job succeeded, 1 when a batch job failed, StoppedExitCode when the run was
// stopped by an error (a bad jobs file, an element that is not a job object,
// a job with a non-string "key", a broken console).

#include <span>
#include <string>

#include "tool/Translate.h"

namespace SwshDezuv {

inline constexpr int StoppedExitCode = 2;

// Runs the tool over the command-line arguments (without the program name)
// and returns the exit code. An error that stops the run raises out of it.
int Main(std::span<const std::string> arguments);
int Main(std::span<const std::string> arguments, const TranslationStep& step);

// The process entry: runs Main, and when an error stops the run, reports its
// kind and message on standard error and returns StoppedExitCode.
int RunProcess(int argc, char** argv, const TranslationStep& step);

} // namespace SwshDezuv
