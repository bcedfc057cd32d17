/*
 * Fills the tables of declared resources and chooses the formats of images. Buffers, textures and
 * images take their key from the definition itself, so adding one under the same key again
 * overwrites it. Memories get running ids instead, so two equal definitions stay two entries.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/ShaderProperties.h"

#include <string>

#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

namespace {

int32_t AddMemory(Common::OrderedMap<int32_t, MemoryDefinition>& table, const MemoryDefinition& definition) {
    // Ids are the count before the addition, so they never collide.
    int32_t id = static_cast<int32_t>(table.Count());
    // With two memories present the new one gets id 2. The numbering relies on entries staying in
    // the table: after a removal the count could repeat an id in use.
    table.TryAdd(id, definition);
    return id;
}

std::string FormatText(TextureFormat format) {
    std::string_view name = TextureFormatName(format);
    return name.empty() ? std::to_string(static_cast<int32_t>(format)) : std::string(name);
}

} // namespace

void ShaderProperties::AddOrUpdateConstantBuffer(const BufferDefinition& definition) {
    constantBuffers_.AddOrUpdate(definition.Binding, definition);
}

void ShaderProperties::AddOrUpdateStorageBuffer(const BufferDefinition& definition) {
    storageBuffers_.AddOrUpdate(definition.Binding, definition);
}

void ShaderProperties::AddOrUpdateTexture(const TextureDefinition& definition) {
    textures_.AddOrUpdate(SetBindingPair(definition.Set, definition.Binding), definition);
}

void ShaderProperties::AddOrUpdateImage(const TextureDefinition& definition) {
    // Images have a table of their own, so an image and a texture with the same set and binding do
    // not replace each other.
    images_.AddOrUpdate(SetBindingPair(definition.Set, definition.Binding), definition);
}

int32_t ShaderProperties::AddLocalMemory(const MemoryDefinition& definition) {
    return AddMemory(localMemories_, definition);
}

// Shared memories are numbered apart from local ones, so both kinds can have an id 0.
int32_t ShaderProperties::AddSharedMemory(const MemoryDefinition& definition) {
    return AddMemory(sharedMemories_, definition);
}

TextureFormat ShaderProperties::GetTextureFormat(IGpuAccessor&, int32_t, int32_t) {
    return TextureFormat::Unknown;
}

TextureFormat ShaderProperties::GetTextureFormatAtomic(IGpuAccessor& gpuAccessor, int32_t handle, int32_t cbufSlot) {
    TextureFormat format = gpuAccessor.QueryTextureFormat(handle, cbufSlot);
    if (format == TextureFormat::R32Uint || format == TextureFormat::R32Sint) {
        return format;
    }
    gpuAccessor.Log("Unsupported format for texture " + std::to_string(handle) + ": " + FormatText(format) + ".");
    // An Unknown format, for example, is logged and becomes R32Sint, so the caller gets a 32-bit
    // integer format in either case.
    return TextureFormat::R32Sint;
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr
