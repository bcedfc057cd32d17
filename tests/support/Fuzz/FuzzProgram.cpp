// brimcast_fuzz: runs the structured fuzzer over brimcast in batches.
//
//   brimcast_fuzz --seed N --jobs N [--batch N] [--pipelines N] --work DIR [--findings DIR]
//                 [--brimcast PATH] [--progress 1]
//   brimcast_fuzz --print N      the job of seed N and its program text
//   brimcast_fuzz --seeds DIR    writes the job fuzzer's seeds: every entry of
//                                the end-to-end corpus as "<job JSON>\0<code>"
//
// Jobs are the seeds N, N+1, ...; each batch of --batch jobs (default 250) is
// translated by one brimcast run in DIR; --pipelines compute modules per
// batch get their pipelines created (default 0). Prints the figures and every
// finding (with --progress 1 also the count after each batch); exits with 1
// when there was a finding.

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "support/Corpus/Corpus.h"
#include "support/Fuzz/ProgramFuzzer.h"
#include "support/TestSupport.h"

namespace {

// A job without "key" and "code" (the fuzz target puts its own first), a
// NUL, then the code.
int WriteSeeds(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    int count = 0;
    for (const TestSupport::Corpus::CorpusEntry& entry : TestSupport::Corpus::Corpus()) {
        std::string seed = entry.Job.dump();
        seed.push_back('\0');
        seed.append(reinterpret_cast<const char*>(entry.Code.data()), entry.Code.size());
        TestSupport::WriteFile(folder / (entry.Key + ".seed"), seed);
        ++count;
    }
    std::printf("%d seeds\n", count);
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: brimcast_fuzz --seed N --jobs N [--batch N] [--pipelines N] --work DIR [--findings DIR]"
                 " [--brimcast PATH] [--progress 1]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--seeds") {
        return WriteSeeds(argv[2]);
    }
    if (argc == 3 && std::string_view(argv[1]) == "--print") {
        const TestSupport::Fuzz::FuzzJob job = TestSupport::Fuzz::MakeJob(std::strtoull(argv[2], nullptr, 0));
        std::printf("%s\n%s", job.Job.dump().c_str(), job.Source.c_str());
        return 0;
    }
    uint64_t seed = 1;
    uint64_t jobs = 0;
    uint64_t batch = 250;
    uint64_t pipelines = 0;
    std::string work;
    std::string findings;
    std::string brimcast;
    bool progress = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--seed") {
            seed = std::strtoull(value, nullptr, 0);
        } else if (name == "--jobs") {
            jobs = std::strtoull(value, nullptr, 0);
        } else if (name == "--batch") {
            batch = std::strtoull(value, nullptr, 0);
        } else if (name == "--pipelines") {
            pipelines = std::strtoull(value, nullptr, 0);
        } else if (name == "--work") {
            work = value;
        } else if (name == "--findings") {
            findings = value;
        } else if (name == "--brimcast") {
            brimcast = value;
        } else if (name == "--progress") {
            progress = std::string_view(value) == "1";
        } else {
            return Usage();
        }
    }
    if (argc % 2 == 0 || work.empty() || jobs == 0 || batch == 0) {
        return Usage();
    }

    const auto start = std::chrono::steady_clock::now();
    TestSupport::Fuzz::BatchFigures total;
    try {
        for (uint64_t done = 0; done < jobs; done += batch) {
            TestSupport::Fuzz::BatchOptions options;
            options.FirstSeed = seed + done;
            options.Count = std::min(batch, jobs - done);
            options.PipelineLimit = pipelines;
            options.WorkFolder = work;
            options.FindingsFolder = findings;
            options.Brimcast = brimcast;
            const TestSupport::Fuzz::BatchFigures figures = TestSupport::Fuzz::RunBatch(options);
            total.Jobs += figures.Jobs;
            total.Succeeded += figures.Succeeded;
            total.Failed += figures.Failed;
            total.ModulesValidated += figures.ModulesValidated;
            total.PipelinesCreated += figures.PipelinesCreated;
            for (const auto& [kind, count] : figures.FailureKinds) {
                total.FailureKinds[kind] += count;
            }
            if (progress) {
                std::printf("jobs %" PRIu64 ", findings %zu so far\n", total.Jobs,
                            total.Findings.size() + figures.Findings.size());
            }
            for (const TestSupport::Fuzz::Finding& finding : figures.Findings) {
                std::printf("finding %s: %s\n", finding.Key.c_str(), finding.What.c_str());
                total.Findings.push_back(finding);
            }
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brimcast_fuzz: %s\n", error.what());
        return 2;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("jobs %" PRIu64 " (seeds %" PRIu64 "-%" PRIu64 "), succeeded %" PRIu64 ", failed %" PRIu64
                ", modules validated %" PRIu64 ", pipelines created %" PRIu64 ", findings %zu, %.1f s\n",
                total.Jobs, seed, seed + jobs - 1, total.Succeeded, total.Failed, total.ModulesValidated,
                total.PipelinesCreated, total.Findings.size(), seconds);
    for (const auto& [kind, count] : total.FailureKinds) {
        std::printf("  failed with %s: %" PRIu64 "\n", kind.c_str(), count);
    }
    return total.Findings.empty() ? 0 : 1;
}
