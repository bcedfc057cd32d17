#pragma once
// The end-to-end corpus: assembled Maxwell shaders of every stage, each a job
// for the real brimcast with the facts its result file must state, plus every
// row of every registered execution-case table (support/Vulkan/
// ExecutionCase.h).
//
// WriteCorpus lays the corpus out as brimcast's batch mode takes it: one code
// file per entry and one jobs file whose "code" members are relative to the
// corpus folder, so that brimcast runs with that folder as its working
// directory, and two corpora written anywhere are byte for byte the same.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport::Corpus {

// A storage buffer by where the code finds its address: constant-buffer slot
// and word offset.
struct StorageBufferFact {
    uint32_t CbSlot = 0;
    uint32_t CbOffset = 0;
    friend bool operator==(const StorageBufferFact&, const StorageBufferFact&) = default;
    friend auto operator<=>(const StorageBufferFact&, const StorageBufferFact&) = default;
};

// A texture or image by its handle and sampler type (the "handle" and "type"
// of its "textures" or "images" entry).
struct TextureFact {
    int32_t Handle = 0;
    int32_t Type = 0;
    friend bool operator==(const TextureFact&, const TextureFact&) = default;
    friend auto operator<=>(const TextureFact&, const TextureFact&) = default;
};

// What the entry's result file must say, besides its key and stage (always
// checked against the job). Absent facts are not checked: the execution-case
// rows are checked by running them, not here.
struct ResultFacts {
    // The "slot" of every "cbufs" entry, in any order.
    std::optional<std::vector<uint32_t>> ConstantBufferSlots{};
    // The "cb_slot" and "cb_offset" of every "sbufs" entry, in any order.
    std::optional<std::vector<StorageBufferFact>> StorageBuffers{};
    // The "handle" and "type" of every "textures" and "images" entry, in any
    // order.
    std::optional<std::vector<TextureFact>> Textures{};
    std::optional<std::vector<TextureFact>> Images{};
    std::optional<bool> UsesFragCoord{};
    std::optional<int32_t> FragOutMap{};
    // "notes" exactly.
    std::optional<std::vector<std::string>> Notes{};
};

struct CorpusEntry {
    // The job's key and the code file's base name.
    std::string Key;
    // The jobs-file entry without "key" and "code".
    nlohmann::json Job = nlohmann::json::object();
    // The code file: the program header (graphics stages) and the code.
    std::vector<uint8_t> Code;
    // Maxwell instructions in the code, scheduling words excluded.
    uint64_t InstructionCount = 0;
    ResultFacts Facts;
    // Graphics entries with the same non-empty name are the stages of one
    // pipeline (a vertex shader and the fragment shader it feeds).
    std::string Pipeline;
};

// The hand-written shaders and then the execution-case rows, in a fixed order.
// Keys are unique.
const std::vector<CorpusEntry>& Corpus();

// The job of an entry as the jobs file holds it.
nlohmann::json JobOf(const CorpusEntry& entry);

// Writes "<key>.bin" for every entry and "jobs.json" into the folder (made
// with its parents when missing). Returns the jobs file's path.
std::filesystem::path WriteCorpus(const std::filesystem::path& folder);

// The shader stage an entry's job names ("cs", "vs", "fs", ...).
std::string StageOf(const CorpusEntry& entry);

} // namespace TestSupport::Corpus
