// Leak checking in the sanitizer build sees every leak of our own code and
// none of the Vulkan driver stack's, whatever the machine's loader, layers and
// drivers leak: a process that runs a module on lavapipe is clean, and the
// same process leaking one block of its own is reported, naming our function.
// Only the sanitizer build has a leak check to prove.

#ifdef BRIMCAST_VULKAN_LEAK_PROBE

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace TestSupport::Vulkan {
namespace {

constexpr int LeakExitCode = 23;

ProcessResult RunProbe(std::vector<std::string> argv) {
    ProcessOptions options;
    // The default fast unwinder, as in every test process; only the exit
    // status is set so that a report is told apart from other failures.
    options.Env = {{"ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0"},
                   {"LSAN_OPTIONS", "exitcode=" + std::to_string(LeakExitCode)}};
    argv.insert(argv.begin(), BRIMCAST_VULKAN_LEAK_PROBE);
    return RunProcess(argv, options);
}

TEST(DriverStackLeakTest, ProcessUsingTheHostWithoutLeaksOfItsOwnIsClean) {
    ProcessResult result = RunProbe({});
    EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(result.Stderr.find("LeakSanitizer"), std::string::npos) << result.Stderr;
}

// The case the driver stack makes on some machines: a block leaked by a
// library that is unloaded before exit, whose stack then ends in an unknown
// module unless the library is kept mapped.
TEST(DriverStackLeakTest, LeakOfALibraryUnloadedWhileTheHostIsUpIsNotReported) {
    ProcessResult result = RunProbe({"--unloaded-library-leak"});
    EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(result.Stderr.find("LeakSanitizer"), std::string::npos) << result.Stderr;
}

TEST(DriverStackLeakTest, LeakOfOurOwnBesideTheHostIsReported) {
    ProcessResult result = RunProbe({"--leak"});
    EXPECT_EQ(result.ExitCode, LeakExitCode) << result.Stderr;
    EXPECT_NE(result.Stderr.find("Direct leak of 28 byte(s) in 1 object(s)"), std::string::npos) << result.Stderr;
    EXPECT_NE(result.Stderr.find("LeakOneBlockOfOurOwn"), std::string::npos) << result.Stderr;
}

} // namespace
} // namespace TestSupport::Vulkan

#endif
