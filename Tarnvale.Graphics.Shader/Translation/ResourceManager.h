#pragma once
// Hands out the descriptor set and binding of every resource a translated
// shader uses, names each resource, records its declaration in the shader's
// properties, and finally turns what was used into the buffer and texture
// descriptor lists of the program information.
//
// One manager exists per translation. The numbers come from the GPU accessor:
// the manager asks for a new binding the first time a resource is seen and
// keeps the answer, so a binding once given never changes for its key.
// Set 0, binding 0 is the support buffer's. Entries are only ever added.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Common/OrderedMap.h"
#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/BufferDescriptor.h"
#include "Tarnvale.Graphics.Shader/GpuGraphicsState.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Tarnvale.Graphics.Shader/SamplerType.h"
#include "Tarnvale.Graphics.Shader/SetBindingPair.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Tarnvale.Graphics.Shader/TextureDescriptor.h"
#include "Tarnvale.Graphics.Shader/TextureFormat.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceReservations.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation {

class ResourceManager {
public:
    // Constant-buffer slots 0-17 and storage-buffer indices 0-15.
    static constexpr int32_t MaxConstantBuffers = 18;
    static constexpr int32_t MaxStorageBuffers = 16;

    // Key of the texture and image tables.
    struct TextureInfo {
        // Slot the handle is read from; negative (the emitters pass -1) when
        // the handle indexes the bound texture constant buffer.
        int32_t CbufSlot = -1;
        int32_t Handle = 0;
        int32_t ArrayLength = 1;
        bool Separate = false;
        // The sampler type for arrays; None for single textures, so single
        // textures of different types that share slot, handle and format
        // share one entry.
        SamplerType Type = SamplerType::None;
        // The image format for images, Unknown for textures.
        TextureFormat Format = TextureFormat::Unknown;

        friend bool operator==(const TextureInfo&, const TextureInfo&) = default;
    };

    struct TextureInfoHash {
        std::size_t operator()(const TextureInfo& info) const noexcept;
    };

    // Value of the texture and image tables.
    struct TextureMeta {
        int32_t Set = 0;
        // The first of ArrayLength consecutive bindings.
        int32_t Binding = 0;
        // Type comes from an operation that is not a texture query.
        bool AccurateType = false;
        SamplerType Type = SamplerType::None;
        TextureUsageFlags UsageFlags = TextureUsageFlags::None;

        friend bool operator==(const TextureMeta&, const TextureMeta&) = default;
    };

    // Declares the support buffer at set 0, binding 0. Structures of the
    // declared blocks are allocated in the arena, which must outlive the
    // manager's properties.
    ResourceManager(Common::Arena& arena,
                    ShaderStage stage,
                    IGpuAccessor& gpuAccessor,
                    ResourceReservations reservations);
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // "cp", "vp", "tcp", "tep", "gp", "fp"; "invalid" for any other value.
    static std::string_view GetShaderStagePrefix(ShaderStage stage) noexcept;

    ShaderStage Stage() const noexcept { return stage_; }
    StructuredIr::ShaderProperties& Properties() noexcept { return properties_; }
    const StructuredIr::ShaderProperties& Properties() const noexcept { return properties_; }
    const ResourceReservations& Reservations() const noexcept { return reservations_; }

    // Ids of the declared "local_memory" and "shared_memory", -1 when none.
    int32_t LocalMemoryId() const noexcept { return localMemoryId_; }
    int32_t SharedMemoryId() const noexcept { return sharedMemoryId_; }
    // Ids of the vertex-as-compute local memories; 0 until declared.
    int32_t LocalVertexDataMemoryId() const noexcept { return localVertexDataMemoryId_; }
    int32_t LocalVertexIndexVrMemoryId() const noexcept { return localVertexIndexVrMemoryId_; }
    int32_t LocalVertexIndexIrMemoryId() const noexcept { return localVertexIndexIrMemoryId_; }
    int32_t LocalTopologyRemapMemoryId() const noexcept { return localTopologyRemapMemoryId_; }
    int32_t LocalGeometryOutputVertexMemoryId() const noexcept { return localGeometryOutputVertexMemoryId_; }
    int32_t LocalGeometryOutputIndexMemoryId() const noexcept { return localGeometryOutputIndexMemoryId_; }

    // Declares "local_memory" of size bytes (128 when size is 0 or less) when
    // used; otherwise there is no local memory.
    void SetCurrentLocalMemory(int32_t size, bool used);
    // Declares "shared_memory" of size bytes (4096 when size is 0 or less)
    // when used; otherwise there is no shared memory.
    void SetCurrentSharedMemory(int32_t size, bool used);
    // Declares the local memories of a vertex or geometry shader run as a
    // compute shader; called before any other local memory is declared.
    void SetVertexAsComputeLocalMemories(ShaderStage stage, InputTopology topology);
    // Adds a local memory and returns its id.
    int32_t AddMemoryDefinition(const std::string& name, AggregateType type, int32_t arrayLength);

    // Binding of a constant-buffer slot (0-17; IndexOutOfRangeException
    // otherwise); the first request declares the buffer.
    int32_t GetConstantBufferBinding(int32_t slot);
    // Lowest constant-buffer slot with the binding; false with slot 0 when none.
    bool TryGetConstantBufferSlot(int32_t binding, int32_t& slot) const;

    // Binding of the storage buffer whose address is read from the constant
    // buffer at (cbufSlot, cbufOffset). False with binding 0 once 16 distinct
    // locations are taken; nothing is recorded for the refused one.
    bool TryGetStorageBufferBinding(int32_t cbufSlot, int32_t cbufOffset, bool write, int32_t& binding);

    // Set and binding of a texture, separate sampler or image; the first
    // request declares it and takes arrayLength consecutive bindings, later
    // requests merge their usage into it. arrayLength must be at least 1.
    SetBindingPair GetTextureOrImageBinding(IntermediateRepresentation::Instruction inst,
                                            SamplerType type,
                                            TextureFormat format,
                                            IntermediateRepresentation::TextureFlags flags,
                                            int32_t cbufSlot,
                                            int32_t handle,
                                            int32_t arrayLength = 1,
                                            bool separate = false);

    // Marks that the texture at the binding has its size queried for
    // coordinate normalisation. The declaration is left as it is.
    void SetUsageFlagsForTextureQuery(int32_t binding, SamplerType type);

    // Constant-buffer bindings the program reads; only these get descriptors.
    void SetUsedConstantBufferBinding(int32_t binding);
    const std::unordered_set<int32_t>& ConstantBufferBindingsInUse() const noexcept { return usedConstantBufferBindings_; }

    // By slot; the support buffer has none.
    std::vector<BufferDescriptor> GetConstantBufferDescriptors() const;
    // By storage-buffer index, in order of first use.
    std::vector<BufferDescriptor> GetStorageBufferDescriptors() const;
    // Single resources first in table order, then (with includeArrays) the
    // arrays; a texture's position here indexes its render-scale value.
    std::vector<TextureDescriptor> GetTextureDescriptors(bool includeArrays = true) const;
    std::vector<TextureDescriptor> GetImageDescriptors(bool includeArrays = true) const;

    // The key of the first texture (not image) at the binding; false with
    // both 0 when none.
    bool TryGetCbufSlotAndHandleForTexture(int32_t binding, int32_t& cbufSlot, int32_t& handle) const;
    // Position of the first descriptor with the binding, -1 when none.
    static int32_t FindDescriptorIndex(std::span<const TextureDescriptor> descriptors, int32_t binding) noexcept;
    // Whether the first texture (or image) at the binding is an array; false
    // when none.
    bool IsArrayOfTexturesOrImages(int32_t binding, bool isImage) const;

private:
    // A texture or image table with an index of the first entry per binding.
    struct TextureTable {
        Common::OrderedMap<TextureInfo, TextureMeta, TextureInfoHash> Entries;
        std::unordered_map<int32_t, std::size_t> FirstByBinding;

        // Position of the first entry whose meta has the binding, or -1.
        std::ptrdiff_t Find(int32_t binding) const;
    };

    SetBindingPair GetTextureOrImageBinding(int32_t cbufSlot,
                                            int32_t handle,
                                            int32_t arrayLength,
                                            SamplerType type,
                                            TextureFormat format,
                                            bool isImage,
                                            bool intCoords,
                                            bool write,
                                            bool accurateType,
                                            bool coherent,
                                            bool separate);

    static TextureMeta MergeTextureMeta(const TextureMeta& newMeta, const TextureMeta& storedMeta);
    static std::vector<TextureDescriptor> GetDescriptors(const TextureTable& table, bool includeArrays);

    // Whether integer-coordinate access to the texture cannot be rescaled.
    bool IsResScaleUnsupported(int32_t arrayLength, bool write, SamplerType type) const;

    void AddNewConstantBuffer(int32_t setIndex, int32_t binding, const std::string& name);
    void AddNewStorageBuffer(int32_t setIndex, int32_t binding, const std::string& name);

    Common::Arena& arena_;
    IGpuAccessor& gpuAccessor_;
    ShaderStage stage_;
    std::string_view stagePrefix_;
    StructuredIr::ShaderProperties properties_;
    ResourceReservations reservations_;

    std::array<SetBindingPair, MaxConstantBuffers> cbSlotToBinding_;
    std::array<SetBindingPair, MaxStorageBuffers> sbSlotToBinding_;
    // Storage-buffer location key ((slot & 0xFF) << 16 | (offset & 0xFFFF))
    // to index, and back.
    std::unordered_map<uint32_t, int32_t> sbKeyToIndex_;
    std::vector<uint32_t> sbIndexToKey_;
    uint32_t sbWriteMask_ = 0;
    std::unordered_set<int32_t> usedConstantBufferBindings_;

    TextureTable usedTextures_;
    TextureTable usedImages_;

    // Shared by every declared constant buffer and every storage buffer.
    const StructuredIr::StructureType* constantBufferStructure_ = nullptr;
    const StructuredIr::StructureType* storageBufferStructure_ = nullptr;

    int32_t localMemoryId_ = -1;
    int32_t sharedMemoryId_ = -1;
    int32_t localVertexDataMemoryId_ = 0;
    int32_t localVertexIndexVrMemoryId_ = 0;
    int32_t localVertexIndexIrMemoryId_ = 0;
    int32_t localTopologyRemapMemoryId_ = 0;
    int32_t localGeometryOutputVertexMemoryId_ = 0;
    int32_t localGeometryOutputIndexMemoryId_ = 0;
};

} // namespace Tarnvale::Graphics::Shader::Translation
