#pragma once
// IoMap: how the translator's input and output variables appear in SPIR-V:
// which built-in each one is and of what type, how long the built-in arrays
// are, and which variables are per vertex (arrays over the input vertices, or
// members of the gl_PerVertex blocks). The declarations and the input and
// output access generators share these rules.

#include <cstdint>

#include "Spv.Generator/Specification.h"
#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::IoMap {

struct BuiltInInfo {
    Spv::Specification::BuiltIn BuiltIn = static_cast<Spv::Specification::BuiltIn>(0);
    // Invalid when the variable is no built-in.
    AggregateType Type = AggregateType::Invalid;

    constexpr bool IsBuiltIn() const noexcept { return Type != AggregateType::Invalid; }
};

// The built-in of a variable and the type of its SPIR-V variable.
BuiltInInfo GetSpirvBuiltIn(IntermediateRepresentation::IoVariable variable) noexcept;

// The array length of the variable's type (only meaningful for array types).
int32_t GetSpirvBuiltInArrayLength(IntermediateRepresentation::IoVariable variable) noexcept;

// The variable is an input declared as an array over the input vertices.
bool IsPerVertex(IntermediateRepresentation::IoVariable variable, ShaderStage stage, bool isOutput) noexcept;

// Accesses of that storage kind to Position, PointSize and ClipDistance go
// through an array of gl_PerVertex blocks.
bool IsPerVertexArrayBuiltIn(IntermediateRepresentation::StorageKind storageKind, ShaderStage stage) noexcept;

// The member of gl_PerVertex that holds the variable; ArgumentException for a
// variable that is not in the block.
int32_t GetPerVertexStructFieldIndex(IntermediateRepresentation::IoVariable variable);

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::IoMap
