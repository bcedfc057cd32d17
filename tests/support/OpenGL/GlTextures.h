#pragma once
// The textures and images of one OpenGL run, made as the Vulkan host makes
// them (the plan of support/Vulkan/TexturePlan.h): every "textures" entry
// element a texture (or buffer texture) at the texture unit of its binding
// plus the element, with a sampler object of the case's sampler state;
// every "images" entry element a texture (or buffer texture) at the image
// unit of its binding plus the element, in its entry's format. Entries of
// one handle share one texture or buffer.

#include <cstdint>
#include <span>
#include <vector>

#include "support/OpenGL/GlContext.h"
#include "support/Vulkan/ResourceDescription.h"
#include "support/Vulkan/TextureData.h"
#include "support/Vulkan/TexturePlan.h"

namespace TestSupport::OpenGL {

class GlTextures {
public:
    // Creates and fills everything (multisample textures through a dispatch
    // of the host's own, which uses image unit 0 and storage binding 0). A
    // case that does not fit the entries is an ArgumentException; what GL or
    // llvmpipe cannot make is an InvalidOperationException; entries the
    // OpenGL text never has (separate samplers) are a
    // NotImplementedException.
    GlTextures(Cleanup& cleanup, const Vulkan::ResourceDescription& resources,
               std::span<const Vulkan::TextureInput> textures, std::span<const Vulkan::TextureInput> images);

    // Binds the textures, samplers and images at their units.
    void Bind() const;

    // After the run: every image's texels, one per `images` input, in the
    // input's order (empty words for a multisample image).
    std::vector<Vulkan::ImageOutput> ReadImages() const;

private:
    struct Bound {
        Vulkan::PlannedBinding Plan;
        GLuint Unit = 0;
        GLuint Texture = 0;
        GLuint Buffer = 0; // of a buffer texture
        GLuint Sampler = 0;
        GLenum Target = 0;
        bool Layered = false;
    };

    void MakeTexture(Cleanup& cleanup, Bound& bound, const Vulkan::ResourceDescription& resources);
    void FillMultisample(Cleanup& cleanup, const Bound& bound, const std::vector<uint8_t>& bytes);
    void MakeSampler(Cleanup& cleanup, Bound& bound);

    std::vector<Bound> bounds_;
    std::size_t imageInputs_ = 0;
};

} // namespace TestSupport::OpenGL
