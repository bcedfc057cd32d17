// The load, store, atomic, texture, image and warp members of
// EmitterContextInsts.

#include <array>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Translation::EmitterContextInsts {

using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::TextureOperation;

namespace {

// Used for the numbers that head a source list, such as bindings, memory ids and IoVariable
// values, and for the swizzle mask.
Operand* Constant(EmitterContext& context, int32_t value) {
    return OperandHelper::Constant(context.Arena(), value);
}

Operand* NewLocal(EmitterContext& context) {
    return OperandHelper::LocalVariable(context.Arena());
}

// A memory operation with the storage kind; dest may be null.
Operand* EmitMemory(EmitterContext& context, Instruction inst, StorageKind kind, Operand* dest, Operands sources) {
    // Loads, stores and atomics all end here. The sources span is borrowed from an array of the
    // caller that may end with the call, so it must not be kept beyond it.
    context.Add(Operation::New(context.Arena(), inst, kind, dest, sources));
    return dest;
}

Operand* EmitLoad(EmitterContext& context, StorageKind kind, std::initializer_list<Operand*> sources) {
    // The load and atomic helpers make the destination themselves, so callers receive a fresh
    // local and cannot direct the result into a register; that takes a Copy afterwards.
    Operand* dest = NewLocal(context);
    return EmitMemory(context, Instruction::Load, kind, dest, Operands(sources.begin(), sources.size()));
}

void EmitStore(EmitterContext& context, StorageKind kind, std::initializer_list<Operand*> sources) {
    // The null destination is also what EmitMemory returns, so its result is dropped.
    EmitMemory(context, Instruction::Store, kind, nullptr, Operands(sources.begin(), sources.size()));
}

Operand* EmitAtomic(EmitterContext& context, Instruction inst, StorageKind kind,
                    std::initializer_list<Operand*> sources) {
    // Differs from EmitLoad in taking the instruction code as an argument, since the atomics share
    // one source layout and differ in code.
    Operand* dest = NewLocal(context);
    return EmitMemory(context, inst, kind, dest, Operands(sources.begin(), sources.size()));
}

// An output store's sources: the variable, the array index when there is
// one, then the rest.
void EmitOutputStore(EmitterContext& context, StorageKind kind, IoVariable target, Operand* arrayIndex,
                     std::initializer_list<Operand*> rest) {
    // Five slots fit the longest case: the variable, the array index and the three operands e1, e2
    // and value. Nothing checks the bound, so a longer rest list needs a larger array.
    std::array<Operand*, 5> sources{};
    std::size_t count = 0;
    sources[count++] = Constant(context, static_cast<int32_t>(target));
    // A null index is skipped and takes no slot, so later sources move up. With rest = {e1, value}
    // the sources are (target, e1, value) without an index and (target, arrayIndex, e1, value)
    // with one.
    if (arrayIndex != nullptr) {
        sources[count++] = arrayIndex;
    }
    // The Store overloads put the value at the end of rest, so it stays the last source whatever
    // the number of indices.
    for (Operand* operand : rest) {
        sources[count++] = operand;
    }
    // Passing count and not the array's size keeps the unused null slots out of the operation.
    EmitMemory(context, Instruction::Store, kind, nullptr, Operands(sources.data(), count));
}

void EmitTexture(EmitterContext& context, Instruction inst, SamplerType type, TextureFormat format,
                 TextureFlags flags, SetBindingPair binding, int32_t index, Operands dests, Operands sources) {
    // The index argument has no single meaning: sampling and image loads pass a component mask in
    // it, Lod and TextureQuerySize a component number, and the remaining members 0.
    context.Add(TextureOperation::New(context.Arena(), inst, type, format, flags, binding.SetIndex, binding.Binding,
                                      index, dests, sources));
}

// A texture operation with one new local destination, which is returned.
Operand* EmitTextureValue(EmitterContext& context, Instruction inst, SamplerType type, TextureFormat format,
                          TextureFlags flags, SetBindingPair binding, int32_t index, Operands sources) {
    Operand* dest = NewLocal(context);
    // The span views the local pointer variable dest as an array of one, which is valid just for
    // this call; the operation needs its own copy of the pointer.
    EmitTexture(context, inst, type, format, flags, binding, index, Operands(&dest, 1), sources);
    return dest;
}

EmitterContext::OperandPair EmitShuffle(EmitterContext& context, Instruction inst, Operand* value, Operand* index,
                                        Operand* mask) {
    // The order matters to callers: first in the pair is the shuffled value, second the validity
    // flag. Both locals are assigned by the one operation appended below.
    Operand* result = NewLocal(context);
    Operand* valid = NewLocal(context);
    return context.Add(inst, {result, valid}, {value, index, mask});
}

} // namespace

// No constant is put in front here: e0 itself is the first source, so an address needs no binding
// or memory id.
Operand* Load(EmitterContext& context, StorageKind kind, Operand* e0, Operand* e1) {
    return EmitLoad(context, kind, {e0, e1});
}

Operand* Load(EmitterContext& context, StorageKind kind, int32_t target) {
    // The target becomes source 0 and the indices follow it. Load(context, kind, 3, e0, e1)
    // therefore appends one Load with the sources (3, e0, e1).
    Operand* targetOperand = Constant(context, target);
    return EmitLoad(context, kind, {targetOperand});
}

Operand* Load(EmitterContext& context, StorageKind kind, int32_t target, Operand* e0) {
    Operand* targetOperand = Constant(context, target);
    return EmitLoad(context, kind, {targetOperand, e0});
}

Operand* Load(EmitterContext& context, StorageKind kind, int32_t target, Operand* e0, Operand* e1) {
    Operand* targetOperand = Constant(context, target);
    return EmitLoad(context, kind, {targetOperand, e0, e1});
}

Operand* Load(EmitterContext& context, StorageKind kind, int32_t target, Operand* e0, Operand* e1, Operand* e2) {
    Operand* targetOperand = Constant(context, target);
    return EmitLoad(context, kind, {targetOperand, e0, e1, e2});
}

Operand* Load(EmitterContext& context, StorageKind kind, IoVariable target) {
    // After the cast, nothing in the sources tells an IoVariable from a binding or a memory id
    // with the same number. The storage kind makes the difference, so it must match the target
    // that was passed.
    return Load(context, kind, static_cast<int32_t>(target));
}

Operand* Load(EmitterContext& context, StorageKind kind, IoVariable target, Operand* e0) {
    return Load(context, kind, static_cast<int32_t>(target), e0);
}

Operand* Load(EmitterContext& context, StorageKind kind, IoVariable target, Operand* e0, Operand* e1) {
    return Load(context, kind, static_cast<int32_t>(target), e0, e1);
}

Operand* Load(EmitterContext& context, StorageKind kind, IoVariable target, Operand* e0, Operand* e1, Operand* e2) {
    // Unlike the output stores, loads have no optional index: each operand given becomes a source,
    // so a null one must not be passed to mean "none".
    return Load(context, kind, static_cast<int32_t>(target), e0, e1, e2);
}

void Store(EmitterContext& context, StorageKind kind, int32_t target, Operand* value) {
    // The target and indices are laid out as in the matching Load, with the value added at the
    // end. A store to binding 3 with the index e0 has the sources (3, e0, value).
    Operand* targetOperand = Constant(context, target);
    EmitStore(context, kind, {targetOperand, value});
}

void Store(EmitterContext& context, StorageKind kind, int32_t target, Operand* e0, Operand* value) {
    Operand* targetOperand = Constant(context, target);
    // A call of this shape also exists for IoVariable, and the type of target picks between them.
    // Here e0 is an ordinary index and is passed on even if null; there, a null in that place is
    // left out.
    EmitStore(context, kind, {targetOperand, e0, value});
}

void Store(EmitterContext& context, StorageKind kind, int32_t target, Operand* e0, Operand* e1, Operand* value) {
    Operand* targetOperand = Constant(context, target);
    EmitStore(context, kind, {targetOperand, e0, e1, value});
}

void Store(EmitterContext& context, StorageKind kind, IoVariable target, Operand* arrayIndex, Operand* value) {
    // Goes through EmitOutputStore and not the integer overloads, because those have no way to
    // leave out the array index.
    EmitOutputStore(context, kind, target, arrayIndex, {value});
}

void Store(EmitterContext& context, StorageKind kind, IoVariable target, Operand* arrayIndex, Operand* e1,
           Operand* value) {
    EmitOutputStore(context, kind, target, arrayIndex, {e1, value});
}

void Store(EmitterContext& context, StorageKind kind, IoVariable target, Operand* arrayIndex, Operand* e1,
           Operand* e2, Operand* value) {
    // The longest form, which fills all five source slots when arrayIndex is present.
    EmitOutputStore(context, kind, target, arrayIndex, {e1, e2, value});
}

// Each row gives two overloads told apart by the int32_t binding. With binding 2 the sources are
// (2, e0, e1, value); without one they are (e0, e1, value), so a shared-memory caller must make
// the constant for its memory id itself.
#define TARNVALE_X(member, code)                                                                          \
    Operand* member(EmitterContext& context, StorageKind kind, Operand* e0, Operand* e1, Operand* value) { \
        return EmitAtomic(context, Instruction::code, kind, {e0, e1, value});                             \
    }                                                                                                     \
    Operand* member(EmitterContext& context, StorageKind kind, int32_t binding, Operand* e0, Operand* e1,  \
                    Operand* value) {                                                                     \
        Operand* bindingOperand = Constant(context, binding);                                             \
        return EmitAtomic(context, Instruction::code, kind, {bindingOperand, e0, e1, value});             \
    }
// Compare-and-swap is not among these rows because it takes one operand more; its overloads are
// written out below.
TARNVALE_INSTS_ATOMICS(TARNVALE_X)
#undef TARNVALE_X

Operand* AtomicCompareAndSwap(EmitterContext& context, StorageKind kind, int32_t binding, Operand* e0,
                              Operand* compare, Operand* value) {
    Operand* bindingOperand = Constant(context, binding);
    // Compare comes before value in the sources. Both are Operand*, so swapping them at a call
    // site still compiles but exchanges what is tested with what is written.
    return EmitAtomic(context, Instruction::AtomicCompareAndSwap, kind, {bindingOperand, e0, compare, value});
}

Operand* AtomicCompareAndSwap(EmitterContext& context, StorageKind kind, int32_t binding, Operand* e0,
                              Operand* e1, Operand* compare, Operand* value) {
    Operand* bindingOperand = Constant(context, binding);
    // The extra index e1 goes before compare, so compare and value remain the last two sources in
    // both overloads.
    return EmitAtomic(context, Instruction::AtomicCompareAndSwap, kind, {bindingOperand, e0, e1, compare, value});
}

void TextureSample(EmitterContext& context, SamplerType type, TextureFlags flags, SetBindingPair binding,
                   int32_t componentMask, Operands dests, Operands sources) {
    // The caller supplies the destinations, since a sample can assign several components at once.
    // The format is Unknown because sampling takes none from the caller.
    EmitTexture(context, Instruction::TextureSample, type, TextureFormat::Unknown, flags, binding, componentMask,
                dests, sources);
}

Operand* Lod(EmitterContext& context, SamplerType type, TextureFlags flags, SetBindingPair binding,
             int32_t component, Operands sources) {
    // Yields one component per call; a caller that wants two appends two operations with different
    // component numbers.
    return EmitTextureValue(context, Instruction::Lod, type, TextureFormat::Unknown, flags, binding, component,
                            sources);
}

Operand* TextureQuerySamples(EmitterContext& context, SamplerType type, TextureFlags flags, SetBindingPair binding,
                             Operands sources) {
    // There is no component to choose, so the index is 0.
    return EmitTextureValue(context, Instruction::TextureQuerySamples, type, TextureFormat::Unknown, flags, binding,
                            0, sources);
}

Operand* TextureQuerySize(EmitterContext& context, SamplerType type, TextureFlags flags, SetBindingPair binding,
                          int32_t component, Operands sources) {
    // As with Lod, component travels in the operation's index and not among the sources.
    return EmitTextureValue(context, Instruction::TextureQuerySize, type, TextureFormat::Unknown, flags, binding,
                            component, sources);
}

void ImageLoad(EmitterContext& context, SamplerType type, TextureFormat format, TextureFlags flags,
               SetBindingPair binding, int32_t componentMask, Operands dests, Operands sources) {
    // Unlike TextureSample, this passes the caller's format on to the operation.
    EmitTexture(context, Instruction::ImageLoad, type, format, flags, binding, componentMask, dests, sources);
}

void ImageStore(EmitterContext& context, SamplerType type, TextureFormat format, TextureFlags flags,
                SetBindingPair binding, Operands sources) {
    // A store assigns nothing, so the destination span is empty. The texels to write must be in
    // sources along with the coordinates.
    EmitTexture(context, Instruction::ImageStore, type, format, flags, binding, 0, Operands(), sources);
}

Operand* ImageAtomic(EmitterContext& context, SamplerType type, TextureFormat format, TextureFlags flags,
                     SetBindingPair binding, Operands sources) {
    // The instruction code is the same for every image atomic, so the flags passed on unchanged
    // are what tells an add from a swap.
    return EmitTextureValue(context, Instruction::ImageAtomic, type, format, flags, binding, 0, sources);
}

Operand* Ballot(EmitterContext& context, Operand* predicate, int32_t index) {
    Operand* dest = NewLocal(context);
    Operation* operation = Operation::New(context.Arena(), Instruction::Ballot, dest, {predicate});
    // The index is set on the operation and is not a source. One call gives one 32-bit word, so a
    // wider mask takes a call per word.
    operation->Index = index;
    context.Add(operation);
    return dest;
}

Operand* FPSwizzleAdd(EmitterContext& context, Operand* a, Operand* b, int32_t mask) {
    // Here the mask becomes the third source, a constant, whereas Ballot keeps its number in the
    // operation's Index.
    Operand* maskOperand = Constant(context, mask);
    Operand* dest = NewLocal(context);
    return context.Add(Instruction::SwizzleAdd, dest, {a, b, maskOperand});
}

EmitterContext::OperandPair Shuffle(EmitterContext& context, Operand* value, Operand* index, Operand* mask) {
    // The two-operand Shuffle of the binary list appends the same instruction code with one
    // destination and no mask. The number of arguments picks the overload, and with it whether a
    // validity flag is produced.
    return EmitShuffle(context, Instruction::Shuffle, value, index, mask);
}

EmitterContext::OperandPair ShuffleDown(EmitterContext& context, Operand* value, Operand* index, Operand* mask) {
    // Shares its operand layout with the other three-operand shuffles, so the instruction code
    // alone tells the operations apart.
    return EmitShuffle(context, Instruction::ShuffleDown, value, index, mask);
}

EmitterContext::OperandPair ShuffleUp(EmitterContext& context, Operand* value, Operand* index, Operand* mask) {
    return EmitShuffle(context, Instruction::ShuffleUp, value, index, mask);
}

EmitterContext::OperandPair ShuffleXor(EmitterContext& context, Operand* value, Operand* index, Operand* mask) {
    // The caller gets both locals even if it needs one; an unused validity flag is still a
    // destination of the operation.
    return EmitShuffle(context, Instruction::ShuffleXor, value, index, mask);
}

} // namespace Tarnvale::Graphics::Shader::Translation::EmitterContextInsts
