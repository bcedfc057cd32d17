/*
 * Finds programs of the cross build and runs them under wine through a shell and the timeout tool.
 * RunUnderWine writes the input to a scratch file, lets the shell redirect all three streams to
 * files, waits for the process, and then collects exit code and output. WindowsPath turns host
 * paths into a form the started programs understand.
 */
#include "Windows/WindowsPrograms.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/TestSupport.h"

namespace TestSupport::Windows {

std::filesystem::path WindowsProgram(const std::string& relativePath) {
    std::filesystem::path path = std::filesystem::path(BRIMCAST_WINDOWS_BUILD) / relativePath;
    if (!std::filesystem::is_regular_file(path)) {
        throw std::runtime_error("the Windows program " + path.string() +
                                 " is missing: build the cross build named by BRIMCAST_WINDOWS_BUILD");
    }
    return path;
}

// Purely textual, so the path need not exist: "/tmp/x/../a.txt" becomes "Z:\tmp\a.txt".
std::string WindowsPath(const std::filesystem::path& path) {
    std::string text = "Z:" + std::filesystem::absolute(path).lexically_normal().string();
    for (char& c : text) {
        if (c == '/') {
            c = '\\';
        }
    }
    return text;
}

WineResult RunUnderWine(const std::string& program, const std::vector<std::string>& arguments,
                        const WineOptions& options) {
    ScratchDir io;
    std::filesystem::path in = io.Path() / "stdin";
    std::filesystem::path out = io.Path() / "stdout";
    std::filesystem::path err = io.Path() / "stderr";
    // Written even when the input is empty, because the shell's "<" fails on a file that does not
    // exist.
    WriteFile(in, options.Stdin);

    // timeout's own exit code 124 tells a program that did not end in time.
    std::vector<std::string> argv = {
        RequireTool("sh"), "-c",
        "exec \"$0\" -k 10 \"$BRIMCAST_WINE_TIMEOUT\" \"$@\" <\"$BRIMCAST_WINE_IN\" >\"$BRIMCAST_WINE_OUT\" "
        "2>\"$BRIMCAST_WINE_ERR\"",
        RequireTool("timeout"), RequireTool("wine"), program};
    // Each argument stays its own entry and reaches the program through "$@", so blanks and quotes
    // are not split or expanded by the shell.
    argv.insert(argv.end(), arguments.begin(), arguments.end());

    ProcessOptions process;
    process.WorkingDirectory = options.WorkingDirectory;
    process.Env = {{"WINEPREFIX", BRIMCAST_WINE_PREFIX},
                   {"WINEDEBUG", "-all"},
                   {"WINEARCH", "win64"},
                   {"WINEDLLOVERRIDES", "mscoree,mshtml="},
                   {"BRIMCAST_WINE_TIMEOUT", std::to_string(options.TimeoutSeconds)},
                   {"BRIMCAST_WINE_IN", in.string()},
                   {"BRIMCAST_WINE_OUT", out.string()},
                   {"BRIMCAST_WINE_ERR", err.string()}};
    process.Env.insert(process.Env.end(), options.Env.begin(), options.Env.end());
    process.Unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    ProcessResult result = RunProcess(argv, process);

    WineResult wine;
    wine.ExitCode = result.ExitCode;
    // 124 is an end at the limit; 137 (128 + 9) means the program outlasted that by ten seconds
    // and was killed through -k.
    wine.TimedOut = result.ExitCode == 124 || result.ExitCode == 128 + 9;
    wine.Stdout = ReadFile(out);
    wine.Stderr = ReadFile(err) + result.Stderr;
    return wine;
}

} // namespace TestSupport::Windows
