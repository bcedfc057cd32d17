#pragma once
// The parts of the attribute emitters that several of them share: the
// fixed-function attributes of the older pipeline (colours, fog, texture
// coordinates) moved to free user-attribute slots, the vertex and instance
// ids rebuilt from the index built-ins on Vulkan, and the vertex emission of
// geometry shaders.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"
#include "Tarnvale.Graphics.Shader/Translation/TranslatorContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using IntermediateRepresentation::Operand;

// The attribute byte offset with a fixed-function attribute moved to the
// user attribute that holds its slot (component and byte kept); any other
// offset, or one whose slot has no free user attribute (logged), unchanged.
int32_t FixedFuncToUserAttribute(Translation::TranslatorContext& translatorContext, int32_t offset, bool isOutput);

// The same for an offset in the run of slots that starts at baseOffset with
// slot baseIndex, one slot per 16 bytes.
int32_t FixedFuncToUserAttribute(Translation::TranslatorContext& translatorContext, int32_t offset,
                                 int32_t baseOffset, int32_t baseIndex, bool isOutput);

// A fragment input read by IPA: a fixed-function input (front colours, fog,
// texture coordinates) loaded from its user attribute, or a back colour,
// which reads as (0, 0, 0, 1); true for those. Any other offset is loaded as
// it is and gives false.
bool TryFixedFuncToUserAttributeIpa(Translation::EmitterContext& context, int32_t offset, Operand*& value);

// On Vulkan, the instance id (0x2F8) and vertex id (0x2FC) from the index
// built-ins; false, with value null, otherwise.
bool TryConvertIdToIndexForVulkan(Translation::EmitterContext& context, int32_t offset, Operand*& value);

// False for the attributes of the primitive rather than of one of its
// vertices: the primitive id and the tessellation coordinate.
bool HasPrimitiveVertex(int32_t offset) noexcept;

// Emits a vertex and/or ends the primitive.
void EmitOut(Translation::EmitterContext& context, bool emit, bool cut);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
