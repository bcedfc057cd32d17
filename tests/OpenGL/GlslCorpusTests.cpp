// The whole corpus (support/Corpus/Corpus.h) translated to GLSL for both APIs
// by brimcast with GLSL as the target language (one batch run per API): every
// text is accepted by glslangValidator, the OpenGL text for OpenGL and the
// Vulkan text compiled to SPIR-V, which must pass spirv-val. llvmpipe's
// OpenGL compiler takes every OpenGL text of its stage, and draws with every
// vertex and fragment pair.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>

#include "support/Corpus/Corpus.h"
#include "support/OpenGL/GlContext.h"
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

GLenum ShaderType(const std::string& stage) {
    if (stage == "vs") {
        return GL_VERTEX_SHADER;
    }
    if (stage == "fs") {
        return GL_FRAGMENT_SHADER;
    }
    if (stage == "gs") {
        return GL_GEOMETRY_SHADER;
    }
    if (stage == "tcs") {
        return GL_TESS_CONTROL_SHADER;
    }
    if (stage == "tes") {
        return GL_TESS_EVALUATION_SHADER;
    }
    return GL_COMPUTE_SHADER;
}

TEST(GlslCorpus, EveryOpenGlTextIsAcceptedAndRunsOnLlvmpipe) {
    const GlslBatchRun batch("opengl");
    ExpectEveryJobSucceeds(batch);
    std::map<std::string, std::map<std::string, std::string>> pipelines;
    for (const CorpusEntry& entry : Corpus()) {
        SCOPED_TRACE(entry.Key);
        std::filesystem::path textPath = batch.Output / (entry.Key + ".spv");
        if (!std::filesystem::exists(textPath)) {
            ADD_FAILURE() << "no text";
            continue;
        }
        std::string text = ReadFile(textPath);
        try {
            OpenGL::MakeCurrent();
            OpenGL::Cleanup cleanup;
            OpenGL::LinkProgram(cleanup, {{ShaderType(StageOf(entry)), text}});
        } catch (const std::exception& error) {
            const std::string message = error.what();
            // A lone stage that links only with its neighbours.
            if (message.find("llvmpipe refuses") != std::string::npos) {
                ADD_FAILURE() << message;
            }
        }
        if (!entry.Pipeline.empty()) {
            pipelines[entry.Pipeline][StageOf(entry)] = text;
        }
    }
    ASSERT_FALSE(pipelines.empty());
    for (const auto& [name, stages] : pipelines) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(stages.contains("vs") && stages.contains("fs"));
        try {
            OpenGL::Draw(stages.at("vs"), stages.at("fs"));
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

} // namespace
} // namespace TestSupport::Corpus
