#pragma once
// The layout of the vertex-info buffer "vb_info", which a vertex or geometry
// shader run as a compute shader reads its vertex and instance counts, vertex
// strides and offsets from.

#include <cstdint>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/BufferDefinition.h"

namespace Tarnvale::Graphics::Shader {

class VertexInfoBuffer {
public:
    VertexInfoBuffer() = delete;

    static constexpr int32_t VertexCountsField = 0;
    static constexpr int32_t GeometryCountsField = 1;
    static constexpr int32_t VertexStridesField = 2;
    static constexpr int32_t VertexOffsetsField = 3;
    static constexpr int32_t FieldCount = 4;

    // One element per vertex attribute.
    static constexpr int32_t MaxVertexBuffers = 32;

    static constexpr int32_t FieldSize = 16;

    static constexpr int32_t VertexCountsOffset = 0;
    static constexpr int32_t GeometryCountsOffset = VertexCountsOffset + FieldSize;                    // 16
    static constexpr int32_t VertexStridesOffset = GeometryCountsOffset + FieldSize;                   // 32
    static constexpr int32_t VertexOffsetsOffset = VertexStridesOffset + MaxVertexBuffers * FieldSize; // 544

    static constexpr int32_t RequiredSize = VertexOffsetsOffset + MaxVertexBuffers * FieldSize; // 1056

    // A new structure with the four members, allocated in the arena.
    static const StructuredIr::StructureType* GetStructureType(Common::Arena& arena);
};

} // namespace Tarnvale::Graphics::Shader
