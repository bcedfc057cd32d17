// brimcast_large_shader <folder> <instructions>...: writes one large generated
// compute shader per size (support/Maxwell/LargeShader.h) as "cs_large_<n>.bin"
// and a jobs.json naming them, for running brimcast over it from that folder.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "support/Maxwell/LargeShader.h"
#include "support/Maxwell/MaxwellAssembler.h"

namespace {

// Turns each size on the command line into an assembled compute shader on disk and an entry in a
// job list. The list grows as text in the loop and is written after the last shader, so a failure
// on the way writes no jobs.json. Failures reach main as exceptions, which it prints before
// returning 1; wrong usage returns 2.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: brimcast_large_shader <folder> <instructions>...\n";
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        std::string jobs = "[\n";
        for (int i = 2; i < argc; ++i) {
            // std::stoul throws on text that does not start with a number, which ends the run with
            // code 1. The key is built from the parsed value, so "0100" gives cs_large_100.
            const unsigned long count = std::stoul(argv[i]);
            const std::string key = "cs_large_" + std::to_string(count);
            const TestSupport::Maxwell::Program program =
                TestSupport::Maxwell::Assemble(TestSupport::Maxwell::LargeComputeShaderSource(
                    static_cast<uint32_t>(count)));
            WriteBytes(folder / (key + ".bin"), program.Bytes());
            jobs += "  {\"code\": \"" + key + ".bin\", \"key\": \"" + key +
                    "\", \"local\": [64, 1, 1], \"shared\": " +
                    std::to_string(TestSupport::Maxwell::LargeShaderSharedMemorySize) + ", \"stage\": \"cs\"}";
            // JSON allows no comma after the last element: with argc 4, i = 2 adds one and i = 3
            // does not.
            jobs += i + 1 < argc ? ",\n" : "\n";
        }
        jobs += "]\n";
        std::ofstream file(folder / "jobs.json");
        file << jobs;
        if (!file) {
            throw std::runtime_error("cannot write jobs.json");
        }
    } catch (const std::exception& error) {
        std::cerr << "brimcast_large_shader: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
