#pragma once
// One input or output that a program uses: its storage kind, variable,
// location and component. A value type, the key of the sets and maps of used
// inputs and outputs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/StorageKind.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

struct IoDefinition {
    // Input, InputPerPatch, Output or OutputPerPatch.
    IntermediateRepresentation::StorageKind StorageKind = IntermediateRepresentation::StorageKind::None;
    IntermediateRepresentation::IoVariable IoVariable = IntermediateRepresentation::IoVariable::Invalid;
    // Attribute location; 0 where the variable is not per location.
    int32_t Location = 0;
    // Component within the location; 0 unless a component was recorded.
    int32_t Component = 0;

    constexpr IoDefinition() = default;
    constexpr IoDefinition(IntermediateRepresentation::StorageKind storageKind,
                           IntermediateRepresentation::IoVariable ioVariable,
                           int32_t location = 0,
                           int32_t component = 0)
        : StorageKind(storageKind), IoVariable(ioVariable), Location(location), Component(component) {}

    friend constexpr bool operator==(const IoDefinition&, const IoDefinition&) = default;

    // StorageKind | IoVariable << 8 | Location << 16 | Component << 24 in
    // 32-bit arithmetic: bits shifted past bit 31 are lost, overlapping bits
    // are ORed.
    constexpr int32_t GetHashCode() const noexcept {
        uint32_t hash = static_cast<uint32_t>(StorageKind) | (static_cast<uint32_t>(IoVariable) << 8) |
                        (static_cast<uint32_t>(Location) << 16) | (static_cast<uint32_t>(Component) << 24);
        return static_cast<int32_t>(hash);
    }

    // Member names and decimal numbers joined by ".", e.g. "Output.UserDefined.3.0".
    std::string ToString() const;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr

template <>
struct std::hash<Tarnvale::Graphics::Shader::StructuredIr::IoDefinition> {
    std::size_t operator()(const Tarnvale::Graphics::Shader::StructuredIr::IoDefinition& definition) const noexcept {
        return static_cast<std::size_t>(static_cast<uint32_t>(definition.GetHashCode()));
    }
};
