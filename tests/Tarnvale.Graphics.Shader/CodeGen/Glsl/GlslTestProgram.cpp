/*
 * Turns a hand-built program into GLSL text, picks that text apart for line checks and has the
 * external tools judge it. Generate supplies the whole text, which can go to MainBody for
 * statement comparisons and to Compile for validation. No state is shared between calls, since
 * Compile works in its own scratch directory.
 */
#include "GlslTestProgram.h"

#include <gtest/gtest.h>

#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/GlslGenerator.h"
#include "support/TestSupport.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl::Testing {

std::string Generate(TestProgram& program) {
    CodeGenParameters parameters = program.Parameters();
    return GlslGenerator::Generate(program.Info, parameters);
}

std::vector<std::string> MainBody(const std::string& text) {
    // The match is exact, including the CRLF line ends, so any other spacing or line ending around
    // the header is recorded as a test failure and gives an empty list.
    std::size_t start = text.find("void main()\r\n{\r\n");
    if (start == std::string::npos) {
        ADD_FAILURE() << "no main function in:\n" << text;
        return {};
    }
    std::vector<std::string> lines;
    std::size_t position = start + std::string("void main()\r\n{\r\n").size();
    while (position < text.size()) {
        std::size_t end = text.find("\r\n", position);
        if (end == std::string::npos) {
            break;
        }
        std::string line = text.substr(position, end - position);
        position = end + 2;
        // Only a brace in the first column ends the body. The closing brace of a nested block is
        // indented, so it stays in the list as an ordinary line.
        if (line == "}") {
            break;
        }
        lines.push_back(line);
    }
    return lines;
}

std::string Compile(const std::string& text, ShaderStage stage, TargetApi api) {
    // Indexed by the numeric value of the stage, so the order must follow the enumerators of
    // ShaderStage. glslangValidator takes the shader stage from the file extension.
    static const char* const Extensions[] = {"comp", "vert", "tesc", "tese", "geom", "frag"};
    TestSupport::ScratchDir scratch;
    std::filesystem::path source = scratch.Path() / (std::string("shader.") + Extensions[static_cast<int>(stage)]);
    std::filesystem::path module = scratch.Path() / "shader.spv";
    TestSupport::WriteFile(source, text);
    std::vector<std::string> argv{TestSupport::RequireTool("glslangValidator")};
    if (api == TargetApi::Vulkan) {
        argv.insert(argv.end(), {"-V", "--target-env", "vulkan1.1", "-o", module.string()});
    }
    argv.push_back(source.string());
    TestSupport::ProcessResult run = TestSupport::RunProcess(argv);
    if (run.ExitCode != 0) {
        return run.Stdout + run.Stderr + "\n--- text ---\n" + text;
    }
    if (api == TargetApi::Vulkan) {
        std::string bytes = TestSupport::ReadFile(module);
        std::string report =
            TestSupport::ValidateSpirv(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        if (!report.empty()) {
            return report + "\n--- text ---\n" + text;
        }
    }
    return {};
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl::Testing
