/*
 * Describes the support buffer's uniform block as a list of typed, named members in the order that
 * the header's field-index constants rely on, and checks two of the header's computed byte offsets
 * at compile time.
 */
#include "Tarnvale.Graphics.Shader/SupportBuffer.h"

namespace Tarnvale::Graphics::Shader {

using StructuredIr::StructureField;
using StructuredIr::StructureType;

// 192 + 73 * 16 = 1360; changing RenderScaleMaxCount breaks the build here.
static_assert(SupportBuffer::TfeOffsetOffset == 1360);
static_assert(SupportBuffer::RequiredSize == 1408);

const StructureType* SupportBuffer::GetStructureType(Common::Arena& arena) {
    // An entry's position is its field index: tfe_offset stands seventh, matching TfeOffsetField =
    // 6.
    return arena.New<StructureType>(std::initializer_list<StructureField>{
        {AggregateType::U32, "alpha_test", 1},
        {AggregateType::U32 | AggregateType::Array, "is_bgra", FragmentIsBgraCount},
        {AggregateType::FP32 | AggregateType::Vector4, "viewport_inverse", 1},
        {AggregateType::FP32 | AggregateType::Vector4, "viewport_size", 1},
        {AggregateType::S32, "frag_scale_count", 1},
        {AggregateType::FP32 | AggregateType::Array, "render_scale", RenderScaleMaxCount},
        {AggregateType::S32 | AggregateType::Vector4, "tfe_offset", 1},
        {AggregateType::S32, "tfe_vertex_count", 1},
        {AggregateType::FP32, "point_size", 1},
    });
}

} // namespace Tarnvale::Graphics::Shader
