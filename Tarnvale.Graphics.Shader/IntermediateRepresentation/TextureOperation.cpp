/*
 * Builds texture operations in an arena and switches them from a bindless handle to a set and
 * binding. Both New overloads end in the one constructor, which gives the instruction, index and
 * operands to Operation and keeps the texture state here. TurnIntoArray and SetBinding both clear
 * Bindless and store the pair, but only SetBinding removes the handle from the sources.
 */
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

TextureOperation* TextureOperation::New(Common::Arena& arena, Instruction inst, SamplerType type, TextureFormat format,
                                        TextureFlags flags, int32_t set, int32_t binding, int32_t index,
                                        Operands dests, Operands sources) {
    return arena.NewIn<TextureOperation>(Common::Arena::Lane::Nodes, arena, inst, type, format, flags, set, binding,
                                         index, dests, sources);
}

TextureOperation* TextureOperation::New(Common::Arena& arena, Instruction inst, SamplerType type, TextureFormat format,
                                        TextureFlags flags, int32_t set, int32_t binding, int32_t index,
                                        std::initializer_list<Operand*> dests,
                                        std::initializer_list<Operand*> sources) {
    return New(arena, inst, type, format, flags, set, binding, index, Operands(dests.begin(), dests.size()),
               Operands(sources.begin(), sources.size()));
}

TextureOperation::TextureOperation(Common::Arena& arena, Instruction inst, SamplerType type, TextureFormat format,
                                   TextureFlags flags, int32_t set, int32_t binding, int32_t index, Operands dests,
                                   Operands sources)
    : Operation(arena, inst, index, dests, sources),
      Type(type),
      Format(format),
      Flags(flags),
      Set(set),
      Binding(binding) {}

// Source 0 is still the old handle afterwards although the flag is gone, so code that reads the
// sources can no longer tell from Flags that it is there.
void TextureOperation::TurnIntoArray(SetBindingPair binding) {
    Flags &= ~TextureFlags::Bindless;
    Set = binding.SetIndex;
    Binding = binding.Binding;
}

void TextureOperation::TurnIntoArray(SetBindingPair binding, SetBindingPair samplerBinding) {
    TurnIntoArray(binding);
    SamplerSet = samplerBinding.SetIndex;
    SamplerBinding = samplerBinding.Binding;
}

void TextureOperation::SetBinding(SetBindingPair binding) {
    // The flag guards the removal: once it is cleared, a second call changes only the binding and
    // does not take away a real operand. The separate sampler fields are left as they are.
    if (HasFlag(Flags, TextureFlags::Bindless)) {
        Flags &= ~TextureFlags::Bindless;
        RemoveSource(0);
    }
    Set = binding.SetIndex;
    Binding = binding.Binding;
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
