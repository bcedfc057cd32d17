// The end-to-end corpus (tests/support/Corpus) translated as one batch by the
// tool's job road, files written as brimcast writes them: shaders and Maxwell
// instructions per second, and the peak resident memory of the process.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "support/Corpus/Corpus.h"
#include "support/TestSupport.h"
#include "tool/Json/JsonNode.h"
#include "tool/Translate.h"

namespace {

// Keeps the working directory at a folder for its lifetime: the jobs name
// their code files relative to the corpus folder.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

void TranslateCorpusBatch(benchmark::State& state) {
    using TestSupport::Corpus::Corpus;
    TestSupport::ScratchDir scratch;
    const std::filesystem::path folder = scratch.Path() / "corpus";
    const std::filesystem::path output = scratch.Path() / "out";
    const std::filesystem::path jobsPath = TestSupport::Corpus::WriteCorpus(folder);
    std::filesystem::create_directories(output);
    const std::string jobsText = TestSupport::ReadFile(jobsPath);
    const SwshDezuv::Json::JsonDocument jobs(jobsText);
    WorkingDirectory inCorpus(folder);

    uint64_t instructions = 0;
    for (const TestSupport::Corpus::CorpusEntry& entry : Corpus()) {
        instructions += entry.InstructionCount;
    }
    const auto shaders = static_cast<uint64_t>(jobs.Root().Elements().size());

    std::optional<std::string> error;
    for (auto _ : state) {
        for (const SwshDezuv::Json::JsonNode* job : jobs.Root().Elements()) {
            error = SwshDezuv::Translate(*job, output);
            if (error) {
                break;
            }
        }
        if (error) {
            state.SkipWithError(error->c_str());
            break;
        }
    }
    if (error) {
        return;
    }

    const auto iterations = static_cast<double>(state.iterations());
    state.counters["shaders/s"] =
        benchmark::Counter(static_cast<double>(shaders) * iterations, benchmark::Counter::kIsRate);
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions) * iterations, benchmark::Counter::kIsRate);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kibibytes on Linux.
    state.counters["peak_memory"] = benchmark::Counter(static_cast<double>(usage.ru_maxrss) * 1024.0,
                                                       benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

BENCHMARK(TranslateCorpusBatch)->Unit(benchmark::kMillisecond);

} // namespace
