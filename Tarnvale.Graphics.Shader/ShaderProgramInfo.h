/*
 * Carries the resource lists and stage facts of a translated program as one value. The constructor
 * takes the four descriptor lists by value and moves them into private vectors, which are then
 * readable only through spans. The stage facts are plain public fields that can still be changed
 * after construction. Nothing is checked or sorted here, so whoever builds the object is
 * responsible for the order that Textures() describes.
 */
#pragma once
// What a translated program uses: its resource descriptors and stage facts.

#include <cstdint>
#include <span>
#include <vector>

#include "Tarnvale.Graphics.Shader/BufferDescriptor.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/TextureDescriptor.h"

namespace Tarnvale::Graphics::Shader {

class ShaderProgramInfo {
public:
    // Gives empty lists and the field defaults below: a compute stage with one vertex per
    // primitive and no usage flags set.
    ShaderProgramInfo() = default;
    // Several neighbouring parameters share a type, so swapped arguments compile without
    // complaint: constant with storage buffers, textures with images, the three geometry counts,
    // or the four flags.
    ShaderProgramInfo(std::vector<BufferDescriptor> constantBuffers,
                      std::vector<BufferDescriptor> storageBuffers,
                      std::vector<TextureDescriptor> textures,
                      std::vector<TextureDescriptor> images,
                      ShaderStage stage,
                      int32_t geometryVerticesPerPrimitive,
                      int32_t geometryMaxOutputVertices,
                      int32_t threadsPerInputPrimitive,
                      bool usesFragCoord,
                      bool usesInstanceId,
                      bool usesDrawParameters,
                      bool usesRtLayer,
                      uint8_t clipDistancesWritten,
                      int32_t fragmentOutputMap)
        : constantBuffers_(std::move(constantBuffers)),
          storageBuffers_(std::move(storageBuffers)),
          textures_(std::move(textures)),
          images_(std::move(images)),
          Stage(stage),
          GeometryVerticesPerPrimitive(geometryVerticesPerPrimitive),
          GeometryMaxOutputVertices(geometryMaxOutputVertices),
          ThreadsPerInputPrimitive(threadsPerInputPrimitive),
          UsesFragCoord(usesFragCoord),
          UsesInstanceId(usesInstanceId),
          UsesDrawParameters(usesDrawParameters),
          UsesRtLayer(usesRtLayer),
          ClipDistancesWritten(clipDistancesWritten),
          FragmentOutputMap(fragmentOutputMap) {}

    // The spans view the vectors of this object and own nothing. They must not outlive it, and
    // assigning a new value to the object can leave them dangling.
    std::span<const BufferDescriptor> ConstantBuffers() const noexcept { return constantBuffers_; }
    std::span<const BufferDescriptor> StorageBuffers() const noexcept { return storageBuffers_; }
    // Single textures and separate samplers first, arrays after them.
    std::span<const TextureDescriptor> Textures() const noexcept { return textures_; }
    std::span<const TextureDescriptor> Images() const noexcept { return images_; }

private:
    std::vector<BufferDescriptor> constantBuffers_;
    std::vector<BufferDescriptor> storageBuffers_;
    std::vector<TextureDescriptor> textures_;
    std::vector<TextureDescriptor> images_;

public:
    // Members are initialised in declaration order, so these fields stay after the vectors to
    // match the constructor's initialiser list.
    ShaderStage Stage = ShaderStage::Compute;
    int32_t GeometryVerticesPerPrimitive = 1;
    int32_t GeometryMaxOutputVertices = 0;
    int32_t ThreadsPerInputPrimitive = 0;
    bool UsesFragCoord = false;
    bool UsesInstanceId = false;
    bool UsesDrawParameters = false;
    bool UsesRtLayer = false;
    uint8_t ClipDistancesWritten = 0;
    int32_t FragmentOutputMap = 0;
};

} // namespace Tarnvale::Graphics::Shader
