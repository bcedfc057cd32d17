#pragma once
// Helpers shared by the test executables: where the sources are, scratch
// folders, running a program as a process, and the external validators.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace TestSupport {

// Root of the source tree (set by CTest; falls back to the build-time path).
std::filesystem::path SourceDir();

// A fresh empty folder for one test, removed when the object dies.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct ProcessResult {
    int ExitCode = -1; // exit status, or 128 + signal number
    std::string Stdout;
    std::string Stderr;
};

struct ProcessOptions {
    std::string Stdin;                                     // written to the child's standard input, then closed
    std::vector<std::pair<std::string, std::string>> Env;  // added to (or replacing in) the environment
    std::vector<std::string> Unset;                        // removed from the environment
    std::filesystem::path WorkingDirectory;                // empty: inherit
};

// Runs a program to completion; argv[0] is the program path.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Full path of an external tool on PATH. A missing tool fails the calling
// test loudly (it is installed by the project's setup script), never skips it.
std::string RequireTool(const std::string& name);

// Runs spirv-val (target env vulkan1.1) over a module; returns its diagnostics,
// empty when the module is valid.
std::string ValidateSpirv(std::span<const uint32_t> words);
std::string ValidateSpirv(std::span<const uint8_t> bytes);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace TestSupport
