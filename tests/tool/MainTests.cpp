// The command line, run as a process: the real brimcast, and the same tool
// with a stand-in translation step (tests/programs/FakeTranslatorProgram.cpp)
// for the paths that need a translation to succeed.

#include "tool/Main.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "support/TestSupport.h"
#include "tool/Json/JsonNode.h"

// POSIX leaves this declaration to the program. ServeSession copies the test's own environment
// from it for the child it spawns.
extern char** environ;

namespace SwshDezuv {
namespace {

namespace fs = std::filesystem;
using TestSupport::ProcessResult;

// Both paths come from macros that the build has to define. Tests that need only parsing, error
// reports or exit codes run Brimcast, and those that need a job to succeed on arbitrary code bytes
// run FakeBrimcast.
const std::string Brimcast = BRIMCAST_EXECUTABLE;
const std::string FakeBrimcast = BRIMCAST_FAKE_TRANSLATOR;

// The text that opens each job error line in batch mode. StackTracesUnderRodaStack also uses it to
// tell error lines from stack frames.
constexpr std::string_view Red = "【红】";

// The one line a batch run prints on standard output once it has gone through its jobs. Summary(2,
// 1) gives "翻译 2 成功，1 失败" and a CR LF. A run that stops early prints nothing there.
std::string Summary(int successes, int failures) {
    return "翻译 " + std::to_string(successes) + " 成功，" + std::to_string(failures) + " 失败\r\n";
}

// Cuts the text at each CR LF and drops the line ends: "a\r\nb\r\n" gives {"a", "b"}, with no
// empty entry after the last line end. An empty text gives an empty list, and text after the last
// CR LF fails the test but is still returned.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        // EXPECT rather than ASSERT, since ASSERT needs a function that returns void.
        EXPECT_NE(end, std::string_view::npos) << "a line without CR LF: " << text.substr(start);
        // Leaving the loop here is essential: npos + 2 wraps round to 1, so going on would set
        // start back near the beginning and never end.
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Every run happens in a fresh working folder, with RODA_STACK unset unless a
// test sets it.
class BrimcastRun : public testing::Test {
protected:
    // A child that stops before reading all its input must not kill the test.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    // Puts the program in front of the arguments as argv[0] and runs it to its end in the scratch
    // folder, which is why the tests can name their files by bare relative names. The arguments
    // are taken by value because the list is changed here.
    ProcessResult Run(const std::string& program, std::vector<std::string> arguments, std::string input = "",
                      bool stack = false) {
        arguments.insert(arguments.begin(), program);
        TestSupport::ProcessOptions options;
        options.Stdin = std::move(input);
        options.WorkingDirectory = Dir();
        if (stack) {
            options.Env.emplace_back("RODA_STACK", "1");
        } else {
            // Unset explicitly, so that a RODA_STACK in the environment of whoever runs the tests
            // cannot add stack traces to the standard error texts compared below.
            options.Unset.push_back("RODA_STACK");
        }
        return TestSupport::RunProcess(arguments, options);
    }

    // Writes the text as jobs.json and runs a batch over it with the output folder "out". The
    // bytes are written as given, so callers can pass any encoding or broken JSON. A second call
    // in the same test replaces the jobs file.
    ProcessResult Batch(std::string_view jobsText, const std::string& program = Brimcast) {
        TestSupport::WriteFile(Dir() / "jobs.json", jobsText);
        return Run(program, {"jobs.json", "out"});
    }

    const fs::path& Dir() const { return scratch_.Path(); }

    void WriteCode(const std::string& name, std::string_view bytes) { TestSupport::WriteFile(Dir() / name, bytes); }

    // GoogleTest builds a new fixture object for each test, so this member gives each one its own
    // folder and no test sees another's output.
    TestSupport::ScratchDir scratch_;
};

// ---- Batch mode ----------------------------------------------------------

// The README's main command: the sample jobs translate into valid modules
// and their resource descriptions.
TEST_F(BrimcastRun, SampleJobsTranslate) {
    // Does not go through Run, because the jobs file is named relative to the source folder. The
    // output path comes from the scratch folder instead, which keeps the results out of the source
    // tree.
    TestSupport::ProcessOptions options;
    options.WorkingDirectory = TestSupport::SourceDir();
    options.Unset.push_back("RODA_STACK");
    fs::path out = Dir() / "samples-out";
    ProcessResult result = TestSupport::RunProcess({Brimcast, "samples/jobs.json", out.string()}, options);
    EXPECT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(result.Stdout, Summary(1, 0));
    EXPECT_EQ(result.Stderr, "");
    std::string module = TestSupport::ReadFile(out / "exit_cs.spv");
    // The span only views the bytes of module, which lives until the end of the test. The cast is
    // needed because the file is read as char while the validator takes uint8_t.
    EXPECT_EQ(TestSupport::ValidateSpirv(
                  std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(module.data()), module.size())),
              "");
    EXPECT_TRUE(fs::exists(out / "exit_cs.res.json"));
}

// An empty array is a valid batch: the run exits with 0, prints a summary of zeros and still
// creates the output folder.
TEST_F(BrimcastRun, EmptyJobList) {
    ProcessResult result = Batch("[]");
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Stdout, "翻译 0 成功，0 失败\r\n");
    EXPECT_EQ(result.Stderr, "");
    EXPECT_TRUE(fs::is_directory(Dir() / "out"));
}

// A failed job does not end the batch. The third job still runs after the second fails, and a
// single failure is enough to turn the exit code from 0 into 1.
TEST_F(BrimcastRun, OkBadOkCountsEachAndReportsTheBadOne) {
    WriteCode("ok.bin", "SPIRV-ish bytes");
    ProcessResult result = Batch(R"([{"key": "first", "code": "ok.bin"},
                                     {"key": "bad", "code": "missing.bin"},
                                     {"key": "third", "code": "ok.bin", "stage": "cs"}])",
                                 FakeBrimcast);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Stdout, "翻译 2 成功，1 失败\r\n");
    EXPECT_EQ(result.Stderr,
              std::string(Red) + "bad：FileNotFoundException: Could not find file \"missing.bin\".\r\n");
    EXPECT_EQ(TestSupport::ReadFile(Dir() / "out" / "first.spv"), "SPIRV-ish bytes");
    // The result file is parsed rather than compared as text, as only three members matter here.
    // ResultFileOfTheStandIn covers the exact layout.
    Json::JsonDocument third(TestSupport::ReadFile(Dir() / "out" / "third.res.json"));
    EXPECT_EQ(third.Root().Get("key").AsString(), "third");
    EXPECT_EQ(third.Root().Get("stage").AsString(), "cs");
    EXPECT_EQ(third.Root().Get("frag_out_map").AsInt32(), 6); // DebugMode | Compute
    // A job that fails before translation leaves neither of its two output files behind.
    EXPECT_FALSE(fs::exists(Dir() / "out" / "bad.spv"));
    EXPECT_FALSE(fs::exists(Dir() / "out" / "bad.res.json"));
}

TEST_F(BrimcastRun, EveryJobSucceeding) {
    WriteCode("ok.bin", "x");
    ProcessResult result = Batch(R"([{"key": "a", "code": "ok.bin"}])", FakeBrimcast);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Stdout, Summary(1, 0));
    EXPECT_EQ(result.Stderr, "");
}

TEST_F(BrimcastRun, ModuleOfASuccessfulJobIsWrittenUnchanged) {
    // The stand-in returns the code bytes as the module: a real module
    // assembled here must come out valid.
    std::string assembler = TestSupport::RequireTool("spirv-as");
    TestSupport::WriteFile(Dir() / "exit.spvasm", R"(
               OpCapability Shader
               OpMemoryModel Logical GLSL450
               OpEntryPoint GLCompute %main "main"
               OpExecutionMode %main LocalSize 1 1 1
       %void = OpTypeVoid
         %fn = OpTypeFunction %void
       %main = OpFunction %void None %fn
      %entry = OpLabel
               OpReturn
               OpFunctionEnd
)");
    ProcessResult assembled = TestSupport::RunProcess(
        {assembler, "--target-env", "vulkan1.1", (Dir() / "exit.spvasm").string(), "-o", (Dir() / "exit.bin").string()});
    ASSERT_EQ(assembled.ExitCode, 0) << assembled.Stderr;
    // The assembled binary serves as the job's "code", so the bytes compared below have passed
    // through the tool's reading and writing and nothing else.
    ProcessResult result = Batch(R"([{"key": "exit", "code": "exit.bin", "stage": "cs"}])", FakeBrimcast);
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    std::string module = TestSupport::ReadFile(Dir() / "out" / "exit.spv");
    EXPECT_EQ(module, TestSupport::ReadFile(Dir() / "exit.bin"));
    EXPECT_EQ(TestSupport::ValidateSpirv(
                  std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(module.data()), module.size())),
              "");
}

// Compares the whole file byte for byte: member order, two-space indents, CR LF between lines and
// no line end after the closing brace. The file name keeps the key as it is, while the text inside
// escapes characters outside ASCII as well as <, & and >. The emoji U+1F600 becomes a surrogate
// pair: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits give D83D and lower ten DE00.
TEST_F(BrimcastRun, ResultFileOfTheStandIn) {
    WriteCode("ok.bin", "x");
    ProcessResult result =
        Batch(R"([{"key": "键😀<&>", "code": "ok.bin", "tex": {"45": "cube"}, "debug": false}])", FakeBrimcast);
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(TestSupport::ReadFile(Dir() / "out" / "键😀<&>.res.json"),
              "{\r\n"
              "  \"key\": \"\\u952E\\uD83D\\uDE00\\u003C\\u0026\\u003E\",\r\n"
              "  \"stage\": null,\r\n"
              "  \"notes\": [\r\n"
              "    \"\\u56FE\\u50CF\\u53E5\\u67C4 B6 \\u69FD 46 \\u65E0 PC \\u683C\\u5F0F\\uFF0C\\u6309 "
              "R8G8B8A8Unorm\"\r\n"
              "  ],\r\n"
              "  \"cbufs\": [],\r\n"
              "  \"sbufs\": [],\r\n"
              "  \"textures\": [\r\n"
              "    {\r\n"
              "      \"binding\": 1,\r\n"
              "      \"type\": 5,\r\n"
              "      \"format\": \"Unknown\",\r\n"
              "      \"cbuf_slot\": 2,\r\n"
              "      \"handle\": 180,\r\n"
              "      \"array\": 1,\r\n"
              "      \"separate\": false,\r\n"
              "      \"flags\": 0\r\n"
              "    }\r\n"
              "  ],\r\n"
              "  \"images\": [],\r\n"
              "  \"uses_frag_coord\": false,\r\n"
              "  \"frag_out_map\": 0,\r\n"
              "  \"tex_queried\": [\r\n"
              "    45\r\n"
              "  ],\r\n"
              "  \"img_queried\": [\r\n"
              "    46\r\n"
              "  ]\r\n"
              "}");
}

// Batch output has one line for each failed job, so only the first line of an exception's message
// may reach it. The comparison is exact and would show a second line at once.
TEST_F(BrimcastRun, JobErrorKeepsOnlyTheFirstLineOfTheMessage) {
    WriteCode("raise.bin", "raise");
    ProcessResult result = Batch(R"([{"key": "r", "code": "raise.bin"}])", FakeBrimcast);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Stderr,
              std::string(Red) + "r：InvalidOperationException: The stand-in translator was asked to fail.\r\n");
}

TEST_F(BrimcastRun, EchoedKeysStayOnOneLine) {
    ProcessResult result = Batch(R"([{"key": "a\r\nb\tc", "code": "x"}, {"code": "x"}])");
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Stdout, Summary(0, 2));
    EXPECT_EQ(SplitLines(result.Stderr),
              (std::vector<std::string>{std::string(Red) + "a  b c：ArgumentException: The key \"a\\u000D\\u000Ab\\u0009c\" "
                                                           "is not a plain file name: it must not be empty, \".\" or "
                                                           "\"..\", nor hold '/', '\\', ':' or control characters.",
                                        std::string(Red) + "：ArgumentException: The job has no \"key\"."}));
}

// One encoding of the same jobs text. Bytes is a std::string and not a C string because the UTF-16
// and UTF-32 forms contain zero bytes.
struct BomCase {
    const char* Name;
    std::string Bytes;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in failure messages
// in place of a dump of the object's bytes.
void PrintTo(const BomCase& c, std::ostream* out) { *out << c.Name; }

// Encodes the text with its byte order mark in front. A unit is split into two bytes: '[' (0x005B)
// becomes 5B 00 in little-endian order and 00 5B in big-endian order. Surrogate pairs need no
// special care, as the input already holds them as two units.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

std::string Utf32(std::u32string_view text, bool bigEndian) {
    // The length 4 is passed explicitly because both marks contain zero bytes, at which a plain C
    // string would end.
    std::string bytes = bigEndian ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
    for (char32_t c : text) {
        for (int i = 0; i < 4; ++i) {
            // Big-endian order takes the shifts 24, 16, 8, 0 and little-endian order 0, 8, 16, 24.
            // U+1F600 thus becomes 00 01 F6 00 or 00 F6 01 00.
            int shift = bigEndian ? 24 - 8 * i : 8 * i;
            bytes += static_cast<char>((c >> shift) & 0xFF);
        }
    }
    return bytes;
}

// The same job in both widths, and again in the UTF-8 cases below. The key mixes a character that
// takes one UTF-16 unit with one that takes two, so a decoder that loses surrogate pairs is
// noticed.
constexpr std::u16string_view JobsUtf16 = u"[{\"key\": \"键😀\", \"code\": \"missing.bin\"}]";
constexpr std::u32string_view JobsUtf32 = U"[{\"key\": \"键😀\", \"code\": \"missing.bin\"}]";

class BrimcastJobsFileForms : public BrimcastRun, public testing::WithParamInterface<BomCase> {};

// The job is meant to fail on its missing code file. Its error line echoes the key, which comes
// out right only if the jobs file was decoded correctly, and exit code 1 rather than
// StoppedExitCode shows that the file was parsed at all.
TEST_P(BrimcastJobsFileForms, HonourTheByteOrderMark) {
    ProcessResult result = Batch(GetParam().Bytes);
    EXPECT_EQ(result.ExitCode, 1) << result.Stderr;
    EXPECT_EQ(result.Stdout, Summary(0, 1));
    EXPECT_EQ(result.Stderr,
              std::string(Red) + "键😀：FileNotFoundException: Could not find file \"missing.bin\".\r\n");
}

// The little-endian UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE, so a reader has to
// try the longer one first; the Utf32Le case catches the wrong order. The first case has no mark
// and must be read as UTF-8.
INSTANTIATE_TEST_SUITE_P(Encodings, BrimcastJobsFileForms,
                         testing::Values(BomCase{"Utf8", "[{\"key\": \"键😀\", \"code\": \"missing.bin\"}]"},
                                         BomCase{"Utf8Bom", "\xEF\xBB\xBF[{\"key\": \"键😀\", \"code\": \"missing.bin\"}]"},
                                         BomCase{"Utf16Le", Utf16(JobsUtf16, false)},
                                         BomCase{"Utf16Be", Utf16(JobsUtf16, true)},
                                         BomCase{"Utf32Le", Utf32(JobsUtf32, false)},
                                         BomCase{"Utf32Be", Utf32(JobsUtf32, true)}),
                         [](const testing::TestParamInfo<BomCase>& param) { return std::string(param.param.Name); });

// Pins the nesting limit from both sides: depth 64 parses and the job fails in the ordinary way,
// while depth 65 stops the whole run.
TEST_F(BrimcastRun, JobsNestedAtMost64Deep) {
    auto jobs = [](int depth) {
        // The array and the job object are two levels; "x" holds the rest.
        std::string inner = "0";
        // Starting at 2 accounts for the array and the job object: a depth of 64 adds 62 pairs of
        // brackets around the 0, and 65 adds 63.
        for (int i = 2; i < depth; ++i) {
            inner = "[" + inner + "]";
        }
        return "[{\"key\": \"deep\", \"code\": \"missing.bin\", \"x\": " + inner + "}]";
    };
    ProcessResult deepest = Batch(jobs(64));
    EXPECT_EQ(deepest.ExitCode, 1) << deepest.Stderr;
    EXPECT_EQ(deepest.Stdout, Summary(0, 1));
    ProcessResult tooDeep = Batch(jobs(65));
    EXPECT_EQ(tooDeep.ExitCode, StoppedExitCode);
    EXPECT_EQ(tooDeep.Stdout, "");
    EXPECT_NE(tooDeep.Stderr.find("FormatException: The JSON text nests arrays and objects more than 64 levels deep."),
              std::string::npos)
        << tooDeep.Stderr;
}

// A jobs file that ends the run as a whole instead of counting as a failed job. The views point at
// string literals, which live as long as the program.
struct StopCase {
    const char* Name;
    std::string JobsText;
    std::string_view Report; // a part of the report on standard error
    std::string_view ErrorLines; // job error lines written before the stop
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.Name; }

// Takes Batch and the scratch folder from BrimcastRun and adds the parameter, so each case runs in
// a folder of its own.
class BrimcastStops : public BrimcastRun, public testing::WithParamInterface<StopCase> {};

// A stopped run has its own exit code and no summary, even if some jobs were handled before.
// Standard error then holds those jobs' error lines followed by one report that starts with
// "brimcast stopped: ".
TEST_P(BrimcastStops, WithoutSummary) {
    ProcessResult result = Batch(GetParam().JobsText);
    EXPECT_EQ(result.ExitCode, StoppedExitCode);
    EXPECT_EQ(result.Stdout, "");
    EXPECT_EQ(result.Stderr.substr(0, GetParam().ErrorLines.size()), GetParam().ErrorLines) << result.Stderr;
    // If standard error is shorter than the expected error lines, substr throws std::out_of_range
    // and GoogleTest records that as a failure.
    std::string report = result.Stderr.substr(GetParam().ErrorLines.size());
    EXPECT_EQ(report.rfind("brimcast stopped: ", 0), 0u) << result.Stderr;
    EXPECT_NE(report.find(GetParam().Report), std::string::npos) << result.Stderr;
    EXPECT_TRUE(report.ends_with("\r\n")) << result.Stderr;
}

// AfterAFailedJob shows that elements are checked as their turn comes, since the first job's error
// line is out before the second element stops the run. A key of the wrong type stops the run,
// whereas a missing key only fails its job, as in EchoedKeysStayOnOneLine. In BrokenUtf16 the
// literal becomes a std::string up to its first zero byte, leaving FF FE 5B: the mark and half a
// UTF-16 unit.
INSTANTIATE_TEST_SUITE_P(
    Batch, BrimcastStops,
    testing::Values(
        StopCase{"NullElement", "[null]", "InvalidOperationException: Element 0 of the jobs file is null", ""},
        StopCase{"NumberElement", "[5]", "InvalidOperationException: Element 0 of the jobs file is a JSON number", ""},
        StopCase{"AfterAFailedJob", R"([{"key": "a", "code": "missing.bin"}, "job"])",
                 "Element 1 of the jobs file is a JSON string",
                 "【红】a：FileNotFoundException: Could not find file \"missing.bin\".\r\n"},
        StopCase{"KeyNotAString", R"([{"key": 7, "code": "missing.bin"}])",
                 "InvalidOperationException: The JSON value at $[0].key is a number, not a string.", ""},
        StopCase{"RepeatedMember", R"([{"key": "a", "code": "x", "key": "b"}])",
                 "ArgumentException: The JSON object at $[0] has the member \"key\" more than once.", ""},
        StopCase{"NotAnArray", R"({"key": "a"})", "InvalidOperationException: The jobs file \"jobs.json\" does not "
                                                  "hold a JSON array.", ""},
        StopCase{"NotJson", "[{\"key\": \"a\",}]", "FormatException: Parse error at line 1", ""},
        StopCase{"Comment", "[] // none", "FormatException: ", ""},
        StopCase{"BrokenUtf16", "\xFF\xFE[\0]", "FormatException: The UTF-16 text ends in the middle", ""}),
    [](const testing::TestParamInfo<StopCase>& param) { return std::string(param.param.Name); });

// Follows the order in which the arguments are used: a jobs file must be named, it must be
// readable, an output folder must be named, and that folder must be possible to create. Each step
// satisfies the earlier checks so that the next one is reached.
TEST_F(BrimcastRun, CommandLineStops) {
    ProcessResult none = Run(Brimcast, {});
    EXPECT_EQ(none.ExitCode, StoppedExitCode);
    EXPECT_EQ(none.Stdout, "");
    EXPECT_NE(none.Stderr.find("ArgumentException: No jobs file given."), std::string::npos) << none.Stderr;

    // The unreadable jobs file is reported, not the missing folder argument.
    ProcessResult missing = Run(Brimcast, {"missing.json"});
    EXPECT_EQ(missing.ExitCode, StoppedExitCode);
    EXPECT_NE(missing.Stderr.find("FileNotFoundException: Could not find file \"missing.json\"."), std::string::npos)
        << missing.Stderr;

    // From here on the jobs file is readable and empty, so what stops the next two runs can only
    // be the folder argument.
    TestSupport::WriteFile(Dir() / "jobs.json", "[]");
    ProcessResult noFolder = Run(Brimcast, {"jobs.json"});
    EXPECT_EQ(noFolder.ExitCode, StoppedExitCode);
    EXPECT_NE(noFolder.Stderr.find("ArgumentException: No output folder given."), std::string::npos)
        << noFolder.Stderr;

    // A regular file named "file" makes the path "file/out" impossible to create.
    TestSupport::WriteFile(Dir() / "file", "x");
    ProcessResult badFolder = Run(Brimcast, {"jobs.json", "file/out"});
    EXPECT_EQ(badFolder.ExitCode, StoppedExitCode);
    EXPECT_NE(badFolder.Stderr.find("IOException: Could not create the folder \"file/out\""), std::string::npos)
        << badFolder.Stderr;

    // Further arguments are ignored.
    ProcessResult extra = Run(Brimcast, {"jobs.json", "out", "more", "--serve"});
    EXPECT_EQ(extra.ExitCode, 0) << extra.Stderr;
    EXPECT_EQ(extra.Stdout, Summary(0, 0));
}

TEST_F(BrimcastRun, ServeOnlyAloneAndExact) {
    // "--serve" with another argument is a batch over a jobs file "--serve".
    ProcessResult withArgument = Run(Brimcast, {"--serve", "out"});
    EXPECT_EQ(withArgument.ExitCode, StoppedExitCode);
    EXPECT_EQ(withArgument.Stdout, "");
    EXPECT_NE(withArgument.Stderr.find("FileNotFoundException: Could not find file \"--serve\"."), std::string::npos)
        << withArgument.Stderr;
    // With a real file of that name the same command line succeeds, which shows that the
    // two-argument form treats "--serve" as an ordinary path.
    TestSupport::WriteFile(Dir() / "--serve", "[]");
    ProcessResult overFile = Run(Brimcast, {"--serve", "out"});
    EXPECT_EQ(overFile.ExitCode, 0);
    EXPECT_EQ(overFile.Stdout, Summary(0, 0));

    // The switch is compared with case: in capitals it is taken as the name of a jobs file that
    // does not exist.
    ProcessResult capitals = Run(Brimcast, {"--SERVE"});
    EXPECT_EQ(capitals.ExitCode, StoppedExitCode);
    EXPECT_NE(capitals.Stderr.find("Could not find file \"--SERVE\"."), std::string::npos) << capitals.Stderr;
}

// Runs the same two failing jobs with and without the variable. Traces may only add lines to
// standard error: exit code, standard output and the error lines themselves have to stay equal.
TEST_F(BrimcastRun, StackTracesUnderRodaStack) {
    TestSupport::WriteFile(Dir() / "jobs.json", R"([{"key": "a", "code": "missing.bin"}, {"key": "b", "code": "x"}])");
    ProcessResult plain = Run(Brimcast, {"jobs.json", "out"});
    EXPECT_EQ(SplitLines(plain.Stderr).size(), 2u) << plain.Stderr;
    EXPECT_EQ(plain.Stderr.find("   at "), std::string::npos);

    ProcessResult traced = Run(Brimcast, {"jobs.json", "out"}, "", /*stack=*/true);
    EXPECT_EQ(traced.ExitCode, plain.ExitCode);
    EXPECT_EQ(traced.Stdout, plain.Stdout);
    std::vector<std::string> lines = SplitLines(traced.Stderr);
    // Each job: its trace, innermost frame first, then its error line.
    std::vector<std::string> errorLines;
    // Starts at lines.size() as the value for "none found"; std::min then keeps the index of the
    // first error line.
    std::size_t firstError = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with(Red)) {
            errorLines.push_back(lines[i]);
            firstError = std::min(firstError, i);
        } else {
            EXPECT_EQ(lines[i].rfind("   at ", 0), 0u) << lines[i];
        }
    }
    EXPECT_EQ(errorLines, SplitLines(plain.Stderr));
    // A zero would mean that the first error line has no trace before it, leaving nothing to
    // search for function names below.
    ASSERT_GT(firstError, 0u);
    std::string firstTrace;
    for (std::size_t i = 0; i < firstError; ++i) {
        firstTrace += lines[i] + "\n";
    }
    EXPECT_NE(firstTrace.find("SwshDezuv::ReadAllBytes"), std::string::npos) << firstTrace;
    EXPECT_NE(firstTrace.find("SwshDezuv::Translate"), std::string::npos) << firstTrace;
}

// The code file can be read here, so the failure arises inside the translator, and the trace has
// to name the decoding function rather than the file reader.
TEST_F(BrimcastRun, StackTraceOfADecodingFailure) {
    // A scheduling word and an invalid word, then the code ends.
    WriteCode("code.bin", std::string(16, '\0'));
    TestSupport::WriteFile(Dir() / "jobs.json", R"([{"key": "a", "code": "code.bin", "stage": "cs"}])");
    ProcessResult traced = Run(Brimcast, {"jobs.json", "out"}, "", /*stack=*/true);
    EXPECT_EQ(traced.ExitCode, 1);
    EXPECT_NE(traced.Stderr.find("Tarnvale::Graphics::Shader::Translation::Translator::DecodeShader"),
              std::string::npos)
        << traced.Stderr;
    // Checked with ends_with because the frames come first and the job's error line closes the
    // output.
    EXPECT_TRUE(traced.Stderr.ends_with(std::string(Red) +
                                        "a：IndexOutOfRangeException: Index was outside the bounds of the array.\r\n"))
        << traced.Stderr;
}

// ---- Serve mode ----------------------------------------------------------

std::string Request(std::string_view job, std::string_view out = "\"out\"") {
    // Both parts are inserted as raw JSON, not as strings to be quoted. This lets tests pass
    // values of the wrong type, such as 5 or null for "out", or text that breaks the JSON. By
    // default "out" is the string "out".
    return "{\"job\": " + std::string(job) + ", \"out\": " + std::string(out) + "}";
}

// Feeds all lines to one process and compares the replies in order. A reply is "ok" or "fail", the
// key, and for failures the error. "?" takes the key's place when the request fails before its key
// is known, and a job without a key leaves that place empty, hence the two spaces in "fail
// ArgumentException". A failed request never ends the session.
TEST_F(BrimcastRun, ServeRepliesToEveryKindOfLine) {
    std::string input;
    std::vector<std::string> expected;
    // Adds one input line and the reply it should get. An empty reply means that the line is
    // skipped in silence and no entry is added, which keeps the list in step with the output.
    auto request = [&](std::string line, std::string reply) {
        input += line + "\n";
        if (!reply.empty()) {
            expected.push_back(std::move(reply));
        }
    };
    request("", "");
    // Only a truly empty line is skipped. Three spaces count as a request, and the parser reports
    // the end of input just past them, at column 4.
    request("   ", "fail ? FormatException: Parse error at line 1, column 4: syntax error while parsing value - "
                   "unexpected end of input; expected '[', '{', or a literal.");
    request("null", "fail ? InvalidOperationException: The request is null, not a JSON object.");
    request("[]", "fail ? InvalidOperationException: The request is a JSON array, not a JSON object.");
    request(R"({"out": "out"})", "fail ? InvalidOperationException: The request's \"job\" is null, not a JSON object.");
    request(R"({"job": "a", "out": "out"})",
            "fail ? InvalidOperationException: The request's \"job\" is a JSON string, not a JSON object.");
    request(Request(R"({"key": 7})"),
            "fail ? InvalidOperationException: The JSON value at $.job.key is a number, not a string.");
    request(Request(R"({"key": "k"})", "5"),
            "fail ? InvalidOperationException: The JSON value at $.out is a number, not a string.");
    request(R"({"job": {"key": "k"}})", "fail k ArgumentException: The request names no output folder (\"out\").");
    request(Request(R"({"key": "k"})", "null"),
            "fail k ArgumentException: The request names no output folder (\"out\").");
    request(Request(R"({"key": "k"})", "\"\""), "fail k ArgumentException: The output folder name is empty.");
    // The doubled backslash leaves a JSON escape in the request, which parses to a real NUL. In
    // the reply it is shown as a space, so that the line stays printable.
    request(Request(R"({"key": "k"})", "\"a\\u0000b\""),
            "fail k ArgumentException: The path \"a b\" holds a NUL character.");
    request(Request(R"({"code": "x"})"), "fail  ArgumentException: The job has no \"key\".");
    request(Request(R"({"key": "k", "code": "missing.bin"})"),
            "fail k FileNotFoundException: Could not find file \"missing.bin\".");
    request(Request(R"({"key": "k", "code": "a\u0000b"})"),
            "fail k ArgumentException: The path \"a b\" holds a NUL character.");
    // A repeated member is refused at either level, and the path says where: $ is the request
    // itself and $.job the job inside it.
    request(R"({"job": {}, "out": "o", "job": {}})",
            "fail ? ArgumentException: The JSON object at $ has the member \"job\" more than once.");
    request(Request(R"({"key": "a", "key": "b"})"),
            "fail ? ArgumentException: The JSON object at $.job has the member \"key\" more than once.");
    request(Request(R"({"key": "a\nb"})"),
            "fail a b ArgumentException: The key \"a\\u000Ab\" is not a plain file name: it must not be empty, "
            "\".\" or \"..\", nor hold '/', '\\', ':' or control characters.");
    // There is no code file "x" either, yet the reply names the folder, so the folder is created
    // before the code is read. The file that stands in the way is written further down, before the
    // process starts.
    request(Request(R"({"key": "k", "code": "x"})", "\"file/out\""),
            "fail k IOException: Could not create the folder \"file/out\": a file that is not a folder stands in "
            "its way.");
    // The bare byte FF is not valid UTF-8. Counting from 1, the value's opening quote is at column
    // 17 and the bad byte at 18.
    request("{\"job\": {\"key\": \"\xFF\"}}",
            "fail ? FormatException: Parse error at line 1, column 18: ...");
    // With the "\n" that the helper adds, this line ends in CR LF and must still get exactly one
    // reply.
    request(Request(R"({"key": "k", "code": "x"})") + "\r", "fail k FileNotFoundException: Could not find file \"x\".");
    // Closes the request early, leaving text after a complete object. The column is left out of
    // the comparison.
    request(Request(R"({"key": "k", "code": "x"})", "\"out\"} trailing"),
            "fail ? FormatException: Parse error at line 1, column ...");

    TestSupport::WriteFile(Dir() / "file", "x");
    // The exit code is 0 although nearly all requests fail: in serve mode errors are reported in
    // the replies alone, and standard error stays empty.
    ProcessResult result = Run(Brimcast, {"--serve"}, input);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Stderr, "");
    std::vector<std::string> replies = SplitLines(result.Stdout);
    // ASSERT, because the loop below indexes both lists with the same i.
    ASSERT_EQ(replies.size(), expected.size()) << result.Stdout;
    for (std::size_t i = 0; i < replies.size(); ++i) {
        // "..." at the end: the rest is the JSON parser's own wording.
        if (expected[i].ends_with("...")) {
            std::string_view start(expected[i].data(), expected[i].size() - 3);
            EXPECT_EQ(replies[i].substr(0, start.size()), start) << "request " << i;
        } else {
            EXPECT_EQ(replies[i], expected[i]) << "request " << i;
        }
    }
    EXPECT_TRUE(fs::is_directory(Dir() / "out"));
}

// Each request brings its own output folder, and missing parent folders are created too, as
// "deep/o2" shows. The second request has no line end, so the end of input must complete it.
TEST_F(BrimcastRun, ServeOkRepliesAndLastLineWithoutLineEnd) {
    WriteCode("ok.bin", "x");
    std::string input = Request(R"({"key": "a", "code": "ok.bin"})", "\"o1\"") + "\r\n" +
                        Request(R"({"key": "b", "code": "ok.bin"})", "\"deep/o2\"");
    ProcessResult result = Run(FakeBrimcast, {"--serve"}, input);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Stdout, "ok a\r\nok b\r\n");
    EXPECT_TRUE(fs::exists(Dir() / "o1" / "a.spv"));
    EXPECT_TRUE(fs::exists(Dir() / "deep" / "o2" / "b.res.json"));
}

// Input that ends at once is a normal end of the session, not an error.
TEST_F(BrimcastRun, ServeWithoutInput) {
    ProcessResult result = Run(Brimcast, {"--serve"});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Stdout, "");
    EXPECT_EQ(result.Stderr, "");
}

// A brimcast process that a test talks to line by line.
class ServeSession {
public:
    // Starts "program --serve" with three pipes in place of its standard streams and keeps the
    // other ends. TestSupport::RunProcess hands over all input up front and returns at the end,
    // while these tests have to send and read in turns.
    ServeSession(const std::string& program, const fs::path& workingDirectory, bool stack) {
        int in[2], out[2], err[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
        EXPECT_EQ(::pipe(err), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the child in the order added, so the pipe ends are copied to 0, 1 and
        // 2 before the originals are closed. Those closes matter: a child that kept in[1] would
        // never see its input end, and one that kept out[0] would never notice that its reader is
        // gone.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            posix_spawn_file_actions_addclose(&actions, fd);
        }
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
        std::vector<std::string> envStrings;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            // Drops an inherited RODA_STACK, so that only the stack argument decides whether it is
            // set.
            if (!std::string_view(*entry).starts_with("RODA_STACK=")) {
                envStrings.emplace_back(*entry);
            }
        }
        if (stack) {
            envStrings.emplace_back("RODA_STACK=");
        }
        // These pointers lead into envStrings, which must therefore be complete before this loop
        // and stay alive until the spawn; a later insertion could move the strings.
        std::vector<char*> envp;
        for (auto& entry : envStrings) {
            envp.push_back(entry.data());
        }
        // posix_spawn finds the end of the environment, like that of argv, by a null pointer.
        envp.push_back(nullptr);
        std::string serve = "--serve";
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), serve.data(), nullptr};
        EXPECT_EQ(::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        // The child's pipe ends are then closed on this side as well. If out[1] stayed open here,
        // NextReply would wait for its deadline instead of seeing the end of output when the child
        // exits.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        input_ = in[1];
        output_ = out[0];
        // Standard error is made non-blocking next, which lets ErrorSoFar return when the pipe is
        // empty instead of waiting for more.
        error_ = err[0];
        ::fcntl(error_, F_SETFL, O_NONBLOCK);
    }

    // Kills and reaps a child that was not waited for, so that a test that ends early neither
    // hangs nor leaves a process behind. After Wait, pid_ is -1 and this part is skipped.
    ~ServeSession() {
        CloseInput();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) {
            ::close(output_);
        }
        ::close(error_);
    }

    // write may accept only part of the text, so the rest is sent in further rounds. If the child
    // has gone, write returns -1, because SetUpTestSuite ignores SIGPIPE, and the assertion fails.
    void Send(std::string_view text) {
        while (!text.empty()) {
            ssize_t put = ::write(input_, text.data(), text.size());
            ASSERT_GT(put, 0);
            text.remove_prefix(static_cast<std::size_t>(put));
        }
    }

    // The next whole reply line (with its CR LF), waiting at most a few
    // seconds; empty when none came.
    std::string NextReply() {
        // One deadline covers the whole call, so output that trickles in without a line end cannot
        // extend the wait.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            // Searched before reading, because one read can bring several replies, and again after
            // each read, so a CR LF split over two reads is still found. With "ok a\r\nok b"
            // pending, "ok a\r\n" is returned and "ok b" stays for the next call.
            if (std::size_t end = pending_.find("\r\n"); end != std::string::npos) {
                std::string line = pending_.substr(0, end + 2);
                pending_.erase(0, end + 2);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return {};
            }
            pollfd fd{output_, POLLIN, 0};
            // Zero means that the time ran out and a negative value that poll failed; both count
            // as no reply.
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
                return {};
            }
            char buffer[4096];
            ssize_t got = ::read(output_, buffer, sizeof buffer);
            // Zero is the end of the output, reached once the child has closed its side. A partial
            // line stays in pending_ and is not returned.
            if (got <= 0) {
                return {};
            }
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // Whatever standard error holds right now.
    std::string ErrorSoFar() {
        std::string text;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(error_, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    void CloseOutput() {
        ::close(output_);
        // Marks the descriptor as closed, so the destructor does not close the same number again
        // after it may have been given to something else.
        output_ = -1;
    }

    // Tells the child that no more requests will come. May be called twice: the tests call it
    // themselves and the destructor calls it again.
    void CloseInput() {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
    }

    // Blocks until the child exits, so its input should be closed first or it may go on waiting
    // for requests. A child ended by a signal gives 128 plus the signal number, for example 137
    // for SIGKILL, which keeps it apart from the tool's own exit codes.
    int Wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // The process has been reaped and its number may be reused, so the destructor must not
        // signal it.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    // In this and the three descriptors below, -1 means that there is nothing to wait for or to
    // close.
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int error_ = -1;
    // Output that has been read but not yet returned by NextReply.
    std::string pending_;
};

// The input stays open while replies are awaited. A process that held its replies back until the
// input ended would leave NextReply empty-handed.
TEST_F(BrimcastRun, ServeFlushesEveryReplyBeforeReadingOn) {
    WriteCode("ok.bin", "x");
    ServeSession session(FakeBrimcast, Dir(), /*stack=*/false);
    session.Send(Request(R"({"key": "a", "code": "ok.bin"})") + "\n");
    EXPECT_EQ(session.NextReply(), "ok a\r\n");
    // The empty line gets no reply, so the next one to arrive must belong to "null".
    session.Send("\n");
    session.Send("null\n");
    EXPECT_EQ(session.NextReply(), "fail ? InvalidOperationException: The request is null, not a JSON object.\r\n");
    // A line ended by CR alone is answered without waiting for more input.
    session.Send(Request(R"({"key": "b", "code": "ok.bin"})") + "\r");
    EXPECT_EQ(session.NextReply(), "ok b\r\n");
    // The leading line feed completes the CR LF begun by the previous request. It must not count
    // as a line with a reply of its own, so the next reply is for "c".
    session.Send("\n" + Request(R"({"key": "c", "code": "ok.bin"})") + "\n");
    EXPECT_EQ(session.NextReply(), "ok c\r\n");
    session.CloseInput();
    // Once the input is closed the process ends without further output, and NextReply returns
    // empty at the end of the stream.
    EXPECT_EQ(session.NextReply(), "");
    EXPECT_EQ(session.Wait(), 0);
}

// ErrorSoFar does not wait, so reading it right after the reply finds the trace only if that was
// written first.
TEST_F(BrimcastRun, ServeWritesTheStackTraceBeforeTheReply) {
    ServeSession session(Brimcast, Dir(), /*stack=*/true);
    session.Send(Request(R"({"key": "a", "code": "missing.bin"})") + "\n");
    EXPECT_EQ(session.NextReply(), "fail a FileNotFoundException: Could not find file \"missing.bin\".\r\n");
    std::string trace = session.ErrorSoFar();
    EXPECT_NE(trace.find("   at "), std::string::npos) << trace;
    EXPECT_NE(trace.find("SwshDezuv::ReadAllBytes"), std::string::npos) << trace;
    EXPECT_TRUE(trace.ends_with("\r\n")) << trace;
    // Errors of the request itself come before Translate: no trace for them.
    session.Send("null\n");
    EXPECT_EQ(session.NextReply(), "fail ? InvalidOperationException: The request is null, not a JSON object.\r\n");
    EXPECT_EQ(session.ErrorSoFar(), "");
    session.CloseInput();
    EXPECT_EQ(session.Wait(), 0);
}

// The first exchange shows that the process is up and answering before its output is taken away.
TEST_F(BrimcastRun, ServeStopsWhenItsReaderIsGone) {
    ServeSession session(Brimcast, Dir(), /*stack=*/false);
    session.Send("null\n");
    EXPECT_NE(session.NextReply(), "");
    // Closed before the second request is sent. In the other order the reply could still fit into
    // the pipe, and the write would succeed.
    session.CloseOutput();
    session.Send("null\n");
    session.CloseInput();
    // Expects an orderly stop with the tool's own code; death by SIGPIPE would show as 128 plus
    // the signal number.
    EXPECT_EQ(session.Wait(), StoppedExitCode);
    // Read after Wait, when the process has exited and its whole report is in the pipe.
    std::string report = session.ErrorSoFar();
    EXPECT_EQ(report.rfind("brimcast stopped: IOException: Could not write to standard output", 0), 0u) << report;
}

} // namespace
} // namespace SwshDezuv
