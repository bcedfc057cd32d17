// Build-time generator: reads the SPIR-V core grammar and writes the table of
// opcode names that the module builder's debug text uses, one
// `{opcode, "OpName"},` row per opcode in ascending order. Where the grammar
// gives several names for one opcode (an extension's alias of a core
// instruction) the first one listed wins.
//
// Usage: SpvOpNamesGenerator <spirv.core.grammar.json> <output file>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "SpvOpNamesGenerator")
                  << " <spirv.core.grammar.json> <output file>\n";
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::map<std::uint32_t, std::string> names;
    try {
        nlohmann::json grammar = nlohmann::json::parse(input);
        for (const auto& instruction : grammar.at("instructions")) {
            auto opcode = instruction.at("opcode").get<std::uint32_t>();
            names.emplace(opcode, instruction.at("opname").get<std::string>());
        }
    } catch (const std::exception& error) {
        std::cerr << argv[1] << ": " << error.what() << "\n";
        return 1;
    }
    if (names.empty()) {
        std::cerr << argv[1] << ": no instructions\n";
        return 1;
    }

    std::ostringstream text;
    text << "// Generated at build time from spirv.core.grammar.json. Do not edit.\n";
    for (const auto& [opcode, name] : names) {
        text << "{" << opcode << "u, \"" << name << "\"},\n";
    }

    // Written through a temporary file so that an interrupted build never
    // leaves a truncated table behind.
    std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
        output << text.str();
        if (!output) {
            std::cerr << "cannot write " << temporary << "\n";
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::cerr << "cannot rename " << temporary << " to " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
