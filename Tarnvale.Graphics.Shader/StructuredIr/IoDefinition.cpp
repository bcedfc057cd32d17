#include "Tarnvale.Graphics.Shader/StructuredIr/IoDefinition.h"

#include <string_view>

namespace Tarnvale::Graphics::Shader::StructuredIr {

namespace {

// A value that is no member is written as its decimal number.
std::string NameOr(std::string_view name, int32_t value) {
    return name.empty() ? std::to_string(value) : std::string(name);
}

} // namespace

std::string IoDefinition::ToString() const {
    std::string text = NameOr(IntermediateRepresentation::StorageKindName(StorageKind), static_cast<int32_t>(StorageKind));
    text += '.';
    text += NameOr(IntermediateRepresentation::IoVariableName(IoVariable), static_cast<int32_t>(IoVariable));
    text += '.';
    text += std::to_string(Location);
    text += '.';
    text += std::to_string(Component);
    return text;
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr
