// The numbers the GLSL generator prints, read by llvmpipe's OpenGL compiler:
// the number shader of support/Glsl/NumberShader.h must store every pattern
// unchanged (tests/Execution runs it on lavapipe).

#include <gtest/gtest.h>

#include "support/Glsl/NumberShader.h"
#include "support/OpenGL/GlComputeHost.h"

namespace TestSupport::OpenGL {
namespace {

TEST(GlslNumbers, ReadBackToTheSameBitsOnLlvmpipe) {
    const std::vector<uint32_t> patterns = Glsl::NumberPatterns();
    const std::string text = Glsl::NumberShader(patterns, Tarnvale::Graphics::Shader::TargetApi::OpenGL);
    Glsl::ExpectEveryPattern(patterns, Execute(text, Glsl::NumberDescription(), Glsl::NumberInputs(patterns.size())));
}

} // namespace
} // namespace TestSupport::OpenGL
