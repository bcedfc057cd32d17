#pragma once
// Runs one compute module whose buffers and texel buffers sit at sets and
// bindings the caller names, rather than in set 0 as a result file lays them
// out: the road of a vertex or geometry shader translated as a compute
// shader, whose vertex-info buffer, output buffers and vertex-buffer
// textures are at the translator's reserved bindings of sets 0, 1 and 2.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/Vulkan/ComputeHost.h"

namespace TestSupport::Vulkan {

struct SetBindingBuffer {
    int32_t Set = 0;
    int32_t Binding = 0;
    // A storage buffer (read back after the run) or a uniform buffer.
    bool Storage = false;
    std::vector<uint32_t> Words{};
};

// A uniform texel buffer: Words viewed with Format.
struct SetBindingTexelBuffer {
    int32_t Set = 0;
    int32_t Binding = 0;
    VkFormat Format = VK_FORMAT_R32_SFLOAT;
    std::vector<uint32_t> Words{};
};

struct SetBindingInputs {
    std::vector<SetBindingBuffer> Buffers{};
    std::vector<SetBindingTexelBuffer> TexelBuffers{};
    DispatchGrid Grid{};
    // Validation reports containing one of these are dropped (see
    // ComputeDevice::ExcuseReports).
    std::vector<std::string> Excused{};
};

// Runs the module once; the result holds the words of every Buffers entry
// after the run, in the inputs' order. Every set from 0 to the highest named
// one is bound; a set nothing names is empty. Errors are as for Execute.
std::vector<std::vector<uint32_t>> ExecuteAtBindings(std::span<const uint32_t> module,
                                                     const SetBindingInputs& inputs);

} // namespace TestSupport::Vulkan
