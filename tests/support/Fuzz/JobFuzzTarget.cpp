// The libFuzzer target over a whole job: its JSON text and its code bytes go
// through brimcast's own translation of one job (SwshDezuv::Translate), as a
// jobs file entry would.
//
// Input: the job's JSON text, a NUL byte, then the code bytes (without a NUL
// the whole input is the JSON text and the code is empty). The members "key"
// and "code" are put in front of the job's own, naming a code file that holds
// the code bytes; a job that repeats them fails as such a job does in a batch.
//
// Findings (the process aborts): an error that is none of the system's error
// kinds, a success whose module SPIRV-Tools refuses (target environment
// Vulkan 1.1, as spirv-val is run) or whose result file is no JSON object,
// and whatever AddressSanitizer and UndefinedBehaviorSanitizer report.

#include <spirv-tools/libspirv.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "tool/Json/JsonNode.h"
#include "tool/Translate.h"

namespace {

struct Paths {
    std::filesystem::path Folder;
    std::filesystem::path Code;
    std::filesystem::path Output;
};

// A folder of this process's own, in memory where the system has one.
const Paths& Folders() {
    static const Paths paths = [] {
        std::error_code error;
        std::filesystem::path base = std::filesystem::exists("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                                                : std::filesystem::temp_directory_path();
        Paths made;
        made.Folder = base / ("brimcast-job-fuzzer-" + std::to_string(getpid()));
        std::filesystem::create_directories(made.Folder);
        made.Code = made.Folder / "code.bin";
        made.Output = made.Folder / "out";
        std::filesystem::create_directories(made.Output);
        return made;
    }();
    return paths;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

[[noreturn]] void Finding(const std::string& what) {
    std::fprintf(stderr, "brimcast_job_fuzzer finding: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// The job's text with "key" and "code" put first; empty when the text is no
// object.
std::string WithKeyAndCode(std::string_view text, const std::filesystem::path& code) {
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' ||
                                   text[start] == '\r')) {
        ++start;
    }
    if (start == text.size() || text[start] != '{') {
        return {};
    }
    std::size_t next = start + 1;
    while (next < text.size() && (text[next] == ' ' || text[next] == '\t' || text[next] == '\n' ||
                                  text[next] == '\r')) {
        ++next;
    }
    const bool empty = next < text.size() && text[next] == '}';
    std::string job = "{\"key\":\"job\",\"code\":\"" + code.string() + "\"";
    if (!empty) {
        job += ',';
    }
    job.append(text.substr(start + 1));
    return job;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view text = input.substr(0, split);
    const std::string_view code = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    const Paths& paths = Folders();
    // Made again if something removed them while the fuzzer runs: without
    // them every job would fail on its first write and only the error paths
    // would be tried, unnoticed.
    std::error_code madeError;
    std::filesystem::create_directories(paths.Output, madeError);
    if (madeError) {
        std::fprintf(stderr, "brimcast_job_fuzzer: cannot make %s: %s\n", paths.Output.c_str(),
                     madeError.message().c_str());
        std::abort();
    }
    {
        std::ofstream stream(paths.Code, std::ios::binary | std::ios::trunc);
        stream.write(code.data(), static_cast<std::streamsize>(code.size()));
    }
    const std::string jobText = WithKeyAndCode(text, paths.Code);
    if (jobText.empty()) {
        return 0;
    }

    std::optional<std::string> error;
    try {
        const SwshDezuv::Json::JsonDocument document(jobText);
        error = SwshDezuv::Translate(document.Root(), paths.Output);
    } catch (const Tarnvale::Common::Exception&) {
        // Text that is no JSON, and a job whose key cannot be read: a batch
        // stops on these, by design.
        return -1;
    } catch (const std::exception& other) {
        Finding(std::string("an error outside the system's kinds: ") + other.what());
    }
    if (error.has_value()) {
        if (error->empty() || error->find(": ") == std::string::npos) {
            Finding("an error text without kind: " + *error);
        }
        return 0;
    }

    const std::string module = ReadAll(paths.Output / "job.spv");
    if (module.size() % 4 != 0) {
        Finding("a module of " + std::to_string(module.size()) + " bytes");
    }
    std::vector<uint32_t> words(module.size() / 4);
    std::memcpy(words.data(), module.data(), words.size() * 4);
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_1);
    std::string diagnostics;
    tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* message) {
        diagnostics += message;
        diagnostics += '\n';
    });
    if (!tools.Validate(words)) {
        Finding("the module is invalid: " + diagnostics);
    }
    try {
        const SwshDezuv::Json::JsonDocument result(ReadAll(paths.Output / "job.res.json"));
        if (!result.Root().IsObject()) {
            Finding("the result file is no object");
        }
    } catch (const Tarnvale::Common::Exception& failure) {
        Finding(std::string("the result file is no JSON: ") + failure.what());
    }
    return 0;
}
