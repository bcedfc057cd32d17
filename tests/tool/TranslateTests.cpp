/*
 * Drives Translate with small JSON jobs and checks both what it returns and what lands in the
 * output folder. Job builds the job text, Run parses it and hands it on together with the
 * fixture's step_, and OutFiles shows what was left behind. Success is an empty optional; failures
 * come back as error text, except for jobs whose key or members cannot be read at all, which
 * raise. Several tests pin the order of work: translate first, then remove the old description,
 * and only then write the module.
 */
#include "tool/Translate.h"

#include <gtest/gtest.h>

#include "Tarnvale.Common/Exceptions.h"
#include "support/TestSupport.h"
#include "tool/Json/JsonNode.h"

namespace SwshDezuv {
namespace {

using namespace Tarnvale::Graphics::Shader;
using Tarnvale::Common::ArgumentException;
using Tarnvale::Common::InvalidOperationException;
namespace fs = std::filesystem;

// Runs jobs through Translate with a stand-in translation step that records
// what it was given.
class TranslateJob : public testing::Test {
protected:
    // The code file is exactly 8 bytes long. The GetCode test and the production step's error text
    // both depend on that size.
    TranslateJob() {
        out_ = scratch_.Path() / "out";
        fs::create_directory(out_);
        TestSupport::WriteFile(CodePath(), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    }

    fs::path CodePath() const { return scratch_.Path() / "code.bin"; }

    // A job with the given members and "code" naming the test's code file.
    std::string Job(std::string_view members) const {
        // Adds no key of its own, so the caller's members must bring one unless its absence is
        // under test. With empty members the comma is left out too, which keeps the text valid
        // JSON.
        return "{\"code\": \"" + CodePath().string() + "\"" + (members.empty() ? "" : ", ") + std::string(members) +
               "}";
    }

    // The document is a local that outlives the call, since Translate works on its root node.
    // Exceptions are not caught, so one raised by parsing and one raised by Translate look the
    // same to a test.
    std::optional<std::string> Run(std::string_view jobText) {
        Json::JsonDocument job(jobText);
        return Translate(job.Root(), out_, step_);
    }

    std::vector<std::string> OutFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out_)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator gives no fixed order, so the names are sorted to be comparable with
        // a literal list. Folders are listed as well, which the tests that put a folder in a
        // file's place rely on.
        std::sort(names.begin(), names.end());
        return names;
    }

    TestSupport::ScratchDir scratch_;
    fs::path out_;
    // Both calls_ and options_ are set by the default step_ alone. A test that assigns another
    // step_ can no longer learn anything from them.
    int calls_ = 0;
    TranslationOptions options_;
    // Asks like a shader with one texture would; returns a made-up module.
    TranslationStep step_ = [this](IGpuAccessor& accessor, TranslationOptions options) {
        ++calls_;
        options_ = options;
        accessor.QuerySamplerType(180, 2); // slot 45, no name: a note
        accessor.QuerySamplerType(180, 2); // the same note again
        // Handle 182 gives slot (182 - 90) / 2 = 46, just as 180 gives 45. Being a format query,
        // it is expected under "img_queried" and not under "tex_queried".
        accessor.QueryTextureFormat(182, 2);
        // The binding comes from the accessor, as it would in a real translation; the first one
        // handed out is expected to be 1.
        BufferDescriptor cbuf{0, accessor.CreateConstantBufferBinding().Binding, 1, 0, 0, BufferUsageFlags::None};
        ShaderProgramInfo info({cbuf}, {}, {}, {}, ShaderStage::Compute, 1, 0, 0, false, false, false, false, 0, 0);
        return ShaderProgram(std::move(info), TargetLanguage::Spirv, std::vector<uint8_t>{3, 2, 1});
    };
};

TEST_F(TranslateJob, WritesTheModuleAndItsDescription) {
    EXPECT_EQ(Run(Job(R"("key": "a", "stage": "cs")")), std::nullopt);
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"a.res.json", "a.spv"}));
    EXPECT_EQ(TestSupport::ReadFile(out_ / "a.spv"), "\x03\x02\x01");
    std::string text = TestSupport::ReadFile(out_ / "a.res.json");
    // The first 40 characters end just inside the name of the third member, enough to fix the line
    // ends, the indentation and the order of key and stage.
    EXPECT_EQ(text.substr(0, 40), "{\r\n  \"key\": \"a\",\r\n  \"stage\": \"cs\",\r\n  \"n");
    Json::JsonDocument result(text);
    const Json::JsonNode& root = result.Root();
    // These are pointers to nodes, so result must stay alive while they are used. The three
    // queries give three notes, the first two equal because repeats are kept.
    auto notes = root.Get("notes").Elements();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0]->AsString(), notes[1]->AsString());
    EXPECT_NE(notes[0]->AsString().find("45"), std::string_view::npos);
    EXPECT_EQ(root.Get("cbufs").Elements()[0]->Get("binding").AsInt32(), 1);
    // Slot 45 was asked for twice but is listed once.
    ASSERT_EQ(root.Get("tex_queried").Elements().size(), 1u);
    EXPECT_EQ(root.Get("tex_queried").Elements()[0]->AsInt32(), 45);
    EXPECT_EQ(root.Get("img_queried").Elements()[0]->AsInt32(), 46);
}

TEST_F(TranslateJob, JobWithoutStageWritesNull) {
    EXPECT_EQ(Run(Job(R"("key": "a")")), std::nullopt);
    Json::JsonDocument result(TestSupport::ReadFile(out_ / "a.res.json"));
    EXPECT_TRUE(result.Root().Get("stage").IsNull());
}

TEST_F(TranslateJob, ReplacesTheFilesOfAnEarlierRun) {
    // The old module is 18 bytes and the new one 3, so overwriting without truncating would leave
    // a tail and fail the comparison.
    TestSupport::WriteFile(out_ / "a.spv", "old module, longer");
    TestSupport::WriteFile(out_ / "a.res.json", "old description");
    EXPECT_EQ(Run(Job(R"("key": "a")")), std::nullopt);
    EXPECT_EQ(TestSupport::ReadFile(out_ / "a.spv"), "\x03\x02\x01");
    EXPECT_EQ(TestSupport::ReadFile(out_ / "a.res.json").substr(0, 1), "{");
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"a.res.json", "a.spv"}));
}

struct OptionsCase {
    std::string_view Members;
    TranslationFlags Flags;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the job members as the
// parameter, not the bytes of the struct.
void PrintTo(const OptionsCase& c, std::ostream* out) { *out << c.Members; }

class TranslateOptions : public TranslateJob, public testing::WithParamInterface<OptionsCase> {};

// The target is SPIR-V for Vulkan whatever the job says; only the flags vary with the members.
TEST_P(TranslateOptions, FollowTheJob) {
    EXPECT_EQ(Run(Job(GetParam().Members)), std::nullopt);
    EXPECT_EQ(options_.TargetLanguage, TargetLanguage::Spirv);
    EXPECT_EQ(options_.TargetApi, TargetApi::Vulkan);
    EXPECT_EQ(options_.Flags, GetParam().Flags);
}

// Debug mode is on unless "debug" is false, so a missing or null member counts as true. Compute
// needs the stage to be exactly "cs": "CS" and "cs " translate without an error but do not set the
// flag.
INSTANTIATE_TEST_SUITE_P(
    DebugAndStage, TranslateOptions,
    testing::Values(OptionsCase{R"("key": "a")", TranslationFlags::DebugMode},
                    OptionsCase{R"("key": "a", "debug": null)", TranslationFlags::DebugMode},
                    OptionsCase{R"("key": "a", "debug": true)", TranslationFlags::DebugMode},
                    OptionsCase{R"("key": "a", "debug": false)", TranslationFlags::None},
                    OptionsCase{R"("key": "a", "stage": "cs")", TranslationFlags::DebugMode | TranslationFlags::Compute},
                    OptionsCase{R"("key": "a", "stage": "cs", "debug": false)", TranslationFlags::Compute},
                    OptionsCase{R"("key": "a", "stage": "CS")", TranslationFlags::DebugMode},
                    OptionsCase{R"("key": "a", "stage": "cs ")", TranslationFlags::DebugMode},
                    OptionsCase{R"("key": "a", "stage": "fs")", TranslationFlags::DebugMode}));

struct FailureCase {
    std::string_view Members;
    std::string_view ErrorStart; // how the error text begins
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.Members; }

class TranslateFailures : public TranslateJob, public testing::WithParamInterface<FailureCase> {};

TEST_P(TranslateFailures, BecomeTheErrorTextAndWriteNothing) {
    std::optional<std::string> error = Run(Job(GetParam().Members));
    // The assertion ends the test here, before an empty optional would be dereferenced below.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->substr(0, GetParam().ErrorStart.size()), GetParam().ErrorStart) << *error;
    // The error must stay on one line even when the key has a line break in it, which is why
    // control characters are expected as escapes.
    EXPECT_EQ(error->find('\n'), std::string::npos);
    // No step call shows that the job is checked in full before translation starts.
    EXPECT_EQ(calls_, 0);
    EXPECT_TRUE(OutFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    KeysAndMembers, TranslateFailures,
    testing::Values(
        FailureCase{R"("debug": true)", "ArgumentException: The job has no \"key\"."},
        FailureCase{R"("key": null)", "ArgumentException: The job has no \"key\"."},
        FailureCase{R"("key": "")", "ArgumentException: The key \"\" is not a plain file name"},
        FailureCase{R"("key": ".")", "ArgumentException: The key \".\" is not"},
        FailureCase{R"("key": "..")", "ArgumentException: The key \"..\" is not"},
        FailureCase{R"("key": "a/b")", "ArgumentException: The key \"a/b\" is not"},
        FailureCase{R"("key": "..\\x")", "ArgumentException: The key \"..\\x\" is not"},
        FailureCase{R"("key": "a\\b")", "ArgumentException: The key \"a\\b\" is not"},
        FailureCase{R"("key": "c:b")", "ArgumentException: The key \"c:b\" is not"},
        FailureCase{R"("key": "/abs")", "ArgumentException: The key \"/abs\" is not"},
        FailureCase{R"("key": "a\nb")", "ArgumentException: The key \"a\\u000Ab\" is not"},
        FailureCase{R"("key": "a\u0000b")", "ArgumentException: The key \"a\\u0000b\" is not"},
        FailureCase{R"("key": "\r")", "ArgumentException: The key \"\\u000D\" is not"},
        FailureCase{R"("key": "a\u001Fb")", "ArgumentException: The key \"a\\u001Fb\" is not"},
        FailureCase{R"("key": "a\u007Fb")", "ArgumentException: The key \"a\\u007Fb\" is not"},
        FailureCase{R"("key": "a", "debug": "no")", "InvalidOperationException: "},
        FailureCase{R"("key": "a", "debug": 0)", "InvalidOperationException: "},
        FailureCase{R"("key": "a", "stage": 5)", "InvalidOperationException: "},
        FailureCase{R"("key": "a", "c1": "0")", ""}));

// These jobs are written out whole because Job would add a valid "code" member. In the fifth, the
// path has a NUL right after the real file's name: a system call would stop reading there and open
// the existing file, so the path itself has to be refused. The last names a folder, which exists
// but cannot be read as code.
TEST_F(TranslateJob, CodeFileProblemsFailTheJob) {
    struct Case {
        std::string JobText;
        std::string_view ErrorStart;
    };
    const Case cases[] = {
        {R"({"key": "a", "code": "missing.bin"})", "FileNotFoundException: Could not find file \"missing.bin\"."},
        {R"({"key": "a"})", "ArgumentException: The job has no \"code\" file."},
        {R"({"key": "a", "code": null})", "ArgumentException: The job has no \"code\" file."},
        {R"({"key": "a", "code": 5})", "InvalidOperationException: The JSON value at $.code is a number"},
        {"{\"key\": \"a\", \"code\": \"" + CodePath().string() + "\\u0000.txt\"}", "ArgumentException: The path"},
        {"{\"key\": \"a\", \"code\": \"" + scratch_.Path().string() + "\"}", "UnauthorizedAccessException: "},
    };
    for (const Case& c : cases) {
        std::optional<std::string> error = Run(c.JobText);
        ASSERT_TRUE(error.has_value()) << c.JobText;
        EXPECT_EQ(error->substr(0, c.ErrorStart.size()), c.ErrorStart) << *error;
    }
    EXPECT_EQ(calls_, 0);
    EXPECT_TRUE(OutFiles().empty());
}

// Unlike the failures above, these leave as exceptions. A repeated member raises even when it is
// not the key, as the doubled "debug" shows.
TEST_F(TranslateJob, KeyThatCannotBeReadRaisesOutOfTheCall) {
    EXPECT_THROW(Run(Job(R"("key": 7)")), InvalidOperationException);
    EXPECT_THROW(Run(Job(R"("key": ["a"])")), InvalidOperationException);
    EXPECT_THROW(Run(Job(R"("key": "a", "key": "b")")), ArgumentException);
    EXPECT_THROW(Run(Job(R"("key": "a", "debug": true, "debug": false)")), ArgumentException);
    EXPECT_EQ(calls_, 0);
}

TEST_F(TranslateJob, TranslatorErrorsBecomeTheErrorText) {
    step_ = [](IGpuAccessor&, TranslationOptions) -> ShaderProgram {
        // Only the first line of a message is kept, so "More detail." must not appear in the
        // result.
        throw ArgumentException("Invalid sampler type \"Texture2D, Array\".\nMore detail.");
    };
    EXPECT_EQ(Run(Job(R"("key": "a")")), "ArgumentException: Invalid sampler type \"Texture2D, Array\".");
    // A standard exception has no name of this kind to report, so bad_alloc is expected under a
    // fixed name and text.
    step_ = [](IGpuAccessor&, TranslationOptions) -> ShaderProgram { throw std::bad_alloc(); };
    EXPECT_EQ(Run(Job(R"("key": "a")")), "OutOfMemoryException: There is not enough memory to finish the job.");
    step_ = [](IGpuAccessor& accessor, TranslationOptions) -> ShaderProgram {
        accessor.GetCode(9, 0); // past the 8 code bytes
        return ShaderProgram(ShaderProgramInfo(), TargetLanguage::Spirv, std::vector<uint8_t>{});
    };
    // An empty optional becomes "", in which rfind finds nothing, so an unexpected success fails
    // the check and is never dereferenced.
    EXPECT_EQ(Run(Job(R"("key": "a")")).value_or("").rfind("ArgumentOutOfRangeException: ", 0), 0u);
    // This step succeeds but returns GLSL text, so the failure has to come from the check of the
    // result, before anything is written.
    step_ = [](IGpuAccessor&, TranslationOptions) {
        return ShaderProgram(ShaderProgramInfo(), TargetLanguage::Glsl, std::string("void main() {}"));
    };
    EXPECT_EQ(Run(Job(R"("key": "a")")), "InvalidOperationException: The translator produced no SPIR-V module.");
    EXPECT_TRUE(OutFiles().empty());
}

TEST_F(TranslateJob, FailedTranslationLeavesAnEarlierRunsFiles) {
    TestSupport::WriteFile(out_ / "a.spv", "old module");
    TestSupport::WriteFile(out_ / "a.res.json", "old description");
    step_ = [](IGpuAccessor&, TranslationOptions) -> ShaderProgram { throw InvalidOperationException("no"); };
    EXPECT_EQ(Run(Job(R"("key": "a")")), "InvalidOperationException: no");
    // The old pair survives because nothing is removed until the translation has succeeded.
    EXPECT_EQ(TestSupport::ReadFile(out_ / "a.spv"), "old module");
    EXPECT_EQ(TestSupport::ReadFile(out_ / "a.res.json"), "old description");
}

TEST_F(TranslateJob, OldDescriptionGoesBeforeTheNewModuleIsWritten) {
    // The module cannot be written (a folder has its name): the old
    // description must not stay behind as if it belonged to the new run.
    TestSupport::WriteFile(out_ / "a.res.json", "old description");
    fs::create_directory(out_ / "a.spv");
    std::optional<std::string> error = Run(Job(R"("key": "a")"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("IOException: ", 0), 0u) << *error;
    // The only entry left is the blocking folder: the old description is gone, and no new one was
    // written after the module failed.
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"a.spv"}));
}

TEST_F(TranslateJob, DescriptionThatCannotBeRemovedStopsBeforeTheModule) {
    // The folder is empty, so std::filesystem::remove would delete it. The test expects it to stay
    // and the job to fail, with no a.spv written.
    fs::create_directory(out_ / "a.res.json");
    std::optional<std::string> error = Run(Job(R"("key": "a")"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("IOException: ", 0), 0u) << *error;
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"a.res.json"}));
}

TEST_F(TranslateJob, KeyTooLongForTheDescriptionWritesNothing) {
    // The module's name would fit the file system, the description's not.
    std::string key(250, 'k');
    // With a name limit of 255 bytes, 250 + 4 for ".spv" fits and 250 + 9 for ".res.json" does
    // not. The error must therefore come up before the module is written, or a module without a
    // description would remain.
    std::optional<std::string> error = Run(Job("\"key\": \"" + key + "\""));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("IOException: ", 0), 0u) << *error;
    EXPECT_TRUE(OutFiles().empty());
}

// The production step runs the translator: here its program header reader
// refuses the test's 8 bytes of code.
TEST_F(TranslateJob, ProductionStepRunsTheTranslator) {
    // Calls Translate directly, since Run would pass step_ and so bypass the default step under
    // test.
    Json::JsonDocument job(Job(R"("key": "a")"));
    std::optional<std::string> error = Translate(job.Root(), out_);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "IndexOutOfRangeException: The program header needs 80 bytes of code, but only 8 are there.");
    EXPECT_TRUE(OutFiles().empty());
}

} // namespace
} // namespace SwshDezuv
