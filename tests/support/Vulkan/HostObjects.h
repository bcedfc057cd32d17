#pragma once
// What the Vulkan test hosts share for the objects of one run: destroying
// them in reverse order, host-visible buffers, and stopping at the first
// validation-layer report.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport::Vulkan {

class ComputeDevice;

// Runs its actions in reverse order of adding them, unless the device was
// abandoned with work still running on it (then nothing may be destroyed).
class Cleanup {
public:
    explicit Cleanup(const ComputeDevice* device = nullptr) : device_(device) {}
    explicit Cleanup(const ComputeDevice& device) : device_(&device) {}
    Cleanup(const Cleanup&) = delete;
    Cleanup& operator=(const Cleanup&) = delete;
    ~Cleanup();
    void Add(std::function<void()> action) { actions_.push_back(std::move(action)); }

private:
    const ComputeDevice* device_;
    std::vector<std::function<void()>> actions_;
};

// A buffer in host-visible coherent memory, mapped for as long as it lives.
struct HostBuffer {
    VkBuffer Buffer = VK_NULL_HANDLE;
    uint8_t* Mapped = nullptr;
    VkDeviceSize Size = 0;
};

// A buffer of at least `minimumSize` bytes holding `contents`, the rest 0;
// `cleanup` destroys it.
HostBuffer MakeHostBuffer(ComputeDevice& device, Cleanup& cleanup, std::span<const uint8_t> contents,
                          VkBufferUsageFlags usage, VkDeviceSize minimumSize = 0);

struct ComputePipeline {
    VkPipelineLayout Layout = VK_NULL_HANDLE;
    VkPipeline Pipeline = VK_NULL_HANDLE;
};

// The pipeline layout of `setLayouts` and the compute pipeline of the
// module's entry point `entryName` in it, stopping at the layer's first
// report; `cleanup` destroys both and the shader module made on the way.
ComputePipeline MakeComputePipeline(ComputeDevice& device, Cleanup& cleanup, std::span<const uint32_t> module,
                                    const std::string& entryName, std::span<const VkDescriptorSetLayout> setLayouts);

// Raises InvalidOperationException when the validation layer has reported
// anything; `step` names what it objects to.
void StopOnValidationReport(ComputeDevice& device, std::string_view step);

} // namespace TestSupport::Vulkan
