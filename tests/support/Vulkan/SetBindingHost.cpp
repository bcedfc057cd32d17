/*
 * Runs one compute dispatch of a module with buffers bound at the sets and bindings the caller
 * names, and returns the words of the buffers afterwards. ExecuteAtBindings wraps Run: it sets the
 * excused reports on the device, runs, clears them again and turns any remaining validation report
 * into a failure. Run collects the resources into a list of slots, and the set layouts, pool sizes
 * and descriptor writes are all derived from that list, so they agree with one another. The list
 * must be complete before the layouts are made and must not change once the writes point into it.
 */
#include "support/Vulkan/SetBindingHost.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "Tarnvale.Common/Exceptions.h"
#include "support/Vulkan/ComputeDevice.h"
#include "support/Vulkan/HostObjects.h"
#include "support/Vulkan/SpirvModule.h"

namespace TestSupport::Vulkan {

namespace {

using Tarnvale::Common::ArgumentException;
using Tarnvale::Common::Exception;
using Tarnvale::Common::InvalidOperationException;

// 20 seconds, in the nanoseconds vkWaitForFences expects.
constexpr uint64_t DispatchTimeoutNs = 20'000'000'000ull;

// Vulkan has no empty buffers: an empty one gets 16 bytes of zeros.
HostBuffer MakeBuffer(ComputeDevice& device, Cleanup& cleanup, const std::vector<uint32_t>& words,
                      VkBufferUsageFlags usage) {
    // A view of the caller's words as bytes: three words give 12 bytes, which is below the minimum
    // size asked for in the next line.
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(words.data()), words.size() * sizeof(uint32_t));
    return MakeHostBuffer(device, cleanup, bytes, usage, /*minimumSize=*/16);
}

std::string Where(int32_t set, int32_t binding) {
    return "set " + std::to_string(set) + ", binding " + std::to_string(binding);
}

std::vector<std::vector<uint32_t>> Run(ComputeDevice& device, std::span<const uint32_t> module,
                                       const SetBindingInputs& inputs) {
    ComputeEntryPoint entry = FindComputeEntryPoint(module, "the module");
    VkDevice vk = device.Device();
    // Each handle made below is registered here right after its creation has been checked, before
    // a later step can throw.
    Cleanup cleanup(device);

    // One layout binding per buffer and texel buffer, grouped by set.
    struct Slot {
        int32_t Set;
        VkDescriptorSetLayoutBinding Layout;
        // One of Buffer and View is filled in, depending on the descriptor type; the descriptor
        // writes pick the matching one.
        VkDescriptorBufferInfo Buffer;
        VkBufferView View;
    };
    std::vector<Slot> slots;
    int32_t sets = 0;
    // Refuses negative numbers and a place already taken, then appends the slot. The reference
    // returned points into the vector and may dangle after the next call, so callers fill in the
    // slot at once.
    auto add = [&](int32_t set, int32_t binding, VkDescriptorType type) -> Slot& {
        if (set < 0 || binding < 0) {
            throw ArgumentException("A binding at " + Where(set, binding) + " cannot be bound.");
        }
        for (const Slot& slot : slots) {
            if (slot.Set == set && slot.Layout.binding == static_cast<uint32_t>(binding)) {
                throw ArgumentException("Two resources are bound at " + Where(set, binding) + ".");
            }
        }
        // Tracks the highest set number plus one. Resources in sets 0 and 2 give 3, and set 1 then
        // gets a layout without bindings.
        sets = std::max(sets, set + 1);
        Slot slot{set, {}, {}, VK_NULL_HANDLE};
        slot.Layout.binding = static_cast<uint32_t>(binding);
        slot.Layout.descriptorType = type;
        slot.Layout.descriptorCount = 1;
        slot.Layout.stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
        slots.push_back(slot);
        return slots.back();
    };

    // Runs parallel to inputs.Buffers, which the read-back at the end relies on; texel buffers are
    // therefore not added to it.
    std::vector<HostBuffer> buffers;
    for (const SetBindingBuffer& input : inputs.Buffers) {
        const VkBufferUsageFlags usage =
            input.Storage ? VK_BUFFER_USAGE_STORAGE_BUFFER_BIT : VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
        buffers.push_back(MakeBuffer(device, cleanup, input.Words, usage));
        Slot& slot = add(input.Set, input.Binding,
                         input.Storage ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
        // The whole range includes the padding of an empty input, so the shader sees its 16 bytes.
        slot.Buffer = {buffers.back().Buffer, 0, VK_WHOLE_SIZE};
    }
    for (const SetBindingTexelBuffer& input : inputs.TexelBuffers) {
        // Support for texel buffers varies by format, so it is queried first and a lack of it
        // fails with a message that names the format.
        VkFormatProperties properties{};
        vkGetPhysicalDeviceFormatProperties(device.PhysicalDevice(), input.Format, &properties);
        if ((properties.bufferFeatures & VK_FORMAT_FEATURE_UNIFORM_TEXEL_BUFFER_BIT) == 0) {
            throw InvalidOperationException("The device cannot read format " + std::to_string(input.Format) +
                                            " from a texel buffer.");
        }
        HostBuffer buffer = MakeBuffer(device, cleanup, input.Words, VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT);
        VkBufferViewCreateInfo viewInfo{};
        viewInfo.sType = VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO;
        viewInfo.buffer = buffer.Buffer;
        viewInfo.format = input.Format;
        viewInfo.offset = 0;
        viewInfo.range = VK_WHOLE_SIZE;
        VkBufferView view = VK_NULL_HANDLE;
        CheckVulkan(vkCreateBufferView(vk, &viewInfo, nullptr, &view), "vkCreateBufferView");
        cleanup.Add([vk, view] { vkDestroyBufferView(vk, view, nullptr); });
        Slot& slot = add(input.Set, input.Binding, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER);
        slot.View = view;
    }
    StopOnValidationReport(device, "creating the buffers");

    // The index in this vector is the set number. Sets that nothing is bound in must keep their
    // place, or the later ones would shift down.
    std::vector<VkDescriptorSetLayout> layouts;
    for (int32_t set = 0; set < sets; ++set) {
        std::vector<VkDescriptorSetLayoutBinding> bindings;
        for (const Slot& slot : slots) {
            if (slot.Set == set) {
                bindings.push_back(slot.Layout);
            }
        }
        VkDescriptorSetLayoutCreateInfo layoutInfo{};
        layoutInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
        layoutInfo.bindingCount = static_cast<uint32_t>(bindings.size());
        layoutInfo.pBindings = bindings.data();
        VkDescriptorSetLayout layout = VK_NULL_HANDLE;
        CheckVulkan(vkCreateDescriptorSetLayout(vk, &layoutInfo, nullptr, &layout), "vkCreateDescriptorSetLayout");
        cleanup.Add([vk, layout] { vkDestroyDescriptorSetLayout(vk, layout, nullptr); });
        layouts.push_back(layout);
    }

    const ComputePipeline made =
        MakeComputePipeline(device, cleanup, module, entry.Name, layouts);
    VkPipelineLayout pipelineLayout = made.Layout;
    VkPipeline pipeline = made.Pipeline;

    // Entries of the same type add up in Vulkan, so one entry of count 1 per slot reserves exactly
    // what the sets need without any grouping.
    std::vector<VkDescriptorPoolSize> poolSizes;
    for (const Slot& slot : slots) {
        poolSizes.push_back({slot.Layout.descriptorType, 1});
    }
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    // Vulkan requires maxSets to be above zero, which matters for a module run without any
    // resources.
    poolInfo.maxSets = static_cast<uint32_t>(std::max<std::size_t>(layouts.size(), 1));
    poolInfo.poolSizeCount = static_cast<uint32_t>(poolSizes.size());
    poolInfo.pPoolSizes = poolSizes.data();
    VkDescriptorPool pool = VK_NULL_HANDLE;
    CheckVulkan(vkCreateDescriptorPool(vk, &poolInfo, nullptr, &pool), "vkCreateDescriptorPool");
    cleanup.Add([vk, pool] { vkDestroyDescriptorPool(vk, pool, nullptr); });

    // The sets are not freed one by one; they go when the pool is destroyed.
    std::vector<VkDescriptorSet> descriptorSets(layouts.size(), VK_NULL_HANDLE);
    if (!layouts.empty()) {
        VkDescriptorSetAllocateInfo setInfo{};
        setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        setInfo.descriptorPool = pool;
        setInfo.descriptorSetCount = static_cast<uint32_t>(layouts.size());
        setInfo.pSetLayouts = layouts.data();
        CheckVulkan(vkAllocateDescriptorSets(vk, &setInfo, descriptorSets.data()), "vkAllocateDescriptorSets");
    }
    std::vector<VkWriteDescriptorSet> writes;
    for (const Slot& slot : slots) {
        VkWriteDescriptorSet write{};
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        // In range because the number of layouts is the highest set number plus one.
        write.dstSet = descriptorSets[static_cast<std::size_t>(slot.Set)];
        write.dstBinding = slot.Layout.binding;
        write.descriptorCount = 1;
        write.descriptorType = slot.Layout.descriptorType;
        if (slot.Layout.descriptorType == VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER) {
            // These pointers lead into the elements of slots, hence the loop by reference; a copy
            // of the slot would be gone before vkUpdateDescriptorSets reads it.
            write.pTexelBufferView = &slot.View;
        } else {
            write.pBufferInfo = &slot.Buffer;
        }
        writes.push_back(write);
    }
    vkUpdateDescriptorSets(vk, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);
    StopOnValidationReport(device, "vkUpdateDescriptorSets");

    VkCommandPoolCreateInfo commandPoolInfo{};
    commandPoolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    commandPoolInfo.queueFamilyIndex = device.QueueFamily();
    VkCommandPool commandPool = VK_NULL_HANDLE;
    CheckVulkan(vkCreateCommandPool(vk, &commandPoolInfo, nullptr, &commandPool), "vkCreateCommandPool");
    cleanup.Add([vk, commandPool] { vkDestroyCommandPool(vk, commandPool, nullptr); });
    VkCommandBufferAllocateInfo commandInfo{};
    commandInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    commandInfo.commandPool = commandPool;
    commandInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    commandInfo.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    // Has no cleanup of its own, as destroying the command pool frees it.
    CheckVulkan(vkAllocateCommandBuffers(vk, &commandInfo, &commands), "vkAllocateCommandBuffers");

    VkCommandBufferBeginInfo beginInfo{};
    beginInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    CheckVulkan(vkBeginCommandBuffer(commands, &beginInfo), "vkBeginCommandBuffer");
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
    // Vulkan does not allow binding zero sets. Otherwise binding starts at set 0, so the element
    // at index i becomes set i.
    if (!descriptorSets.empty()) {
        vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipelineLayout, 0,
                                static_cast<uint32_t>(descriptorSets.size()), descriptorSets.data(), 0, nullptr);
    }
    vkCmdDispatch(commands, inputs.Grid.X, inputs.Grid.Y, inputs.Grid.Z);
    // Waiting on the fence shows that the dispatch has finished but does not by itself make its
    // writes visible to the host; without this barrier the mapped memory could still show old
    // contents.
    VkMemoryBarrier toHost{};
    toHost.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    toHost.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT;
    toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &toHost,
                         0, nullptr, 0, nullptr);
    CheckVulkan(vkEndCommandBuffer(commands), "vkEndCommandBuffer");
    StopOnValidationReport(device, "the dispatch's command buffer");

    VkFenceCreateInfo fenceInfo{};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    VkFence fence = VK_NULL_HANDLE;
    CheckVulkan(vkCreateFence(vk, &fenceInfo, nullptr, &fence), "vkCreateFence");
    cleanup.Add([vk, fence] { vkDestroyFence(vk, fence, nullptr); });
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    CheckVulkan(vkQueueSubmit(device.Queue(), 1, &submit, fence), "vkQueueSubmit");
    VkResult waited = vkWaitForFences(vk, 1, &fence, VK_TRUE, DispatchTimeoutNs);
    // VK_TIMEOUT is a status and not an error code in Vulkan, so it is handled before the general
    // check.
    if (waited == VK_TIMEOUT) {
        // The dispatch may still be using the objects made above, which must not be destroyed
        // while in use. The device has to be told before the throw, because unwinding destroys the
        // cleanup object.
        device.Abandon();
        throw InvalidOperationException("The dispatch did not finish in time; the device is abandoned.");
    }
    CheckVulkan(waited, "vkWaitForFences");

    std::vector<std::vector<uint32_t>> output;
    // Uniform buffers are returned as well as storage buffers, so that index i of the output
    // belongs to index i of the input. The sizes are those of the input: an empty buffer comes
    // back empty in spite of its 16 bytes.
    for (std::size_t i = 0; i < inputs.Buffers.size(); ++i) {
        std::vector<uint32_t> words(inputs.Buffers[i].Words.size());
        if (!words.empty()) {
            std::memcpy(words.data(), buffers[i].Mapped, words.size() * sizeof(uint32_t));
        }
        output.push_back(std::move(words));
    }
    return output;
}

// Gives a heading and then one indented line per message; callers make sure that the list is not
// empty.
std::string JoinMessages(const std::vector<std::string>& messages) {
    std::string text = "The validation layer reported:";
    for (const std::string& message : messages) {
        text += "\n  " + message;
    }
    return text;
}

} // namespace

std::vector<std::vector<uint32_t>> ExecuteAtBindings(std::span<const uint32_t> module,
                                                     const SetBindingInputs& inputs) {
    ComputeDevice& device = ComputeDevice::Get();
    // The excuses are set on a device that outlives this call, so they are cleared on the failing
    // path as well as on the successful one.
    device.ExcuseReports(inputs.Excused);
    std::vector<std::vector<uint32_t>> output;
    try {
        output = Run(device, module, inputs);
    } catch (const Exception& error) {
        // By now Run's locals are gone, so reports raised while its objects were being destroyed
        // are among the messages taken here.
        device.ExcuseReports({});
        std::vector<std::string> messages = device.TakeValidationMessages();
        if (messages.empty()) {
            // Without reports the exception goes on unchanged and keeps its type, so two resources
            // at one binding still arrive as an ArgumentException. With reports, both texts are
            // joined in an InvalidOperationException.
            throw;
        }
        throw InvalidOperationException(error.Message() + "\n" + JoinMessages(messages));
    }
    device.ExcuseReports({});
    std::vector<std::string> messages = device.TakeValidationMessages();
    // A report fails the call even if the dispatch ran to its end, and the output is then dropped.
    if (!messages.empty()) {
        throw InvalidOperationException(JoinMessages(messages));
    }
    return output;
}

} // namespace TestSupport::Vulkan
