// The execution host proven on modules compiled from GLSL (the cases of
// support/Vulkan/HostShaderCases, their shaders in tests/Execution/
// Shaders), each with a hand-written result file: storage-buffer reads and
// writes, constant-buffer reads, the support buffer, the storage-buffer
// addresses the host writes into constant buffer 0, shared memory with a
// barrier, atomics and thread ids, textures of every kind with their
// samplers, and storage images and texel buffers read back after the run.
// Every case runs twice: straight from the
// files, and through the real tool around a stand-in translation step, as a
// translated case will.

#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "support/Vulkan/ExecutionCase.h"
#include "support/Vulkan/GlslCompiler.h"
#include "support/Vulkan/HostShaderCases.h"

namespace TestSupport::Vulkan {
namespace {

namespace fs = std::filesystem;

fs::path ShaderDir() { return HostShaderDir(); }

using GlslCase = HostShaderCase;

class GlslExecution : public testing::TestWithParam<GlslCase> {
protected:
    std::vector<uint8_t> Compile() {
        const std::string& module = GetParam().Module;
        return CompileGlsl(ShaderDir() / (module + ".comp"), scratch_.Path() / (module + ".spv"));
    }
    fs::path ModulePath() const { return scratch_.Path() / (GetParam().Module + ".spv"); }
    fs::path DescriptionPath() const { return ShaderDir() / (GetParam().Module + ".res.json"); }

    ScratchDir scratch_;
};

TEST_P(GlslExecution, RunsFromItsFiles) {
    Compile();
    EXPECT_TRUE(RunModule(GetParam().Case, ModulePath(), DescriptionPath()));
}

// The module goes through the tool as a job's code file; the tool writes the
// description from the stand-in's bindings, and the runner reads what it wrote.
TEST_P(GlslExecution, RunsThroughTheTool) {
    ExecutionCase executionCase = GetParam().Case;
    executionCase.Code = Compile();
    nlohmann::json description = nlohmann::json::parse(ReadFile(DescriptionPath()));
    executionCase.Job["stand_in"] = {{"cbufs", description["cbufs"]},
                                     {"sbufs", description["sbufs"]},
                                     {"textures", description["textures"]},
                                     {"images", description["images"]}};
    EXPECT_TRUE(RunTranslated(executionCase, ModuleStandInExecutable()));
}

INSTANTIATE_TEST_SUITE_P(Shaders, GlslExecution, testing::ValuesIn(HostShaderCases()),
                         [](const testing::TestParamInfo<GlslCase>& param) { return param.param.Case.Name; });

// The hand-written descriptions are byte for byte what the tool writes for
// the same buffers, so the host is proven on the real format.
TEST(GlslExecutionDescriptions, AreWhatTheToolWrites) {
    for (const char* module : {"storage_copy", "constant_buffer", "support_buffer", "storage_address",
                               "shared_reverse", "atomics", "thread_ids", "textures", "images"}) {
        SCOPED_TRACE(module);
        ScratchDir scratch;
        std::string handWritten = ReadFile(ShaderDir() / (std::string(module) + ".res.json"));
        nlohmann::json description = nlohmann::json::parse(handWritten);
        WriteFile(scratch.Path() / "code.bin", "not a module");
        nlohmann::json job = {{"key", module},
                              {"code", (scratch.Path() / "code.bin").string()},
                              {"stage", "cs"},
                              {"stand_in",
                               {{"cbufs", description["cbufs"]},
                                {"sbufs", description["sbufs"]},
                                {"textures", description["textures"]},
                                {"images", description["images"]}}}};
        WriteFile(scratch.Path() / "jobs.json", nlohmann::json::array({job}).dump());
        ProcessResult run = RunProcess(
            {ModuleStandInExecutable(), (scratch.Path() / "jobs.json").string(), (scratch.Path() / "out").string()});
        ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
        EXPECT_EQ(ReadFile(scratch.Path() / "out" / (std::string(module) + ".res.json")), handWritten);
    }
}

} // namespace
} // namespace TestSupport::Vulkan

namespace TestSupport::Vulkan {
namespace {

// A job the translator fails: the runner's failure names the case and
// carries the tool's error line.
TEST(ExecutionRunner, ReportsATranslationThatFails) {
    ExecutionCase executionCase;
    executionCase.Name = "no_stand_in";
    executionCase.Code = {1, 2, 3, 4};
    testing::AssertionResult result = RunTranslated(executionCase, ModuleStandInExecutable());
    ASSERT_FALSE(result);
    EXPECT_STREQ(result.message(),
                 "case \"no_stand_in\": translating with brimcast_module_stand_in failed (exit code 1):\n"
                 "\xE3\x80\x90\xE7\xBA\xA2\xE3\x80\x91no_stand_in\xEF\xBC\x9A"
                 "ArgumentException: The stand-in translator needs the job's \"stand_in\" object.\r\n"
                 "\xE7\xBF\xBB\xE8\xAF\x91 0 \xE6\x88\x90\xE5\x8A\x9F\xEF\xBC\x8C"
                 "1 \xE5\xA4\xB1\xE8\xB4\xA5");
}

} // namespace
} // namespace TestSupport::Vulkan
