// Every row of every execution-case table (Cases/) translated to GLSL for
// Vulkan by brimcast with GLSL as the target language, all rows in one batch
// run: the text compiled by glslangValidator, checked by spirv-val and run on
// lavapipe must leave the words the row expects, as the SPIR-V module does.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <string>

#include "support/TestSupport.h"
#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Vulkan {
namespace {

std::vector<ExecutionCase> AllCases() {
    std::vector<ExecutionCase> cases;
    for (const ExecutionCaseTable& table : ExecutionCaseTables()) {
        for (ExecutionCase& row : table.Cases()) {
            cases.push_back(std::move(row));
        }
    }
    return cases;
}

TEST(GlslTranslatedExecution, EveryCaseLeavesTheExpectedWords) {
    const std::vector<ExecutionCase> cases = AllCases();
    ASSERT_FALSE(cases.empty());
    ScratchDir scratch;
    nlohmann::json jobs = nlohmann::json::array();
    std::set<std::string> keys;
    for (const ExecutionCase& row : cases) {
        std::string key = CaseKey(row);
        ASSERT_TRUE(keys.insert(key).second) << "two cases have the key " << key;
        std::filesystem::path codePath = scratch.Path() / (key + ".bin");
        WriteFile(codePath, std::string_view(reinterpret_cast<const char*>(row.Code.data()), row.Code.size()));
        nlohmann::json job = row.Job;
        job["key"] = key;
        job["code"] = codePath.string();
        if (!job.contains("stage")) {
            job["stage"] = "cs";
        }
        job["glsl_api"] = "vulkan";
        jobs.push_back(job);
    }
    std::filesystem::path jobsPath = scratch.Path() / "jobs.json";
    WriteFile(jobsPath, jobs.dump(2));
    std::filesystem::path out = scratch.Path() / "out";
    ProcessResult run = RunProcess({GlslTranslatorExecutable(), jobsPath.string(), out.string()});
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr;

    for (const ExecutionCase& row : cases) {
        std::string key = CaseKey(row);
        if (!std::filesystem::exists(out / (key + ".spv"))) {
            ADD_FAILURE() << "case \"" << row.Name << "\" was not translated";
            continue;
        }
        EXPECT_TRUE(RunModule(row, out / (key + ".spv"), out / (key + ".res.json")));
    }
}

} // namespace
} // namespace TestSupport::Vulkan
