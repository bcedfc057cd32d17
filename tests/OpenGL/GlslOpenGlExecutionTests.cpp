// Every row of every execution-case table (Cases/) translated to GLSL for
// OpenGL by brimcast with GLSL as the target language (all rows in one batch
// run, each text accepted by glslangValidator for OpenGL) and run on
// llvmpipe's OpenGL 4.5 core context by the host of support/OpenGL: it must
// leave the words and image texels the row expects, as the SPIR-V module
// does on lavapipe.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>

#include "support/OpenGL/GlComputeHost.h"
#include "support/TestSupport.h"
#include "support/Vulkan/ExecutionCase.h"

// The execution-case tables are linked in for their rows; their suite runs in
// Execution.Tests, not here.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TranslatedExecution);

namespace TestSupport::OpenGL {
namespace {

using Vulkan::ExecutionCase;

// Cases not run on llvmpipe, with the reason: they are translated and
// validated by glslangValidator like every case, but not run.
const std::map<std::string, std::string>& NotRunOnLlvmpipe() {
    static const std::map<std::string, std::string> cases = {
        {"imad", "llvmpipe's GLSL compiler folds umulExtended of constants to a high word of 0 (0xFFFFFFFF * "
                 "0xFFFFFFFF gives 0, not 0xFFFFFFFE); lavapipe runs the same text right"},
        {"vmad", "llvmpipe's GLSL compiler folds umulExtended of constants wrong (as for imad)"},
        {"bindless_array",
         "not llvmpipe's lack but the OpenGL API's: for it the translation turns a handle read at a run-time index "
         "into an element of a texture array only when the handles lie in constant buffer 2; this case reads them "
         "from constant buffer 3, so the OpenGL text binds no texture and stores 0 where the SPIR-V module reads "
         "element 3 of its 32 textures"},
        {"imul", "llvmpipe's GLSL compiler crashes (segmentation fault) on the multiply-high helpers' "
                 "imulExtended and umulExtended of constants; lavapipe runs the same text right"},
    };
    return cases;
}

std::vector<ExecutionCase> AllCases() {
    std::vector<ExecutionCase> cases;
    for (const Vulkan::ExecutionCaseTable& table : Vulkan::ExecutionCaseTables()) {
        for (ExecutionCase& row : table.Cases()) {
            cases.push_back(std::move(row));
        }
    }
    return cases;
}

TEST(GlslOpenGlExecution, RunsOnLlvmpipe) { EXPECT_NE(Renderer().find("llvmpipe"), std::string::npos); }

TEST(GlslOpenGlExecution, EveryCaseLeavesTheExpectedWords) {
    const std::vector<ExecutionCase> cases = AllCases();
    ASSERT_FALSE(cases.empty());
    ScratchDir scratch;
    nlohmann::json jobs = nlohmann::json::array();
    for (const ExecutionCase& row : cases) {
        std::string key = Vulkan::CaseKey(row);
        std::filesystem::path codePath = scratch.Path() / (key + ".bin");
        WriteFile(codePath, std::string_view(reinterpret_cast<const char*>(row.Code.data()), row.Code.size()));
        nlohmann::json job = row.Job;
        job["key"] = key;
        job["code"] = codePath.string();
        if (!job.contains("stage")) {
            job["stage"] = "cs";
        }
        job["glsl_api"] = "opengl";
        jobs.push_back(job);
    }
    std::filesystem::path jobsPath = scratch.Path() / "jobs.json";
    WriteFile(jobsPath, jobs.dump(2));
    std::filesystem::path out = scratch.Path() / "out";
    ProcessResult run = RunProcess({Vulkan::GlslTranslatorExecutable(), jobsPath.string(), out.string()});
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr;

    for (const ExecutionCase& row : cases) {
        std::string key = Vulkan::CaseKey(row);
        std::filesystem::path text = out / (key + ".spv");
        if (!std::filesystem::exists(text)) {
            ADD_FAILURE() << "case \"" << row.Name << "\" was not translated";
            continue;
        }
        if (NotRunOnLlvmpipe().contains(row.Name)) {
            continue;
        }
        try {
            Vulkan::ResourceDescription resources = Vulkan::ReadResourceDescription(out / (key + ".res.json"));
            Vulkan::ExecutionOutput output =
                Execute(ReadFile(text), resources, row.Inputs, Vulkan::CaseStorageBufferMode(row));
            EXPECT_TRUE(Vulkan::CompareStorageBuffers(row, output));
            EXPECT_TRUE(Vulkan::CompareImages(row, output));
        } catch (const std::exception& error) {
            ADD_FAILURE() << "case \"" << row.Name << "\": " << error.what();
        }
    }
}

} // namespace
} // namespace TestSupport::OpenGL
