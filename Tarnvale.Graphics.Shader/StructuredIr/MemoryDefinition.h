#pragma once
// A declared local or shared memory array.

#include <cstdint>
#include <string>

#include "Tarnvale.Graphics.Shader/AggregateType.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

struct MemoryDefinition {
    std::string Name;
    // Element type, with the Array bit for an array.
    AggregateType Type = AggregateType::Invalid;
    // Element count; 1 for a single value.
    int32_t ArrayLength = 1;

    friend bool operator==(const MemoryDefinition&, const MemoryDefinition&) = default;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
