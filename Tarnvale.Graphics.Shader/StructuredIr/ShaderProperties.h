#pragma once
// Everything a translated shader declares besides its inputs and outputs:
// constant and storage buffers, textures and separate samplers, images, local
// and shared memories.
//
// The resource manager creates one per translation and is its writer (the
// translation driver adds the vertex-as-compute resources directly); the code
// generators declare one variable per entry, in each table's insertion order.

#include <cstdint>

#include "Tarnvale.Common/OrderedMap.h"
#include "Tarnvale.Graphics.Shader/SetBindingPair.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/BufferDefinition.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/MemoryDefinition.h"
#include "Tarnvale.Graphics.Shader/TextureDefinition.h"
#include "Tarnvale.Graphics.Shader/TextureFormat.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::StructuredIr {

class ShaderProperties {
public:
    template <typename K, typename V>
    using Table = Common::OrderedMap<K, V>;

    ShaderProperties() = default;
    ShaderProperties(const ShaderProperties&) = delete;
    ShaderProperties& operator=(const ShaderProperties&) = delete;

    // Keyed by binding.
    const Table<int32_t, BufferDefinition>& ConstantBuffers() const noexcept { return constantBuffers_; }
    const Table<int32_t, BufferDefinition>& StorageBuffers() const noexcept { return storageBuffers_; }
    // Textures and separate samplers, keyed by (set, binding).
    const Table<SetBindingPair, TextureDefinition>& Textures() const noexcept { return textures_; }
    const Table<SetBindingPair, TextureDefinition>& Images() const noexcept { return images_; }
    // Keyed by memory id.
    const Table<int32_t, MemoryDefinition>& LocalMemories() const noexcept { return localMemories_; }
    const Table<int32_t, MemoryDefinition>& SharedMemories() const noexcept { return sharedMemories_; }

    // Each stores the definition under its binding (or set and binding),
    // replacing an earlier value in place.
    void AddOrUpdateConstantBuffer(const BufferDefinition& definition);
    void AddOrUpdateStorageBuffer(const BufferDefinition& definition);
    void AddOrUpdateTexture(const TextureDefinition& definition);
    void AddOrUpdateImage(const TextureDefinition& definition);

    // Adds the memory under the next id (the number of memories of that kind
    // before it) and returns the id.
    int32_t AddLocalMemory(const MemoryDefinition& definition);
    int32_t AddSharedMemory(const MemoryDefinition& definition);

    // Format under which an image that is loaded from or stored to is
    // declared: always Unknown; the accessor is not asked.
    static TextureFormat GetTextureFormat(IGpuAccessor& gpuAccessor, int32_t handle, int32_t cbufSlot);

    // Format of an image used by atomics: the accessor's format when it is
    // R32Uint or R32Sint, otherwise R32Sint after a log message.
    static TextureFormat GetTextureFormatAtomic(IGpuAccessor& gpuAccessor, int32_t handle, int32_t cbufSlot);

private:
    Table<int32_t, BufferDefinition> constantBuffers_;
    Table<int32_t, BufferDefinition> storageBuffers_;
    Table<SetBindingPair, TextureDefinition> textures_;
    Table<SetBindingPair, TextureDefinition> images_;
    Table<int32_t, MemoryDefinition> localMemories_;
    Table<int32_t, MemoryDefinition> sharedMemories_;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
