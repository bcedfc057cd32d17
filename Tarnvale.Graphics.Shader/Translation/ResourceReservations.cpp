#include "Tarnvale.Graphics.Shader/Translation/ResourceReservations.h"

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::Translation {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using StructuredIr::IoDefinition;

namespace {

// Two buffer textures (index buffer, topology remap) and one per vertex buffer.
constexpr int32_t MaxVertexBuffers = 32;
constexpr int32_t TfeBuffersCount = 4;

} // namespace

ResourceReservations::ResourceReservations(bool transformFeedbackEmulated, bool vertexAsCompute) {
    if (transformFeedbackEmulated) {
        TfeBufferBaseBinding = ReservedStorageBuffers;
        ReservedStorageBuffers += TfeBuffersCount;
    }
    if (vertexAsCompute) {
        VertexInfoConstantBufferBinding = ReservedConstantBuffers;
        ReservedConstantBuffers += 1;
        VertexOutputStorageBufferBinding = ReservedStorageBuffers;
        GeometryVertexOutputStorageBufferBinding = ReservedStorageBuffers + 1;
        GeometryIndexOutputStorageBufferBinding = ReservedStorageBuffers + 2;
        ReservedStorageBuffers += 3;
        IndexBufferTextureBinding = ReservedTextures;
        TopologyRemapBufferTextureBinding = ReservedTextures + 1;
        VertexBufferTextureBaseBinding = ReservedTextures + 2;
        ReservedTextures += 2 + MaxVertexBuffers;
    }
}

bool ResourceReservations::IsVectorOrArrayVariable(IoVariable variable) noexcept {
    return variable == IoVariable::ClipDistance || variable == IoVariable::Position;
}

} // namespace Tarnvale::Graphics::Shader::Translation
