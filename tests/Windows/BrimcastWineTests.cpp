// brimcast.exe under wine translates the end-to-end corpus exactly as the
// build machine's brimcast does: the same modules and result files, and the
// same bytes on standard output and error, in batch and in serve mode.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>

#include "Windows/WindowsPrograms.h"
#include "support/TestSupport.h"

namespace TestSupport::Windows {
namespace {

namespace fs = std::filesystem;

// Every file below the folder by its relative path, with its bytes.
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).generic_string()] = ReadFile(entry.path());
        }
    }
    return files;
}

// The first difference of two trees, or nothing.
std::string FirstDifference(const std::map<std::string, std::string>& native,
                            const std::map<std::string, std::string>& windows) {
    for (const auto& [name, bytes] : native) {
        auto other = windows.find(name);
        if (other == windows.end()) {
            return name + " is missing from the Windows run";
        }
        if (other->second != bytes) {
            return name + " differs";
        }
    }
    for (const auto& [name, bytes] : windows) {
        if (!native.contains(name)) {
            return name + " is only in the Windows run";
        }
    }
    return "";
}

// Two corpus folders written by the corpus program, one for each build.
class CorpusOnBothBuilds : public testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& folder : {LinuxFolder(), WindowsFolder()}) {
            ProcessResult written = RunProcess({BRIMCAST_CORPUS_PROGRAM, folder.string()});
            ASSERT_EQ(written.ExitCode, 0) << written.Stderr;
        }
    }

    fs::path LinuxFolder() const { return scratch_.Path() / "linux"; }
    fs::path WindowsFolder() const { return scratch_.Path() / "windows"; }

    // Runs both builds with the same arguments and input, each in its own
    // corpus folder, and compares everything they leave behind. Returns the
    // build machine's run.
    ProcessResult ExpectSameRun(const std::vector<std::string>& arguments, const std::string& input) {
        std::vector<std::string> argv = {BRIMCAST_EXECUTABLE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ProcessOptions options;
        options.WorkingDirectory = LinuxFolder();
        options.Stdin = input;
        ProcessResult native = RunProcess(argv, options);

        WineOptions wine;
        wine.WorkingDirectory = WindowsFolder();
        wine.Stdin = input;
        wine.TimeoutSeconds = 600;
        WineResult windows = RunUnderWine(WindowsProgram("tool/brimcast.exe").string(), arguments, wine);
        EXPECT_FALSE(windows.TimedOut) << "brimcast.exe did not end within 600 s";
        EXPECT_EQ(windows.ExitCode, native.ExitCode);
        EXPECT_EQ(windows.Stdout, native.Stdout);
        EXPECT_EQ(windows.Stderr, native.Stderr);
        EXPECT_EQ(FirstDifference(Tree(LinuxFolder()), Tree(WindowsFolder())), "");
        return native;
    }

private:
    ScratchDir scratch_;
};

TEST_F(CorpusOnBothBuilds, BatchModeGivesTheSameBytes) {
    ProcessResult native = ExpectSameRun({"jobs.json", "out"}, "");
    EXPECT_EQ(native.ExitCode, 0) << native.Stderr;
    EXPECT_TRUE(native.Stdout.ends_with(" 成功，0 失败\r\n"))
        << native.Stdout;
    EXPECT_TRUE(fs::exists(WindowsFolder() / "out"));
}

// Every corpus job as a request, CR LF and LF line ends mixed, and requests
// that fail in ways both builds must word alike: code files that are missing,
// a folder, or below a missing folder or a file; an output folder that is a
// file; a bad key, bad JSON, no output folder.
TEST_F(CorpusOnBothBuilds, ServeModeGivesTheSameBytes) {
    const nlohmann::json jobs = nlohmann::json::parse(ReadFile(LinuxFolder() / "jobs.json"));
    std::string input;
    bool crlf = false;
    for (const nlohmann::json& job : jobs) {
        input += nlohmann::json{{"job", job}, {"out", "served"}}.dump() + (crlf ? "\r\n" : "\n");
        crlf = !crlf;
    }
    input += R"({"job": {"key": "lost", "stage": "cs", "code": "missing.bin"}, "out": "served"})" "\n";
    input += R"({"job": {"key": "a/b", "stage": "cs", "code": "missing.bin"}, "out": "served"})" "\n";
    input += R"({"job": {"key": "folder", "stage": "cs", "code": "."}, "out": "served"})" "\n";
    input += R"({"job": {"key": "nofolder", "stage": "cs", "code": "nofolder/x.bin"}, "out": "served"})" "\n";
    input += R"({"job": {"key": "underfile", "stage": "cs", "code": "jobs.json/x.bin"}, "out": "served"})" "\n";
    input += R"({"job": {"key": "outfile", "stage": "cs", "code": "missing.bin"}, "out": "jobs.json"})" "\n";
    input += R"({"job": {"key": "x"}})" "\n";
    input += "{\"job\": \n";
    input += "\n";
    input += R"([1, 2])" "\r\n";
    ProcessResult native = ExpectSameRun({"--serve"}, input);
    // One reply per non-empty request, the last ones failures.
    std::size_t replies = 0;
    for (std::size_t at = native.Stdout.find("\r\n"); at != std::string::npos; at = native.Stdout.find("\r\n", at + 2)) {
        ++replies;
    }
    EXPECT_EQ(replies, jobs.size() + 9);
    EXPECT_NE(native.Stdout.find("fail lost FileNotFoundException: "), std::string::npos) << native.Stdout;
}

// Under RODA_STACK a failing job's stack goes to standard error first; on
// Windows each frame is the program's file and the offset into it.
TEST(BrimcastUnderWine, StackTraceNamesTheFramesByModuleAndOffset) {
    ScratchDir scratch;
    const fs::path program = WindowsProgram("tool/brimcast.exe");
    WineOptions options;
    options.WorkingDirectory = scratch.Path();
    options.Stdin = R"({"job": {"key": "lost", "stage": "cs", "code": "missing.bin"}, "out": "out"})" "\n";
    options.Env = {{"RODA_STACK", "1"}};
    WineResult result = RunUnderWine(program.string(), {"--serve"}, options);
    ASSERT_FALSE(result.TimedOut);
    EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(result.Stdout, "fail lost FileNotFoundException: Could not find file \"missing.bin\".\r\n");
    EXPECT_TRUE(result.Stderr.starts_with("   at brimcast.exe+0x")) << result.Stderr;
    EXPECT_NE(result.Stderr.find(" (" + WindowsPath(program) + ")\r\n"), std::string::npos) << result.Stderr;
}

} // namespace
} // namespace TestSupport::Windows
