/*
 * Takes an execution case from shader code to a googletest verdict. RunTranslated writes the code
 * and a one-entry job list to a scratch directory, runs a translator process on them and passes
 * the resulting module and description to RunFiles; RunModule enters there directly with files
 * that already exist. RunFiles validates the module, executes it and compares the storage buffers,
 * then the images, with what the case expects. Exceptions on either path become failures that
 * carry the case's name. The rest keeps a process-wide list of case tables, sorted by family, and
 * supplies the hooks and executable paths tests use.
 */
#include "support/Vulkan/ExecutionCase.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "Tarnvale.Common/Exceptions.h"
#include "support/Maxwell/MaxwellAssembler.h"
#include "support/TestSupport.h"
#include "support/Vulkan/SpirvModule.h"
#include "support/Vulkan/TextureResources.h"

namespace TestSupport::Vulkan {

namespace {

using Tarnvale::Common::ArgumentException;

std::string Word(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

testing::AssertionResult Failure(const ExecutionCase& executionCase, std::string_view message) {
    return testing::AssertionFailure() << "case \"" << executionCase.Name << "\": " << message;
}

// Bytes above 0x7F arrive as char and convert modulo 256, so the vector holds the file's exact
// bytes.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::string text = ReadFile(path);
    return {text.begin(), text.end()};
}

// Validates, parses and runs a module with its description.
testing::AssertionResult RunFiles(const ExecutionCase& executionCase, const std::filesystem::path& module,
                                  const std::filesystem::path& description) {
    std::vector<uint8_t> bytes = ReadBytes(module);
    // Validation comes before parsing and execution, so a malformed module is reported with the
    // validator's text and never reaches the driver.
    std::string diagnostics = ValidateSpirv(bytes);
    if (!diagnostics.empty()) {
        return Failure(executionCase, "spirv-val refuses " + module.filename().string() + ":\n" + diagnostics);
    }
    std::vector<uint32_t> words = SpirvWords(bytes, module.string());
    ResourceDescription resources = ReadResourceDescription(description);
    std::string key = CaseKey(executionCase);
    // Catches a description paired with the wrong module or case before its bindings are used to
    // lay out the run.
    if (resources.Key != key) {
        return Failure(executionCase, "the description is of \"" + resources.Key + "\", not of \"" + key + "\"");
    }
    ExecutionOutput output = Execute(words, resources, executionCase.Inputs, CaseStorageBufferMode(executionCase));
    // Images are compared only when the storage buffers match; a buffer mismatch is the whole
    // report.
    testing::AssertionResult buffers = CompareStorageBuffers(executionCase, output);
    if (!buffers) {
        return buffers;
    }
    return CompareImages(executionCase, output);
}

// Calls body and turns whatever it throws from std::exception into a failed assertion, so one bad
// case fails under its own name and the test run goes on.
template <typename Body>
testing::AssertionResult Guarded(const ExecutionCase& executionCase, Body body) {
    try {
        return body();
    } catch (const std::exception& error) {
        return Failure(executionCase, error.what());
    }
}

} // namespace

std::vector<uint8_t> MaxwellCode(std::string_view assembly) { return Maxwell::Assemble(assembly).Bytes(); }

// The key names the case's files and must equal the description's key. Without a "key" in the job,
// or when the job is not an object, it is the case's name; a "key" that is present but null is
// refused, not treated as absent.
std::string CaseKey(const ExecutionCase& executionCase) {
    if (executionCase.Job.contains("key")) {
        const nlohmann::json& key = executionCase.Job["key"];
        if (!key.is_string()) {
            throw ArgumentException("The job's \"key\" is not a string.");
        }
        return key.get<std::string>();
    }
    return executionCase.Name;
}

StorageBufferMode CaseStorageBufferMode(const ExecutionCase& executionCase) {
    StorageBufferMode mode;
    // A null "sbuf_align" counts as not given, which leaves UnalignedAlignment empty.
    if (executionCase.Job.contains("sbuf_align") && !executionCase.Job["sbuf_align"].is_null()) {
        const nlohmann::json& alignment = executionCase.Job["sbuf_align"];
        // The type test must come first, since get would throw its own error on a string. The
        // value is read as 64 bits so that the range test sees it before narrowing: 16 passes,
        // 2147483648 is refused, and so is 16.0, which is not stored as an integer.
        if (!alignment.is_number_integer() || alignment.get<int64_t>() < 0 || alignment.get<int64_t>() > INT32_MAX) {
            throw ArgumentException("The job's \"sbuf_align\" is not a 32-bit integer.");
        }
        mode.UnalignedAlignment = alignment.get<int32_t>();
    }
    return mode;
}

testing::AssertionResult CompareStorageBuffers(const ExecutionCase& executionCase, const ExecutionOutput& output) {
    const std::vector<StorageBufferInput>& inputs = executionCase.Inputs.StorageBuffers;
    // Outputs and inputs are paired by index below, so their counts must agree first.
    if (output.StorageBuffers.size() != inputs.size()) {
        return Failure(executionCase, "the run read back " + std::to_string(output.StorageBuffers.size()) +
                                          " storage buffers, the case has " + std::to_string(inputs.size()));
    }
    // Mismatches are gathered over all buffers, so one run shows every buffer that differs.
    std::string failures;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const StorageBufferInput& input = inputs[i];
        // A buffer without Expected must come back unchanged, which makes a stray write by the
        // shader a failure.
        const std::vector<uint32_t>& expected = input.Expected.has_value() ? *input.Expected : input.Initial;
        const std::vector<uint32_t>& actual = output.StorageBuffers[i].Words;
        std::string name = "storage buffer " + StorageBufferName(input.CbSlot, input.CbOffset) + " (binding " +
                           std::to_string(output.StorageBuffers[i].Binding) + ")";
        if (actual.size() != expected.size()) {
            failures += "\n" + name + ": read back " + std::to_string(actual.size()) + " words, expected " +
                        std::to_string(expected.size());
            // The word loop indexes actual by expected's length, so buffers of unequal size must
            // not reach it.
            continue;
        }
        // Counts the differing words and remembers the first. Expected {1, 2, 3, 4} against actual
        // {1, 9, 3, 7} gives first = 1 and differing = 2, reported as word 1 being 0x00000009,
        // expected 0x00000002, 2 of 4 words differing.
        std::size_t differing = 0;
        std::size_t first = 0;
        for (std::size_t w = 0; w < expected.size(); ++w) {
            if (actual[w] != expected[w]) {
                if (differing == 0) {
                    first = w;
                }
                ++differing;
            }
        }
        if (differing != 0) {
            // WordNames may be shorter than the buffer, so the index is checked before the name is
            // read.
            const bool named = first < input.WordNames.size() && !input.WordNames[first].empty();
            failures += "\n" + name + ": word " + std::to_string(first) + " is " + Word(actual[first]) +
                        ", expected " + Word(expected[first]) + (named ? " (" + input.WordNames[first] + ")" : "") +
                        " (" + std::to_string(differing) + " of " + std::to_string(expected.size()) +
                        " words differ)";
        }
    }
    if (!failures.empty()) {
        return testing::AssertionFailure() << "case \"" << executionCase.Name << "\":" << failures;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult CompareImages(const ExecutionCase& executionCase, const ExecutionOutput& output) {
    const std::vector<TextureInput>& images = executionCase.Inputs.Images;
    if (output.Images.size() != images.size()) {
        return Failure(executionCase, "the run read back " + std::to_string(output.Images.size()) +
                                          " images, the case has " + std::to_string(images.size()));
    }
    // The qualified name picks the overload taking the two image lists, which returns the failure
    // text, empty when all match.
    std::string failures = ::TestSupport::Vulkan::CompareImages(images, output.Images);
    if (!failures.empty()) {
        return testing::AssertionFailure() << "case \"" << executionCase.Name << "\":" << failures;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult RunModule(const ExecutionCase& executionCase, const std::filesystem::path& module,
                                   const std::filesystem::path& description) {
    return Guarded(executionCase, [&] { return RunFiles(executionCase, module, description); });
}

testing::AssertionResult RunTranslated(const ExecutionCase& executionCase, const std::string& translator) {
    return Guarded(executionCase, [&]() -> testing::AssertionResult {
        // Declared first so that it outlives the translator run and the reading of the results,
        // which lie under its path.
        ScratchDir scratch;
        std::string key = CaseKey(executionCase);
        std::filesystem::path codePath = scratch.Path() / (key + ".bin");
        WriteFile(codePath, std::string_view(reinterpret_cast<const char*>(executionCase.Code.data()),
                                             executionCase.Code.size()));
        nlohmann::json job = executionCase.Job;
        // CaseKey tolerates a job that is not an object, but the assignments below need one.
        if (!job.is_object()) {
            throw ArgumentException("The case's job is not a JSON object.");
        }
        // These overwrite the copy's own "key" and "code", so the translator reads the file just
        // written and names its results as expected below; "stage" is only filled in when absent.
        job["key"] = key;
        job["code"] = codePath.string();
        if (!job.contains("stage")) {
            job["stage"] = "cs";
        }
        std::filesystem::path jobsPath = scratch.Path() / "jobs.json";
        // The explicit array call guarantees a one-element list; plain braces around a single json
        // value can yield a copy of it instead.
        WriteFile(jobsPath, nlohmann::json::array({job}).dump(2));
        std::filesystem::path out = scratch.Path() / "out";

        ProcessResult run = RunProcess({translator, jobsPath.string(), out.string()});
        if (run.ExitCode != 0) {
            std::string report = run.Stderr + run.Stdout;
            while (!report.empty() && (report.back() == '\n' || report.back() == '\r')) {
                report.pop_back();
            }
            return Failure(executionCase, "translating with " + std::filesystem::path(translator).filename().string() +
                                              " failed (exit code " + std::to_string(run.ExitCode) + "):\n" + report);
        }
        return RunFiles(executionCase, out / (key + ".spv"), out / (key + ".res.json"));
    });
}

testing::AssertionResult RunTranslated(const ExecutionCase& executionCase) {
    return RunTranslated(executionCase, BrimcastExecutable());
}

namespace {

// A function-local static is built on first use, so tables can register from static initializers
// in other source files whatever order those run in.
std::vector<ExecutionCaseTable>& Tables() {
    static std::vector<ExecutionCaseTable> tables;
    return tables;
}

} // namespace

// Keeps the list sorted by family and free of duplicates: with "alu" and "tex" present, "mem" goes
// in at index 1. The family text is copied, so the caller's view need not outlive the call.
// Registering may move the entries, so references into the list do not survive it. The result is
// always true, which lets a global's initializer make the call.
bool RegisterExecutionCaseTable(std::string_view family, ExecutionCaseTableFunction cases) {
    if (cases == nullptr) {
        throw ArgumentException("The execution-case table \"" + std::string(family) + "\" has no function.");
    }
    std::vector<ExecutionCaseTable>& tables = Tables();
    auto place = std::lower_bound(tables.begin(), tables.end(), family,
                                  [](const ExecutionCaseTable& table, std::string_view name) { return table.Family < name; });
    if (place != tables.end() && place->Family == family) {
        throw ArgumentException("The execution-case family \"" + std::string(family) + "\" is registered twice.");
    }
    tables.insert(place, ExecutionCaseTable{std::string(family), cases});
    return true;
}

const std::vector<ExecutionCaseTable>& ExecutionCaseTables() { return Tables(); }

// Googletest accepts only letters, digits and underscores in these names and wants them unique
// within a suite, so case names must follow that.
std::string CaseName(const testing::TestParamInfo<ExecutionCase>& info) { return info.param.Name; }

// Googletest finds this by argument-dependent lookup; without it, a failing parameter would be
// printed as raw bytes.
void PrintTo(const ExecutionCase& executionCase, std::ostream* out) { *out << executionCase.Name; }

const std::string& BrimcastExecutable() {
    static const std::string path = BRIMCAST_EXECUTABLE;
    return path;
}

const std::string& ModuleStandInExecutable() {
    static const std::string path = BRIMCAST_MODULE_STAND_IN;
    return path;
}

const std::string& GlslTranslatorExecutable() {
    static const std::string path = BRIMCAST_GLSL_TRANSLATOR;
    return path;
}

} // namespace TestSupport::Vulkan
