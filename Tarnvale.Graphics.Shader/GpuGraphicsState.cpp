/*
 * Turns pipeline-state enumerations into what shader generation needs: component types, GLSL
 * layout keywords and vertex counts. The functions are stateless switches and can be called in any
 * order. They treat unknown values in two ways: the attribute conversions throw, while the
 * topology and tessellation lookups are noexcept and fall back to a default. The returned views
 * point at string literals, so they stay valid for the whole run.
 */
#include "Tarnvale.Graphics.Shader/GpuGraphicsState.h"

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader {

using Tarnvale::Common::ArgumentException;

// Matches the whole value, flags included, so Sint with Packed (1 + 64) has no case and yields
// "65".
std::string AttributeTypeName(AttributeType type) {
    switch (type) {
#define TARNVALE_X(name, value) \
    case AttributeType::name:   \
        return #name;
        TARNVALE_ATTRIBUTE_TYPES(TARNVALE_X)
#undef TARNVALE_X
    }
    return std::to_string(static_cast<uint32_t>(type));
}

namespace {

// Clears the packing flags in bits 6 and 7 before a base type is compared: 65 & 0x3F is 1, Sint.
// Packed alone leaves 0 and so counts as Float.
constexpr AttributeType BaseTypeMask = static_cast<AttributeType>(0x3F);

// Takes the unmasked type, so the message still shows the packing flags. Being noreturn, it lets
// the default branches of its callers end without a return value.
[[noreturn]] void ThrowInvalidAttributeType(AttributeType type) {
    throw ArgumentException("Invalid attribute type \"" + AttributeTypeName(type) + "\".");
}

} // namespace

AggregateType AttributeTypeExtensions::Aggregate(AttributeType type) {
    switch (type & BaseTypeMask) {
    case AttributeType::Float:
        return AggregateType::FP32;
    case AttributeType::Sint:
        return AggregateType::S32;
    case AttributeType::Uint:
        return AggregateType::U32;
    default:
        ThrowInvalidAttributeType(type);
    }
}

AggregateType AttributeTypeExtensions::AsAggregate(AttributeType type, bool supportsScaledFormats) {
    switch (type & BaseTypeMask) {
    case AttributeType::Float:
        return AggregateType::FP32;
    case AttributeType::Sint:
        return AggregateType::S32;
    case AttributeType::Uint:
        return AggregateType::U32;
    // Without scaled format support the attribute keeps its integer type, and the signedness
    // decides which one.
    case AttributeType::Sscaled:
        return supportsScaledFormats ? AggregateType::FP32 : AggregateType::S32;
    case AttributeType::Uscaled:
        return supportsScaledFormats ? AggregateType::FP32 : AggregateType::U32;
    default:
        ThrowInvalidAttributeType(type);
    }
}

std::string_view InputTopologyExtensions::GlslString(InputTopology topology) noexcept {
    switch (topology) {
    case InputTopology::Lines:
        return "lines";
    case InputTopology::LinesAdjacency:
        return "lines_adjacency";
    case InputTopology::Triangles:
        return "triangles";
    case InputTopology::TrianglesAdjacency:
        return "triangles_adjacency";
    default:
        return "points";
    }
}

// Adjacency adds one neighbour per line end (2 + 2 = 4) or per triangle edge (3 + 3 = 6).
int32_t InputTopologyExtensions::InputVertexCount(InputTopology topology) noexcept {
    switch (topology) {
    case InputTopology::Lines:
        return 2;
    case InputTopology::LinesAdjacency:
        return 4;
    case InputTopology::Triangles:
        return 3;
    case InputTopology::TrianglesAdjacency:
        return 6;
    default:
        return 1;
    }
}

// Counts only the primitive's own vertices, so TrianglesAdjacency gives 3 here but 6 in
// InputVertexCount.
int32_t InputTopologyExtensions::InputVertexCountNoAdjacency(InputTopology topology) noexcept {
    switch (topology) {
    case InputTopology::Lines:
    case InputTopology::LinesAdjacency:
        return 2;
    case InputTopology::Triangles:
    case InputTopology::TrianglesAdjacency:
        return 3;
    default:
        return 1;
    }
}

std::string_view OutputTopologyExtensions::GlslString(OutputTopology topology) noexcept {
    switch (topology) {
    case OutputTopology::LineStrip:
        return "line_strip";
    case OutputTopology::TriangleStrip:
        return "triangle_strip";
    // Reached by PointList and by values outside the enumeration, such as 0.
    default:
        return "points";
    }
}

std::string_view TessPatchTypeExtensions::Glsl(TessPatchType type) noexcept {
    switch (type) {
    case TessPatchType::Isolines:
        return "isolines";
    case TessPatchType::Quads:
        return "quads";
    // Triangles has no case of its own and lands here.
    default:
        return "triangles";
    }
}

std::string_view TessSpacingExtensions::Glsl(TessSpacing spacing) noexcept {
    switch (spacing) {
    case TessSpacing::FractionalEvenSpacing:
        return "fractional_even_spacing";
    case TessSpacing::FractionalOddSpacing:
        return "fractional_odd_spacing";
    default:
        return "equal_spacing";
    }
}

} // namespace Tarnvale::Graphics::Shader
