#pragma once
// Reading the instructions that the generators emit, for the instruction
// generator tests: a line of the disassembly is rendered with every id shown
// as what it stands for, so a test can say
//
//     EXPECT_EQ(Op(module, "OpFAdd"), "OpFAdd float 1.5 2.5");
//
// Types read as in ModuleText::Describe ("float", "int32", "Uniform*float"),
// constants as their value, variables as their pointer type, and every
// other result as the opcode that made it ("OpLoad").

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "SpirvTestProgram.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Testing {

// The line without its result id, each id operand described.
inline std::string Render(const ModuleText& module, std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ') {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    std::size_t first = words.size() > 1 && words[1] == "=" ? 2 : 0;
    std::string text;
    for (std::size_t i = first; i < words.size(); ++i) {
        std::string part = words[i];
        if (i > first && part.starts_with("%")) {
            part = module.Describe(static_cast<uint32_t>(std::stoul(part.substr(1))));
        }
        text += (text.empty() ? "" : " ") + part;
    }
    return text;
}

// The raw lines of the n-th function with that opcode, in order.
inline std::vector<std::string> RawOps(const ModuleText& module, std::string_view opcode, int function = 0) {
    std::vector<std::string> found;
    for (const std::string& line : module.Function(function)) {
        const std::size_t at = line.find(opcode);
        if (at == std::string::npos) {
            continue;
        }
        const std::size_t end = at + opcode.size();
        const bool starts = at == 0 || (at >= 2 && line.compare(at - 2, 2, "= ") == 0);
        if (starts && (end == line.size() || line[end] == ' ')) {
            found.push_back(line);
        }
    }
    return found;
}

// The rendered lines of the n-th function with that opcode, in order.
inline std::vector<std::string> Ops(const ModuleText& module, std::string_view opcode, int function = 0) {
    std::vector<std::string> rendered;
    for (const std::string& line : RawOps(module, opcode, function)) {
        rendered.push_back(Render(module, line));
    }
    return rendered;
}

// The one rendered line of the first function with that opcode; a test
// failure and empty text when there is none or more than one.
inline std::string Op(const ModuleText& module, std::string_view opcode) {
    const std::vector<std::string> found = Ops(module, opcode);
    EXPECT_EQ(found.size(), 1u) << "lines with " << opcode << ":\n" << module.Text();
    return found.size() == 1 ? found.front() : std::string();
}

// The opcodes of the first function's body, from its first label on, without
// labels and local variables: the order of the generated code.
inline std::vector<std::string> BodyOpcodes(const ModuleText& module, int function = 0) {
    std::vector<std::string> opcodes;
    for (const std::string& line : module.Function(function)) {
        const std::size_t equals = line.find(" = ");
        std::string rest = equals == std::string::npos ? line : line.substr(equals + 3);
        std::string opcode = rest.substr(0, rest.find(' '));
        if (opcode == "OpFunction" || opcode == "OpFunctionParameter" || opcode == "OpLabel" ||
            opcode == "OpVariable" || opcode == "OpFunctionEnd") {
            continue;
        }
        opcodes.push_back(opcode);
    }
    return opcodes;
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Testing
