// The real brimcast over the whole corpus (support/Corpus/Corpus.h) in one
// batch run: every job succeeds, every module passes spirv-val, every result
// file states the facts its entry names, and lavapipe with the validation
// layer creates the pipeline of every compute module and of every vertex and
// fragment pair.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/Corpus/Corpus.h"
#include "support/TestSupport.h"
#include "support/Vulkan/ExecutionCase.h"
#include "support/Vulkan/PipelineHost.h"

// The execution-case tables are linked in for their rows; their suite runs in
// Execution.Tests, not here.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TranslatedExecution);

namespace TestSupport::Corpus {
namespace {

// One run of brimcast over the corpus, shared by every test of the suite.
struct BatchRun {
    ScratchDir Scratch;
    std::filesystem::path Output = Scratch.Path() / "out";
    ProcessResult Result;

    BatchRun() {
        std::filesystem::path folder = Scratch.Path() / "corpus";
        std::filesystem::path jobs = WriteCorpus(folder);
        ProcessOptions options;
        options.WorkingDirectory = folder;
        Result = RunProcess({Vulkan::BrimcastExecutable(), jobs.string(), Output.string()}, options);
    }
};

const BatchRun& Batch() {
    static const BatchRun run;
    return run;
}

TEST(CorpusBatch, EveryJobSucceeds) {
    const BatchRun& batch = Batch();
    const std::string summary = "翻译 " + std::to_string(Corpus().size()) + " 成功，0 失败\r\n";
    EXPECT_EQ(batch.Result.ExitCode, 0) << batch.Result.Stderr;
    EXPECT_EQ(batch.Result.Stdout, summary);
    EXPECT_EQ(batch.Result.Stderr, "");
}

TEST(CorpusBatch, CoversEveryStageItIsMeantTo) {
    std::set<std::string> stages;
    for (const CorpusEntry& entry : Corpus()) {
        stages.insert(StageOf(entry));
    }
    for (const char* stage : {"cs", "vs", "fs", "gs", "tcs", "tes"}) {
        EXPECT_TRUE(stages.contains(stage)) << stage;
    }
}

std::filesystem::path OutputFile(const CorpusEntry& entry, std::string_view suffix) {
    return Batch().Output / (entry.Key + std::string(suffix));
}

TEST(CorpusBatch, EveryModulePassesSpirvVal) {
    for (const CorpusEntry& entry : Corpus()) {
        SCOPED_TRACE(entry.Key);
        std::filesystem::path module = OutputFile(entry, ".spv");
        if (!std::filesystem::exists(module)) {
            ADD_FAILURE() << "no module";
            continue;
        }
        std::string bytes = ReadFile(module);
        EXPECT_EQ(ValidateSpirv(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())), "");
    }
}

std::vector<uint32_t> Sorted(std::vector<uint32_t> values) {
    std::sort(values.begin(), values.end());
    return values;
}

// The facts an entry names in its result file, and what holds for every
// result file.
void CheckResultFile(const CorpusEntry& entry) {
    std::filesystem::path path = OutputFile(entry, ".res.json");
    ASSERT_TRUE(std::filesystem::exists(path)) << "no result file";
    const nlohmann::json result = nlohmann::json::parse(ReadFile(path));
    const ResultFacts& facts = entry.Facts;

    EXPECT_EQ(result.at("key"), entry.Key);
    EXPECT_EQ(result.at("stage"), entry.Job.at("stage"));

    // Bindings are the translator's choice, but unique and never 0 within a
    // job.
    std::set<int> bindings;
    for (const char* kind : {"cbufs", "sbufs", "textures", "images"}) {
        for (const nlohmann::json& descriptor : result.at(kind)) {
            int binding = descriptor.at("binding").get<int>();
            EXPECT_GE(binding, 1) << kind;
            EXPECT_TRUE(bindings.insert(binding).second) << kind << " binding " << binding << " is given twice";
        }
    }

    if (facts.ConstantBufferSlots) {
        std::vector<uint32_t> slots;
        for (const nlohmann::json& buffer : result.at("cbufs")) {
            slots.push_back(buffer.at("slot").get<uint32_t>());
        }
        EXPECT_EQ(Sorted(slots), Sorted(*facts.ConstantBufferSlots)) << "cbufs";
    }
    if (facts.StorageBuffers) {
        std::vector<StorageBufferFact> buffers;
        for (const nlohmann::json& buffer : result.at("sbufs")) {
            buffers.push_back({buffer.at("cb_slot").get<uint32_t>(), buffer.at("cb_offset").get<uint32_t>()});
        }
        std::vector<StorageBufferFact> expected = *facts.StorageBuffers;
        std::sort(buffers.begin(), buffers.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_TRUE(buffers == expected) << "sbufs: " << result.at("sbufs").dump();
    }
    for (const auto& [kind, fact] : {std::pair{"textures", &facts.Textures}, std::pair{"images", &facts.Images}}) {
        if (!*fact) {
            continue;
        }
        std::vector<TextureFact> found;
        for (const nlohmann::json& texture : result.at(kind)) {
            found.push_back({texture.at("handle").get<int32_t>(), texture.at("type").get<int32_t>()});
        }
        std::vector<TextureFact> expected = **fact;
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_TRUE(found == expected) << kind << ": " << result.at(kind).dump();
    }
    if (facts.UsesFragCoord) {
        EXPECT_EQ(result.at("uses_frag_coord"), *facts.UsesFragCoord);
    }
    if (facts.FragOutMap) {
        EXPECT_EQ(result.at("frag_out_map"), *facts.FragOutMap);
    }
    if (facts.Notes) {
        EXPECT_EQ(result.at("notes"), nlohmann::json(*facts.Notes));
    }
}

TEST(CorpusBatch, EveryResultFileStatesItsFacts) {
    for (const CorpusEntry& entry : Corpus()) {
        SCOPED_TRACE(entry.Key);
        CheckResultFile(entry);
    }
}

Vulkan::PipelineModule Module(const CorpusEntry& entry) {
    return Vulkan::ReadPipelineModule(OutputFile(entry, ".spv"), OutputFile(entry, ".res.json"));
}

// Tolerated: only the capabilities lavapipe has no feature for, listed and
// explained with the pipeline host.
TEST(CorpusPipelines, EveryComputeModuleMakesAPipeline) {
    for (const CorpusEntry& entry : Corpus()) {
        if (StageOf(entry) != "cs") {
            continue;
        }
        SCOPED_TRACE(entry.Key);
        try {
            Vulkan::CreateComputePipeline(Module(entry), Vulkan::CapabilitiesLavapipeLacks);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

// The vertex and fragment entries of each named pipeline, in corpus order.
struct GraphicsPair {
    const CorpusEntry* Vertex = nullptr;
    const CorpusEntry* Fragment = nullptr;
};

std::map<std::string, GraphicsPair> GraphicsPairs() {
    std::map<std::string, GraphicsPair> pairs;
    for (const CorpusEntry& entry : Corpus()) {
        if (entry.Pipeline.empty()) {
            continue;
        }
        GraphicsPair& pair = pairs[entry.Pipeline];
        const CorpusEntry*& slot = StageOf(entry) == "vs" ? pair.Vertex : pair.Fragment;
        EXPECT_EQ(slot, nullptr) << "pipeline " << entry.Pipeline << " has two " << StageOf(entry) << " entries";
        slot = &entry;
    }
    return pairs;
}

TEST(CorpusPipelines, EveryVertexAndFragmentModuleBelongsToAPair) {
    std::map<std::string, GraphicsPair> pairs = GraphicsPairs();
    for (const auto& [name, pair] : pairs) {
        EXPECT_NE(pair.Vertex, nullptr) << "pipeline " << name << " has no vertex entry";
        EXPECT_NE(pair.Fragment, nullptr) << "pipeline " << name << " has no fragment entry";
    }
    for (const CorpusEntry& entry : Corpus()) {
        const std::string stage = StageOf(entry);
        if (stage == "vs" || stage == "fs") {
            EXPECT_FALSE(entry.Pipeline.empty()) << entry.Key << " is in no pipeline";
        } else {
            // The pipeline host makes no tessellation or geometry pipelines;
            // those modules are checked by spirv-val alone.
            EXPECT_TRUE(entry.Pipeline.empty()) << entry.Key;
        }
    }
}

TEST(CorpusPipelines, EveryVertexAndFragmentPairMakesAPipeline) {
    for (const auto& [name, pair] : GraphicsPairs()) {
        if (pair.Vertex == nullptr || pair.Fragment == nullptr) {
            continue;
        }
        SCOPED_TRACE(pair.Vertex->Key + " + " + pair.Fragment->Key);
        try {
            Vulkan::CreateGraphicsPipeline(Module(*pair.Vertex), Module(*pair.Fragment),
                                           Vulkan::CapabilitiesLavapipeLacks);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

} // namespace
} // namespace TestSupport::Corpus
