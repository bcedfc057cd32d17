#pragma once
// AstTextureOperation: a texture or image operation with its bindings. All
// its sources are inputs; it never addresses memory through a storage kind.

#include <cstdint>
#include <span>

#include "Tarnvale.Graphics.Shader/SamplerType.h"
#include "Tarnvale.Graphics.Shader/SetBindingPair.h"
#include "Tarnvale.Graphics.Shader/TextureFormat.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

class AstTextureOperation final : public AstOperation {
public:
    AstTextureOperation(Common::Arena& arena, Instruction inst, SamplerType type, TextureFormat format,
                        IntermediateRepresentation::TextureFlags flags, int32_t set, int32_t binding,
                        int32_t samplerSet, int32_t samplerBinding, int32_t index,
                        std::span<IAstNode* const> sources);

    static bool IsKind(AstNodeKind kind) noexcept { return kind == AstNodeKind::TextureOperation; }

    SamplerType Type;
    TextureFormat Format;
    IntermediateRepresentation::TextureFlags Flags;
    int32_t Set;
    int32_t Binding;
    // -1 when the texture has no separate sampler.
    int32_t SamplerSet;
    int32_t SamplerBinding;

    SetBindingPair GetTextureSetAndBinding() const noexcept { return SetBindingPair(Set, Binding); }
    SetBindingPair GetSamplerSetAndBinding() const noexcept { return SetBindingPair(SamplerSet, SamplerBinding); }
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr
