/*
 * Makes, hands out and destroys one process-wide Vulkan device on Mesa's software driver, with its
 * instance, debug messenger and one compute queue. Get and Release share a lock and a static
 * pointer: the first Get builds the device, and a GoogleTest environment calls Release once the
 * tests are over. In between, OnMessage sorts the reports of the layer and the driver into dropped
 * ones, driver warnings set apart and messages, under a second mutex that belongs to the object.
 * The Take functions empty those lists, so a report is handed out once.
 */
#include "support/Vulkan/ComputeDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Tarnvale.Common/Exceptions.h"
#include "support/Vulkan/DriverStack.h"

namespace TestSupport::Vulkan {

namespace {

using Tarnvale::Common::InvalidOperationException;

// A pointer object rather than an array, because its address serves as the one-element list in
// ppEnabledLayerNames.
constexpr const char* ValidationLayer = "VK_LAYER_KHRONOS_validation";
// Compared as a prefix: the device name the driver reports goes on with build details after this
// word.
constexpr std::string_view LavapipeName = "llvmpipe";

// The first call gets only the count, the second fills the array. Should the list grow between
// them, the second call returns VK_INCOMPLETE, which CheckVulkan throws on like any other result
// that is not VK_SUCCESS. With no layers at all the answer is false.
bool HasLayer(const char* name) {
    uint32_t count = 0;
    CheckVulkan(vkEnumerateInstanceLayerProperties(&count, nullptr), "vkEnumerateInstanceLayerProperties");
    std::vector<VkLayerProperties> layers(count);
    CheckVulkan(vkEnumerateInstanceLayerProperties(&count, layers.data()), "vkEnumerateInstanceLayerProperties");
    for (const VkLayerProperties& layer : layers) {
        if (std::strcmp(layer.layerName, name) == 0) {
            return true;
        }
    }
    return false;
}

// Only words the list of devices in the constructor's error text; the choice of a device compares
// the enum itself.
std::string_view DeviceTypeName(VkPhysicalDeviceType type) {
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return "integrated GPU";
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return "discrete GPU";
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        return "virtual GPU";
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return "CPU";
    default:
        return "other";
    }
}

} // namespace

std::string VulkanResultName(VkResult result) {
    switch (result) {
// Turns each listed code into a case that returns its own spelling, so that name and value cannot
// drift apart.
#define BRIMCAST_VK_RESULT(name) \
    case name:                   \
        return #name;
        BRIMCAST_VK_RESULT(VK_SUCCESS)
        BRIMCAST_VK_RESULT(VK_NOT_READY)
        BRIMCAST_VK_RESULT(VK_TIMEOUT)
        BRIMCAST_VK_RESULT(VK_INCOMPLETE)
        BRIMCAST_VK_RESULT(VK_ERROR_OUT_OF_HOST_MEMORY)
        BRIMCAST_VK_RESULT(VK_ERROR_OUT_OF_DEVICE_MEMORY)
        BRIMCAST_VK_RESULT(VK_ERROR_INITIALIZATION_FAILED)
        BRIMCAST_VK_RESULT(VK_ERROR_DEVICE_LOST)
        BRIMCAST_VK_RESULT(VK_ERROR_MEMORY_MAP_FAILED)
        BRIMCAST_VK_RESULT(VK_ERROR_LAYER_NOT_PRESENT)
        BRIMCAST_VK_RESULT(VK_ERROR_EXTENSION_NOT_PRESENT)
        BRIMCAST_VK_RESULT(VK_ERROR_FEATURE_NOT_PRESENT)
        BRIMCAST_VK_RESULT(VK_ERROR_INCOMPATIBLE_DRIVER)
        BRIMCAST_VK_RESULT(VK_ERROR_TOO_MANY_OBJECTS)
        BRIMCAST_VK_RESULT(VK_ERROR_FORMAT_NOT_SUPPORTED)
        BRIMCAST_VK_RESULT(VK_ERROR_UNKNOWN)
        BRIMCAST_VK_RESULT(VK_ERROR_INVALID_SHADER_NV)
        BRIMCAST_VK_RESULT(VK_ERROR_VALIDATION_FAILED_EXT)
#undef BRIMCAST_VK_RESULT
    default:
        // Codes outside the list keep their number: VK_ERROR_FRAGMENTED_POOL, which is -12, reads
        // "VkResult -12".
        return "VkResult " + std::to_string(static_cast<int>(result));
    }
}

// Stricter than a test for errors: positive codes such as VK_TIMEOUT and VK_INCOMPLETE throw too,
// so a caller that can live with one of them must look at the result first.
void CheckVulkan(VkResult result, std::string_view call) {
    if (result != VK_SUCCESS) {
        throw InvalidOperationException(std::string(call) + " failed with " + VulkanResultName(result) + ".");
    }
}

namespace {

// Built on first use, so it is ready whichever source file's globals are initialised first. It is
// not recursive, and Get holds it while the constructor runs: nothing the constructor calls may
// call Get or Release.
std::mutex& DeviceLock() {
    static std::mutex lock;
    return lock;
}

// To be touched only while DeviceLock is held; the function itself takes no lock.
std::unique_ptr<ComputeDevice>& TheDevice() {
    static std::unique_ptr<ComputeDevice> device;
    return device;
}

// Releases the device after the last test, before any exit handler: the
// layer and the driver keep globals of their own that die at exit, some made
// after the device (the layer's first report makes some), so a device
// destroyed at exit would use them after they died.
class ReleaseDeviceAfterTests final : public testing::Environment {
public:
    // Harmless when no test asked for a device, since the pointer is then already null.
    void TearDown() override { ComputeDevice::Release(); }
};

// Runs during static initialisation, before the tests start. GoogleTest takes ownership of the
// environment and deletes it, so nothing here does; the variable exists only to make the call
// happen.
[[maybe_unused]] testing::Environment* const releaseDevice =
    testing::AddGlobalTestEnvironment(new ReleaseDeviceAfterTests);

} // namespace

ComputeDevice& ComputeDevice::Get() {
    // Not a plain function-local static: a failed creation must be reported
    // again (and tried again) by every later caller.
    std::lock_guard guard(DeviceLock());
    std::unique_ptr<ComputeDevice>& device = TheDevice();
    if (!device) {
        // When the constructor throws, reset is never reached and the pointer stays null, which is
        // what makes the next call try again. The constructor is private, so std::make_unique
        // could not call it.
        device.reset(new ComputeDevice());
    }
    return *device;
}

// References that Get returned earlier dangle after this, so no test may hold one across it.
void ComputeDevice::Release() {
    std::lock_guard guard(DeviceLock());
    TheDevice().reset();
}

// Goes from instance to physical device to queue family to logical device, since each is asked of
// the one before, and throws at the first that cannot be had.
ComputeDevice::ComputeDevice() {
    DriverStack::KeepLoaded();
    // Asked before vkCreateInstance so that the error can say what to install; the call itself
    // would only return VK_ERROR_LAYER_NOT_PRESENT.
    if (!HasLayer(ValidationLayer)) {
        throw InvalidOperationException(
            "The Vulkan validation layer VK_LAYER_KHRONOS_validation is not installed (Debian package "
            "vulkan-validationlayers; scripts/setup.sh installs it).");
    }

    // Used twice: chained to the instance's creation below and again to create the lasting
    // messenger.
    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{};
    messengerInfo.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    // Only these two severities arrive, so OnMessage may take whatever is not an error for a
    // warning.
    messengerInfo.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    messengerInfo.pfnUserCallback = &ComputeDevice::OnMessage;
    // The callback can run before this constructor ends. That works because the lock and the lists
    // are initialised before the constructor's body starts, and because the object cannot be
    // copied or moved to another address.
    messengerInfo.pUserData = this;

    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "brimcast execution tests";
    application.apiVersion = VK_API_VERSION_1_1; // SPIR-V 1.3 modules

    const char* extensions[] = {VK_EXT_DEBUG_UTILS_EXTENSION_NAME};
    VkInstanceCreateInfo instanceInfo{};
    instanceInfo.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    // The chained messenger is also active during vkDestroyInstance, when the lasting one is
    // already gone, so OnMessage may still be called at the end of the destructor; the members it
    // uses outlive the destructor's body.
    instanceInfo.pNext = &messengerInfo; // also reports on instance creation itself
    instanceInfo.pApplicationInfo = &application;
    instanceInfo.enabledLayerCount = 1;
    instanceInfo.ppEnabledLayerNames = &ValidationLayer;
    instanceInfo.enabledExtensionCount = 1;
    instanceInfo.ppEnabledExtensionNames = extensions;
    VkResult created = vkCreateInstance(&instanceInfo, nullptr, &instance_);
    if (created == VK_ERROR_INCOMPATIBLE_DRIVER) {
        throw InvalidOperationException("No Vulkan driver is installed (the execution tests need lavapipe, Debian "
                                        "package mesa-vulkan-drivers; scripts/setup.sh installs it).");
    }
    // Stands before the check of the result, so that a failure thrown there does not skip it.
    DriverStack::KeepLoaded();
    CheckVulkan(created, "vkCreateInstance");

    // From here on a failure must release what exists: the destructor does
    // not run for a constructor that throws.
    try {
        // An extension's function has to be looked up through the instance that enabled it.
        auto createMessenger = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance_, "vkCreateDebugUtilsMessengerEXT"));
        if (createMessenger == nullptr) {
            throw InvalidOperationException("The validation layer offers no vkCreateDebugUtilsMessengerEXT.");
        }
        CheckVulkan(createMessenger(instance_, &messengerInfo, nullptr, &messenger_),
                    "vkCreateDebugUtilsMessengerEXT");

        uint32_t count = 0;
        CheckVulkan(vkEnumeratePhysicalDevices(instance_, &count, nullptr), "vkEnumeratePhysicalDevices");
        std::vector<VkPhysicalDevice> devices(count);
        CheckVulkan(vkEnumeratePhysicalDevices(instance_, &count, devices.data()), "vkEnumeratePhysicalDevices");
        // Gathers every device offered, for example "A (discrete GPU), B (CPU)", so that the error
        // below can show what was there instead.
        std::string seen;
        for (VkPhysicalDevice candidate : devices) {
            VkPhysicalDeviceProperties properties{};
            vkGetPhysicalDeviceProperties(candidate, &properties);
            std::string_view name = properties.deviceName;
            seen += (seen.empty() ? "" : ", ") + std::string(name) + " (" +
                    std::string(DeviceTypeName(properties.deviceType)) + ")";
            // The first match wins. Both tests are needed: the type rules out GPUs, the name rules
            // out other CPU drivers. The loop still goes on to complete the list of names.
            if (physicalDevice_ == VK_NULL_HANDLE && properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU &&
                name.starts_with(LavapipeName)) {
                physicalDevice_ = candidate;
                properties_ = properties;
            }
        }
        if (physicalDevice_ == VK_NULL_HANDLE) {
            throw InvalidOperationException(
                "No lavapipe device (Debian package mesa-vulkan-drivers; scripts/setup.sh installs it). Devices "
                "offered: " +
                (seen.empty() ? std::string("none") : seen) + ".");
        }
        // The packed version holds the major number in higher bits than the minor, so a plain
        // comparison orders versions correctly.
        if (properties_.apiVersion < VK_API_VERSION_1_1) {
            throw InvalidOperationException("lavapipe offers Vulkan below 1.1; SPIR-V 1.3 modules need 1.1.");
        }
        vkGetPhysicalDeviceMemoryProperties(physicalDevice_, &memory_);

        uint32_t familyCount = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice_, &familyCount, nullptr);
        std::vector<VkQueueFamilyProperties> families(familyCount);
        vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice_, &familyCount, families.data());
        bool found = false;
        for (uint32_t i = 0; i < familyCount && !found; ++i) {
            if ((families[i].queueFlags & VK_QUEUE_COMPUTE_BIT) != 0 && families[i].queueCount > 0) {
                queueFamily_ = i;
                found = true;
            }
        }
        if (!found) {
            throw InvalidOperationException("lavapipe offers no compute queue.");
        }

        // Translated modules declare capabilities beyond the basic shader
        // set (image gather offsets, 64-bit floats when the host has them):
        // every feature the driver has is on.
        VkPhysicalDeviceFeatures features{};
        vkGetPhysicalDeviceFeatures(physicalDevice_, &features);

        // Passed by address, so it has to live until vkCreateDevice returns.
        float priority = 1.0f;
        VkDeviceQueueCreateInfo queueInfo{};
        queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        queueInfo.queueFamilyIndex = queueFamily_;
        queueInfo.queueCount = 1;
        queueInfo.pQueuePriorities = &priority;
        VkDeviceCreateInfo deviceInfo{};
        deviceInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
        deviceInfo.queueCreateInfoCount = 1;
        deviceInfo.pQueueCreateInfos = &queueInfo;
        deviceInfo.pEnabledFeatures = &features;
        VkResult deviceCreated = vkCreateDevice(physicalDevice_, &deviceInfo, nullptr, &device_);
        DriverStack::KeepLoaded();
        CheckVulkan(deviceCreated, "vkCreateDevice");
        vkGetDeviceQueue(device_, queueFamily_, 0, &queue_);
    } catch (...) {
        // There is no logical device to destroy here: CheckVulkan throws only if vkCreateDevice
        // made none. A step added after it that can throw would need vkDestroyDevice here as well.
        DriverStack::KeepLoaded();
        if (messenger_ != VK_NULL_HANDLE) {
            auto destroyMessenger = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
                vkGetInstanceProcAddr(instance_, "vkDestroyDebugUtilsMessengerEXT"));
            destroyMessenger(instance_, messenger_, nullptr);
        }
        vkDestroyInstance(instance_, nullptr);
        throw;
    }
}

ComputeDevice::~ComputeDevice() {
    if (abandoned_) {
        return;
    }
    DriverStack::KeepLoaded();
    // The device goes before the messenger, so that reports about its destruction still have
    // somewhere to go, and the instance goes last because both were made from it.
    vkDestroyDevice(device_, nullptr);
    auto destroyMessenger = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance_, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroyMessenger != nullptr) {
        destroyMessenger(instance_, messenger_, nullptr);
    }
    vkDestroyInstance(instance_, nullptr);
}

// Bit i of `typeBits` stands for memory type i, as in VkMemoryRequirements. With 0b110, type 0 is
// passed over even if it has both properties; if type 1 is not coherent and type 2 is, the result
// is 2. The bound of 32 keeps the shift defined.
uint32_t ComputeDevice::HostVisibleMemoryType(uint32_t typeBits) const {
    constexpr VkMemoryPropertyFlags wanted = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    for (uint32_t i = 0; i < memory_.memoryTypeCount && i < 32; ++i) {
        if ((typeBits & (1u << i)) != 0 && (memory_.memoryTypes[i].propertyFlags & wanted) == wanted) {
            return i;
        }
    }
    throw InvalidOperationException("lavapipe offers no host-visible coherent memory for a buffer.");
}

std::vector<std::string> ComputeDevice::TakeValidationMessages() {
    std::lock_guard guard(messagesLock_);
    std::vector<std::string> taken;
    // Swapping under the lock empties the list in one step, so a report that arrives meanwhile
    // goes either into this batch or into the next.
    taken.swap(messages_);
    return taken;
}

void ComputeDevice::ExcuseReports(std::vector<std::string> texts) {
    std::lock_guard guard(messagesLock_);
    // Replaces the earlier list instead of adding to it. Reports already stored stay stored.
    excused_ = std::move(texts);
}

void ComputeDevice::KeepDriverWarningsApart(bool on) {
    std::lock_guard guard(messagesLock_);
    // Affects reports still to come; warnings already set apart wait for TakeDriverWarnings even
    // after this is switched off.
    driverWarningsApart_ = on;
}

std::vector<std::string> ComputeDevice::TakeDriverWarnings() {
    std::lock_guard guard(messagesLock_);
    std::vector<std::string> taken;
    taken.swap(driverWarnings_);
    return taken;
}

bool ComputeDevice::HasValidationMessages() {
    std::lock_guard guard(messagesLock_);
    // Looks without taking, and does not count driver warnings that were set apart.
    return !messages_.empty();
}

// Runs on the thread that made the Vulkan call, possibly on several at once, hence the lock around
// the lists. The order of the tests matters: an excused text is dropped first, then driver
// warnings are set apart, and the rest become messages.
VKAPI_ATTR VkBool32 VKAPI_CALL ComputeDevice::OnMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                        VkDebugUtilsMessageTypeFlagsEXT types,
                                                        const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                        void* self) {
    auto* device = static_cast<ComputeDevice*>(self);
    // The layer's own messages say "Validation Error" or "Validation
    // Warning"; others (the loader's) get their severity in front.
    std::string text;
    if ((types & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT) == 0) {
        text = (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) != 0 ? "Error: " : "Warning: ";
    }
    text += data->pMessage != nullptr ? data->pMessage : "(no message)";
    std::lock_guard guard(device->messagesLock_);
    for (const std::string& excused : device->excused_) {
        // Looks for the excuse anywhere in the text, so a fragment such as a message's identifier
        // is enough.
        if (text.find(excused) != std::string::npos) {
            return VK_FALSE;
        }
    }
    // Goes by type and severity alone, so a warning from the loader is set apart in the same way.
    if (device->driverWarningsApart_ && (types & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT) == 0 &&
        (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) == 0) {
        device->driverWarnings_.push_back(std::move(text));
        return VK_FALSE;
    }
    device->messages_.push_back(std::move(text));
    // The layer then skips the faulty call instead of handing it to the
    // driver, whose behaviour on it is undefined (it may crash or leak); a
    // call that returns a result returns VK_ERROR_VALIDATION_FAILED_EXT.
    bool validationError = (types & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT) != 0 &&
                           (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) != 0;
    return validationError ? VK_TRUE : VK_FALSE;
}

} // namespace TestSupport::Vulkan
