/*
 * Builds one list of test shaders, hand-written ones first and table rows after, and writes it to
 * disk as code files plus a jobs file. The list is built and checked for duplicate keys on first
 * use, then shared by every caller. Writing walks that list in order, so each code file and its
 * job come from the same entry.
 */
#include "support/Corpus/Corpus.h"

#include <set>
#include <stdexcept>

#include "support/Corpus/CorpusShaders.h"
#include "support/TestSupport.h"
#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Corpus {
namespace {

// Code words of a compute shader's code: every fourth word, from the first,
// schedules the three after it.
uint64_t InstructionWords(std::size_t codeBytes) {
    const std::size_t words = codeBytes / 8;
    // The division rounds up so that a partial last group still counts its scheduling word: 64
    // bytes are 8 words, 2 of them scheduling, which leaves 6.
    return words - (words + 3) / 4;
}

CorpusEntry FromExecutionCase(const std::string& family, const Vulkan::ExecutionCase& executionCase) {
    CorpusEntry entry;
    entry.Key = "exec_" + family + "_" + Vulkan::CaseKey(executionCase);
    entry.Job = executionCase.Job;
    if (!entry.Job.is_object()) {
        throw std::invalid_argument("execution case \"" + executionCase.Name + "\" of " + family +
                                    ": its job is not a JSON object");
    }
    // JobOf copies these members over its own, so a leftover "key" or "code" would replace the
    // names WriteCorpus gives the files.
    entry.Job.erase("key");
    entry.Job.erase("code");
    if (!entry.Job.contains("stage")) {
        entry.Job["stage"] = "cs";
    }
    entry.Code = executionCase.Code;
    entry.InstructionCount = InstructionWords(entry.Code.size());
    return entry;
}

std::vector<CorpusEntry> BuildCorpus() {
    std::vector<CorpusEntry> entries = HandWrittenShaders();
    for (const Vulkan::ExecutionCaseTable& table : Vulkan::ExecutionCaseTables()) {
        for (const Vulkan::ExecutionCase& executionCase : table.Cases()) {
            entries.push_back(FromExecutionCase(table.Family, executionCase));
        }
    }
    // Keys become file names, so a repeated key would overwrite another entry's code.
    std::set<std::string> keys;
    for (const CorpusEntry& entry : entries) {
        if (!keys.insert(entry.Key).second) {
            throw std::invalid_argument("the corpus has two entries with the key \"" + entry.Key + "\"");
        }
    }
    return entries;
}

} // namespace

const std::vector<CorpusEntry>& Corpus() {
    // If building throws, the next call tries again.
    static const std::vector<CorpusEntry> corpus = BuildCorpus();
    return corpus;
}

nlohmann::json JobOf(const CorpusEntry& entry) {
    nlohmann::json job = nlohmann::json::object();
    job["key"] = entry.Key;
    job["code"] = entry.Key + ".bin";
    for (const auto& [name, value] : entry.Job.items()) {
        job[name] = value;
    }
    return job;
}

std::filesystem::path WriteCorpus(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    nlohmann::json jobs = nlohmann::json::array();
    for (const CorpusEntry& entry : Corpus()) {
        // The explicit length keeps zero bytes in the code.
        WriteFile(folder / (entry.Key + ".bin"),
                  std::string_view(reinterpret_cast<const char*>(entry.Code.data()), entry.Code.size()));
        jobs.push_back(JobOf(entry));
    }
    std::filesystem::path jobsPath = folder / "jobs.json";
    WriteFile(jobsPath, jobs.dump(2) + "\n");
    return jobsPath;
}

std::string StageOf(const CorpusEntry& entry) {
    // Throws when the job has no "stage".
    const nlohmann::json& stage = entry.Job.at("stage");
    return stage.get<std::string>();
}

} // namespace TestSupport::Corpus
