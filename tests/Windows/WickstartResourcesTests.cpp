// Wickstart.exe and brimcast.exe as files: Wickstart's resources read back
// with wrestool (one manifest, one icon group of ten PNG icons, all in
// English (United States), nothing else), and the machine, subsystem and
// imported DLLs of both programs as objdump shows them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Windows/WindowsPrograms.h"
#include "support/TestSupport.h"

namespace TestSupport::Windows {
namespace {

// Both programs are examined from the build machine by running wrestool and objdump on the files,
// so neither program is started here. Run hands back a tool's standard output, which is either
// parsed line by line with regular expressions or, for raw resources, read as bytes at fixed
// offsets. The sizes below are in the order the icon group must list them, so the entry at index i
// describes the icon with id i + 1.
constexpr std::array<uint32_t, 10> IconSizes = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};

std::string Wickstart() { return WindowsProgram("launcher/Wickstart.exe").string(); }

// A failing tool is recorded without ending the test, so callers still get whatever was printed
// and must cope with empty or partial output.
std::string Run(const std::vector<std::string>& argv) {
    ProcessResult result = RunProcess(argv);
    EXPECT_EQ(result.ExitCode, 0) << argv[0] << ": " << result.Stderr;
    return result.Stdout;
}

// One resource: type, name and language as wrestool lists them.
using ResourceId = std::tuple<int, int, int>;

std::vector<ResourceId> Resources() {
    std::istringstream listing(Run({RequireTool("wrestool"), "--list", Wickstart()}));
    // The whole line must match and the type, name and language must be digits, so a resource
    // identified by text does not match.
    static const std::regex line(R"(--type=(\d+) --name=(\d+) --language=(\d+) \[.*\])");
    std::vector<ResourceId> resources;
    std::string text;
    while (std::getline(listing, text)) {
        std::smatch match;
        if (!std::regex_match(text, match, line)) {
            // An unreadable line fails the test instead of being skipped, otherwise an unexpected
            // resource could go unnoticed.
            ADD_FAILURE() << "unexpected resource line: " << text;
            continue;
        }
        resources.emplace_back(std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]));
    }
    return resources;
}

// With --raw wrestool writes the bytes as stored; without it, an icon group would come out as a
// rebuilt .ico file. Language 1033 is English (United States).
std::string RawResource(int type, int name) {
    return Run({RequireTool("wrestool"), "--extract", "--raw", "--type=" + std::to_string(type),
                "--name=" + std::to_string(name), "--language=1033", Wickstart()});
}

// Reads a little-endian number of at most four bytes: 00 01 gives 256. The cast to uint8_t keeps a
// byte of 0x80 or more from being sign-extended, and at() throws when the bytes run out.
uint32_t Little(const std::string& bytes, std::size_t at, std::size_t width) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(at + i))) << (8 * i);
    }
    return value;
}

// PNG stores its numbers most significant byte first, so 00 00 01 00 gives 256.
uint32_t Big(const std::string& bytes, std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<uint8_t>(bytes.at(at + i));
    }
    return value;
}

TEST(WickstartResources, AreTheManifestTheIconGroupAndItsTenIconsInEnglish) {
    // Type 24 is a manifest, 14 an icon group and 3 a single icon image.
    std::vector<ResourceId> expected = {{24, 1, 1033}, {14, 1, 1033}};
    for (int icon = 1; icon <= 10; ++icon) {
        expected.emplace_back(3, icon, 1033);
    }
    std::vector<ResourceId> actual = Resources();
    // Sorting makes the listing order irrelevant, while comparing vectors still catches a
    // duplicate.
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected);
}

TEST(WickstartResources, ManifestAsksForNoElevationUtf8AndPerMonitorDpi) {
    const std::string manifest = RawResource(24, 1);
    EXPECT_EQ(manifest, ReadFile(SourceDir() / "launcher/Windows/Wickstart.manifest"));
    EXPECT_TRUE(manifest.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\""));
    // Each setting in the namespace that Windows reads it from.
    for (const char* piece : {
             R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
             R"(<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>)",
             R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
             R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>)",
         }) {
        EXPECT_NE(manifest.find(piece), std::string::npos) << piece;
    }
}

// The group lists the ten icons in size order; each entry's size, colour
// depth and byte count agree with the PNG image stored under its id.
TEST(WickstartResources, IconGroupHoldsTenPngIconsInSizeOrder) {
    const std::string group = RawResource(14, 1);
    // A 6-byte header and 14 bytes for each icon make 146 bytes. This stops the test early because
    // the reads below rely on that length.
    ASSERT_EQ(group.size(), 6u + 14u * IconSizes.size());
    EXPECT_EQ(Little(group, 0, 2), 0u);          // reserved
    EXPECT_EQ(Little(group, 2, 2), 1u);          // icons, not cursors
    EXPECT_EQ(Little(group, 4, 2), IconSizes.size());
    for (std::size_t i = 0; i < IconSizes.size(); ++i) {
        SCOPED_TRACE("icon " + std::to_string(i + 1));
        const std::size_t entry = 6 + 14 * i;
        const uint32_t size = IconSizes[i];
        // Width and height have one byte each, so 256 does not fit and is stored as 0.
        const uint32_t side = size == 256 ? 0 : size;
        EXPECT_EQ(Little(group, entry + 0, 1), side);
        EXPECT_EQ(Little(group, entry + 1, 1), side);
        EXPECT_EQ(Little(group, entry + 2, 1), 0u);  // no palette
        EXPECT_EQ(Little(group, entry + 4, 2), 1u);  // planes
        EXPECT_EQ(Little(group, entry + 6, 2), 32u); // bits per pixel
        const uint32_t id = Little(group, entry + 12, 2);
        EXPECT_EQ(id, i + 1);

        const std::string image = RawResource(3, static_cast<int>(id));
        EXPECT_EQ(Little(group, entry + 8, 4), image.size());
        // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, which covers every offset
        // read below.
        ASSERT_GE(image.size(), 33u);
        EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(image.substr(12, 4), "IHDR");
        // Width and height follow the signature, the chunk length and the chunk type: 8 + 4 + 4 =
        // 16.
        EXPECT_EQ(Big(image, 16), size);
        EXPECT_EQ(Big(image, 20), size);
        EXPECT_EQ(static_cast<uint8_t>(image[24]), 8);  // bits per channel
        EXPECT_EQ(static_cast<uint8_t>(image[25]), 6);  // RGBA: 32 bits per pixel
    }
}

// What objdump says of a program: its file format, subsystem and the DLLs it
// imports.
struct ProgramFacts {
    std::string Format;
    std::string Subsystem;
    std::set<std::string> Dlls;
};

// Sorts each line of the objdump output by the first pattern that matches it whole and ignores the
// rest. A fact that is not found stays empty, so the comparisons in the tests fail.
ProgramFacts Facts(const std::filesystem::path& program) {
    std::string objdump = RequireTool("x86_64-w64-mingw32-objdump");
    ProgramFacts facts;
    std::istringstream header(Run({objdump, "-p", program.string()}));
    static const std::regex format(R"(.*file format (\S+))");
    static const std::regex subsystem(R"(Subsystem\s+\S+\s+\((.*)\))");
    static const std::regex dll(R"(\s*DLL Name: (\S+))");
    std::string line;
    while (std::getline(header, line)) {
        std::smatch match;
        if (std::regex_match(line, match, format)) {
            facts.Format = match[1];
        } else if (std::regex_match(line, match, subsystem)) {
            facts.Subsystem = match[1];
        } else if (std::regex_match(line, match, dll)) {
            std::string name = match[1];
            // DLL names are not case-sensitive on Windows, so KERNEL32.dll is kept as
            // kernel32.dll. Taking unsigned char keeps tolower defined for bytes above 127.
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            facts.Dlls.insert(name);
        }
    }
    return facts;
}

// Linked statically: nothing but Windows' own DLLs.
TEST(WindowsPrograms, WickstartIsAWindowedX64ProgramImportingOnlySystemDlls) {
    ProgramFacts facts = Facts(Wickstart());
    EXPECT_EQ(facts.Format, "pei-x86-64");
    EXPECT_EQ(facts.Subsystem, "Windows GUI");
    // The sets must be equal, so an added compiler runtime DLL fails the test, and so does an
    // import that disappears.
    EXPECT_EQ(facts.Dlls, (std::set<std::string>{"kernel32.dll", "msvcrt.dll", "user32.dll"}));
}

TEST(WindowsPrograms, BrimcastIsAConsoleX64ProgramImportingOnlySystemDlls) {
    ProgramFacts facts = Facts(WindowsProgram("tool/brimcast.exe"));
    EXPECT_EQ(facts.Format, "pei-x86-64");
    // CUI is the console subsystem.
    EXPECT_EQ(facts.Subsystem, "Windows CUI");
    EXPECT_EQ(facts.Dlls, (std::set<std::string>{"kernel32.dll", "msvcrt.dll"}));
}

} // namespace
} // namespace TestSupport::Windows
