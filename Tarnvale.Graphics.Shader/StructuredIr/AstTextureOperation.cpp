/*
 * Builds a texture operation on top of the AstOperation constructor, passing the full source count
 * as the input count, so each source is registered as a use and none as a definition.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/AstTextureOperation.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

AstTextureOperation::AstTextureOperation(Common::Arena& arena, Instruction inst, SamplerType type,
                                         TextureFormat format, IntermediateRepresentation::TextureFlags flags,
                                         int32_t set, int32_t binding, int32_t samplerSet, int32_t samplerBinding,
                                         int32_t index, std::span<IAstNode* const> sources)
    : AstOperation(AstNodeKind::TextureOperation, arena, inst, IntermediateRepresentation::StorageKind::None,
                   /*forcePrecise=*/false, sources, static_cast<int32_t>(sources.size())),
      Type(type),
      Format(format),
      Flags(flags),
      Set(set),
      Binding(binding),
      SamplerSet(samplerSet),
      SamplerBinding(samplerBinding) {
    // Index belongs to the base class, so it cannot stand in the initialiser list and is assigned
    // here.
    Index = index;
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr
