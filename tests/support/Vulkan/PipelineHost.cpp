/*
 * Builds Vulkan pipelines from SPIR-V modules and their result files, each on a device made for
 * that one pipeline, and for a draw also runs it and reads the colours and storage images back.
 * The public functions load the stages and hand them to Create, which moves their bindings apart,
 * compares what the modules declare with what the device offers, makes the device and passes on to
 * BuildCompute, BuildGraphics or RunDraw. ShiftBindings has to come first, because layouts, shader
 * modules and descriptor writes all rely on the shift and the patched words it leaves in
 * StageModule. Vulkan objects are released through a Cleanup in reverse order of creation, and
 * validation messages end as exceptions.
 */
#include "support/Vulkan/PipelineHost.h"

#include <spirv/unified1/spirv.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "Tarnvale.Common/Exceptions.h"
#include "support/TestSupport.h"
#include "support/Vulkan/ComputeDevice.h"
#include "support/Vulkan/HostObjects.h"
#include "support/Vulkan/DriverStack.h"
#include "support/Vulkan/SpirvInterface.h"
#include "support/Vulkan/SpirvModule.h"
#include "support/Vulkan/SupportBufferData.h"
#include "support/Vulkan/TextureResources.h"

namespace TestSupport::Vulkan {

namespace {

using Tarnvale::Common::ArgumentException;
using Tarnvale::Common::Exception;
using Tarnvale::Common::InvalidOperationException;
using Tarnvale::Common::NotImplementedException;

// The size BuildGraphics falls back on for a pipeline that is created without being drawn; RunDraw
// passes the size of its own draw instead.
constexpr uint32_t ViewportWidth = 1280;
constexpr uint32_t ViewportHeight = 720;

// Every feature structure a capability may need, chained for the query and
// for device creation. A structure of a device extension is chained only
// when the device offers that extension (and, for creation, when it is on).
struct FeatureSet {
    // Head of the chain. The query fills the whole chain through this member, and CreateDevice
    // hands the same member to vkCreateDevice.
    VkPhysicalDeviceFeatures2 Core{};
    VkPhysicalDeviceShaderDrawParametersFeatures DrawParameters{};
    VkPhysicalDeviceTransformFeedbackFeaturesEXT TransformFeedback{};
    VkPhysicalDeviceDescriptorIndexingFeatures DescriptorIndexing{};
    VkPhysicalDeviceFragmentShaderInterlockFeaturesEXT Interlock{};

    // Every structure gets its type here, also those Chain later leaves out. The member
    // initialisers zero the rest, so a fresh set has each feature at VK_FALSE and CreateDevice
    // turns on just what was requested.
    FeatureSet() {
        Core.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
        DrawParameters.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SHADER_DRAW_PARAMETERS_FEATURES;
        TransformFeedback.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_TRANSFORM_FEEDBACK_FEATURES_EXT;
        DescriptorIndexing.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_FEATURES;
        Interlock.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FRAGMENT_SHADER_INTERLOCK_FEATURES_EXT;
    }
    // After Chain the pNext pointers lead to members of this very object. A copy would still point
    // into the original, so copying is ruled out, and with it the copying of a DeviceOffer.
    FeatureSet(const FeatureSet&) = delete;
    FeatureSet& operator=(const FeatureSet&) = delete;

    // Links the structures whose extension `has` accepts behind Core.
    void Chain(const std::function<bool(const char*)>& has) {
        // `next` is the address of the pNext slot still to be filled. A structure that is left out
        // does not move it, so the chain closes over the gap: with descriptor indexing as the sole
        // accepted extension it runs Core, DrawParameters, DescriptorIndexing, null.
        void** next = &Core.pNext;
        // Generic because the structures have different types but all carry a pNext. A null
        // extension name means the structure is linked without asking `has`.
        auto link = [&](auto& structure, const char* extension) {
            if (extension == nullptr || has(extension)) {
                *next = &structure;
                next = &structure.pNext;
            }
        };
        link(DrawParameters, nullptr); // core in Vulkan 1.1
        link(TransformFeedback, VK_EXT_TRANSFORM_FEEDBACK_EXTENSION_NAME);
        link(DescriptorIndexing, VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME);
        link(Interlock, VK_EXT_FRAGMENT_SHADER_INTERLOCK_EXTENSION_NAME);
        *next = nullptr;
    }
};

using FeatureField = VkBool32* (*)(FeatureSet&);

// What the device must have for a module to declare a capability: a device
// extension, a feature and subgroup operations, each where given; a row
// with none of them is always there in Vulkan 1.1.
struct CapabilityRequirement {
    // The SPIR-V number of the capability, by which FindRequirement looks a row up.
    uint32_t Capability = 0;
    const char* Name = nullptr;
    const char* Extension = nullptr;
    // Gives the address of the feature's field inside whichever FeatureSet it is handed. The same
    // row thus reads the device's offer in DeviceOffer::Lacks and sets the field to enable in
    // CreateDevice.
    FeatureField Feature = nullptr;
    const char* FeatureName = nullptr;
    // A mask whose bits must all be supported; 0 asks for nothing.
    VkSubgroupFeatureFlags SubgroupOperations = 0;
};

// The lambdas in these macros capture nothing, so they convert to the plain function pointer
// FeatureField. The capability and the field are also turned into text, so names in messages
// follow the identifiers by themselves.
#define BRIMCAST_CORE(cap, field)                                                                             \
    CapabilityRequirement {                                                                                   \
        spv::Capability##cap, #cap, nullptr, [](FeatureSet& set) { return &set.Core.features.field; }, #field, 0 \
    }
// `member` picks the FeatureSet structure that holds the field. When `extension` is given it must
// be the one Chain links that structure under, or the field would be set in a structure the device
// never sees.
#define BRIMCAST_FEATURE(cap, extension, member, field)                                                  \
    CapabilityRequirement {                                                                              \
        spv::Capability##cap, #cap, extension, [](FeatureSet& set) { return &set.member.field; }, #field, 0 \
    }
#define BRIMCAST_EXTENSION(cap, extension) \
    CapabilityRequirement { spv::Capability##cap, #cap, extension, nullptr, nullptr, 0 }
#define BRIMCAST_SUBGROUP(cap, bit) \
    CapabilityRequirement { spv::Capability##cap, #cap, nullptr, nullptr, nullptr, bit }
#define BRIMCAST_ALWAYS(cap) \
    CapabilityRequirement { spv::Capability##cap, #cap, nullptr, nullptr, nullptr, 0 }

// The table is built on the first call and not changed afterwards, so pointers to its rows stay
// valid until the program ends. DeviceRequest stores such pointers, and RequestDevice tells
// duplicates by comparing them.
const std::vector<CapabilityRequirement>& CapabilityRequirements() {
    static const std::vector<CapabilityRequirement> rows = {
        BRIMCAST_ALWAYS(Matrix),
        BRIMCAST_ALWAYS(Shader),
        BRIMCAST_ALWAYS(InputAttachment),
        BRIMCAST_ALWAYS(Sampled1D),
        BRIMCAST_ALWAYS(Image1D),
        BRIMCAST_ALWAYS(SampledBuffer),
        BRIMCAST_ALWAYS(ImageBuffer),
        BRIMCAST_ALWAYS(ImageQuery),
        BRIMCAST_ALWAYS(DerivativeControl),
        BRIMCAST_CORE(Geometry, geometryShader),
        BRIMCAST_CORE(Tessellation, tessellationShader),
        BRIMCAST_CORE(Float64, shaderFloat64),
        BRIMCAST_CORE(Int64, shaderInt64),
        BRIMCAST_CORE(Int16, shaderInt16),
        BRIMCAST_CORE(TessellationPointSize, shaderTessellationAndGeometryPointSize),
        BRIMCAST_CORE(GeometryPointSize, shaderTessellationAndGeometryPointSize),
        BRIMCAST_CORE(ImageGatherExtended, shaderImageGatherExtended),
        BRIMCAST_CORE(StorageImageMultisample, shaderStorageImageMultisample),
        BRIMCAST_CORE(ImageMSArray, shaderStorageImageMultisample),
        BRIMCAST_CORE(StorageImageExtendedFormats, shaderStorageImageExtendedFormats),
        BRIMCAST_CORE(StorageImageReadWithoutFormat, shaderStorageImageReadWithoutFormat),
        BRIMCAST_CORE(StorageImageWriteWithoutFormat, shaderStorageImageWriteWithoutFormat),
        BRIMCAST_CORE(UniformBufferArrayDynamicIndexing, shaderUniformBufferArrayDynamicIndexing),
        BRIMCAST_CORE(SampledImageArrayDynamicIndexing, shaderSampledImageArrayDynamicIndexing),
        BRIMCAST_CORE(StorageBufferArrayDynamicIndexing, shaderStorageBufferArrayDynamicIndexing),
        BRIMCAST_CORE(StorageImageArrayDynamicIndexing, shaderStorageImageArrayDynamicIndexing),
        BRIMCAST_CORE(ClipDistance, shaderClipDistance),
        BRIMCAST_CORE(CullDistance, shaderCullDistance),
        BRIMCAST_CORE(ImageCubeArray, imageCubeArray),
        BRIMCAST_CORE(SampledCubeArray, imageCubeArray),
        BRIMCAST_CORE(SampleRateShading, sampleRateShading),
        BRIMCAST_CORE(InterpolationFunction, sampleRateShading),
        BRIMCAST_CORE(SparseResidency, shaderResourceResidency),
        BRIMCAST_CORE(MinLod, shaderResourceMinLod),
        BRIMCAST_CORE(MultiViewport, multiViewport),
        BRIMCAST_FEATURE(DrawParameters, nullptr, DrawParameters, shaderDrawParameters),
        BRIMCAST_FEATURE(TransformFeedback, VK_EXT_TRANSFORM_FEEDBACK_EXTENSION_NAME, TransformFeedback,
                         transformFeedback),
        BRIMCAST_FEATURE(GeometryStreams, VK_EXT_TRANSFORM_FEEDBACK_EXTENSION_NAME, TransformFeedback,
                         geometryStreams),
        BRIMCAST_FEATURE(RuntimeDescriptorArray, VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME, DescriptorIndexing,
                         runtimeDescriptorArray),
        BRIMCAST_FEATURE(FragmentShaderPixelInterlockEXT, VK_EXT_FRAGMENT_SHADER_INTERLOCK_EXTENSION_NAME, Interlock,
                         fragmentShaderPixelInterlock),
        BRIMCAST_EXTENSION(ShaderViewportIndexLayerEXT, VK_EXT_SHADER_VIEWPORT_INDEX_LAYER_EXTENSION_NAME),
        BRIMCAST_EXTENSION(ShaderViewportMaskNV, VK_NV_VIEWPORT_ARRAY_2_EXTENSION_NAME),
        BRIMCAST_EXTENSION(GeometryShaderPassthroughNV, VK_NV_GEOMETRY_SHADER_PASSTHROUGH_EXTENSION_NAME),
        BRIMCAST_SUBGROUP(GroupNonUniform, VK_SUBGROUP_FEATURE_BASIC_BIT),
        BRIMCAST_SUBGROUP(GroupNonUniformVote, VK_SUBGROUP_FEATURE_VOTE_BIT),
        BRIMCAST_SUBGROUP(GroupNonUniformArithmetic, VK_SUBGROUP_FEATURE_ARITHMETIC_BIT),
        BRIMCAST_SUBGROUP(GroupNonUniformBallot, VK_SUBGROUP_FEATURE_BALLOT_BIT),
        BRIMCAST_SUBGROUP(GroupNonUniformShuffle, VK_SUBGROUP_FEATURE_SHUFFLE_BIT),
        BRIMCAST_SUBGROUP(GroupNonUniformShuffleRelative, VK_SUBGROUP_FEATURE_SHUFFLE_RELATIVE_BIT),
        BRIMCAST_SUBGROUP(GroupNonUniformClustered, VK_SUBGROUP_FEATURE_CLUSTERED_BIT),
        BRIMCAST_SUBGROUP(GroupNonUniformQuad, VK_SUBGROUP_FEATURE_QUAD_BIT),
    };
    return rows;
}

#undef BRIMCAST_CORE
#undef BRIMCAST_FEATURE
#undef BRIMCAST_EXTENSION
#undef BRIMCAST_SUBGROUP
#undef BRIMCAST_ALWAYS

// Searches the table from the top and returns nullptr for a capability without a row.
// RequestDevice turns that into an error, CapabilityName into the bare number.
const CapabilityRequirement* FindRequirement(uint32_t capability) {
    for (const CapabilityRequirement& row : CapabilityRequirements()) {
        if (row.Capability == capability) {
            return &row;
        }
    }
    return nullptr;
}

// The device extension a module's OpExtension needs; nullptr where Vulkan
// 1.1 has it built in.
struct ExtensionRequirement {
    const char* SpirvExtension;
    const char* DeviceExtension;
};

// A name without a row here makes RequestDevice throw. An extension that needs nothing from the
// device therefore still needs its row, with nullptr as the device extension.
constexpr ExtensionRequirement ExtensionRequirements[] = {
    {"SPV_KHR_shader_draw_parameters", nullptr},
    {"SPV_KHR_storage_buffer_storage_class", nullptr},
    {"SPV_KHR_16bit_storage", nullptr},
    {"SPV_KHR_variable_pointers", nullptr},
    {"SPV_KHR_multiview", nullptr},
    {"SPV_KHR_device_group", nullptr},
    {"SPV_EXT_descriptor_indexing", VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME},
    {"SPV_EXT_fragment_shader_interlock", VK_EXT_FRAGMENT_SHADER_INTERLOCK_EXTENSION_NAME},
    {"SPV_EXT_shader_viewport_index_layer", VK_EXT_SHADER_VIEWPORT_INDEX_LAYER_EXTENSION_NAME},
    {"SPV_NV_viewport_array2", VK_NV_VIEWPORT_ARRAY_2_EXTENSION_NAME},
    {"SPV_NV_geometry_shader_passthrough", VK_NV_GEOMETRY_SHADER_PASSTHROUGH_EXTENSION_NAME},
    {"SPV_EXT_shader_stencil_export", VK_EXT_SHADER_STENCIL_EXPORT_EXTENSION_NAME},
    {"SPV_EXT_demote_to_helper_invocation", VK_EXT_SHADER_DEMOTE_TO_HELPER_INVOCATION_EXTENSION_NAME},
    {"SPV_KHR_shader_ballot", VK_EXT_SHADER_SUBGROUP_BALLOT_EXTENSION_NAME},
    {"SPV_KHR_subgroup_vote", VK_EXT_SHADER_SUBGROUP_VOTE_EXTENSION_NAME},
};

// A loaded module with what the host read of it.
struct StageModule {
    // Points at the caller's PipelineModule, which has to outlive the stage; nothing of it is
    // copied here except the words, in ShiftBindings.
    const PipelineModule* Module = nullptr;
    VkShaderStageFlagBits Stage = VK_SHADER_STAGE_COMPUTE_BIT;
    ModuleInterface Interface;
    // The entry point LoadStage found by way of Interface. It is an address, so the stage's
    // Interface has to stay alive and unchanged while this is read.
    const EntryPoint* Entry = nullptr;
    // Added to every binding but the support buffer's 0, in the layout and
    // in the module's Binding decorations (Words).
    uint32_t BindingShift = 0;
    // Empty until ShiftBindings copies the module's words in. MakeShaderModule builds from these
    // and not from Module->Words.
    std::vector<uint32_t> Words;

    // Turns a binding of the result file into its number in the shared set. With a shift of 4,
    // binding 3 becomes 7 while 0 stays 0. ShiftBindings applies the same rule to the module's
    // words, and the two have to agree or the shader would look for its resources at other numbers
    // than the layout has.
    uint32_t Binding(int32_t binding) const {
        return binding == 0 ? 0u : static_cast<uint32_t>(binding) + BindingShift;
    }
};

// The features and extensions the device is created with.
struct DeviceRequest {
    // Rows the device meets, each once. CreateDevice switches on the feature of those that have
    // one.
    std::vector<const CapabilityRequirement*> Requirements;
    // Device extensions to enable, each once. They also decide which feature structures
    // CreateDevice chains.
    std::vector<std::string> Extensions;
    // Names of tolerated capabilities the device lacks, each once; Create passes them on in the
    // pipeline's result.
    std::vector<std::string> Missing;
    // What the layer says of the missing ones, which is excused.
    std::vector<std::string> Excused;
    // Stores and atomics on buffers and images outside compute, which no
    // capability asks for.
    std::vector<VkBool32 VkPhysicalDeviceFeatures::*> StageFeatures;
};

// Looks at sampled textures, not at storage images. A texture counts when bit 0x200 of its type is
// set and the low byte is not 2: 0x201 counts, while 0x202 and 0x001 do not.
bool HasMultisampleTexture(const ResourceDescription& resources) {
    return std::any_of(resources.Textures.begin(), resources.Textures.end(),
                       [](const TextureEntry& entry) { return (entry.Type & 0x200) != 0 && (entry.Type & 0xFF) != 2; });
}

// Reads extensions, features and subgroup operations from the physical device once, in the
// constructor, and answers later questions from what it stored.
class DeviceOffer {
public:
    explicit DeviceOffer(VkPhysicalDevice physical) {
        uint32_t count = 0;
        // The first call asks for the number of extensions and the second fills a vector of that
        // size.
        CheckVulkan(vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr),
                    "vkEnumerateDeviceExtensionProperties");
        std::vector<VkExtensionProperties> properties(count);
        CheckVulkan(vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, properties.data()),
                    "vkEnumerateDeviceExtensionProperties");
        for (const VkExtensionProperties& property : properties) {
            extensions_.emplace_back(property.extensionName);
        }
        // The extension names have to be in place by now, since Chain asks HasExtension about each
        // structure. With an empty list no extension's structure would be chained, and all the
        // features in them would read as absent.
        features_.Chain([this](const char* name) { return HasExtension(name); });
        vkGetPhysicalDeviceFeatures2(physical, &features_.Core);

        subgroup_.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SUBGROUP_PROPERTIES;
        VkPhysicalDeviceProperties2 properties2{};
        properties2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
        // Chaining the subgroup structure behind the general properties is how Vulkan 1.1 reports
        // supportedOperations; the general properties themselves are dropped when the constructor
        // ends.
        properties2.pNext = &subgroup_;
        vkGetPhysicalDeviceProperties2(physical, &properties2);
    }

    // Answers for the core features alone, named by a pointer to member as in
    // DeviceRequest::StageFeatures.
    bool HasFeature(VkBool32 VkPhysicalDeviceFeatures::*feature) const {
        return features_.Core.features.*feature == VK_TRUE;
    }

    bool HasExtension(std::string_view name) const {
        return std::find(extensions_.begin(), extensions_.end(), name) != extensions_.end();
    }

    // Empty when the device meets the row; else what it lacks.
    std::string Lacks(const CapabilityRequirement& row) {
        // Asked before the feature, because the structure with the feature was filled in only if
        // the device has the extension. The message then names the real cause and not a feature
        // that merely stayed at zero.
        if (row.Extension != nullptr && !HasExtension(row.Extension)) {
            return "the extension " + std::string(row.Extension);
        }
        // Feature takes a FeatureSet it may write to, which is why this method is not const even
        // though it only reads here.
        if (row.Feature != nullptr && *row.Feature(features_) != VK_TRUE) {
            return "the feature " + std::string(row.FeatureName);
        }
        // All bits of the row have to be present. A row without subgroup bits passes, since 0
        // equals 0.
        if ((subgroup_.supportedOperations & row.SubgroupOperations) != row.SubgroupOperations) {
            return "subgroup operations " + std::to_string(row.SubgroupOperations);
        }
        return {};
    }

private:
    std::vector<std::string> extensions_;
    FeatureSet features_;
    VkPhysicalDeviceSubgroupProperties subgroup_{};
};

// Quotes each file name and joins them, as in "a.vert.spv" and "a.frag.spv", for use in messages.
std::string ModuleList(std::span<const StageModule> stages) {
    std::string text;
    for (const StageModule& stage : stages) {
        text += (text.empty() ? "" : " and ") + std::string("\"") + stage.Module->Name + "\"";
    }
    return text;
}

// Merges the needs of all stages into one request. A capability or extension the device lacks ends
// in an exception that names the module, unless `tolerated` covers it; in that case it is noted as
// missing or excused and nothing is asked of the device for it.
DeviceRequest RequestDevice(DeviceOffer& offer, std::span<const StageModule> stages,
                            std::span<const uint32_t> tolerated) {
    DeviceRequest request;
    // Takes nullptr as "no extension needed" and skips names already listed, so callers can pass a
    // row's extension without looking at it.
    auto addExtension = [&](const char* name) {
        if (name != nullptr && std::find(request.Extensions.begin(), request.Extensions.end(), name) ==
                                   request.Extensions.end()) {
            request.Extensions.emplace_back(name);
        }
    };
    auto isTolerated = [&](uint32_t capability) {
        return std::find(tolerated.begin(), tolerated.end(), capability) != tolerated.end();
    };
    for (const StageModule& stage : stages) {
        // The result file tells whether the stage may write buffers or
        // images; the device's feature is enabled where it has it (where it
        // does not, the layer reports the store).
        const ResourceDescription& resources = stage.Module->Resources;
        if (stage.Stage != VK_SHADER_STAGE_COMPUTE_BIT &&
            (!resources.StorageBuffers.empty() || !resources.Images.empty())) {
            auto feature = stage.Stage == VK_SHADER_STAGE_FRAGMENT_BIT
                               ? &VkPhysicalDeviceFeatures::fragmentStoresAndAtomics
                               : &VkPhysicalDeviceFeatures::vertexPipelineStoresAndAtomics;
            // A feature the device lacks is left out without an error here, unlike the
            // capabilities below.
            if (offer.HasFeature(feature)) {
                request.StageFeatures.push_back(feature);
            }
        }
        // Multisample textures are filled through storage images.
        if (HasMultisampleTexture(resources) &&
            offer.HasFeature(&VkPhysicalDeviceFeatures::shaderStorageImageMultisample)) {
            // Two stages may both add this. The duplicate changes nothing, as CreateDevice just
            // sets the same field to VK_TRUE again.
            request.StageFeatures.push_back(&VkPhysicalDeviceFeatures::shaderStorageImageMultisample);
        }
        for (uint32_t capability : stage.Interface.Capabilities) {
            const CapabilityRequirement* row = FindRequirement(capability);
            // Comes before any look at `tolerated`, so tolerating a capability does not help if
            // the table has no row for it.
            if (row == nullptr) {
                throw InvalidOperationException("\"" + stage.Module->Name + "\" declares capability " +
                                                std::to_string(capability) +
                                                ", for which the host knows no device feature.");
            }
            // Comparing addresses is enough, because FindRequirement returns the one row of the
            // static table. A capability both stages declare is checked against the device once.
            if (std::find(request.Requirements.begin(), request.Requirements.end(), row) !=
                request.Requirements.end()) {
                continue;
            }
            std::string lacks = offer.Lacks(*row);
            if (!lacks.empty()) {
                if (!isTolerated(capability)) {
                    throw InvalidOperationException("\"" + stage.Module->Name + "\" declares capability " +
                                                    row->Name + ", but the device lacks " + lacks + ".");
                }
                // A row that is lacking never enters Requirements, so the check above does not
                // catch it when the next stage declares it too. This one keeps the name from being
                // listed twice.
                if (std::find(request.Missing.begin(), request.Missing.end(), row->Name) == request.Missing.end()) {
                    request.Missing.emplace_back(row->Name);
                    // Create hands this text to the host before the device is made. For Float64 it
                    // reads "SPIR-V Capability (Float64)".
                    request.Excused.push_back("SPIR-V Capability (" + std::string(row->Name) + ")");
                }
                continue;
            }
            request.Requirements.push_back(row);
            // Feature and extension enter the request together, which lets CreateDevice count on
            // the feature's structure being chained.
            addExtension(row->Extension);
        }
        for (const std::string& extension : stage.Interface.Extensions) {
            const ExtensionRequirement* found = nullptr;
            for (const ExtensionRequirement& row : ExtensionRequirements) {
                if (extension == row.SpirvExtension) {
                    found = &row;
                }
            }
            if (found == nullptr) {
                throw InvalidOperationException("\"" + stage.Module->Name + "\" declares the extension " + extension +
                                                ", for which the host knows no device extension.");
            }
            // Vulkan 1.1 covers it, so there is nothing to enable and nothing to look for on the
            // device.
            if (found->DeviceExtension == nullptr) {
                continue;
            }
            if (!offer.HasExtension(found->DeviceExtension)) {
                // Excused with the tolerated capability that needs the same extension.
                bool excused = std::any_of(tolerated.begin(), tolerated.end(), [&](uint32_t capability) {
                    // Capability and extension are tied by the device extension both name:
                    // tolerating FragmentShaderPixelInterlockEXT also excuses
                    // SPV_EXT_fragment_shader_interlock. An extension that no capability row
                    // names, such as SPV_EXT_shader_stencil_export, cannot be excused this way and
                    // throws when the device lacks it.
                    const CapabilityRequirement* row = FindRequirement(capability);
                    return row != nullptr && row->Extension != nullptr &&
                           std::strcmp(row->Extension, found->DeviceExtension) == 0;
                });
                if (!excused) {
                    throw InvalidOperationException("\"" + stage.Module->Name + "\" declares the extension " +
                                                    extension + ", but the device lacks " + found->DeviceExtension +
                                                    ".");
                }
                request.Excused.push_back("SPIR-V Extension (" + extension + ")");
                continue;
            }
            addExtension(found->DeviceExtension);
        }
    }
    return request;
}

// Makes a device with one queue and just the requested features and extensions. `queueFamily` is
// written only on success, and the caller owns the returned device and has to destroy it.
VkDevice CreateDevice(ComputeDevice& host, const DeviceRequest& request, VkQueueFlags queueKind,
                      uint32_t& queueFamily) {
    VkPhysicalDevice physical = host.PhysicalDevice();
    uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &familyCount, families.data());
    std::optional<uint32_t> family;
    for (uint32_t i = 0; i < familyCount && !family.has_value(); ++i) {
        // One family has to offer all the bits asked for; two families with one bit each do not
        // count. A draw records everything into a single command buffer for a single queue, so it
        // cannot split the kinds. The loop stops at the first match.
        if ((families[i].queueFlags & queueKind) == queueKind && families[i].queueCount > 0) {
            family = i;
        }
    }
    if (!family.has_value()) {
        throw InvalidOperationException("lavapipe offers no queue for this kind of pipeline.");
    }

    // Starts with everything off and is not copied from the offer, so a feature that no row or
    // stage asked for stays disabled on the device.
    FeatureSet enabled;
    for (const CapabilityRequirement* row : request.Requirements) {
        if (row->Feature != nullptr) {
            *row->Feature(enabled) = VK_TRUE;
        }
    }
    for (VkBool32 VkPhysicalDeviceFeatures::*feature : request.StageFeatures) {
        enabled.Core.features.*feature = VK_TRUE;
    }
    // A structure is passed only if its extension is being enabled too. No requested feature gets
    // lost by this, since RequestDevice added the extension together with the row.
    enabled.Chain([&](const char* name) {
        return std::find(request.Extensions.begin(), request.Extensions.end(), name) != request.Extensions.end();
    });
    std::vector<const char*> extensionNames;
    for (const std::string& name : request.Extensions) {
        // The pointers lead into the strings of `request`, which is const and outlives the
        // vkCreateDevice call below.
        extensionNames.push_back(name.c_str());
    }

    float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{};
    queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queueInfo.queueFamilyIndex = *family;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    VkDeviceCreateInfo deviceInfo{};
    deviceInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    // The core features travel inside this chain. Vulkan then requires pEnabledFeatures to be
    // null, which the zeroed structure leaves it.
    deviceInfo.pNext = &enabled.Core;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.enabledExtensionCount = static_cast<uint32_t>(extensionNames.size());
    deviceInfo.ppEnabledExtensionNames = extensionNames.data();
    VkDevice device = VK_NULL_HANDLE;
    VkResult created = vkCreateDevice(physical, &deviceInfo, nullptr, &device);
    // Stands between the creation and the check of its result, so it runs after a failed
    // vkCreateDevice as well.
    DriverStack::KeepLoaded();
    CheckVulkan(created, "vkCreateDevice");
    queueFamily = *family;
    return device;
}

// One binding of set 0 as the stages together see it. Stages gathers a bit for each stage that
// uses it, and What names the first user, for the message when another stage disagrees.
struct LayoutBinding {
    VkDescriptorType Type = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    uint32_t Count = 1;
    VkShaderStageFlags Stages = 0;
    std::string What; // "constant buffer slot 3 of \"a.spv\""
};

// Wording with its article, to fit into LayoutSet's clash message; a type not listed is given by
// its number.
std::string DescriptorTypeName(VkDescriptorType type) {
    switch (type) {
    case VK_DESCRIPTOR_TYPE_SAMPLER:
        return "a sampler";
    case VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER:
        return "a combined image sampler";
    case VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE:
        return "a sampled image";
    case VK_DESCRIPTOR_TYPE_STORAGE_IMAGE:
        return "a storage image";
    case VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER:
        return "a uniform texel buffer";
    case VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER:
        return "a storage texel buffer";
    case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER:
        return "a uniform buffer";
    case VK_DESCRIPTOR_TYPE_STORAGE_BUFFER:
        return "a storage buffer";
    default:
        return "descriptor type " + std::to_string(static_cast<int>(type));
    }
}

// Set 0 of every stage, merged by binding.
std::map<uint32_t, LayoutBinding> LayoutSet(std::span<const StageModule> stages) {
    // Call this after ShiftBindings. By then the bindings from 1 up of different stages no longer
    // meet: if the vertex stage uses 1 to 4, the fragment stage's 1 has become 5. What the stages
    // still share is binding 0. Keeping `merged` sorted makes the layout the same on each call,
    // which RunDraw uses when it sizes its descriptor pool.
    std::map<uint32_t, LayoutBinding> merged;
    for (const StageModule& stage : stages) {
        const ResourceDescription& resources = stage.Module->Resources;
        std::map<uint32_t, std::string> own; // a binding given twice inside one file
        auto add = [&](int32_t binding, VkDescriptorType type, int32_t count, const std::string& what) {
            // Keys are shifted numbers, but the message about a double binding shows the number as
            // the result file has it.
            uint32_t number = stage.Binding(binding);
            std::string named = what + " of \"" + stage.Module->Name + "\"";
            if (auto [at, added] = own.emplace(number, what); !added) {
                throw ArgumentException("\"" + stage.Module->Name + "\" gives binding " + std::to_string(binding) +
                                        " to both " + at->second + " and " + what + ".");
            }
            // A runtime array (length 0) binds a single descriptor here.
            uint32_t descriptors = count == 0 ? 1u : static_cast<uint32_t>(count);
            // emplace leaves an existing entry alone, so `at` is either the new binding or the one
            // an earlier stage added. New entries start without stages, and the line at the end
            // adds this stage's bit in both cases.
            auto [at, added] = merged.emplace(number, LayoutBinding{type, descriptors, 0, named});
            if (!added && (at->second.Type != type || at->second.Count != descriptors)) {
                throw ArgumentException("Binding " + std::to_string(number) + " of set 0 is " +
                                        DescriptorTypeName(at->second.Type) + " (" + at->second.What + ") but " +
                                        DescriptorTypeName(type) + " (" + named +
                                        "); the stages of one pipeline share set 0.");
            }
            at->second.Stages |= static_cast<VkShaderStageFlags>(stage.Stage);
        };
        // Added first and without looking at the file, so an entry that claims binding 0 for
        // itself is refused as a double binding.
        add(0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, "the support buffer");
        for (const ConstantBufferEntry& entry : resources.ConstantBuffers) {
            add(entry.Binding, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1,
                "constant buffer slot " + std::to_string(entry.Slot));
        }
        for (const StorageBufferEntry& entry : resources.StorageBuffers) {
            add(entry.Binding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1,
                "storage buffer " + std::to_string(entry.Slot));
        }
        // The flag given to TextureDescriptorType tells the two lists apart: false for sampled
        // textures, true for images. ArrayLength becomes the descriptor count of the one binding.
        for (const TextureEntry& entry : resources.Textures) {
            add(entry.Binding, TextureDescriptorType(entry, false), entry.ArrayLength,
                "texture handle " + std::to_string(entry.Handle));
        }
        for (const TextureEntry& entry : resources.Images) {
            add(entry.Binding, TextureDescriptorType(entry, true), entry.ArrayLength,
                "image handle " + std::to_string(entry.Handle));
        }
    }
    return merged;
}

// One past the last binding a result file uses (1 with only the support buffer).
uint64_t BindingEnd(const ResourceDescription& resources) {
    // Binding 0 belongs to the support buffer in each stage, so the end is at least 1.
    uint64_t end = 1;
    auto take = [&](int32_t binding, int32_t count) {
        // An array reserves as many numbers as it has elements, although LayoutSet gives it a
        // single binding with that many descriptors; Vulkan allows the gaps. Binding 3 with length
        // 4 and a single binding 5 give max(7, 6) = 7. A runtime array of length 0 counts as one,
        // and the sum is taken in 64 bits so it cannot wrap.
        end = std::max(end, static_cast<uint64_t>(binding) + static_cast<uint64_t>(std::max(count, 1)));
    };
    for (const ConstantBufferEntry& entry : resources.ConstantBuffers) {
        take(entry.Binding, 1);
    }
    for (const StorageBufferEntry& entry : resources.StorageBuffers) {
        take(entry.Binding, 1);
    }
    for (const TextureEntry& entry : resources.Textures) {
        take(entry.Binding, entry.ArrayLength);
    }
    for (const TextureEntry& entry : resources.Images) {
        take(entry.Binding, entry.ArrayLength);
    }
    return end;
}

// Every stage is translated on its own, numbering its bindings from 1, but
// the stages of a pipeline share set 0: each later stage's bindings move
// past the earlier stages', as a host of separately translated stages must
// move them. The support buffer (binding 0) is the same for all.
void ShiftBindings(std::vector<StageModule>& stages) {
    // `next` is the first free number. Say the vertex file ends at 5: its shift is 0 and `next`
    // becomes 5. The fragment stage is then shifted by 4, its binding 1 moves to 5, and a file end
    // of 3 becomes 7.
    uint64_t next = 1;
    for (StageModule& stage : stages) {
        uint64_t shift = next - 1;
        uint64_t end = BindingEnd(stage.Module->Resources) + shift;
        // Keeps shifted numbers within the range of the result files' own int32_t bindings, so
        // neither the addition in StageModule::Binding nor the patched words below can overflow.
        if (end > static_cast<uint64_t>(INT32_MAX)) {
            throw ArgumentException("The bindings of \"" + stage.Module->Name + "\" do not fit after the " +
                                    std::to_string(shift) + " of the stages before it.");
        }
        stage.BindingShift = static_cast<uint32_t>(shift);
        // Patches a copy, because the caller may use the same module again in a pipeline where it
        // needs another shift.
        stage.Words = stage.Module->Words;
        // Walks the SPIR-V instructions, which start after a header of five words. With a shift of
        // 0, as in the first stage, the loop does not run and the words stay as loaded.
        for (std::size_t at = 5; shift != 0 && at < stage.Words.size();) {
            // The first word of an instruction has its length in words in the upper half and its
            // opcode in the lower half.
            uint32_t count = stage.Words[at] >> 16;
            // A length of 0 would keep the loop on the same spot for ever, and one past the end
            // would read outside the vector.
            if (count == 0 || count > stage.Words.size() - at) {
                break; // ReadModuleInterface has refused such a module already
            }
            // A binding decoration is the four words opcode, target, Binding, number. With a shift
            // of 4 a number 2 becomes 6. Number 0 is left alone, exactly as in
            // StageModule::Binding, so the stages go on sharing the support buffer.
            if ((stage.Words[at] & 0xFFFFu) == spv::OpDecorate && count == 4 &&
                stage.Words[at + 2] == spv::DecorationBinding && stage.Words[at + 3] != 0) {
                stage.Words[at + 3] = static_cast<uint32_t>(stage.Words[at + 3] + shift);
            }
            at += count;
        }
        next = end;
    }
}

// The 32-bit format of `components` values of `kind`; 4 components when
// `components` is 0 (a colour attachment always has four).
VkFormat Format(const InterfaceVariable& variable, uint32_t components, const std::string& what) {
    // `components` has to be 1 to 4 and a count of 0 is refused, so ReadColourOutputs passes 4
    // itself. The check also keeps the index `components - 1` inside the tables below; two float
    // components pick the second entry, VK_FORMAT_R32G32_SFLOAT.
    if (variable.Width != 32 || components < 1 || components > 4) {
        throw NotImplementedException(what + " is not of 32-bit scalars or vectors; the host binds only those.");
    }
    static constexpr VkFormat Floats[] = {VK_FORMAT_R32_SFLOAT, VK_FORMAT_R32G32_SFLOAT, VK_FORMAT_R32G32B32_SFLOAT,
                                          VK_FORMAT_R32G32B32A32_SFLOAT};
    static constexpr VkFormat Signed[] = {VK_FORMAT_R32_SINT, VK_FORMAT_R32G32_SINT, VK_FORMAT_R32G32B32_SINT,
                                          VK_FORMAT_R32G32B32A32_SINT};
    static constexpr VkFormat Unsigned[] = {VK_FORMAT_R32_UINT, VK_FORMAT_R32G32_UINT, VK_FORMAT_R32G32B32_UINT,
                                            VK_FORMAT_R32G32B32A32_UINT};
    switch (variable.Kind) {
    case ScalarKind::Float:
        return Floats[components - 1];
    case ScalarKind::Signed:
        return Signed[components - 1];
    case ScalarKind::Unsigned:
        return Unsigned[components - 1];
    default:
        throw NotImplementedException(what + " is neither float nor integer; the host binds only those.");
    }
}

// Attribute i reads from binding i, and each binding feeds one attribute. RunDraw counts on this
// when it binds one buffer per attribute, starting from 0.
struct VertexInputs {
    std::vector<VkVertexInputBindingDescription> Bindings;
    std::vector<VkVertexInputAttributeDescription> Attributes;
};

// Describes each input location of the vertex module as a tightly packed buffer of its own.
// Built-ins such as the vertex index, and variables without a location, take no buffer and are
// passed over.
VertexInputs ReadVertexInputs(const StageModule& stage) {
    VertexInputs inputs;
    for (const InterfaceVariable& variable : stage.Entry->Interface) {
        if (variable.IsOutput || variable.IsBuiltIn || !variable.Location.has_value()) {
            continue;
        }
        // An ArrayLength of 0 means the variable is not an array and takes one location. An array
        // of three at location 2 takes 2, 3 and 4, each with a separate buffer.
        uint32_t locations = variable.ArrayLength == 0 ? 1 : variable.ArrayLength;
        for (uint32_t i = 0; i < locations; ++i) {
            uint32_t location = *variable.Location + i;
            std::string what = "\"" + stage.Module->Name + "\"'s input at location " + std::to_string(location);
            VkFormat format = Format(variable, variable.Components, what);
            // Taken from the size before the push, so bindings are numbered 0, 1, 2 without gaps,
            // whatever the locations are.
            auto binding = static_cast<uint32_t>(inputs.Bindings.size());
            // The stride is four bytes per component, 12 for a vector of three. RunDraw divides it
            // by 4 again to know how many words a vertex takes.
            inputs.Bindings.push_back({binding, 4 * variable.Components, VK_VERTEX_INPUT_RATE_VERTEX});
            inputs.Attributes.push_back({location, binding, format, 0});
        }
    }
    return inputs;
}

// Colour attachment formats by location; VK_FORMAT_UNDEFINED where the
// fragment module writes nothing.
std::vector<VkFormat> ReadColourOutputs(const StageModule& stage) {
    // The position in this vector is the output location, so BuildGraphics can build its
    // references straight from it. It is empty for a fragment module without colour outputs.
    std::vector<VkFormat> formats;
    for (const InterfaceVariable& variable : stage.Entry->Interface) {
        // Index 1 is the second source of dual-source blending at the same location.
        if (!variable.IsOutput || variable.IsBuiltIn || !variable.Location.has_value() || variable.Index != 0) {
            continue;
        }
        uint32_t locations = variable.ArrayLength == 0 ? 1 : variable.ArrayLength;
        for (uint32_t i = 0; i < locations; ++i) {
            uint32_t location = *variable.Location + i;
            // Also bounds the resize below, which would otherwise follow any location the module
            // names.
            if (location >= 32) {
                throw ArgumentException("\"" + stage.Module->Name + "\" writes colour location " +
                                        std::to_string(location) + ", past any device's attachments.");
            }
            std::string what = "\"" + stage.Module->Name + "\"'s output at location " + std::to_string(location);
            // Four components whatever the shader writes, so each pixel of each attachment takes
            // 16 bytes. RunDraw's buffer sizes and ColourOutput::Pixel depend on that.
            VkFormat format = Format(variable, 4, what);
            // New places are filled as unused. Outputs at 0 and 2 give three entries, the middle
            // one VK_FORMAT_UNDEFINED.
            if (formats.size() <= location) {
                formats.resize(location + 1, VK_FORMAT_UNDEFINED);
            }
            formats[location] = format;
        }
    }
    return formats;
}

// Builds from the shifted words, so ShiftBindings must have run. The stage only lends its words
// and name; the returned handle belongs to `cleanup`.
VkShaderModule MakeShaderModule(ComputeDevice& host, VkDevice device, Cleanup& cleanup, const StageModule& stage) {
    VkShaderModuleCreateInfo moduleInfo{};
    moduleInfo.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // Vulkan counts the code in bytes, the vector in words.
    moduleInfo.codeSize = stage.Words.size() * sizeof(uint32_t);
    moduleInfo.pCode = stage.Words.data();
    VkShaderModule shaderModule = VK_NULL_HANDLE;
    CheckVulkan(vkCreateShaderModule(device, &moduleInfo, nullptr, &shaderModule),
                "vkCreateShaderModule of \"" + stage.Module->Name + "\"");
    // Registered before the report check, so the module is destroyed even if that check ends the
    // build. The handles are captured by value because the locals are gone when the action runs.
    // The other objects here follow the same order.
    cleanup.Add([device, shaderModule] { vkDestroyShaderModule(device, shaderModule, nullptr); });
    StopOnValidationReport(host, "vkCreateShaderModule of \"" + stage.Module->Name + "\"");
    return shaderModule;
}

// Makes set 0 from the merged bindings and a pipeline layout with that one set. `setLayoutOut` is
// for callers that allocate a descriptor set later; the handle stays owned by `cleanup` and must
// not be destroyed by them.
VkPipelineLayout MakePipelineLayout(ComputeDevice& host, VkDevice device, Cleanup& cleanup,
                                    std::span<const StageModule> stages,
                                    VkDescriptorSetLayout* setLayoutOut = nullptr) {
    std::map<uint32_t, LayoutBinding> set = LayoutSet(stages);
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    for (const auto& [number, binding] : set) {
        VkDescriptorSetLayoutBinding layoutBinding{};
        layoutBinding.binding = number;
        layoutBinding.descriptorType = binding.Type;
        layoutBinding.descriptorCount = binding.Count;
        layoutBinding.stageFlags = binding.Stages;
        bindings.push_back(layoutBinding);
    }
    VkDescriptorSetLayoutCreateInfo setLayoutInfo{};
    setLayoutInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    setLayoutInfo.bindingCount = static_cast<uint32_t>(bindings.size());
    setLayoutInfo.pBindings = bindings.data();
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    CheckVulkan(vkCreateDescriptorSetLayout(device, &setLayoutInfo, nullptr, &setLayout),
                "vkCreateDescriptorSetLayout");
    cleanup.Add([device, setLayout] { vkDestroyDescriptorSetLayout(device, setLayout, nullptr); });
    StopOnValidationReport(host, "vkCreateDescriptorSetLayout");
    if (setLayoutOut != nullptr) {
        *setLayoutOut = setLayout;
    }

    VkPipelineLayoutCreateInfo pipelineLayoutInfo{};
    pipelineLayoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    pipelineLayoutInfo.setLayoutCount = 1;
    pipelineLayoutInfo.pSetLayouts = &setLayout;
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    CheckVulkan(vkCreatePipelineLayout(device, &pipelineLayoutInfo, nullptr, &pipelineLayout),
                "vkCreatePipelineLayout");
    cleanup.Add([device, pipelineLayout] { vkDestroyPipelineLayout(device, pipelineLayout, nullptr); });
    StopOnValidationReport(host, "vkCreatePipelineLayout");
    return pipelineLayout;
}

// Creating the pipeline is the whole test here: nothing is dispatched and the handle is not
// returned, just kept until `cleanup` destroys it.
void BuildCompute(ComputeDevice& host, VkDevice device, Cleanup& cleanup, const StageModule& stage) {
    VkPipelineLayout layout = MakePipelineLayout(host, device, cleanup, std::span(&stage, 1));
    VkShaderModule shaderModule = MakeShaderModule(host, device, cleanup, stage);
    VkComputePipelineCreateInfo pipelineInfo{};
    pipelineInfo.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    pipelineInfo.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    pipelineInfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    pipelineInfo.stage.module = shaderModule;
    pipelineInfo.stage.pName = stage.Entry->Name.c_str();
    pipelineInfo.layout = layout;
    VkPipeline pipeline = VK_NULL_HANDLE;
    CheckVulkan(vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &pipeline),
                "vkCreateComputePipelines");
    cleanup.Add([device, pipeline] { vkDestroyPipeline(device, pipeline, nullptr); });
    StopOnValidationReport(host, "vkCreateComputePipelines");
}

// What a draw needs of the objects BuildGraphics made.
struct GraphicsObjects {
    VkPipeline Pipeline = VK_NULL_HANDLE;
    VkPipelineLayout Layout = VK_NULL_HANDLE;
    // RunDraw allocates its descriptor set with this very layout, so that the set fits the
    // pipeline.
    VkDescriptorSetLayout SetLayout = VK_NULL_HANDLE;
    VkRenderPass RenderPass = VK_NULL_HANDLE;
    VertexInputs Inputs;
    std::vector<VkFormat> Colours; // by location; VK_FORMAT_UNDEFINED where none
};

// `forDraw`: the colour attachments end ready to be copied out.
GraphicsObjects BuildGraphics(ComputeDevice& host, VkDevice device, Cleanup& cleanup,
                              std::span<const StageModule> stages, VkExtent2D extent = {ViewportWidth, ViewportHeight},
                              bool forDraw = false) {
    // The order is fixed: vertex first, fragment second. CreateGraphicsPipeline and Draw load the
    // stages that way, and RunDraw relies on it too.
    const StageModule& vertex = stages[0];
    const StageModule& fragment = stages[1];
    GraphicsObjects objects;
    objects.Inputs = ReadVertexInputs(vertex);
    objects.Colours = ReadColourOutputs(fragment);
    const VertexInputs& inputs = objects.Inputs;
    const std::vector<VkFormat>& colours = objects.Colours;
    VkPipelineLayout layout = MakePipelineLayout(host, device, cleanup, stages, &objects.SetLayout);
    objects.Layout = layout;

    // The two lists are indexed differently. References go by output location, while attachments
    // are packed without gaps: outputs at 0 and 2 give two attachments and the references 0,
    // unused, 1. RunDraw has to list its image views in the packed order.
    std::vector<VkAttachmentDescription> attachments;
    std::vector<VkAttachmentReference> references;
    for (VkFormat format : colours) {
        VkAttachmentReference reference{VK_ATTACHMENT_UNUSED, VK_IMAGE_LAYOUT_UNDEFINED};
        if (format != VK_FORMAT_UNDEFINED) {
            VkAttachmentDescription attachment{};
            attachment.format = format;
            attachment.samples = VK_SAMPLE_COUNT_1_BIT;
            attachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
            attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
            attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
            attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
            // The old contents need not survive, since the attachment is cleared on load.
            attachment.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
            // For a draw the render pass itself moves the image to the layout for copying, so
            // RunDraw records no barrier of its own before the copy.
            attachment.finalLayout =
                forDraw ? VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL : VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
            reference = {static_cast<uint32_t>(attachments.size()), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
            attachments.push_back(attachment);
        }
        references.push_back(reference);
    }
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = static_cast<uint32_t>(references.size());
    subpass.pColorAttachments = references.data();
    VkRenderPassCreateInfo renderPassInfo{};
    renderPassInfo.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    renderPassInfo.attachmentCount = static_cast<uint32_t>(attachments.size());
    renderPassInfo.pAttachments = attachments.data();
    renderPassInfo.subpassCount = 1;
    renderPassInfo.pSubpasses = &subpass;
    // Drawn attachments are copied out after the pass.
    VkSubpassDependency copyOut{};
    // Makes the colour writes finish and become visible before the copies that RunDraw records
    // after the pass. Without it the copy could start while the attachment is still being written.
    copyOut.srcSubpass = 0;
    copyOut.dstSubpass = VK_SUBPASS_EXTERNAL;
    copyOut.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    copyOut.dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
    copyOut.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    copyOut.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    if (forDraw) {
        renderPassInfo.dependencyCount = 1;
        renderPassInfo.pDependencies = &copyOut;
    }
    VkRenderPass renderPass = VK_NULL_HANDLE;
    CheckVulkan(vkCreateRenderPass(device, &renderPassInfo, nullptr, &renderPass), "vkCreateRenderPass");
    cleanup.Add([device, renderPass] { vkDestroyRenderPass(device, renderPass, nullptr); });
    StopOnValidationReport(host, "vkCreateRenderPass");
    objects.RenderPass = renderPass;

    VkShaderModule vertexModule = MakeShaderModule(host, device, cleanup, vertex);
    VkShaderModule fragmentModule = MakeShaderModule(host, device, cleanup, fragment);
    VkPipelineShaderStageCreateInfo stageInfos[2]{};
    stageInfos[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stageInfos[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stageInfos[0].module = vertexModule;
    stageInfos[0].pName = vertex.Entry->Name.c_str();
    stageInfos[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stageInfos[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stageInfos[1].module = fragmentModule;
    stageInfos[1].pName = fragment.Entry->Name.c_str();

    VkPipelineVertexInputStateCreateInfo vertexInput{};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertexInput.vertexBindingDescriptionCount = static_cast<uint32_t>(inputs.Bindings.size());
    vertexInput.pVertexBindingDescriptions = inputs.Bindings.data();
    vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(inputs.Attributes.size());
    vertexInput.pVertexAttributeDescriptions = inputs.Attributes.data();

    VkPipelineInputAssemblyStateCreateInfo inputAssembly{};
    inputAssembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    // Each three vertices form a triangle; an incomplete last one draws nothing.
    inputAssembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;

    // Viewport and scissor are fixed in the pipeline and cover the whole extent. RunDraw gives its
    // images and framebuffer the same extent, so one viewport unit is one pixel of the result.
    VkViewport viewport{0.0f, 0.0f, static_cast<float>(extent.width), static_cast<float>(extent.height), 0.0f, 1.0f};
    VkRect2D scissor{{0, 0}, extent};
    VkPipelineViewportStateCreateInfo viewportState{};
    viewportState.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    viewportState.viewportCount = 1;
    viewportState.pViewports = &viewport;
    viewportState.scissorCount = 1;
    viewportState.pScissors = &scissor;

    VkPipelineRasterizationStateCreateInfo rasterization{};
    rasterization.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    rasterization.polygonMode = VK_POLYGON_MODE_FILL;
    // Triangles are drawn whichever way their vertices turn, so a test need not care about
    // winding.
    rasterization.cullMode = VK_CULL_MODE_NONE;
    rasterization.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    rasterization.lineWidth = 1.0f;

    VkPipelineMultisampleStateCreateInfo multisample{};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;

    // Sized by the references and not by the attachments, because Vulkan wants one blend state per
    // colour reference of the subpass, the unused ones included.
    std::vector<VkPipelineColorBlendAttachmentState> blends(references.size());
    for (VkPipelineColorBlendAttachmentState& blend : blends) {
        // The zeroed state leaves blending off, so the shader's values are stored as written. The
        // mask has to be set, for zero would let no component through.
        blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                               VK_COLOR_COMPONENT_A_BIT;
    }
    VkPipelineColorBlendStateCreateInfo colourBlend{};
    colourBlend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    colourBlend.attachmentCount = static_cast<uint32_t>(blends.size());
    colourBlend.pAttachments = blends.data();

    // No depth or stencil state is given, which is allowed because the subpass has no such
    // attachment. There is no dynamic state either, so a draw sets no viewport of its own.
    VkGraphicsPipelineCreateInfo pipelineInfo{};
    pipelineInfo.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    pipelineInfo.stageCount = 2;
    pipelineInfo.pStages = stageInfos;
    pipelineInfo.pVertexInputState = &vertexInput;
    pipelineInfo.pInputAssemblyState = &inputAssembly;
    pipelineInfo.pViewportState = &viewportState;
    pipelineInfo.pRasterizationState = &rasterization;
    pipelineInfo.pMultisampleState = &multisample;
    pipelineInfo.pColorBlendState = &colourBlend;
    pipelineInfo.layout = layout;
    pipelineInfo.renderPass = renderPass;
    pipelineInfo.subpass = 0;
    VkPipeline pipeline = VK_NULL_HANDLE;
    CheckVulkan(vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &pipeline),
                "vkCreateGraphicsPipelines");
    cleanup.Add([device, pipeline] { vkDestroyPipeline(device, pipeline, nullptr); });
    StopOnValidationReport(host, "vkCreateGraphicsPipelines");
    objects.Pipeline = pipeline;
    return objects;
}

// Reads the module's interface, checks that the result file fits the stage it is to be used as,
// and picks the entry point. It keeps the address of `module`, so the caller must hold on to it
// for as long as the stage is used.
StageModule LoadStage(const PipelineModule& module, VkShaderStageFlagBits stage) {
    StageModule loaded;
    loaded.Module = &module;
    loaded.Stage = stage;
    std::string origin = "\"" + module.Name + "\"";
    loaded.Interface = ReadModuleInterface(module.Words, origin);
    const std::optional<std::string>& fileStage = module.Resources.Stage;
    bool compute = stage == VK_SHADER_STAGE_COMPUTE_BIT;
    // Only "cs" is told apart from the rest. A compute stage needs a file that says "cs", so null
    // is refused; a vertex or fragment stage takes any other value, null included, and the entry
    // point search below then settles the stage.
    if (compute != (fileStage.has_value() && *fileStage == "cs")) {
        throw ArgumentException("The result file of " + origin + " is " +
                                (compute ? "not of a compute shader" : "of a compute shader") + " (its \"stage\" is " +
                                (fileStage.has_value() ? "\"" + *fileStage + "\"" : "null") + ").");
    }
    uint32_t model = compute                                ? spv::ExecutionModelGLCompute
                     : stage == VK_SHADER_STAGE_VERTEX_BIT ? spv::ExecutionModelVertex
                                                           : spv::ExecutionModelFragment;
    loaded.Entry = &FindEntryPoint(loaded.Interface, model, origin);
    return loaded;
}

// Puts each message on a line of its own, indented by two spaces. Callers use it when there is at
// least one message.
std::string JoinMessages(const std::vector<std::string>& messages) {
    std::string text = "The validation layer reported:";
    for (const std::string& message : messages) {
        text += "\n  " + message;
    }
    return text;
}

// Records and runs a draw with the objects of a graphics pipeline.
using DrawStep = std::function<void(ComputeDevice& host, VkDevice device, uint32_t queueFamily, Cleanup& cleanup,
                                    std::span<const StageModule> stages)>;

// The common path of all three public calls. One stage means compute and two mean graphics; a
// `draw` step replaces the plain building of the pipeline. Exceptions of the common library come
// out as InvalidOperationException with the pipeline's name and the layer's messages added.
PipelineResult Create(std::vector<StageModule>& stages, std::span<const uint32_t> tolerated, const char* kind,
                      const DrawStep& draw = nullptr) {
    ComputeDevice& host = ComputeDevice::Get();
    std::string names = std::string("The ") + kind + " pipeline of " + ModuleList(stages);
    PipelineResult result;
    try {
        // Has to precede everything that uses bindings; after it the stages are not changed any
        // more.
        ShiftBindings(stages);
        DeviceOffer offer(host.PhysicalDevice());
        DeviceRequest request = RequestDevice(offer, stages, tolerated);
        result.MissingCapabilities = request.Missing;
        // Set before the device is created, because the first report on a lacking capability may
        // come as early as that.
        host.ExcuseReports(request.Excused);
        host.KeepDriverWarningsApart(true);
        // Declared before `cleanup` and therefore run after it. The excuses still hold while the
        // objects and the device are being destroyed, and the shared host is put back as it was on
        // every way out, exceptions included.
        Cleanup excuses;
        excuses.Add([&host] {
            host.ExcuseReports({});
            host.KeepDriverWarningsApart(false);
        });

        bool compute = stages.size() == 1;
        uint32_t queueFamily = 0;
        // A draw wants graphics and compute from the same queue; a pipeline that is only created
        // needs just its own kind.
        VkDevice device = CreateDevice(host, request,
                                       compute  ? VK_QUEUE_COMPUTE_BIT
                                       : draw   ? VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT
                                                : VK_QUEUE_GRAPHICS_BIT,
                                       queueFamily);
        // The device goes last, after every object made on it.
        Cleanup cleanup;
        cleanup.Add([device] {
            DriverStack::KeepLoaded();
            vkDestroyDevice(device, nullptr);
        });
        StopOnValidationReport(host, "vkCreateDevice");
        // Tested before the number of stages, so a draw step decides by itself what is built.
        if (draw) {
            draw(host, device, queueFamily, cleanup, stages);
        } else if (compute) {
            BuildCompute(host, device, cleanup, stages[0]);
        } else {
            BuildGraphics(host, device, cleanup, stages);
        }
    } catch (const Exception& error) {
        // Unwinding has destroyed the objects and the device before this runs, so messages from
        // their destruction are in the list too. The driver warnings are taken and dropped, since
        // there is no result to carry them.
        host.TakeDriverWarnings();
        std::vector<std::string> messages = host.TakeValidationMessages();
        std::string text = names + " could not be created: " + error.Message();
        if (!messages.empty()) {
            text += "\n" + JoinMessages(messages);
        }
        throw InvalidOperationException(text);
    }
    // By now the try block has ended and `cleanup` has destroyed everything, so warnings given
    // during destruction are included.
    result.DriverWarnings = host.TakeDriverWarnings();
    // Destroying the objects may be reported on too.
    std::vector<std::string> messages = host.TakeValidationMessages();
    // A report that stopped nothing along the way still fails the call here, even though the
    // pipeline was made.
    if (!messages.empty()) {
        throw InvalidOperationException(names + " drew reports.\n" + JoinMessages(messages));
    }
    return result;
}


// Long enough for any test draw on a loaded machine.
constexpr uint64_t DrawTimeoutNs = 60'000'000'000ull;
// 16384 words or 65536 bytes. Each constant buffer of a draw is made at this full size, however
// few words the test gives.
constexpr uint32_t ConstantBufferWords = 4096 * 4;

struct DrawBuffer {
    VkBuffer Buffer = VK_NULL_HANDLE;
    // Stays mapped until the cleanup runs. The memory is host-coherent, so writes and reads
    // through it need no flush or invalidate.
    uint8_t* Mapped = nullptr;
};

// Returns the first memory type that `typeBits` allows and that has all the wanted flags. With
// typeBits 0b110 and a type 1 that is not host-visible, a request for host-visible memory tries
// type 2 next. Wanting 0 accepts the first allowed type.
uint32_t DrawMemoryType(VkPhysicalDevice physical, uint32_t typeBits, VkMemoryPropertyFlags wanted) {
    VkPhysicalDeviceMemoryProperties memory{};
    vkGetPhysicalDeviceMemoryProperties(physical, &memory);
    for (uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        if ((typeBits & (1u << i)) != 0 && (memory.memoryTypes[i].propertyFlags & wanted) == wanted) {
            return i;
        }
    }
    throw InvalidOperationException("The device has no memory type for a draw's resource.");
}

// Makes a host-visible buffer, zeroes it and copies `bytes` to its start. `bytes` may be empty or
// shorter than `size`, which leaves zeros behind it, and whatever goes past `size` is not copied.
DrawBuffer MakeDrawBuffer(VkPhysicalDevice physical, VkDevice device, Cleanup& cleanup, std::span<const uint8_t> bytes,
                          uint64_t size, VkBufferUsageFlags usage) {
    DrawBuffer result;
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    // Vulkan refuses a buffer of size 0, so an empty one gets four bytes.
    info.size = std::max<uint64_t>(size, 4);
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    CheckVulkan(vkCreateBuffer(device, &info, nullptr, &result.Buffer), "vkCreateBuffer");
    VkBuffer buffer = result.Buffer;
    cleanup.Add([device, buffer] { vkDestroyBuffer(device, buffer, nullptr); });
    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(device, buffer, &requirements);
    VkMemoryAllocateInfo allocateInfo{};
    allocateInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    // The driver may ask for more than the buffer's own size because of alignment, so its figure
    // is used and not info.size.
    allocateInfo.allocationSize = requirements.size;
    allocateInfo.memoryTypeIndex = DrawMemoryType(physical, requirements.memoryTypeBits,
                                                  VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                                      VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    VkDeviceMemory memory = VK_NULL_HANDLE;
    CheckVulkan(vkAllocateMemory(device, &allocateInfo, nullptr, &memory), "vkAllocateMemory");
    cleanup.Add([device, memory] { vkFreeMemory(device, memory, nullptr); });
    CheckVulkan(vkBindBufferMemory(device, buffer, memory, 0), "vkBindBufferMemory");
    void* mapped = nullptr;
    CheckVulkan(vkMapMemory(device, memory, 0, VK_WHOLE_SIZE, 0, &mapped), "vkMapMemory");
    // Cleanup goes backwards, so the memory is unmapped, then freed, and the buffer is destroyed
    // last.
    cleanup.Add([device, memory] { vkUnmapMemory(device, memory); });
    result.Mapped = static_cast<uint8_t*>(mapped);
    std::memset(result.Mapped, 0, static_cast<std::size_t>(info.size));
    if (!bytes.empty()) {
        std::memcpy(result.Mapped, bytes.data(), std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(size)));
    }
    return result;
}

// Refuses bad draws before any image or buffer is made, with messages about the test's input
// rather than errors from Vulkan.
void CheckDrawInputs(std::span<const StageModule> stages, const DrawInputs& inputs) {
    // The upper limit also bounds the memory: 4096 x 4096 pixels of 16 bytes are 268435456 bytes
    // for each attachment and as many for its readback buffer.
    if (inputs.Width == 0 || inputs.Height == 0 || inputs.Width > 4096 || inputs.Height > 4096) {
        throw ArgumentException("A draw of " + std::to_string(inputs.Width) + "x" + std::to_string(inputs.Height) +
                                " pixels; the host draws 1 to 4096 in each direction.");
    }
    if (inputs.VertexCount == 0) {
        throw ArgumentException("A draw needs at least one vertex.");
    }
    for (const StageModule& stage : stages) {
        // LayoutSet would give such a buffer a binding, but RunDraw writes no descriptor for it,
        // so the draw is turned down here.
        if (!stage.Module->Resources.StorageBuffers.empty()) {
            throw NotImplementedException("The host draws no stages with storage buffers yet; \"" +
                                          stage.Module->Name + "\" binds " +
                                          std::to_string(stage.Module->Resources.StorageBuffers.size()) + ".");
        }
    }
}

// Draws once and waits. The order is: pipeline, colour images, vertex buffers, set 0, commands,
// submission, readback. `result` is filled only at the end, after the device has finished, and all
// the objects made stay alive in `cleanup` until Create leaves its try block.
void RunDraw(ComputeDevice& host, VkDevice device, uint32_t queueFamily, Cleanup& cleanup,
             std::span<const StageModule> stages, const DrawInputs& inputs, DrawResult& result) {
    CheckDrawInputs(stages, inputs);
    VkPhysicalDevice physical = host.PhysicalDevice();
    VkExtent2D extent{inputs.Width, inputs.Height};
    GraphicsObjects objects = BuildGraphics(host, device, cleanup, stages, extent, true);

    // Colour images and where they are copied to.
    struct Colour {
        uint32_t Location = 0;
        VkImage Image = VK_NULL_HANDLE;
        VkImageView View = VK_NULL_HANDLE;
        DrawBuffer Readback;
    };
    std::vector<Colour> colours;
    // Four components of 32 bits, the one pixel size ReadColourOutputs picks formats for.
    const uint64_t pixelBytes = 16;
    // Widened to 64 bits before multiplying. A draw of 1280 x 720 takes 14745600 bytes.
    const uint64_t imageBytes = static_cast<uint64_t>(inputs.Width) * inputs.Height * pixelBytes;
    for (uint32_t location = 0; location < objects.Colours.size(); ++location) {
        // Skips the same locations as BuildGraphics, so the images come out in the order of the
        // render pass's packed attachments. Outputs at 0 and 2 give two images, and Location
        // remembers which is which.
        if (objects.Colours[location] == VK_FORMAT_UNDEFINED) {
            continue;
        }
        Colour colour;
        colour.Location = location;
        VkImageCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        info.imageType = VK_IMAGE_TYPE_2D;
        info.format = objects.Colours[location];
        info.extent = {inputs.Width, inputs.Height, 1};
        info.mipLevels = 1;
        info.arrayLayers = 1;
        info.samples = VK_SAMPLE_COUNT_1_BIT;
        info.tiling = VK_IMAGE_TILING_OPTIMAL;
        // Written as an attachment and then copied from; the second use needs its own bit.
        info.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
        info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        CheckVulkan(vkCreateImage(device, &info, nullptr, &colour.Image), "vkCreateImage of a colour attachment");
        VkImage image = colour.Image;
        cleanup.Add([device, image] { vkDestroyImage(device, image, nullptr); });
        VkMemoryRequirements requirements{};
        vkGetImageMemoryRequirements(device, image, &requirements);
        VkMemoryAllocateInfo allocateInfo{};
        allocateInfo.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
        allocateInfo.allocationSize = requirements.size;
        // No flags are wanted, because the host never maps the image. Its pixels are read through
        // the Readback buffer instead.
        allocateInfo.memoryTypeIndex = DrawMemoryType(physical, requirements.memoryTypeBits, 0);
        VkDeviceMemory memory = VK_NULL_HANDLE;
        CheckVulkan(vkAllocateMemory(device, &allocateInfo, nullptr, &memory), "vkAllocateMemory");
        cleanup.Add([device, memory] { vkFreeMemory(device, memory, nullptr); });
        CheckVulkan(vkBindImageMemory(device, image, memory, 0), "vkBindImageMemory");
        VkImageViewCreateInfo viewInfo{};
        viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        viewInfo.image = image;
        viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
        viewInfo.format = info.format;
        viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        CheckVulkan(vkCreateImageView(device, &viewInfo, nullptr, &colour.View), "vkCreateImageView");
        VkImageView view = colour.View;
        cleanup.Add([device, view] { vkDestroyImageView(device, view, nullptr); });
        colour.Readback = MakeDrawBuffer(physical, device, cleanup, {}, imageBytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
        colours.push_back(colour);
    }
    std::vector<VkImageView> views;
    for (const Colour& colour : colours) {
        views.push_back(colour.View);
    }
    VkFramebufferCreateInfo framebufferInfo{};
    framebufferInfo.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
    framebufferInfo.renderPass = objects.RenderPass;
    framebufferInfo.attachmentCount = static_cast<uint32_t>(views.size());
    framebufferInfo.pAttachments = views.data();
    framebufferInfo.width = inputs.Width;
    framebufferInfo.height = inputs.Height;
    framebufferInfo.layers = 1;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    CheckVulkan(vkCreateFramebuffer(device, &framebufferInfo, nullptr, &framebuffer), "vkCreateFramebuffer");
    cleanup.Add([device, framebuffer] { vkDestroyFramebuffer(device, framebuffer, nullptr); });

    // Vertex buffers, one per attribute binding.
    std::vector<VkBuffer> vertexBuffers;
    // Goes through the attributes in order, which is also the order of their bindings, so buffer i
    // ends up at binding i.
    for (std::size_t i = 0; i < objects.Inputs.Attributes.size(); ++i) {
        const VkVertexInputAttributeDescription& attribute = objects.Inputs.Attributes[i];
        const VkVertexInputBindingDescription& binding = objects.Inputs.Bindings[attribute.binding];
        auto given = std::find_if(inputs.Attributes.begin(), inputs.Attributes.end(),
                                  [&](const VertexAttributeInput& input) { return input.Location == attribute.location; });
        if (given == inputs.Attributes.end()) {
            throw ArgumentException("The draw gives no words for the input at location " +
                                    std::to_string(attribute.location) + " of \"" + stages[0].Module->Name + "\".");
        }
        // A vector of three has a stride of 12, so 6 vertices take 12 / 4 * 6 = 18 words. The
        // count must match exactly; more words are refused as well as fewer.
        uint64_t words = static_cast<uint64_t>(binding.stride / 4) * inputs.VertexCount;
        if (given->Words.size() != words) {
            throw ArgumentException("The draw gives " + std::to_string(given->Words.size()) +
                                    " words for the input at location " + std::to_string(attribute.location) +
                                    "; its " + std::to_string(inputs.VertexCount) + " vertices take " +
                                    std::to_string(words) + ".");
        }
        std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(given->Words.data()), words * 4);
        vertexBuffers.push_back(
            MakeDrawBuffer(physical, device, cleanup, bytes, words * 4, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT).Buffer);
    }
    // The check the other way round: words for a location the shader does not read are an error
    // too, so a mistyped location does not go unnoticed.
    for (const VertexAttributeInput& input : inputs.Attributes) {
        bool used = std::any_of(objects.Inputs.Attributes.begin(), objects.Inputs.Attributes.end(),
                                [&](const VkVertexInputAttributeDescription& a) { return a.location == input.Location; });
        if (!used) {
            throw ArgumentException("The draw gives words for location " + std::to_string(input.Location) + ", which \"" +
                                    stages[0].Module->Name + "\" does not read.");
        }
    }

    // Set 0: the support buffer, each stage's constant buffers and textures.
    SupportBufferValues support = inputs.Support;
    // These two fields follow from the draw's size and replace whatever the test put in them; the
    // other support values are kept. For 64 x 32 pixels they are {64, 32, 1, 0} and {0.03125,
    // 0.0625, 0, 0}.
    support.ViewportSize = {float(inputs.Width), float(inputs.Height), 1.0f, 0.0f};
    support.ViewportInverse = {2.0f / float(inputs.Width), 2.0f / float(inputs.Height), 0.0f, 0.0f};
    std::vector<uint8_t> supportBytes = FormatSupportBuffer(support);
    struct UniformWrite {
        uint32_t Binding;
        VkBuffer Buffer;
    };
    std::vector<UniformWrite> uniforms;
    // Binding 0 is not shifted, so this one buffer serves both stages.
    uniforms.push_back({0, MakeDrawBuffer(physical, device, cleanup, supportBytes, supportBytes.size(),
                                          VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT)
                               .Buffer});
    // Lets TextureBindings register the destruction of its objects in the draw's own cleanup,
    // where they go before the device.
    TextureDevice textureDevice{physical, device, [&cleanup](std::function<void()> action) { cleanup.Add(std::move(action)); }};
    // Gets one entry per stage even if a stage has no textures, so that index 0 is the vertex
    // stage and 1 the fragment stage when the images are read back.
    std::vector<std::unique_ptr<TextureBindings>> textures;
    for (std::size_t i = 0; i < stages.size(); ++i) {
        const StageModule& stage = stages[i];
        const DrawStageInputs& given = i == 0 ? inputs.Vertex : inputs.Fragment;
        for (const ConstantBufferEntry& entry : stage.Module->Resources.ConstantBuffers) {
            // Every constant buffer of the result file gets a buffer, because the layout has a
            // binding for it that the shader may read. A slot the test does not give reads as
            // zeros, and so does the rest of one that is given in part.
            std::vector<uint32_t> words(ConstantBufferWords, 0);
            for (const ConstantBufferInput& input : given.ConstantBuffers) {
                if (input.Slot == entry.Slot) {
                    if (input.Words.size() > ConstantBufferWords) {
                        throw ArgumentException("The draw gives constant buffer slot " + std::to_string(input.Slot) +
                                                " of \"" + stage.Module->Name + "\" more words than it holds.");
                    }
                    std::copy(input.Words.begin(), input.Words.end(), words.begin());
                }
            }
            std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(words.data()), words.size() * 4);
            // The shifted number, matching the layout and the patched module.
            uniforms.push_back({stage.Binding(entry.Binding),
                                MakeDrawBuffer(physical, device, cleanup, bytes, bytes.size(),
                                               VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT)
                                    .Buffer});
        }
        // Receives the shift as well, since the bindings in the result file are still the
        // unshifted ones.
        textures.push_back(std::make_unique<TextureBindings>(textureDevice, stage.Module->Resources, given.Textures,
                                                             given.Images, stage.BindingShift,
                                                             static_cast<VkShaderStageFlags>(stage.Stage)));
    }
    StopOnValidationReport(host, "creating the draw's resources");

    std::vector<VkDescriptorPoolSize> poolSizes;
    // The pool needs room for the descriptors of each type in the whole set. The support buffer
    // and two constant buffers per stage add up to 1 + 2 + 2 = 5 uniform buffers in one entry.
    for (const auto& numbered : LayoutSet(stages)) {
        const LayoutBinding& binding = numbered.second;
        auto size = std::find_if(poolSizes.begin(), poolSizes.end(),
                                 [&](const VkDescriptorPoolSize& candidate) { return candidate.type == binding.Type; });
        if (size == poolSizes.end()) {
            poolSizes.push_back({binding.Type, binding.Count});
        } else {
            size->descriptorCount += binding.Count;
        }
    }
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.maxSets = 1;
    poolInfo.poolSizeCount = static_cast<uint32_t>(poolSizes.size());
    poolInfo.pPoolSizes = poolSizes.data();
    VkDescriptorPool pool = VK_NULL_HANDLE;
    CheckVulkan(vkCreateDescriptorPool(device, &poolInfo, nullptr, &pool), "vkCreateDescriptorPool");
    cleanup.Add([device, pool] { vkDestroyDescriptorPool(device, pool, nullptr); });
    VkDescriptorSetAllocateInfo setInfo{};
    setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    setInfo.descriptorPool = pool;
    setInfo.descriptorSetCount = 1;
    setInfo.pSetLayouts = &objects.SetLayout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    CheckVulkan(vkAllocateDescriptorSets(device, &setInfo, &set), "vkAllocateDescriptorSets");
    std::vector<VkDescriptorBufferInfo> bufferInfos;
    // The writes below keep the address of an element of this vector. Without the reserve a later
    // push_back could move the elements and leave the earlier writes pointing at freed memory.
    bufferInfos.reserve(uniforms.size());
    std::vector<VkWriteDescriptorSet> writes;
    for (const UniformWrite& uniform : uniforms) {
        bufferInfos.push_back({uniform.Buffer, 0, VK_WHOLE_SIZE});
        VkWriteDescriptorSet write{};
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.dstSet = set;
        write.dstBinding = uniform.Binding;
        write.descriptorCount = 1;
        write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        write.pBufferInfo = &bufferInfos.back();
        writes.push_back(write);
    }
    vkUpdateDescriptorSets(device, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);
    // Textures and images go into the same set, at bindings the uniform writes above do not touch.
    // All of it has to be done before the set is bound in the command buffer.
    for (const auto& stageTextures : textures) {
        stageTextures->WriteDescriptors(set);
    }
    StopOnValidationReport(host, "vkUpdateDescriptorSets");

    VkCommandPoolCreateInfo commandPoolInfo{};
    commandPoolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    commandPoolInfo.queueFamilyIndex = queueFamily;
    VkCommandPool commandPool = VK_NULL_HANDLE;
    CheckVulkan(vkCreateCommandPool(device, &commandPoolInfo, nullptr, &commandPool), "vkCreateCommandPool");
    cleanup.Add([device, commandPool] { vkDestroyCommandPool(device, commandPool, nullptr); });
    VkCommandBufferAllocateInfo commandInfo{};
    commandInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    commandInfo.commandPool = commandPool;
    commandInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    commandInfo.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    CheckVulkan(vkAllocateCommandBuffers(device, &commandInfo, &commands), "vkAllocateCommandBuffers");
    VkCommandBufferBeginInfo beginInfo{};
    beginInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    CheckVulkan(vkBeginCommandBuffer(commands, &beginInfo), "vkBeginCommandBuffer");
    // Uploads are recorded ahead of the render pass, since Vulkan allows neither copies nor
    // dispatches inside one.
    for (const auto& stageTextures : textures) {
        stageTextures->RecordUploads(commands);
    }
    // One zeroed value per packed attachment. All bits zero mean 0 for float and integer formats
    // alike, so a pixel no triangle covers reads back as four zero words.
    std::vector<VkClearValue> clears(colours.size());
    VkRenderPassBeginInfo passInfo{};
    passInfo.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    passInfo.renderPass = objects.RenderPass;
    passInfo.framebuffer = framebuffer;
    passInfo.renderArea = {{0, 0}, extent};
    passInfo.clearValueCount = static_cast<uint32_t>(clears.size());
    passInfo.pClearValues = clears.data();
    vkCmdBeginRenderPass(commands, &passInfo, VK_SUBPASS_CONTENTS_INLINE);
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, objects.Pipeline);
    vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, objects.Layout, 0, 1, &set, 0, nullptr);
    // Vulkan does not accept a bind of zero buffers. A vertex shader that works from the vertex
    // index alone has none.
    if (!vertexBuffers.empty()) {
        std::vector<VkDeviceSize> offsets(vertexBuffers.size(), 0);
        vkCmdBindVertexBuffers(commands, 0, static_cast<uint32_t>(vertexBuffers.size()), vertexBuffers.data(),
                               offsets.data());
    }
    vkCmdDraw(commands, inputs.VertexCount, 1, 0, 0);
    vkCmdEndRenderPass(commands);
    for (const Colour& colour : colours) {
        // Row length and image height stay 0, which means tightly packed rows. ColourOutput::Pixel
        // depends on there being no padding between them.
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {inputs.Width, inputs.Height, 1};
        vkCmdCopyImageToBuffer(commands, colour.Image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, colour.Readback.Buffer, 1,
                               &region);
    }
    // Both shader stages may have written images, so the readbacks are given both as the stages to
    // wait for.
    for (const auto& stageTextures : textures) {
        stageTextures->RecordReadbacks(commands,
                                       VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
    }
    CheckVulkan(vkEndCommandBuffer(commands), "vkEndCommandBuffer");
    StopOnValidationReport(host, "the draw's command buffer");

    VkFenceCreateInfo fenceInfo{};
    fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    VkFence fence = VK_NULL_HANDLE;
    CheckVulkan(vkCreateFence(device, &fenceInfo, nullptr, &fence), "vkCreateFence");
    cleanup.Add([device, fence] { vkDestroyFence(device, fence, nullptr); });
    VkQueue queue = VK_NULL_HANDLE;
    vkGetDeviceQueue(device, queueFamily, 0, &queue);
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    CheckVulkan(vkQueueSubmit(queue, 1, &submit, fence), "vkQueueSubmit");
    // The mapped buffers and the images must not be read before the fence is signalled, so all the
    // reading stands below this line.
    CheckVulkan(vkWaitForFences(device, 1, &fence, VK_TRUE, DrawTimeoutNs), "vkWaitForFences");
    StopOnValidationReport(host, "the draw");

    for (const Colour& colour : colours) {
        ColourOutput output;
        output.Location = colour.Location;
        output.Width = inputs.Width;
        // Bytes to words: four words for each pixel, row after row.
        output.Words.resize(static_cast<std::size_t>(imageBytes / 4));
        std::memcpy(output.Words.data(), colour.Readback.Mapped, static_cast<std::size_t>(imageBytes));
        result.Colours.push_back(std::move(output));
    }
    // The indices follow the order in which the stages were loaded, vertex first.
    result.VertexImages = textures[0]->ReadImages();
    result.FragmentImages = textures[1]->ReadImages();
}

} // namespace

// Loads a module's words and its result file into one value. Just the file name is kept as Name,
// for messages, while errors about the file itself show the whole path.
PipelineModule ReadPipelineModule(const std::filesystem::path& module, const std::filesystem::path& description) {
    std::error_code error;
    // The form with an error code does not throw, so a missing path, a directory and a path that
    // cannot be examined all end in the same exception below.
    if (!std::filesystem::is_regular_file(module, error)) {
        throw Tarnvale::Common::FileNotFoundException("No module at " + module.string() + ".");
    }
    PipelineModule loaded;
    loaded.Name = module.filename().string();
    std::string bytes = ReadFile(module);
    loaded.Words = SpirvWords(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), module.string());
    loaded.Resources = ReadResourceDescription(description);
    return loaded;
}

// Creates the pipeline and destroys it again before returning; the result holds the missing
// capabilities and the driver's warnings. `tolerated` lists capabilities the device may lack.
PipelineResult CreateComputePipeline(const PipelineModule& compute, std::span<const uint32_t> tolerated) {
    std::vector<StageModule> stages;
    stages.push_back(LoadStage(compute, VK_SHADER_STAGE_COMPUTE_BIT));
    return Create(stages, tolerated, "compute");
}

// Like CreateComputePipeline for a vertex and a fragment module that share descriptor set 0. The
// fragment stage's bindings are the ones that get moved, because it is loaded second.
PipelineResult CreateGraphicsPipeline(const PipelineModule& vertex, const PipelineModule& fragment,
                                      std::span<const uint32_t> tolerated) {
    std::vector<StageModule> stages;
    stages.push_back(LoadStage(vertex, VK_SHADER_STAGE_VERTEX_BIT));
    stages.push_back(LoadStage(fragment, VK_SHADER_STAGE_FRAGMENT_BIT));
    return Create(stages, tolerated, "graphics");
}

// Takes the same way as CreateGraphicsPipeline but gives Create a step that runs the draw. If
// anything fails the exception leaves this function, so a partly filled result is never returned.
DrawResult Draw(const PipelineModule& vertex, const PipelineModule& fragment, const DrawInputs& inputs,
                std::span<const uint32_t> tolerated) {
    std::vector<StageModule> stages;
    stages.push_back(LoadStage(vertex, VK_SHADER_STAGE_VERTEX_BIT));
    stages.push_back(LoadStage(fragment, VK_SHADER_STAGE_FRAGMENT_BIT));
    DrawResult result;
    // The step runs inside Create and is not kept, so it can refer to the locals here. It fills in
    // the colours and images, and the assignment sets Pipeline once Create has returned.
    result.Pipeline = Create(stages, tolerated, "graphics",
                             [&](ComputeDevice& host, VkDevice device, uint32_t queueFamily, Cleanup& cleanup,
                                 std::span<const StageModule> drawn) {
                                 RunDraw(host, device, queueFamily, cleanup, drawn, inputs, result);
                             });
    return result;
}

// Gives the four components of a pixel as raw 32-bit words; for a float attachment the caller has
// to reinterpret the bits.
std::array<uint32_t, 4> ColourOutput::Pixel(uint32_t x, uint32_t y) const {
    // The height is not stored, so `y` is checked against the number of words, in 64 bits to avoid
    // wrapping. `x` needs its own check: with a width of 64, (64, 0) would otherwise quietly give
    // pixel (0, 1).
    if (Width == 0 || x >= Width || (static_cast<uint64_t>(y) * Width + x) * 4 + 4 > Words.size()) {
        throw ArgumentException("Pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") lies outside the drawn image of location " + std::to_string(Location) + ".");
    }
    // With a width of 64, pixel (3, 2) starts at word (2 * 64 + 3) * 4 = 524.
    std::size_t at = (static_cast<std::size_t>(y) * Width + x) * 4;
    return {Words[at], Words[at + 1], Words[at + 2], Words[at + 3]};
}

// Falls back on the decimal number for a capability the table does not know, so it does not fail
// on an unknown one as RequestDevice does.
std::string CapabilityName(uint32_t capability) {
    const CapabilityRequirement* row = FindRequirement(capability);
    return row != nullptr ? row->Name : std::to_string(capability);
}

} // namespace TestSupport::Vulkan
