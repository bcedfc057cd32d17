#pragma once
// The Windows programs of the cross build, and running them under wine in the
// prefix that the WinePrefix fixture made: no display, wine's messages off,
// standard input and output through files (wine's own helper processes may
// outlive the program and must hold nothing of the test's), and a time limit.

#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport::Windows {

// A program of the cross build, by its path below the build folder
// ("launcher/Wickstart.exe"). A missing program fails the calling test.
std::filesystem::path WindowsProgram(const std::string& relativePath);

// The path under which the Windows programs see a path of this machine
// (wine's drive Z: is the root folder).
std::string WindowsPath(const std::filesystem::path& path);

struct WineOptions {
    std::filesystem::path WorkingDirectory;  // empty: inherit
    std::string Stdin;
    std::vector<std::pair<std::string, std::string>> Env;  // added to the environment
    int TimeoutSeconds = 120;
};

struct WineResult {
    int ExitCode = -1;
    bool TimedOut = false;
    std::string Stdout;
    std::string Stderr;
};

// Runs the program (a path of this machine, or a Windows path such as
// "W:\\Wickstart.exe") with the arguments under wine and waits for it.
WineResult RunUnderWine(const std::string& program, const std::vector<std::string>& arguments,
                        const WineOptions& options = {});

} // namespace TestSupport::Windows
