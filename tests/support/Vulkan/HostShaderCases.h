#pragma once
// The hosts' own proofs: compute shaders written by hand in GLSL for Vulkan
// (tests/Execution/Shaders/<Module>.comp), each with a hand-written result
// file (<Module>.res.json), and the case each must pass: storage-buffer
// reads and writes, constant-buffer reads, the support buffer, the
// storage-buffer addresses the host writes into constant buffer 0, shared
// memory with a barrier, atomics and thread ids, textures of every kind with
// their samplers, and storage images and texel buffers read back after the
// run. Without its descriptor-set qualifiers a shader is the same shader for
// OpenGL.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/Vulkan/ExecutionCase.h"

namespace TestSupport::Vulkan {

struct HostShaderCase {
    std::string Module; // Shaders/<Module>.comp and <Module>.res.json
    ExecutionCase Case;
};

// Its case's name, as test names show it.
std::ostream& operator<<(std::ostream& out, const HostShaderCase& shaderCase);

std::vector<HostShaderCase> HostShaderCases();

// tests/Execution/Shaders of the source tree.
std::filesystem::path HostShaderDir();

} // namespace TestSupport::Vulkan
