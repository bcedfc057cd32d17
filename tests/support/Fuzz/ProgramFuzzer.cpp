/*
 * Makes random Maxwell programs with matching job descriptions from seeds, runs brimcast over a
 * batch of them and checks what it leaves behind. Generator writes assembler text; MakeJob
 * assembles it, fills the jump tables from the resulting addresses and adds random job members.
 * RunBatch writes the jobs to disk, starts one process for the whole batch and then compares its
 * error lines, summary line and output files with each other and with the jobs it wrote. A job's
 * content comes from its seed alone, so the order of random draws is part of what a seed means: a
 * draw added or removed changes what follows it.
 */
#include "support/Fuzz/ProgramFuzzer.h"

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

#include "Tarnvale.Graphics.Shader/Decoders/InstProps.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstTable.h"
#include "support/Maxwell/GraphicsHeader.h"
#include "support/Maxwell/MaxwellAssembler.h"
#include "support/TestSupport.h"
#include "support/Vulkan/PipelineHost.h"

namespace TestSupport::Fuzz {
namespace {

using Tarnvale::Graphics::Shader::ShaderStage;
using Tarnvale::Graphics::Shader::Decoders::InstProps;
using Tarnvale::Graphics::Shader::Decoders::InstTable;
using Tarnvale::Graphics::Shader::Decoders::InstTableRow;

// Constant buffer 1: random words, with the jump tables from this word on.
constexpr uint32_t ConstantBuffer1Words = 96;
// A word index, not a byte offset. Block makes at most two tables of four entries, so they take
// words 16 to 19 and 20 to 23, inside the 96 words of the buffer.
constexpr uint32_t JumpTableFirstWord = 16;
constexpr uint32_t JumpTableEntries = 4;
// Keeps programs small: constructs stop nesting once this many lines exist.
constexpr std::size_t LineBudget = 160;

// Row points into the instruction table for the rest of the process, so the table's rows must stay
// in place. Slots is never empty here, which lets Straight index it with Below(Slots.size()).
struct StraightLineRow {
    const InstTableRow* Row = nullptr;
    std::vector<uint32_t> Slots;
    // Reads c[slot][offset]: slots above 17 name no constant buffer.
    bool ReadsConstantBuffer = false;
};

// Every row that is not flow control (those are laid out with real targets
// instead), with the opcode slots it owns.
const std::vector<StraightLineRow>& StraightLineRows() {
    // Built on first use and then shared by all generators. The order follows InstTable::Rows(),
    // so a row added or moved there changes which instruction a given seed draws.
    static const std::vector<StraightLineRow> rows = [] {
        const std::set<std::string_view> flow = {"Ssy", "Pbk", "Pcnt", "Pret", "Pexit", "Sync", "Brk", "Cont"};
        std::vector<StraightLineRow> list;
        for (const InstTableRow& row : InstTable::Rows()) {
            // The named forms are tested besides the Bra property because Block writes them
            // itself, with labels that exist; random operand bits would give them arbitrary
            // targets.
            if ((row.Props & InstProps::Bra) != InstProps::None || flow.contains(row.FormName)) {
                continue;
            }
            const std::vector<uint32_t>& owned = Maxwell::OwnedSlots(row);
            if (!owned.empty()) {
                const std::string_view form = row.FormName;
                const bool constant = form.ends_with("C") || form.ends_with("Rc");
                list.push_back({&row, owned, constant});
            }
        }
        return list;
    }();
    return rows;
}

// Whether a stage can have the instruction at all; a job that has it fails,
// so such rows are drawn less often there.
bool StageHas(ShaderStage stage, std::string_view form) {
    // Matches by prefix, so every form whose name begins with "Out" counts as geometry only, while
    // Bar and Ipa must match in full.
    if (form.starts_with("Out")) {
        return stage == ShaderStage::Geometry;
    }
    if (form == "Bar") {
        return stage == ShaderStage::Compute || stage == ShaderStage::TessellationControl;
    }
    if (form == "Ipa") {
        return stage == ShaderStage::Fragment;
    }
    return true;
}

// Writes one program as assembler text from a single random stream. Program() is meant to run once
// per object: it appends to source_, and JumpTables() has its content only afterwards. MakeJob
// also uses an object of this class merely as a source of numbers, and the stage has no effect
// there.
class Generator {
public:
    Generator(uint64_t seed, ShaderStage stage) : random_(seed), stage_(stage) {}

    uint64_t Next() { return random_(); }
    // Gives 0 to bound - 1. A bound of 0 gives 0 without taking a number from the stream.
    uint64_t Below(uint64_t bound) { return bound == 0 ? 0 : Next() % bound; }
    bool OneIn(uint64_t n) { return Below(n) == 0; }

    // The main block, EXIT, then the functions it calls.
    std::string Program() {
        // Block must come first because it collects the labels in functions_. The Exit after it
        // keeps control from running on into the first function's body.
        Block(0);
        Line("Exit");
        // Function bodies are made by Straight only, so they hold no calls: nothing recurses, and
        // functions_ does not grow while this loop walks it.
        for (std::size_t i = 0; i < functions_.size(); ++i) {
            Line(functions_[i] + ":");
            Straight(1 + Below(4));
            if (OneIn(3)) {
                Line(Guard() + "Exit");
            }
            Line("Ret");
        }
        return source_;
    }

    // What MakeJob needs to fill a table once addresses are known: entry i becomes the distance
    // from the label Base to the label Targets[i], stored at word FirstWord + i.
    struct JumpTable {
        uint32_t FirstWord = 0;
        std::string Base;
        std::vector<std::string> Targets;
    };
    const std::vector<JumpTable>& JumpTables() const { return jumpTables_; }

private:
    // Labels count as lines too, so lines_ measures text for the line budget and not instructions.
    void Line(const std::string& line) {
        source_ += line;
        source_ += '\n';
        ++lines_;
    }

    // One counter serves blocks, switches and functions alike, so no label is defined twice in a
    // program.
    std::string Label() { return "L" + std::to_string(labels_++); }

    // A guard on a random predicate, often none.
    std::string Guard() {
        // A third of the guards are empty, which makes the instruction unconditional. The others
        // use P0 to P6, half of them negated.
        if (OneIn(3)) {
            return "";
        }
        return std::string("@") + (OneIn(2) ? "!" : "") + "P" + std::to_string(Below(7)) + " ";
    }

    // Words of random rows with random operand bits.
    void Straight(uint64_t count) {
        const auto& rows = StraightLineRows();
        for (uint64_t i = 0; i < count; ++i) {
            const StraightLineRow* row = &rows[Below(rows.size())];
            // An instruction the stage cannot have is drawn again seven times in eight. The second
            // draw is taken unchecked, so such instructions become rarer but still occur.
            if (!StageHas(stage_, row->Row->FormName) && !OneIn(8)) {
                row = &rows[Below(rows.size())];
            }
            const uint64_t slot = row->Slots[Below(row->Slots.size())];
            // Keeps only the bits below the opcode field, so that OR-ing in the slot leaves the
            // chosen opcode intact.
            uint64_t operandBits = Next() & ((uint64_t{1} << InstTable::OpcodeShift) - 1);
            // Clearing bit 38 takes 16 off the slot number, so slot 21 becomes 5. One word in
            // eight keeps the bit as drawn, so slots that name no constant buffer are tried as
            // well.
            if (row->ReadsConstantBuffer && !OneIn(8)) {
                operandBits &= ~(uint64_t{1} << 38); // slot 0-15
            }
            const uint64_t word = (slot << InstTable::OpcodeShift) | operandBits;
            // The text needs 25 bytes: 8 for ".word 0x", 16 digits and the closing NUL.
            char text[32];
            std::snprintf(text, sizeof text, ".word 0x%016" PRIx64, word);
            Line(text);
        }
    }

    // Writes one to three pieces, each either straight code or a construct that calls Block again
    // one level deeper. Each construct places the labels it refers to itself, so every branch has
    // a target however the blocks nest.
    void Block(int depth) {
        const uint64_t pieces = 1 + Below(3);
        for (uint64_t piece = 0; piece < pieces; ++piece) {
            // From depth 3 on, or past the line budget, only straight code is written, which ends
            // the recursion. Constructs already begun still finish, so a program can be longer
            // than the budget. Otherwise 0 and 1 give straight code and 2 to 8 one construct each.
            const uint64_t kind = depth >= 3 || lines_ > LineBudget ? 0 : Below(9);
            switch (kind) {
            case 0:
            case 1:
                Straight(1 + Below(5));
                break;
            case 2: { // a forward branch over a block
                const std::string end = Label();
                Line(Guard() + "Bra " + end);
                Block(depth + 1);
                Line(end + ":");
                break;
            }
            // With an empty guard the loop never ends and what follows it cannot be reached. That
            // is acceptable input, as RunBatch only has the program translated and made into a
            // pipeline.
            case 3: { // a loop closed by a backward branch
                const std::string head = Label();
                Line(head + ":");
                Block(depth + 1);
                Line(Guard() + "Bra " + head);
                break;
            }
            case 4: { // if-else joined by SSY/SYNC
                const std::string join = Label();
                const std::string other = Label();
                Line("Ssy " + join);
                Line(Guard() + "Bra " + other);
                Block(depth + 1);
                Line("Sync");
                Line(other + ":");
                Block(depth + 1);
                // Gives the else side two ways to the join: a guarded Sync, one more instruction,
                // then the final Sync.
                if (OneIn(3)) {
                    Line(Guard() + "Sync");
                    Straight(1);
                }
                Line("Sync");
                Line(join + ":");
                break;
            }
            case 5: { // a loop left by PBK/BRK
                const std::string done = Label();
                const std::string top = Label();
                // Stands before the loop's head, so the break target is pushed once and not again
                // on each round.
                Line("Pbk " + done);
                Line(top + ":");
                Block(depth + 1);
                Line(Guard() + "Brk");
                Block(depth + 1);
                Line("Bra " + top);
                Line(done + ":");
                break;
            }
            case 6: { // a loop with PCNT/CONT inside PBK/BRK
                const std::string done = Label();
                const std::string top = Label();
                Line("Pbk " + done);
                Line(top + ":");
                // Stands inside the loop, unlike Pbk: each Cont uses up the pushed target, so
                // every round has to push it again.
                Line("Pcnt " + top);
                Block(depth + 1);
                Line(Guard() + "Brk");
                Straight(1 + Below(2));
                Line(Guard() + "Cont");
                Block(depth + 1);
                Line("Cont");
                Line(done + ":");
                break;
            }
            case 7: { // a call of a function after EXIT
                // The first three calls each add a function, but the call goes to any function
                // known so far. The second call may thus reach the first function again and leave
                // the new one uncalled; its body is written all the same.
                if (functions_.size() < 3) {
                    functions_.push_back(Label());
                }
                Line("Cal " + functions_[Below(functions_.size())]);
                break;
            }
            default: { // a switch over a jump table in constant buffer 1
                if (jumpTables_.size() >= 2) {
                    Straight(1);
                    break;
                }
                // The table's words are taken before the cases, which may
                // hold switches of their own.
                const std::size_t index = jumpTables_.size();
                // Reserves the place before the cases are written, so a switch nested in a case
                // sees the higher count and takes the next four words instead of these.
                jumpTables_.emplace_back();
                JumpTable table;
                table.FirstWord = JumpTableFirstWord + static_cast<uint32_t>(index) * JumpTableEntries;
                table.Base = Label();
                const std::string second = Label();
                const std::string third = Label();
                const std::string join = Label();
                // Entry 0 is the base itself, so its distance is 0. The last entry either repeats
                // the second case or goes straight to the join, giving tables with a shared target
                // or an empty case.
                table.Targets = {table.Base, second, third, OneIn(2) ? second : join};
                char load[80];
                std::snprintf(load, sizeof load, "Ldc R4, R3 Offset=0x%X Slot=1 Size=4", table.FirstWord * 4);
                // Limits the index in R2 to at most 3, and the shift by 2 turns it into a byte
                // offset: index 2 gives 8. The load adds the table's own offset, 0x40 for word 16
                // or 0x50 for word 20, and Brx adds the loaded distance to the base.
                Line("ImnmxI R1, R2, " + std::to_string(JumpTableEntries - 1) + ", PT");
                Line("ShlI R3, R1, 2");
                Line(load);
                Line("Brx R4, " + table.Base);
                Line(table.Base + ":");
                Block(depth + 1);
                Line("Bra " + join);
                Line(second + ":");
                Block(depth + 1);
                Line("Bra " + join);
                Line(third + ":");
                Block(depth + 1);
                Line(join + ":");
                // Stored by index because a nested switch may have grown the vector, which would
                // leave a reference taken earlier dangling.
                jumpTables_[index] = std::move(table);
                break;
            }
            }
        }
        if (OneIn(12)) {
            Line(Guard() + "Exit");
        }
        // A discard, mostly in fragment shaders (elsewhere the job fails).
        if (OneIn(stage_ == ShaderStage::Fragment ? 10 : 80)) {
            Line(Guard() + "Kil");
        }
    }

    std::mt19937_64 random_;
    ShaderStage stage_;
    std::string source_;
    std::size_t lines_ = 0;
    int labels_ = 0;
    std::vector<std::string> functions_;
    std::vector<JumpTable> jumpTables_;
};

const char* const SamplerTypes[] = {"1d",      "2d",        "3d",   "cube",      "buffer",  "1darray",
                                    "2darray", "2dms",      "cube_depth", "2dmsarray", "cubearray", "2d_depth"};
const char* const ImageFormats[] = {"r8g8b8a8unorm", "r32float", "r32uint", "r32sint", "r16g16b16a16float",
                                    "r32g32b32a32float", "r8unorm", "r16g16float"};
const char* const AttributeTypes[] = {"float", "sint", "uint"};

template <std::size_t N>
const char* Pick(Generator& random, const char* const (&names)[N]) {
    return names[random.Below(N)];
}

// Writes each word with its lowest byte first, as it lies in memory: 0x00000140 becomes
// "40010000".
std::string Hex(const std::vector<uint32_t>& words) {
    std::string hex;
    for (uint32_t word : words) {
        for (int byte = 0; byte < 4; ++byte) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", (word >> (8 * byte)) & 0xFFu);
            hex += digits;
        }
    }
    return hex;
}

// Draws up to three entries with keys from 0 to count - 1. A repeated key overwrites the earlier
// one, and with no entries the member is still written, as an empty object.
void AddTypes(Generator& random, nlohmann::json& job, const char* member, uint64_t count) {
    nlohmann::json types = nlohmann::json::object();
    const uint64_t entries = random.Below(4);
    for (uint64_t i = 0; i < entries; ++i) {
        types[std::to_string(random.Below(count))] = Pick(random, AttributeTypes);
    }
    job[member] = std::move(types);
}

// Adds each optional member by its own chance, so any mix of them can occur, including none. Slots
// run from 0 to 23, and a slot drawn twice keeps its last value.
void AddResources(Generator& random, nlohmann::json& job) {
    if (random.OneIn(2)) {
        nlohmann::json textures = nlohmann::json::object();
        const uint64_t count = 1 + random.Below(4);
        for (uint64_t i = 0; i < count; ++i) {
            const std::string slot = std::to_string(random.Below(24));
            // A texture may be given as an object with a type or as the bare type name; both
            // spellings are used.
            textures[slot] = random.OneIn(3) ? nlohmann::json{{"type", Pick(random, SamplerTypes)}}
                                             : nlohmann::json(Pick(random, SamplerTypes));
        }
        job["tex"] = std::move(textures);
    }
    if (random.OneIn(3)) {
        nlohmann::json images = nlohmann::json::object();
        const uint64_t count = 1 + random.Below(3);
        for (uint64_t i = 0; i < count; ++i) {
            images[std::to_string(random.Below(24))] = {{"type", Pick(random, SamplerTypes)},
                                                        {"fmt", Pick(random, ImageFormats)}};
        }
        job["img"] = std::move(images);
    }
    if (random.OneIn(3)) {
        const int32_t alignments[] = {4, 16, 64, 256};
        job["sbuf_align"] = alignments[random.Below(4)];
    }
    if (random.OneIn(4)) {
        job["softfloat64"] = true;
    }
    if (random.OneIn(6)) {
        job["reduced"] = true;
    }
    if (random.OneIn(6)) {
        job["subgroup"] = random.OneIn(2) ? 64 : 16;
    }
    if (random.OneIn(6)) {
        job["gather_bias"] = static_cast<int32_t>(random.Below(9));
    }
}

Maxwell::GraphicsHeaderOptions MakeHeader(Generator& random, ShaderStage stage) {
    Maxwell::GraphicsHeaderOptions header;
    header.Stage = stage;
    header.DoesLoadOrStore = random.OneIn(2);
    header.DoesGlobalStore = random.OneIn(2);
    header.DoesFp64 = random.OneIn(3);
    if (random.OneIn(3)) {
        // Gives 16 to 1024 in steps of 16.
        header.ShaderLocalMemoryLowSize = static_cast<uint32_t>(16 * (1 + random.Below(64)));
    }
    for (uint8_t& imap : header.ImapTypes) {
        if (random.OneIn(4)) {
            imap = static_cast<uint8_t>(random.Below(256));
        }
    }
    switch (stage) {
    case ShaderStage::TessellationControl:
        // One header in 32 gets a count of 0, the others 1 to 32. The geometry counts below treat
        // zero the same way.
        header.ThreadsPerInputPrimitive = static_cast<uint32_t>(random.OneIn(32) ? 0 : 1 + random.Below(32));
        header.PerPatchAttributeCount = static_cast<uint32_t>(random.Below(4));
        break;
    case ShaderStage::Geometry: {
        const uint32_t topologies[] = {1, 6, 7};
        header.OutputTopology = topologies[random.Below(3)];
        header.MaxOutputVertexCount = static_cast<uint32_t>(random.OneIn(32) ? 0 : 1 + random.Below(256));
        header.ThreadsPerInputPrimitive = static_cast<uint32_t>(random.OneIn(32) ? 0 : 1 + random.Below(32));
        break;
    }
    case ShaderStage::Fragment:
        header.OmapTarget = static_cast<uint32_t>(random.Below(256));
        header.OmapDepth = random.OneIn(4);
        header.OmapSampleMask = random.OneIn(6);
        header.KillsPixels = random.OneIn(3);
        break;
    default:
        break;
    }
    return header;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Drops empty lines and a trailing carriage return, so the last element is the last line with text
// in it, which the summary check relies on.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace

// Builds the whole job in memory and touches no files. The program has to be assembled before
// constant buffer 1 is written out, because the jump tables hold address differences.
FuzzJob MakeJob(uint64_t seed) {
    Generator random(seed, ShaderStage::Compute);
    // The order must follow the ShaderStage enumerators, since the same index picks the name and
    // is cast to the stage. Index 0 must stay compute, as it is tested below.
    const char* const stages[] = {"cs", "vs", "tcs", "tes", "gs", "fs"};
    const uint64_t stageIndex = random.Below(6);
    const auto stage = static_cast<ShaderStage>(stageIndex);
    FuzzJob job;
    job.Key = "f" + std::to_string(seed);
    job.Stage = stages[stageIndex];
    job.Job["stage"] = job.Stage;

    std::vector<uint32_t> c1(ConstantBuffer1Words);
    for (uint32_t& word : c1) {
        word = random.OneIn(2) ? static_cast<uint32_t>(random.Below(64)) : static_cast<uint32_t>(random.Next());
    }

    // A second stream for the program, so the number of draws Program() takes does not shift those
    // for the header and resources.
    Generator code(random.Next(), stage);
    job.Source = code.Program();
    const Maxwell::Program program = Maxwell::Assemble(job.Source);
    for (const Generator::JumpTable& table : code.JumpTables()) {
        const uint64_t base = program.Address(table.Base);
        for (std::size_t i = 0; i < table.Targets.size(); ++i) {
            // Case labels and the join are written at or after the base, so the difference is not
            // negative. With the base at 0x100 and the second case at 0x140, word 17 of the first
            // table becomes 0x40.
            c1[table.FirstWord + i] = static_cast<uint32_t>(program.Address(table.Targets[i]) - base);
        }
    }
    // A program with a switch needs the buffer for its targets, so it is always given then;
    // otherwise in half of the jobs.
    if (!code.JumpTables().empty() || random.OneIn(2)) {
        job.Job["c1"] = Hex(c1);
    }

    if (stageIndex == 0) {
        job.Job["local"] = {1 + random.Below(64), 1 + random.Below(4), 1 + random.Below(2)};
        if (random.OneIn(2)) {
            // Multiples of 4 from 0 to 8188.
            job.Job["shared"] = static_cast<int32_t>(4 * random.Below(2048));
        }
        // Compute code is passed as it is, while the graphics stages below get a shader header
        // along with the program.
        job.Code = program.Bytes();
    } else {
        job.Code = Maxwell::GraphicsShaderBytes(MakeHeader(random, stage), program);
        if (random.OneIn(2)) {
            AddTypes(random, job.Job, "attr", 32);
        }
        if (stage == ShaderStage::Fragment) {
            if (random.OneIn(2)) {
                AddTypes(random, job.Job, "fout", 8);
            }
            if (random.OneIn(4)) {
                job.Job["early_fragment_tests"] = true;
            }
        }
    }
    AddResources(random, job.Job);
    return job;
}

// Problems are collected as findings and the checks go on, so one bad job does not hide the rest.
// Seeds run on from FirstSeed: 100 with a count of 3 gives the jobs f100, f101 and f102.
BatchFigures RunBatch(const BatchOptions& options) {
    BatchFigures figures;
    const std::filesystem::path& work = options.WorkFolder;
    // Deletes everything in the work folder, so it must belong to the batch alone. Equal seeds
    // give equal keys, and a module left from an earlier run would otherwise pass as this run's
    // output.
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);

    std::vector<FuzzJob> jobs;
    jobs.reserve(options.Count);
    nlohmann::json jobsFile = nlohmann::json::array();
    for (uint64_t i = 0; i < options.Count; ++i) {
        FuzzJob job = MakeJob(options.FirstSeed + i);
        WriteBytes(work / (job.Key + ".bin"), job.Code);
        nlohmann::json entry = job.Job;
        entry["key"] = job.Key;
        entry["code"] = job.Key + ".bin";
        jobsFile.push_back(std::move(entry));
        jobs.push_back(std::move(job));
    }
    WriteFile(work / "jobs.json", jobsFile.dump());
    figures.Jobs = jobs.size();

    // An empty key marks a finding about the run as a whole and not about one job.
    auto find = [&](const std::string& key, std::string what) {
        figures.Findings.push_back({key, std::move(what)});
    };

    ProcessOptions processOptions;
    processOptions.WorkingDirectory = work;
    const std::string brimcast = options.Brimcast.empty() ? BRIMCAST_EXECUTABLE : options.Brimcast.string();
    const ProcessResult run = RunProcess({brimcast, "jobs.json", "out"}, processOptions);
    // Both 0 and 1 count as a normal end. After any other code the checks below still run on
    // whatever was written.
    if (run.ExitCode != 0 && run.ExitCode != 1) {
        find("", "brimcast exited with " + std::to_string(run.ExitCode) + ": " + run.Stderr.substr(0, 2000));
    }

    // One error line per failed job, none for the others.
    const std::string_view errorMark = "\xE3\x80\x90\xE7\xBA\xA2\xE3\x80\x91"; // 【红】
    // This separator and the mark before it are several bytes long in UTF-8, so the cuts below use
    // their sizes. The key lies between them and the message follows the first separator.
    const std::string_view keyEnd = "\xEF\xBC\x9A";                            // ：
    std::map<std::string, std::string> errors;
    for (const std::string& line : Lines(run.Stderr)) {
        const std::size_t colon = line.find(keyEnd);
        if (!line.starts_with(errorMark) || colon == std::string::npos) {
            find("", "a line on standard error that reports no job: " + line);
            continue;
        }
        const std::string key = line.substr(errorMark.size(), colon - errorMark.size());
        const std::string text = line.substr(colon + keyEnd.size());
        // The map keeps the first message for a key; a further one becomes a finding.
        if (!errors.emplace(key, text).second) {
            find(key, "a second error line: " + text);
        }
    }
    uint64_t summarySucceeded = 0;
    uint64_t summaryFailed = 0;
    const std::vector<std::string> outLines = Lines(run.Stdout);
    // Reads the last line with text on standard output and needs both numbers from it. Counts that
    // cannot be read stay 0, so the comparison near the end usually reports them too.
    if (outLines.empty() ||
        std::sscanf(outLines.back().c_str(), "\xE7\xBF\xBB\xE8\xAF\x91 %" SCNu64 " \xE6\x88\x90\xE5\x8A\x9F\xEF\xBC\x8C%" SCNu64,
                    &summarySucceeded, &summaryFailed) != 2) {
        find("", "no summary line: " + run.Stdout.substr(0, 500));
    }

    uint64_t pipelines = 0;
    const std::filesystem::path out = work / "out";
    for (const FuzzJob& job : jobs) {
        const auto error = errors.find(job.Key);
        const std::filesystem::path module = out / (job.Key + ".spv");
        const std::filesystem::path description = out / (job.Key + ".res.json");
        const std::size_t findingsBefore = figures.Findings.size();
        if (error != errors.end()) {
            ++figures.Failed;
            const std::string& text = error->second;
            // The kind is the text before the first colon; a message without a colon counts as a
            // kind in full.
            figures.FailureKinds[text.substr(0, text.find(':'))]++;
            if (std::filesystem::exists(description)) {
                find(job.Key, "a failed job left a result file: " + text);
            }
            continue;
        }
        ++figures.Succeeded;
        if (!std::filesystem::exists(module) || !std::filesystem::exists(description)) {
            find(job.Key, "a job without error line wrote no module");
            continue;
        }
        const std::string bytes = ReadFile(module);
        const std::string diagnostics = ValidateSpirv(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        ++figures.ModulesValidated;
        if (!diagnostics.empty()) {
            find(job.Key, "spirv-val: " + diagnostics.substr(0, diagnostics.find('\n')));
        } else if (job.Stage == "cs" && pipelines < options.PipelineLimit) {
            // Counted before the attempt, so the limit bounds pipelines tried, while
            // PipelinesCreated counts those that succeeded.
            ++pipelines;
            try {
                const Vulkan::PipelineModule pipelineModule = Vulkan::ReadPipelineModule(module, description);
                Vulkan::CreateComputePipeline(pipelineModule, Vulkan::CapabilitiesLavapipeLacks);
                ++figures.PipelinesCreated;
            } catch (const std::exception& failure) {
                const std::string what = failure.what();
                find(job.Key, "compute pipeline: " + what.substr(0, 400));
            }
        }
        // Reached only by jobs that wrote both files, so what is saved here are jobs with
        // validation or pipeline findings. The entry names its code file relative to the folder,
        // as in jobs.json.
        if (figures.Findings.size() != findingsBefore && !options.FindingsFolder.empty()) {
            std::filesystem::create_directories(options.FindingsFolder);
            WriteBytes(options.FindingsFolder / (job.Key + ".bin"), job.Code);
            nlohmann::json entry = job.Job;
            entry["key"] = job.Key;
            entry["code"] = job.Key + ".bin";
            WriteFile(options.FindingsFolder / (job.Key + ".json"), entry.dump(2));
            WriteFile(options.FindingsFolder / (job.Key + ".asm"), job.Source);
        }
    }
    // Succeeded counts the jobs without an error line, even one that wrote no module, so this
    // compares the tool's two reports with each other and not with the files.
    if (summarySucceeded != figures.Succeeded || summaryFailed != figures.Failed) {
        find("", "the summary counts " + std::to_string(summarySucceeded) + " successes and " +
                     std::to_string(summaryFailed) + " failures, the error lines " +
                     std::to_string(figures.Succeeded) + " and " + std::to_string(figures.Failed));
    }
    // The loop above looks up errors by known job keys, so a line with a foreign key would go
    // unnoticed without this pass.
    std::set<std::string> keys;
    for (const FuzzJob& job : jobs) {
        keys.insert(job.Key);
    }
    for (const auto& [key, text] : errors) {
        if (!keys.contains(key)) {
            find(key, "an error line for no job: " + text);
        }
    }
    return figures;
}

} // namespace TestSupport::Fuzz
