#pragma once
// The helpers the texture emitters share (InstEmitTexture.cpp,
// InstEmitTextureShortcut.cpp, and the surface emitters): the register runs
// a texture instruction reads its operands from, the destination registers
// of a component mask, the dimension-to-sampler-type conversion and the
// binding and appending of a sampling operation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "Tarnvale.Graphics.Shader/Decoders/InstFormsTexture.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Tarnvale.Graphics.Shader/SamplerType.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using TextureOperand = IntermediateRepresentation::Operand;

// Registers from first onwards, read one at a time: each read appends a Copy
// of the register into a new local and returns the local. Past register 255
// a read returns the constant 0 and appends nothing (255 itself is RZ and
// copies 0). Every read advances the run, used or not.
class TextureRegisterRun {
public:
    TextureRegisterRun(Translation::EmitterContext& context, int32_t first) noexcept
        : context_(&context), next_(first) {}

    TextureOperand* Next();

private:
    Translation::EmitterContext* context_;
    int32_t next_;
};

// A short list of operands, filled in order: the sources or destinations of
// one texture operation. Adding beyond the capacity raises
// InvalidOperationException.
template <std::size_t Capacity>
class TextureOperandList {
public:
    void Add(TextureOperand* operand) {
        if (count_ == Capacity) {
            ThrowFull();
        }
        items_[count_++] = operand;
    }
    std::size_t Size() const noexcept { return count_; }
    TextureOperand* operator[](std::size_t index) const noexcept { return items_[index]; }
    std::span<TextureOperand* const> Span() const noexcept { return {items_.data(), count_}; }

private:
    [[noreturn]] static void ThrowFull();

    std::array<TextureOperand*, Capacity> items_{};
    std::size_t count_ = 0;
};

// Enough for the longest operation: handle, three coordinates, the promoted
// one, array layer, depth reference, level, twelve gather offsets, bias and
// component.
using TextureSources = TextureOperandList<24>;
using TextureDests = TextureOperandList<4>;

[[noreturn]] void ThrowTextureOperandListFull();

template <std::size_t Capacity>
void TextureOperandList<Capacity>::ThrowFull() {
    ThrowTextureOperandListFull();
}

// Registers rd, rd + 1, ... for the set bits of the component mask, lowest
// first, as far as register 254: a mask may get fewer destinations than it
// has bits.
TextureDests GetTextureDests(Translation::EmitterContext& context, int32_t rd, int32_t componentMask);

// The sampler type of a dimension; a value outside 0-7 raises
// ArgumentException.
SamplerType ConvertSamplerType(Decoders::TexDim dimensions);

// Binds the texture (a bindless operation keeps set and binding 0 until the
// handle is resolved) and appends the TextureSample.
void EmitTextureSample(Translation::EmitterContext& context, SamplerType type,
                       IntermediateRepresentation::TextureFlags flags, int32_t handle, int32_t componentMask,
                       std::span<TextureOperand* const> dests, std::span<TextureOperand* const> sources);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
