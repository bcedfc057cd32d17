// Wickstart.exe under wine, starting the fake interpreter (pythonw.exe of the
// cross build, which records its command line and working folder) in the
// layouts of a real setup folder, and failing with exit code 1 where the
// setup is incomplete. Without a display the error box cannot open, so the
// failing launcher ends at once; the time limit catches a box that waits.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Windows/WindowsPrograms.h"
#include "support/TestSupport.h"

namespace TestSupport::Windows {
namespace {

namespace fs = std::filesystem;

const std::string Marker = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

enum class Layout { Unversioned, Versioned, Incomplete, UpperCaseMarker };

struct Case {
    const char* Name;
    Layout Setup;
    // The setup folder's name below the scratch folder.
    const char* Folder;
    std::vector<std::string> Arguments;
    // What follows the module name in the interpreter's command line.
    std::string ArgumentText;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

// The interpreter's folder for the layout, relative to the setup folder.
fs::path InterpreterFolder(Layout layout) {
    return layout == Layout::Unversioned ? fs::path("python") : fs::path(".launcher") / Marker / "python";
}

// Lays out the setup folder: the launcher, and the interpreter and marker as
// the layout has them.
void MakeSetup(const fs::path& setup, Layout layout) {
    fs::create_directories(setup);
    fs::copy_file(WindowsProgram("launcher/Wickstart.exe"), setup / "Wickstart.exe");
    if (layout == Layout::Incomplete) {
        return;
    }
    if (layout != Layout::Unversioned) {
        std::string marker = Marker;
        if (layout == Layout::UpperCaseMarker) {
            marker[0] = 'A';
        }
        WriteFile(setup / "launcher-current.txt", marker);
    }
    fs::create_directories(setup / InterpreterFolder(layout));
    fs::copy_file(WindowsProgram("pythonw.exe"), setup / InterpreterFolder(layout) / "pythonw.exe");
}

// The fake interpreter's record, once it is there: command line and working
// folder.
std::optional<std::pair<std::string, std::string>> WaitForInvocation(const fs::path& file) {
    for (int tries = 0; tries < 300 && !fs::exists(file); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!fs::exists(file)) {
        return std::nullopt;
    }
    std::string text = ReadFile(file);
    std::size_t first = text.find('\n');
    std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second == std::string::npos) {
        return std::pair<std::string, std::string>{text, ""};
    }
    return std::pair<std::string, std::string>{text.substr(0, first), text.substr(first + 1, second - first - 1)};
}

class WickstartUnderWine : public testing::TestWithParam<Case> {};

TEST_P(WickstartUnderWine, StartsTheInterpreterOrFails) {
    const Case& c = GetParam();
    ScratchDir scratch;
    const fs::path setup = scratch.Path() / c.Folder;
    MakeSetup(setup, c.Setup);

    WineOptions options;
    options.TimeoutSeconds = 60;
    WineResult result = RunUnderWine((setup / "Wickstart.exe").string(), c.Arguments, options);
    ASSERT_FALSE(result.TimedOut) << "Wickstart did not end within 60 s";

    if (c.Setup == Layout::Incomplete || c.Setup == Layout::UpperCaseMarker) {
        EXPECT_EQ(result.ExitCode, 1) << result.Stderr;
        // Nothing was started.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(setup)) {
            EXPECT_NE(entry.path().filename(), "invocation.txt");
        }
        return;
    }
    EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
    const fs::path interpreterFolder = setup / InterpreterFolder(c.Setup);
    std::optional<std::pair<std::string, std::string>> invocation =
        WaitForInvocation(interpreterFolder / "invocation.txt");
    ASSERT_TRUE(invocation.has_value()) << "the interpreter did not start within 30 s";
    const std::string interpreter = WindowsPath(interpreterFolder / "pythonw.exe");
    EXPECT_EQ(invocation->first, "\"" + interpreter + "\" -I -m bm_setup.gui " + c.ArgumentText);
    const fs::path workingFolder = c.Setup == Layout::Unversioned ? setup : setup / ".launcher" / Marker;
    EXPECT_EQ(invocation->second, WindowsPath(workingFolder));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WickstartUnderWine,
    testing::Values(Case{"Unversioned", Layout::Unversioned, "setup", {}, ""},
                    Case{"UnversionedWithArguments", Layout::Unversioned, "setup", {"--lang", "de", "two words"},
                         "--lang de \"two words\""},
                    Case{"Versioned", Layout::Versioned, "setup", {"--repair"}, "--repair"},
                    Case{"FolderWithBlanks", Layout::Unversioned, "My Setup Folder", {"a b"}, "\"a b\""},
                    Case{"VersionedFolderWithBlanks", Layout::Versioned, "My Setup Folder", {}, ""},
                    Case{"Incomplete", Layout::Incomplete, "setup", {}, ""},
                    Case{"UpperCaseMarker", Layout::UpperCaseMarker, "setup", {}, ""}),
    [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.Name); });

// A launcher at a drive's root starts the interpreter in the root folder, not
// in the drive's current folder. The drive is a folder of this machine
// mapped to a letter of the prefix.
TEST(WickstartAtDriveRoot, StartsTheInterpreterInTheRootFolder) {
    ScratchDir scratch;
    const fs::path root = scratch.Path() / "drive";
    MakeSetup(root, Layout::Unversioned);
    const fs::path drive = fs::path(BRIMCAST_WINE_PREFIX) / "dosdevices" / "w:";
    fs::remove(drive);
    fs::create_directory_symlink(root, drive);

    WineOptions options;
    options.TimeoutSeconds = 60;
    WineResult result = RunUnderWine("W:\\Wickstart.exe", {"--from-root"}, options);
    std::optional<std::pair<std::string, std::string>> invocation =
        WaitForInvocation(root / "python" / "invocation.txt");
    fs::remove(drive);

    ASSERT_FALSE(result.TimedOut) << "Wickstart did not end within 60 s";
    EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
    ASSERT_TRUE(invocation.has_value()) << "the interpreter did not start within 30 s";
    EXPECT_EQ(invocation->first, "\"W:\\python\\pythonw.exe\" -I -m bm_setup.gui --from-root");
    EXPECT_EQ(invocation->second, "W:\\");
}

} // namespace
} // namespace TestSupport::Windows
