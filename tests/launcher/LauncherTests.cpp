// The launcher over a table of folder layouts and argument texts, run against
// the recording fake: every Windows call with its arguments and result, the
// started command line and working folder, the error box, and that no handle
// stays open (the marker is closed on every path).

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "launcher/FakeWindowsApi.h"
#include "launcher/Launcher.h"

namespace Wickstart::Testing {
namespace {

// 64 lower-case hexadecimal digits, the form that the marker cases below treat as good.
const std::string Marker = "0123456789abcdef0123456789abcdeffedcba9876543210fedcba9876543210";
// Widened character by character, which is enough for ASCII. It must stay below Marker, since
// objects of one file are initialized in order of definition.
const std::u16string WideMarker(Marker.begin(), Marker.end());
// The longest text that fits a buffer of BufferSize characters together with its terminator.
constexpr std::size_t Longest = BufferSize - 1;

std::u16string Interpreter(const std::u16string& folder) { return folder + u"\\python\\pythonw.exe"; }
std::u16string MarkerFile(const std::u16string& folder) { return folder + u"\\launcher-current.txt"; }
std::u16string Versioned(const std::u16string& folder) { return folder + u"\\.launcher\\" + WideMarker; }
std::u16string Launcher(const std::u16string& folder) { return folder + u"\\Wickstart.exe"; }
// The quotes and fixed options add 22 characters to the interpreter's path. The blank before the
// arguments is there even when they are empty.
std::u16string CommandLine(const std::u16string& interpreter, const std::u16string& arguments) {
    return u"\"" + interpreter + u"\" -I -m bm_setup.gui " + arguments;
}

// A folder path of exactly `length` characters: "C:" and components of up to
// 100 letters.
std::u16string FolderOfLength(std::size_t length) {
    std::u16string folder = u"C:";
    while (folder.size() < length) {
        // A backslash is added only if a letter can follow it, so the folder never ends in one. A
        // single missing character lengthens the last component instead: length 104 gives "C:\"
        // and 101 letters.
        if (length - folder.size() >= 2) {
            folder += u'\\';
        }
        folder.append(std::min<std::size_t>(100, length - folder.size()), u'n');
    }
    return folder;
}

std::string Quoted(const std::u16string& text) { return "\"" + Utf8(text) + "\""; }

// The call lines as the fake writes them. An interpreter found beside the
// launcher is checked a second time by the check that every interpreter
// passes before it starts.
std::string ModuleCall(std::size_t result) {
    return "GetModuleFileNameW(null, 32768) = " + std::to_string(result);
}
std::string Exists(const std::u16string& path, bool exists) {
    return "GetFileAttributesW(" + Quoted(path) + ") = " + (exists ? "FILE_ATTRIBUTE_ARCHIVE" : "INVALID");
}
// The marker is the first thing to be opened in a run, so its handle is #1, and the size, read and
// close lines below name that number.
std::string OpenMarker(const std::u16string& folder, bool opens = true) {
    return "CreateFileW(" + Quoted(MarkerFile(folder)) + ", 0x80000000, 0x1, null, 3, 0x0, null) = " +
           (opens ? "#1" : "INVALID_HANDLE_VALUE");
}
std::string Size(uint32_t low, uint32_t high = 0) {
    return "GetFileSize(#1) = " + std::to_string(low) + ", high " + std::to_string(high);
}
// 4294967295 is the failure value 0xFFFFFFFF in decimal. The high part is passed but not written,
// hence "unchanged".
std::string SizeFails() { return "GetFileSize(#1) = 4294967295, high unchanged"; }
// The request is for 64 bytes whatever the file holds; only the result and the count delivered
// vary.
std::string Read(int32_t result, uint32_t got) {
    return "ReadFile(#1, 64, ptr, null) = " + std::to_string(result) + ", read " + std::to_string(got);
}
std::string CloseMarker() { return "CloseHandle(#1) = 1"; }
// The start and the two closes after it; handles are numbered from 1, after
// the marker's when it was opened.
std::vector<std::string> Start(const std::u16string& interpreter, const std::u16string& commandLine,
                               const std::u16string& folder, int firstHandle = 1, bool starts = true) {
    std::string process = "#" + std::to_string(firstHandle);
    std::string thread = "#" + std::to_string(firstHandle + 1);
    std::string call = "CreateProcessW(" + Quoted(interpreter) + ", " + Quoted(commandLine) +
                       ", null, null, 0, 0x0, null, " + Quoted(folder) + ", startup size 104 zeroed, ptr) = ";
    // A refused start hands out no handles, so no close lines may follow.
    if (!starts) {
        return {call + "0"};
    }
    // The thread is closed before the process, and the comparison insists on that order.
    return {call + "1, process " + process + ", thread " + thread, "CloseHandle(" + thread + ") = 1",
            "CloseHandle(" + process + ") = 1"};
}
std::string Box() {
    return "MessageBoxW(null, \"Extract the entire setup ZIP, keeping its files together, then run Wickstart.exe "
           "again.\", \"Brantmere PC Revesta\", 0x10) = 1";
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The rows fill these fields by position, so a new field belongs at the end; one put in between
// would shift the values of the existing rows.
struct Case {
    std::string Name;
    std::u16string Module;
    std::map<std::u16string, FakeFile> Files;
    std::u16string Arguments;
    std::vector<std::string> Calls;
    // Set when the launcher must start the interpreter (exit code 0);
    // otherwise it must show the box and end with 1.
    std::optional<StartedProcess> Started{};
    std::optional<uint32_t> ModuleResult{};
    bool CreateProcessFails = false;
};

// GoogleTest finds this function by the type's namespace and prints the row's name instead of its
// raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

FakeFile MarkerOf(std::string content) { return FakeFile{.Content = std::move(content)}; }

std::vector<Case> Cases() {
    const std::u16string setup = u"C:\\Setup";
    const std::u16string setupLauncher = Launcher(setup);
    const std::size_t launcherLength = setupLauncher.size();
    const std::u16string plain = Interpreter(setup);
    const std::u16string versionedFolder = Versioned(setup);
    const std::u16string versioned = Interpreter(versionedFolder);

    // A versioned setup whose marker is bad in some way: the marker is opened,
    // sized, perhaps read, always closed, and the box follows.
    auto badMarker = [&](std::string name, FakeFile marker, std::vector<std::string> afterOpen) {
        // The versioned interpreter is present in each of these rows, so the marker alone can be
        // the reason for the box.
        Case c{name, setupLauncher, {{MarkerFile(setup), std::move(marker)}, {versioned, {}}}, u"", {}};
        c.Calls = Join({{ModuleCall(launcherLength), Exists(plain, false), OpenMarker(setup)},
                        std::move(afterOpen),
                        {CloseMarker(), Box()}});
        return c;
    };
    // A wrong size must end the attempt before any read, so no ReadFile line is expected.
    auto sizedOnly = [&](uint32_t size) { return std::vector<std::string>{Size(size)}; };
    // Here the size is right and the read succeeds, so the fault has to be found in the number of
    // bytes or in the bytes themselves.
    auto readThrough = [&](uint32_t got) { return std::vector<std::string>{Size(64), Read(1, got)}; };

    std::vector<Case> cases;

    // The plain case: C:\Setup has 8 characters and the launcher's path 22. No marker is looked
    // for once the interpreter is found beside the launcher.
    cases.push_back({"Unversioned", setupLauncher, {{plain, {}}}, u"",
                     Join({{ModuleCall(launcherLength), Exists(plain, true), Exists(plain, true)}, Start(plain, CommandLine(plain, u""), setup)}),
                     StartedProcess{plain, CommandLine(plain, u""), setup}});

    // Quotes, a double blank and trailing blanks show any splitting or trimming, since the command
    // line is compared character by character.
    const std::u16string arguments = u"--lang de \"C:\\My Games\\x y\"  trailing  ";
    cases.push_back({"UnversionedArgumentsPassUnchanged", setupLauncher, {{plain, {}}}, arguments,
                     Join({{ModuleCall(launcherLength), Exists(plain, true), Exists(plain, true)},
                           Start(plain, CommandLine(plain, arguments), setup)}),
                     StartedProcess{plain, CommandLine(plain, arguments), setup}});

    cases.push_back({"BothPresentTheMarkerIsNotRead",
                     setupLauncher,
                     {{plain, {}}, {MarkerFile(setup), MarkerOf(Marker)}, {versioned, {}}},
                     u"",
                     Join({{ModuleCall(launcherLength), Exists(plain, true), Exists(plain, true)}, Start(plain, CommandLine(plain, u""), setup)}),
                     StartedProcess{plain, CommandLine(plain, u""), setup}});

    // The marker took handle #1, so process and thread are #2 and #3. The marker is closed before
    // the interpreter is looked up, and the start folder is the versioned one.
    cases.push_back({"Versioned", setupLauncher, {{MarkerFile(setup), MarkerOf(Marker)}, {versioned, {}}}, u"-x",
                     Join({{ModuleCall(launcherLength), Exists(plain, false), OpenMarker(setup), Size(64), Read(1, 64),
                            CloseMarker(), Exists(versioned, true)},
                           Start(versioned, CommandLine(versioned, u"-x"), versionedFolder, 2)}),
                     StartedProcess{versioned, CommandLine(versioned, u"-x"), versionedFolder}});

    // A good marker is not enough: the interpreter it leads to is looked up too, and without it
    // nothing is started.
    cases.push_back({"VersionedFolderWithoutInterpreter", setupLauncher, {{MarkerFile(setup), MarkerOf(Marker)}}, u"",
                     {ModuleCall(launcherLength), Exists(plain, false), OpenMarker(setup), Size(64), Read(1, 64),
                      CloseMarker(), Exists(versioned, false), Box()}});

    // The versioned interpreter exists, but without a marker nothing names its folder, so it is
    // not even looked up.
    cases.push_back({"NeitherInterpreterNorMarker", setupLauncher, {{versioned, {}}}, u"",
                     {ModuleCall(launcherLength), Exists(plain, false), OpenMarker(setup, false), Box()}});

    // The content is good, so only the failed open can stop the launcher. Nothing was opened, so
    // no close line is expected either.
    Case locked{"MarkerThatCannotBeOpened", setupLauncher,
                {{MarkerFile(setup), FakeFile{.Content = Marker, .OpenFails = true}}, {versioned, {}}}, u"", {}};
    locked.Calls = {ModuleCall(launcherLength), Exists(plain, false), OpenMarker(setup, false), Box()};
    cases.push_back(locked);

    // The marker must be exactly 64 bytes, so even the line end an editor adds makes it invalid.
    cases.push_back(badMarker("MarkerWithLineFeed", MarkerOf(Marker + "\n"), sizedOnly(65)));
    cases.push_back(badMarker("MarkerWithCarriageReturnAndLineFeed", MarkerOf(Marker + "\r\n"), sizedOnly(66)));
    cases.push_back(badMarker("MarkerOneShort", MarkerOf(Marker.substr(1)), sizedOnly(63)));
    cases.push_back(badMarker("EmptyMarker", MarkerOf(""), sizedOnly(0)));
    // The low half of this size is exactly 64; only the high half of 1 shows that the file is too
    // large.
    cases.push_back(badMarker("MarkerOf4GiBAnd64Bytes",
                              FakeFile{.Content = Marker, .ReportedSize = (uint64_t{1} << 32) + 64}, {Size(64, 1)}));
    cases.push_back(badMarker("MarkerWhoseSizeCannotBeRead", FakeFile{.Content = Marker, .SizeFails = true},
                              {SizeFails()}));
    cases.push_back(badMarker("MarkerThatCannotBeRead", FakeFile{.Content = Marker, .ReadFails = true},
                              {Size(64), Read(0, 0)}));
    // The reported size passes but only 63 bytes arrive, so the number of bytes read has to be
    // checked as well.
    cases.push_back(badMarker("MarkerShorterWhenRead",
                              FakeFile{.Content = Marker.substr(0, 63), .ReportedSize = 64}, readThrough(63)));
    std::string upper = Marker;
    // Position 10 holds 'a'. Its upper-case form is the same hexadecimal digit but is still
    // refused.
    upper[10] = 'A';
    cases.push_back(badMarker("MarkerWithUpperCaseLetter", MarkerOf(upper), readThrough(64)));
    // 'g' comes right after 'f' and '/' right before '0', which tests the edges of the accepted
    // ranges. The zero byte and the byte above 127 test values a text comparison may treat
    // specially.
    for (char bad : {'g', ' ', '\0', '/', '\xC3'}) {
        std::string marker = Marker;
        // The last position is changed, so a check that stops one byte early would accept the
        // marker.
        marker[63] = bad;
        // The cast keeps the number positive where char is signed: 0xC3 gives 195, not -61.
        // GoogleTest accepts no minus sign in a test name.
        cases.push_back(badMarker("MarkerWithByte" + std::to_string(static_cast<unsigned char>(bad)), MarkerOf(marker),
                                  readThrough(64)));
    }

    // The fake still writes the path into the buffer and the interpreter exists, so only the
    // result 0 tells that the path must not be used.
    cases.push_back({"NoLauncherPath", setupLauncher, {{plain, {}}}, u"", {ModuleCall(0), Box()}, {}, 0u});
    // The path has 32,767 + 14 characters. The fake cuts it and returns the buffer size, and no
    // path may be built from the rest.
    cases.push_back({"LauncherPathCutOff", Launcher(FolderOfLength(Longest)), {}, u"",
                     {ModuleCall(BufferSize), Box()}});
    // The listed file is what an empty folder name would lead to, so the row fails if the launcher
    // goes on without a folder.
    cases.push_back({"LauncherPathWithoutBackslash", u"Wickstart.exe", {{u"\\python\\pythonw.exe", {}}}, u"",
                     {ModuleCall(13), Box()}});

    // At a drive's root the paths are built from "C:", but the interpreter
    // starts in "C:\": "C:" alone names the drive's current folder.
    cases.push_back({"UnversionedAtDriveRoot", u"C:\\Wickstart.exe", {{u"C:\\python\\pythonw.exe", {}}}, u"a",
                     Join({{ModuleCall(16), Exists(u"C:\\python\\pythonw.exe", true), Exists(u"C:\\python\\pythonw.exe", true)},
                           Start(u"C:\\python\\pythonw.exe", CommandLine(u"C:\\python\\pythonw.exe", u"a"), u"C:\\")}),
                     StartedProcess{u"C:\\python\\pythonw.exe", CommandLine(u"C:\\python\\pythonw.exe", u"a"), u"C:\\"}});
    // The versioned folder is a real folder below the root, so unlike the root itself it is passed
    // as the start folder without an added backslash.
    const std::u16string rootVersioned = Interpreter(Versioned(u"C:"));
    cases.push_back({"VersionedAtDriveRoot", u"C:\\Wickstart.exe",
                     {{u"C:\\launcher-current.txt", MarkerOf(Marker)}, {rootVersioned, {}}}, u"",
                     Join({{ModuleCall(16), Exists(u"C:\\python\\pythonw.exe", false), OpenMarker(u"C:"), Size(64),
                            Read(1, 64), CloseMarker(), Exists(rootVersioned, true)},
                           Start(rootVersioned, CommandLine(rootVersioned, u""), Versioned(u"C:"), 2)}),
                     StartedProcess{rootVersioned, CommandLine(rootVersioned, u""), Versioned(u"C:")}});

    // The last character takes two UTF-16 units, and the lengths count units, so the folder has 22
    // units for 21 characters.
    const std::u16string unicode = u"D:\\Spiele\\Brantm\u00E8re \U0001F3AE";
    cases.push_back({"FolderBeyondAscii", Launcher(unicode), {{Interpreter(unicode), {}}}, u"\u00FC",
                     Join({{ModuleCall(Launcher(unicode).size()), Exists(Interpreter(unicode), true), Exists(Interpreter(unicode), true)},
                           Start(Interpreter(unicode), CommandLine(Interpreter(unicode), u"\u00FC"), unicode)}),
                     StartedProcess{Interpreter(unicode), CommandLine(Interpreter(unicode), u"\u00FC"), unicode}});

    // The interpreter passes both lookups and only the start itself is refused; the box must still
    // follow.
    Case refused{"InterpreterThatDoesNotStart", setupLauncher, {{plain, {}}}, u"", {}};
    refused.Calls = Join({{ModuleCall(launcherLength), Exists(plain, true), Exists(plain, true)},
                          Start(plain, CommandLine(plain, u""), setup, 1, false), {Box()}});
    refused.CreateProcessFails = true;
    cases.push_back(refused);

    // Lengths at the limit: every path and the command line may have 32,767
    // characters, and not one more.
    {
        // The folder has 32,767 - 19 = 32,748 characters, so the interpreter's path just fits. The
        // command line needs 22 more, so the box comes after the lookups and without a start.
        const std::u16string folder = FolderOfLength(Longest - Interpreter(u"").size());
        const std::u16string interpreter = Interpreter(folder);
        cases.push_back({"LongestInterpreterPathLeavesNoRoomForTheCommandLine", Launcher(folder),
                         {{interpreter, {}}}, u"",
                         {ModuleCall(Launcher(folder).size()), Exists(interpreter, true), Exists(interpreter, true), Box()}});
    }
    {
        // One character more than above makes the interpreter's path 32,768 long, so it is not
        // even looked up.
        const std::u16string folder = FolderOfLength(Longest + 1 - Interpreter(u"").size());
        cases.push_back({"InterpreterPathTooLong", Launcher(folder), {{Interpreter(folder), {}}}, u"",
                         {ModuleCall(Launcher(folder).size()), Box()}});
    }
    {
        // The marker's file name is two characters longer than the interpreter's part. With a
        // folder of 32,747 the interpreter's path has 32,766 and is looked up, while the marker's
        // would have 32,768.
        const std::u16string folder = FolderOfLength(Longest + 1 - MarkerFile(u"").size());
        cases.push_back({"MarkerPathTooLong", Launcher(folder), {{MarkerFile(folder), MarkerOf(Marker)}}, u"",
                         {ModuleCall(Launcher(folder).size()), Exists(Interpreter(folder), false), Box()}});
    }
    {
        // The marker's path has exactly 32,767 characters and is read, but the versioned folder
        // adds 75 to the folder's 32,746 and goes over the limit.
        const std::u16string folder = FolderOfLength(Longest - MarkerFile(u"").size());
        cases.push_back({"LongestMarkerPathButVersionedFolderTooLong", Launcher(folder),
                         {{MarkerFile(folder), MarkerOf(Marker)}}, u"",
                         {ModuleCall(Launcher(folder).size()), Exists(Interpreter(folder), false), OpenMarker(folder),
                          Size(64), Read(1, 64), CloseMarker(), Box()}});
    }
    {
        // Now the versioned folder itself has 32,767 characters, and the 19 of the interpreter's
        // part no longer fit.
        const std::u16string folder = FolderOfLength(Longest - Versioned(u"").size());
        cases.push_back({"LongestVersionedFolderButItsInterpreterPathTooLong", Launcher(folder),
                         {{MarkerFile(folder), MarkerOf(Marker)}}, u"",
                         {ModuleCall(Launcher(folder).size()), Exists(Interpreter(folder), false), OpenMarker(folder),
                          Size(64), Read(1, 64), CloseMarker(), Box()}});
    }
    {
        // 75 + 19 = 94 characters follow the folder, so the versioned interpreter's path has
        // exactly 32,767 and is looked up. Only the command line is too long.
        const std::u16string folder = FolderOfLength(Longest - Interpreter(Versioned(u"")).size());
        const std::u16string interpreter = Interpreter(Versioned(folder));
        cases.push_back({"LongestVersionedInterpreterPathLeavesNoRoomForTheCommandLine", Launcher(folder),
                         {{MarkerFile(folder), MarkerOf(Marker)}, {interpreter, {}}}, u"",
                         {ModuleCall(Launcher(folder).size()), Exists(Interpreter(folder), false), OpenMarker(folder),
                          Size(64), Read(1, 64), CloseMarker(), Exists(interpreter, true), Box()}});
    }
    {
        // The command line without arguments has 27 + 22 = 49 characters, which leaves 32,718 for
        // the arguments.
        const std::u16string longest(Longest - CommandLine(plain, u"").size(), u'a');
        cases.push_back({"LongestCommandLine", setupLauncher, {{plain, {}}}, longest,
                         Join({{ModuleCall(launcherLength), Exists(plain, true), Exists(plain, true)},
                               Start(plain, CommandLine(plain, longest), setup)}),
                         StartedProcess{plain, CommandLine(plain, longest), setup}});
        // A single further character must lead to the box; a shortened command line must not be
        // started.
        cases.push_back({"CommandLineTooLong", setupLauncher, {{plain, {}}}, longest + u"a",
                         {ModuleCall(launcherLength), Exists(plain, true), Exists(plain, true), Box()}});
    }
    return cases;
}

// Call lines with the long runs of the over-long paths shortened, so that a
// failure stays readable.
std::string Readable(const std::string& line) {
    std::string shown;
    std::size_t run = 0;
    for (char c : line) {
        // Counts the current run of 'n', the letter FolderOfLength fills with. Three are kept, the
        // fourth becomes "..." and the rest are dropped: "C:\nnnnnn\python" is shown as
        // "C:\nnn...\python".
        run = c == 'n' ? run + 1 : 0;
        if (run == 4) {
            shown += "...";
        }
        if (run < 4) {
            shown += c;
        }
    }
    return shown;
}

testing::AssertionResult SameCalls(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    // Runs to the end of the longer list, so a missing or an additional call is reported as well.
    // It stops at the first difference, because later lines often differ only as a result of it.
    for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        std::string got = i < actual.size() ? actual[i] : "(no call)";
        std::string want = i < expected.size() ? expected[i] : "(no call)";
        // The full lines are compared; the shortened form is for the message alone, where two
        // different lengths can look alike.
        if (got != want) {
            return testing::AssertionFailure() << "call " << i << " is\n  " << Readable(got) << "\nnot\n  "
                                               << Readable(want);
        }
    }
    return testing::AssertionSuccess();
}

class LauncherTest : public testing::TestWithParam<Case> {};

TEST_P(LauncherTest, MakesExactlyTheseCalls) {
    const Case& c = GetParam();
    // Each row gets a fake of its own, so handle numbers start at 1 again and no call lines carry
    // over.
    FakeWindowsApi windows;
    windows.ModulePath = c.Module;
    windows.ModuleResult = c.ModuleResult;
    windows.Files = c.Files;
    windows.CreateProcessFails = c.CreateProcessFails;

    int exitCode = Launch(windows, c.Arguments.c_str());

    EXPECT_TRUE(SameCalls(windows.Calls, c.Calls));
    // Checked for failing rows too, so a handle left open before the box is noticed.
    EXPECT_TRUE(windows.OpenHandles.empty()) << windows.OpenHandles.size() << " handles left open";
    if (c.Started) {
        EXPECT_EQ(exitCode, ExitStarted);
        // ASSERT leaves the test here when nothing was started, since the lines below read the
        // optional's value.
        ASSERT_TRUE(windows.Started.has_value());
        EXPECT_EQ(Utf8(windows.Started->Application), Utf8(c.Started->Application));
        EXPECT_EQ(Utf8(windows.Started->CommandLine), Utf8(c.Started->CommandLine));
        EXPECT_EQ(Utf8(windows.Started->CurrentDirectory), Utf8(c.Started->CurrentDirectory));
    } else {
        EXPECT_EQ(exitCode, ExitFailed);
        EXPECT_FALSE(windows.Started.has_value());
        // Calling back() on an empty list would be undefined, so this check must end the test
        // first.
        ASSERT_FALSE(windows.Calls.empty());
        EXPECT_EQ(windows.Calls.back(), Box());
    }
}

// GoogleTest requires names that are unique and made of letters, digits and underscores, which the
// Name of a new row has to respect.
INSTANTIATE_TEST_SUITE_P(Layouts, LauncherTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& row) { return row.param.Name; });

// The entry point may pass no text at all; that is the same as no arguments.
TEST(Launcher, NoArgumentTextIsLikeAnEmptyOne) {
    FakeWindowsApi windows;
    windows.ModulePath = u"C:\\Setup\\Wickstart.exe";
    // An entry without content is enough, since the interpreter is only looked up and started, not
    // read.
    windows.Files[u"C:\\Setup\\python\\pythonw.exe"] = {};
    EXPECT_EQ(Launch(windows, nullptr), ExitStarted);
    ASSERT_TRUE(windows.Started.has_value());
    // The blank after the last option remains, exactly as with an empty argument text.
    EXPECT_EQ(Utf8(windows.Started->CommandLine), "\"C:\\Setup\\python\\pythonw.exe\" -I -m bm_setup.gui ");
}

} // namespace
} // namespace Wickstart::Testing
