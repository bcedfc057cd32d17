/*
 * Creates the Vulkan objects a test run needs and queues their destruction. The Make functions add
 * their destroying actions to a Cleanup owned by the caller, so that Cleanup must outlive every
 * use of the returned handles and must itself end before the VkDevice does. Return codes go
 * through CheckVulkan, while complaints of the validation layer are picked up separately by
 * StopOnValidationReport.
 */
#include "support/Vulkan/HostObjects.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "support/Vulkan/ComputeDevice.h"

namespace TestSupport::Vulkan {

Cleanup::~Cleanup() {
    // A Cleanup built without a device has nothing to ask, so it runs its actions in every case.
    if (device_ != nullptr && device_->Abandoned()) {
        return;
    }
    // Later actions depend on earlier objects: a buffer's are added as destroy, free, unmap and so
    // run as unmap, free, destroy.
    for (auto action = actions_.rbegin(); action != actions_.rend(); ++action) {
        (*action)();
    }
}

HostBuffer MakeHostBuffer(ComputeDevice& device, Cleanup& cleanup, std::span<const uint8_t> contents,
                          VkBufferUsageFlags usage, VkDeviceSize minimumSize) {
    VkDevice vk = device.Device();
    HostBuffer result;
    // Vulkan forbids buffers of size 0, so empty contents need a minimumSize above 0. With 12
    // bytes of contents and a minimum of 64, the buffer gets 64 bytes and the last 52 stay zero.
    result.Size = std::max<VkDeviceSize>(contents.size(), minimumSize);

    VkBufferCreateInfo bufferInfo{};
    bufferInfo.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bufferInfo.size = result.Size;
    bufferInfo.usage = usage;
    bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    CheckVulkan(vkCreateBuffer(vk, &bufferInfo, nullptr, &result.Buffer), "vkCreateBuffer");
    // The action runs after this function has returned, so it captures a copy of the handle and
    // not a reference to the local result.
    VkBuffer buffer = result.Buffer;
    cleanup.Add([vk, buffer] { vkDestroyBuffer(vk, buffer, nullptr); });

    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(vk, buffer, &requirements);
    VkMemoryAllocateInfo allocateInfo{};
    allocateInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    // The required size can be larger than result.Size, and memoryTypeBits limits which memory
    // types may back this buffer.
    allocateInfo.allocationSize = requirements.size;
    allocateInfo.memoryTypeIndex = device.HostVisibleMemoryType(requirements.memoryTypeBits);
    VkDeviceMemory memory = VK_NULL_HANDLE;
    CheckVulkan(vkAllocateMemory(vk, &allocateInfo, nullptr, &memory), "vkAllocateMemory");
    cleanup.Add([vk, memory] { vkFreeMemory(vk, memory, nullptr); });
    CheckVulkan(vkBindBufferMemory(vk, buffer, memory, 0), "vkBindBufferMemory");

    void* mapped = nullptr;
    CheckVulkan(vkMapMemory(vk, memory, 0, VK_WHOLE_SIZE, 0, &mapped), "vkMapMemory");
    cleanup.Add([vk, memory] { vkUnmapMemory(vk, memory); });
    result.Mapped = static_cast<uint8_t*>(mapped);
    // Newly allocated memory has undefined contents, so the whole buffer is cleared before the
    // copy covers its front.
    std::memset(result.Mapped, 0, result.Size);
    if (!contents.empty()) {
        std::memcpy(result.Mapped, contents.data(), contents.size());
    }
    return result;
}

ComputePipeline MakeComputePipeline(ComputeDevice& device, Cleanup& cleanup, std::span<const uint32_t> module,
                                    const std::string& entryName, std::span<const VkDescriptorSetLayout> setLayouts) {
    VkDevice vk = device.Device();
    ComputePipeline result;

    VkPipelineLayoutCreateInfo pipelineLayoutInfo{};
    pipelineLayoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    pipelineLayoutInfo.setLayoutCount = static_cast<uint32_t>(setLayouts.size());
    pipelineLayoutInfo.pSetLayouts = setLayouts.data();
    CheckVulkan(vkCreatePipelineLayout(vk, &pipelineLayoutInfo, nullptr, &result.Layout), "vkCreatePipelineLayout");
    VkPipelineLayout pipelineLayout = result.Layout;
    cleanup.Add([vk, pipelineLayout] { vkDestroyPipelineLayout(vk, pipelineLayout, nullptr); });

    VkShaderModuleCreateInfo moduleInfo{};
    moduleInfo.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // codeSize counts bytes, while the span counts 32-bit words.
    moduleInfo.codeSize = module.size() * sizeof(uint32_t);
    moduleInfo.pCode = module.data();
    VkShaderModule shaderModule = VK_NULL_HANDLE;
    CheckVulkan(vkCreateShaderModule(vk, &moduleInfo, nullptr, &shaderModule), "vkCreateShaderModule");
    // A report from the layer does not change the call's return code, so success alone is not
    // enough to go on.
    StopOnValidationReport(device, "vkCreateShaderModule");
    cleanup.Add([vk, shaderModule] { vkDestroyShaderModule(vk, shaderModule, nullptr); });

    VkComputePipelineCreateInfo pipelineInfo{};
    pipelineInfo.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    pipelineInfo.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    pipelineInfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    pipelineInfo.stage.module = shaderModule;
    pipelineInfo.stage.pName = entryName.c_str();
    pipelineInfo.layout = pipelineLayout;
    CheckVulkan(vkCreateComputePipelines(vk, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &result.Pipeline),
                "vkCreateComputePipelines");
    StopOnValidationReport(device, "vkCreateComputePipelines");
    VkPipeline pipeline = result.Pipeline;
    cleanup.Add([vk, pipeline] { vkDestroyPipeline(vk, pipeline, nullptr); });
    return result;
}

void StopOnValidationReport(ComputeDevice& device, std::string_view step) {
    // This asks whether the device holds a message, not which call caused it, so callers check
    // straight after a step for its name to fit.
    if (device.HasValidationMessages()) {
        throw Tarnvale::Common::InvalidOperationException("The validation layer objects to " + std::string(step) +
                                                          ".");
    }
}

} // namespace TestSupport::Vulkan
