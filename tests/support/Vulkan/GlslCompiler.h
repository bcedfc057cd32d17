#pragma once
// Compiles GLSL shaders to SPIR-V 1.3 for Vulkan 1.1 with glslangValidator,
// for tests that need a module the translator did not make.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace TestSupport::Vulkan {

// Compiles `source` (its stage from the file extension: .comp, .vert, ...)
// into `output` and returns the module's bytes. A missing glslangValidator
// fails the calling test; a compile error throws with the compiler's output.
std::vector<uint8_t> CompileGlsl(const std::filesystem::path& source, const std::filesystem::path& output);

} // namespace TestSupport::Vulkan
