#pragma once
// The Vulkan device the execution tests run on: lavapipe, Mesa's CPU driver,
// chosen explicitly among the devices the loader offers (there is no GPU on
// the test machines, and a GPU must not change the results), with the Khronos
// validation layer on. A missing loader, driver or layer fails loudly: the
// project's setup script installs all three.

#include <vulkan/vulkan.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport::Vulkan {

class ComputeDevice {
public:
    // The process's device, created on first use. Creation errors are
    // InvalidOperationExceptions; a later call tries again.
    static ComputeDevice& Get();
    // Destroys the process's device; the next Get creates a new one. The
    // test executables do this after their last test.
    static void Release();

    ComputeDevice(const ComputeDevice&) = delete;
    ComputeDevice& operator=(const ComputeDevice&) = delete;
    ~ComputeDevice();

    VkDevice Device() const noexcept { return device_; }
    // For hosts that create devices of their own on lavapipe (with the
    // features their modules need); the layer's reports reach this object.
    VkInstance Instance() const noexcept { return instance_; }
    VkPhysicalDevice PhysicalDevice() const noexcept { return physicalDevice_; }
    VkQueue Queue() const noexcept { return queue_; }
    uint32_t QueueFamily() const noexcept { return queueFamily_; }
    const VkPhysicalDeviceLimits& Limits() const noexcept { return properties_.limits; }
    std::string_view Name() const noexcept { return properties_.deviceName; }

    // A memory type among `typeBits` that the host can map and sees coherently.
    uint32_t HostVisibleMemoryType(uint32_t typeBits) const;

    // Warnings and errors the validation layer reported since the last call.
    std::vector<std::string> TakeValidationMessages();
    // Reports that contain one of `texts` are dropped from now on, and the
    // call they are about goes on to the driver; an empty list excuses none.
    // For capabilities the device lacks that a test chose to tolerate.
    void ExcuseReports(std::vector<std::string> texts);

    // While on, warnings of the driver (not of the layer, and not errors)
    // are kept apart from the reports: the driver's compiler warns about
    // SPIR-V it does not handle fully, which the layer accepts.
    void KeepDriverWarningsApart(bool on);
    std::vector<std::string> TakeDriverWarnings();

    // Whether there are any to take. A host stops at the first report: the
    // layer lets a faulty call through, and what follows it may crash.
    bool HasValidationMessages();

    // Marks the device as unusable after a dispatch that never finished: its
    // objects are left alone at exit, since destroying them while the driver
    // still runs the dispatch is not allowed.
    void Abandon() noexcept { abandoned_ = true; }
    bool Abandoned() const noexcept { return abandoned_; }

private:
    ComputeDevice();

    static VKAPI_ATTR VkBool32 VKAPI_CALL OnMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                    VkDebugUtilsMessageTypeFlagsEXT types,
                                                    const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                    void* self);

    VkInstance instance_ = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice_ = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties properties_{};
    VkPhysicalDeviceMemoryProperties memory_{};
    VkDevice device_ = VK_NULL_HANDLE;
    VkQueue queue_ = VK_NULL_HANDLE;
    uint32_t queueFamily_ = 0;
    bool abandoned_ = false;

    std::mutex messagesLock_;
    std::vector<std::string> messages_;
    std::vector<std::string> excused_;
    bool driverWarningsApart_ = false;
    std::vector<std::string> driverWarnings_;
};

// Throws an InvalidOperationException naming the call and the result unless
// the result is VK_SUCCESS.
void CheckVulkan(VkResult result, std::string_view call);

// The name of a result code ("VK_ERROR_OUT_OF_DEVICE_MEMORY").
std::string VulkanResultName(VkResult result);

} // namespace TestSupport::Vulkan
