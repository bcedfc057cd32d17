#include "support/Vulkan/HostObjects.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "support/Vulkan/ComputeDevice.h"

namespace TestSupport::Vulkan {

Cleanup::~Cleanup() {
    if (device_ != nullptr && device_->Abandoned()) {
        return;
    }
    for (auto action = actions_.rbegin(); action != actions_.rend(); ++action) {
        (*action)();
    }
}

HostBuffer MakeHostBuffer(ComputeDevice& device, Cleanup& cleanup, std::span<const uint8_t> contents,
                          VkBufferUsageFlags usage, VkDeviceSize minimumSize) {
    VkDevice vk = device.Device();
    HostBuffer result;
    result.Size = std::max<VkDeviceSize>(contents.size(), minimumSize);

    VkBufferCreateInfo bufferInfo{};
    bufferInfo.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bufferInfo.size = result.Size;
    bufferInfo.usage = usage;
    bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    CheckVulkan(vkCreateBuffer(vk, &bufferInfo, nullptr, &result.Buffer), "vkCreateBuffer");
    VkBuffer buffer = result.Buffer;
    cleanup.Add([vk, buffer] { vkDestroyBuffer(vk, buffer, nullptr); });

    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(vk, buffer, &requirements);
    VkMemoryAllocateInfo allocateInfo{};
    allocateInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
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
    std::memset(result.Mapped, 0, result.Size);
    if (!contents.empty()) {
        std::memcpy(result.Mapped, contents.data(), contents.size());
    }
    return result;
}

void StopOnValidationReport(ComputeDevice& device, std::string_view step) {
    if (device.HasValidationMessages()) {
        throw Tarnvale::Common::InvalidOperationException("The validation layer objects to " + std::string(step) +
                                                          ".");
    }
}

} // namespace TestSupport::Vulkan
