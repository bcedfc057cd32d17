/*
 * Produces readable text for enumeration values, which the neighbouring generators put into their
 * exception messages. Each overload looks up a name for its value and passes both to one shared
 * helper, which returns the name or, if there is none, the number. An unexpected value therefore
 * still yields a useful message instead of a second failure. Nothing is stored between calls.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/EnumText.h"

#include <cstdint>
#include <string_view>

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::EnumText {

namespace {

// An empty name means that the value has no known one. The cast to a 64-bit integer lets one
// template serve every enumeration type here.
template <typename E>
std::string NameOrNumber(std::string_view name, E value) {
    if (!name.empty()) {
        return std::string(name);
    }
    return std::to_string(static_cast<int64_t>(value));
}

} // namespace

// The whole value is compared, so a vector or array type, which carries further bits besides its
// element type, matches no case and is printed as a number.
std::string Of(AggregateType type) {
    std::string_view name;
    switch (type) {
    case AggregateType::Invalid: name = "Invalid"; break;
    case AggregateType::Void: name = "Void"; break;
    case AggregateType::Bool: name = "Bool"; break;
    case AggregateType::FP32: name = "FP32"; break;
    case AggregateType::FP64: name = "FP64"; break;
    case AggregateType::S32: name = "S32"; break;
    case AggregateType::U32: name = "U32"; break;
    default: break;
    }
    return NameOrNumber(name, type);
}

std::string Of(ShaderStage stage) {
    std::string_view name;
    switch (stage) {
    case ShaderStage::Compute: name = "Compute"; break;
    case ShaderStage::Vertex: name = "Vertex"; break;
    case ShaderStage::TessellationControl: name = "TessellationControl"; break;
    case ShaderStage::TessellationEvaluation: name = "TessellationEvaluation"; break;
    case ShaderStage::Geometry: name = "Geometry"; break;
    case ShaderStage::Fragment: name = "Fragment"; break;
    // Count has a name here although it is no stage, so the message from EnumConversion reads
    // "Count" and not a bare number.
    case ShaderStage::Count: name = "Count"; break;
    }
    return NameOrNumber(name, stage);
}

std::string Of(InputTopology topology) {
    std::string_view name;
    switch (topology) {
    case InputTopology::Points: name = "Points"; break;
    case InputTopology::Lines: name = "Lines"; break;
    case InputTopology::LinesAdjacency: name = "LinesAdjacency"; break;
    case InputTopology::Triangles: name = "Triangles"; break;
    case InputTopology::TrianglesAdjacency: name = "TrianglesAdjacency"; break;
    }
    return NameOrNumber(name, topology);
}

std::string Of(OutputTopology topology) {
    std::string_view name;
    switch (topology) {
    case OutputTopology::PointList: name = "PointList"; break;
    case OutputTopology::LineStrip: name = "LineStrip"; break;
    case OutputTopology::TriangleStrip: name = "TriangleStrip"; break;
    }
    return NameOrNumber(name, topology);
}

// The names come from the format's own table, so no second list has to be kept in step with it.
std::string Of(TextureFormat format) { return NameOrNumber(TextureFormatName(format), format); }

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::EnumText
