// The numbers the GLSL generator prints, read by a real compiler: the number
// shader of support/Glsl/NumberShader.h, compiled by glslangValidator and run
// on lavapipe, must store every pattern unchanged (tests/OpenGL runs it on
// llvmpipe).

#include <gtest/gtest.h>

#include <cstring>

#include "support/Glsl/NumberShader.h"
#include "support/TestSupport.h"
#include "support/Vulkan/ComputeHost.h"

namespace TestSupport::Vulkan {
namespace {

namespace Shader = Tarnvale::Graphics::Shader;

TEST(GlslNumbers, ReadBackToTheSameBitsOnLavapipe) {
    const std::vector<uint32_t> patterns = Glsl::NumberPatterns();
    const std::string text = Glsl::NumberShader(patterns, Shader::TargetApi::Vulkan);
    ScratchDir scratch;
    WriteFile(scratch.Path() / "numbers.comp", text);
    const std::string source = (scratch.Path() / "numbers.comp").string();
    const std::string module = (scratch.Path() / "numbers.spv").string();
    ProcessResult run =
        RunProcess({RequireTool("glslangValidator"), "-V", "--target-env", "vulkan1.1", "-o", module, source});
    ASSERT_EQ(run.ExitCode, 0) << run.Stdout << run.Stderr;
    std::string bytes = ReadFile(module);
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    Glsl::ExpectEveryPattern(patterns, Execute(words, Glsl::NumberDescription(), Glsl::NumberInputs(patterns.size())));
}

} // namespace
} // namespace TestSupport::Vulkan
