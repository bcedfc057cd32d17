// The whole corpus (support/Corpus/Corpus.h) translated to GLSL for both APIs
// by brimcast with GLSL as the target language (one batch run per API): every
// text is accepted by glslangValidator, the OpenGL text for OpenGL and the
// Vulkan text compiled to SPIR-V, which must pass spirv-val.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "support/Corpus/Corpus.h"
#include "support/TestSupport.h"
#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Corpus {
namespace {

struct GlslBatchRun {
    ScratchDir Scratch;
    std::filesystem::path Output;
    ProcessResult Result;

    explicit GlslBatchRun(const std::string& api) : Output(Scratch.Path() / "out") {
        std::filesystem::path folder = Scratch.Path() / "corpus";
        std::filesystem::path jobsPath = WriteCorpus(folder);
        nlohmann::json jobs = nlohmann::json::parse(ReadFile(jobsPath));
        for (nlohmann::json& job : jobs) {
            job["glsl_api"] = api;
        }
        WriteFile(jobsPath, jobs.dump(2));
        ProcessOptions options;
        options.WorkingDirectory = folder;
        Result = RunProcess({Vulkan::GlslTranslatorExecutable(), jobsPath.string(), Output.string()}, options);
    }
};

void ExpectEveryJobSucceeds(const GlslBatchRun& batch) {
    const std::string summary = "翻译 " + std::to_string(Corpus().size()) + " 成功，0 失败\r\n";
    EXPECT_EQ(batch.Result.ExitCode, 0);
    EXPECT_EQ(batch.Result.Stdout, summary);
    EXPECT_EQ(batch.Result.Stderr, "");
}

TEST(GlslCorpus, EveryVulkanTextCompilesToAModuleThatPassesSpirvVal) {
    const GlslBatchRun batch("vulkan");
    ExpectEveryJobSucceeds(batch);
    for (const CorpusEntry& entry : Corpus()) {
        SCOPED_TRACE(entry.Key);
        std::filesystem::path module = batch.Output / (entry.Key + ".spv");
        if (!std::filesystem::exists(module)) {
            ADD_FAILURE() << "no module";
            continue;
        }
        std::string bytes = ReadFile(module);
        EXPECT_EQ(ValidateSpirv(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())), "");
    }
}

TEST(GlslCorpus, EveryOpenGlTextIsAccepted) {
    const GlslBatchRun batch("opengl");
    ExpectEveryJobSucceeds(batch);
}

} // namespace
} // namespace TestSupport::Corpus
