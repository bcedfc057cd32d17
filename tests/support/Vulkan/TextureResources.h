#pragma once
// The textures and images of one module on a device, for the hosts that run
// modules (ComputeHost, PipelineHost): each "textures" and "images" entry of
// the result file gets the image, texel buffer and sampler the case
// describes (TextureData.h), its layout bindings and descriptor writes; the
// uploads and read-backs are recorded into the host's command buffer around
// its dispatch or draw.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "support/Vulkan/ResourceDescription.h"
#include "support/Vulkan/TextureData.h"

namespace TestSupport::Vulkan {

// The descriptor type of a "textures" (image false) or "images" entry.
VkDescriptorType TextureDescriptorType(const TextureEntry& entry, bool image);

struct TextureDevice {
    VkPhysicalDevice Physical = VK_NULL_HANDLE;
    VkDevice Device = VK_NULL_HANDLE;
    // Takes the destruction of an object made here; the host runs them in
    // reverse order once its commands have finished.
    std::function<void(std::function<void()>)> Defer;
};

class TextureBindings {
public:
    // Creates everything the entries need, filled with the cases' texels
    // (uploads still to be recorded). `shift` moves every binding, as the
    // graphics host moves a later stage's; `stages` are the layout bindings'
    // stages. A case that does not fit the entries is an ArgumentException;
    // what the device cannot create is an InvalidOperationException.
    TextureBindings(const TextureDevice& device, const ResourceDescription& resources,
                    std::span<const TextureInput> textures, std::span<const TextureInput> images, uint32_t shift,
                    VkShaderStageFlags stages);
    ~TextureBindings();
    TextureBindings(const TextureBindings&) = delete;
    TextureBindings& operator=(const TextureBindings&) = delete;

    const std::vector<VkDescriptorSetLayoutBinding>& LayoutBindings() const;
    void AddPoolSizes(std::vector<VkDescriptorPoolSize>& sizes) const;
    void WriteDescriptors(VkDescriptorSet set) const;

    // Copies the texels into the images (and fills multisample ones with a
    // dispatch of the host's own), leaving them in the layouts the
    // descriptors name. Records into a command buffer of a queue that has
    // compute; nothing else may be bound to the compute bind point yet.
    void RecordUploads(VkCommandBuffer commands) const;
    // After the module's work (`producer`: its pipeline stages): copies the
    // storage images out, for ReadImages once the commands have finished.
    void RecordReadbacks(VkCommandBuffer commands, VkPipelineStageFlags producer) const;
    // Every image's texels, one per `images` input, in the input's order.
    std::vector<ImageOutput> ReadImages() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Every image's texels after the run against the case's expected texels; the
// failure text ("" when all match) names the image and its first differing
// word.
std::string CompareImages(std::span<const TextureInput> images, std::span<const ImageOutput> output);

} // namespace TestSupport::Vulkan
