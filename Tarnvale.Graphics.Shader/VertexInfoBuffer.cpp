/*
 * Builds the structure type of the vertex-info buffer and checks its byte layout at compile time.
 */
#include "Tarnvale.Graphics.Shader/VertexInfoBuffer.h"

namespace Tarnvale::Graphics::Shader {

using StructuredIr::StructureField;
using StructuredIr::StructureType;

// The two count vectors take 32 bytes and each array 32 * 16 = 512, hence 32 + 512 = 544 and 544 +
// 512 = 1056.
static_assert(VertexInfoBuffer::VertexOffsetsOffset == 544);
static_assert(VertexInfoBuffer::RequiredSize == 1056);

const StructureType* VertexInfoBuffer::GetStructureType(Common::Arena& arena) {
    constexpr AggregateType uvec4 = AggregateType::U32 | AggregateType::Vector4;
    // The members must stay in the order of the field index constants in the header.
    return arena.New<StructureType>(std::initializer_list<StructureField>{
        {uvec4, "vertex_counts", 1},
        {uvec4, "geometry_counts", 1},
        {uvec4 | AggregateType::Array, "vertex_strides", MaxVertexBuffers},
        {uvec4 | AggregateType::Array, "vertex_offsets", MaxVertexBuffers},
    });
}

} // namespace Tarnvale::Graphics::Shader
