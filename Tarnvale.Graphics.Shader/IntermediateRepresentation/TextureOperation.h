#pragma once
// TextureOperation: an operation on a texture or image (TextureSample, Lod,
// the texture queries, ImageLoad, ImageStore, ImageAtomic) with its sampler
// type, format, qualifiers and bindings.

#include <cstdint>
#include <initializer_list>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Tarnvale.Graphics.Shader/SamplerType.h"
#include "Tarnvale.Graphics.Shader/SetBindingPair.h"
#include "Tarnvale.Graphics.Shader/TextureFormat.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

class TextureOperation : public Operation {
public:
    // Without a separate sampler (SamplerSet and SamplerBinding -1).
    static TextureOperation* New(Common::Arena& arena, Instruction inst, SamplerType type, TextureFormat format,
                                 TextureFlags flags, int32_t set, int32_t binding, int32_t index, Operands dests,
                                 Operands sources);
    static TextureOperation* New(Common::Arena& arena, Instruction inst, SamplerType type, TextureFormat format,
                                 TextureFlags flags, int32_t set, int32_t binding, int32_t index,
                                 std::initializer_list<Operand*> dests, std::initializer_list<Operand*> sources);

    SamplerType Type;
    // Image format; Unknown for textures.
    TextureFormat Format;
    TextureFlags Flags;
    // Not meaningful yet while Flags holds Bindless (source 0 is the handle).
    int32_t Set;
    int32_t Binding;
    // The separate sampler, -1 when none.
    int32_t SamplerSet = -1;
    int32_t SamplerBinding = -1;

    // Clears Bindless and takes the binding; the sources stay (a handle
    // source included).
    void TurnIntoArray(SetBindingPair binding);
    void TurnIntoArray(SetBindingPair binding, SetBindingPair samplerBinding);
    // Takes the binding; a bindless operation also loses Bindless and its
    // handle source 0.
    void SetBinding(SetBindingPair binding);

protected:
    friend class Common::Arena;

    TextureOperation(Common::Arena& arena, Instruction inst, SamplerType type, TextureFormat format,
                     TextureFlags flags, int32_t set, int32_t binding, int32_t index, Operands dests,
                     Operands sources);
};

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
