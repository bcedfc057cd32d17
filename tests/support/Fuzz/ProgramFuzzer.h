#pragma once
// The structured fuzzer: random but well-formed jobs for the real brimcast,
// and the checks of what it makes of them.
//
// A job is a Maxwell program of one of the six stages (graphics stages with a
// valid program header) built from random words of every opcode-table row's
// form, laid out in flow-control constructs whose targets are real (BRA
// forwards and backwards, SSY/SYNC, PBK/BRK, PCNT/CONT, CAL/RET and BRX over a
// jump table in constant buffer 1), with random job options (attribute and
// output types, textures and images, "sbuf_align", "shared", "local", "c1",
// ...). Jobs come from a seed alone: the same seed makes the same job with
// every compiler and library (only the engine's raw output is used).
//
// RunBatch writes a batch of jobs, runs brimcast over it and checks: the tool
// did not crash, it wrote one error line per failed job and none for the
// others, every module it wrote passes spirv-val, and (up to a limit) every
// compute module's pipeline is created on lavapipe under the validation
// layer. Each broken check is a finding; the job of a finding is kept.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace TestSupport::Fuzz {

struct FuzzJob {
    std::string Key;
    // "cs", "vs", "tcs", "tes", "gs" or "fs".
    std::string Stage;
    // The jobs-file entry without "key" and "code".
    nlohmann::json Job = nlohmann::json::object();
    // The program header (graphics stages) and the code.
    std::vector<uint8_t> Code;
    // The program's text for the assembler, for reading a finding.
    std::string Source;
};

// The job of a seed.
FuzzJob MakeJob(uint64_t seed);

struct Finding {
    std::string Key;
    std::string What;
};

struct BatchOptions {
    uint64_t FirstSeed = 1;
    uint64_t Count = 100;
    // Compute modules whose pipelines are created, at most.
    uint64_t PipelineLimit = 0;
    // Where the batch is written and translated (emptied first).
    std::filesystem::path WorkFolder;
    // Where the jobs of findings are copied (not when empty).
    std::filesystem::path FindingsFolder;
    // The brimcast to run; empty: the one built with the fuzzer.
    std::filesystem::path Brimcast;
};

struct BatchFigures {
    uint64_t Jobs = 0;
    uint64_t Succeeded = 0;
    uint64_t Failed = 0;
    uint64_t ModulesValidated = 0;
    uint64_t PipelinesCreated = 0;
    // Failed jobs by the error text's kind ("InvalidOperationException", ...).
    std::map<std::string, uint64_t> FailureKinds;
    std::vector<Finding> Findings;
};

BatchFigures RunBatch(const BatchOptions& options);

} // namespace TestSupport::Fuzz
