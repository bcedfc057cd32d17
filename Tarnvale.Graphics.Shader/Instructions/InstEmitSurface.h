#pragma once
// The helpers the surface emitters share (InstEmitSurface.cpp): the image
// type, format and byte-address shift of each surface field value, and the
// four operations that every SUATOM, SURED, SULD and SUST form calls.
//
// Register arguments are register numbers; 255 is RZ. Bindless forms take
// the image handle from register rc, bound forms from handle.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstFormsSurface.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Tarnvale.Graphics.Shader/SamplerType.h"
#include "Tarnvale.Graphics.Shader/TextureFormat.h"

namespace Tarnvale::Graphics::Shader::Translation {
class EmitterContext;
} // namespace Tarnvale::Graphics::Shader::Translation

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

// The image type of a surface dimension; None for 6 and 7, which name none.
SamplerType ConvertSamplerType(Decoders::SuDim dim) noexcept;

// Format of an atomic's image; Unknown for Sd32 and Sd64, whose format the
// image itself gives.
TextureFormat GetTextureFormat(Decoders::SuatomSize size) noexcept;
TextureFormat GetTextureFormat(Decoders::SuSize size) noexcept;

// log2 of the bytes per texel: a byte-addressed x coordinate is shifted
// right by this to give the texel index.
int32_t GetComponentSizeInBytesLog2(Decoders::SuatomSize size) noexcept;
int32_t GetComponentSizeInBytesLog2(Decoders::SuSize size) noexcept;

// 32-bit registers a sized load or store moves.
int32_t GetComponents(Decoders::SuSize size) noexcept;

// The atomic operation in TextureFlags; values that name no operation add.
IntermediateRepresentation::TextureFlags GetAtomicOpFlags(Decoders::SuatomOp op) noexcept;

// Atomic on the image at the coordinates of run ra, with the operand (for
// compare-and-swap the compare value, then the new value) from run rb; the
// old value goes to rd.
void EmitSuatom(Translation::EmitterContext& context, Decoders::SuDim dim, Decoders::SuatomOp op,
                Decoders::SuatomSize size, int32_t handle, int32_t ra, int32_t rb, int32_t rc, int32_t rd,
                bool byteAddress, bool bindless, bool compareAndSwap);

// Atomic whose old value is not kept; the operand is register rb.
void EmitSured(Translation::EmitterContext& context, Decoders::SuDim dim, Decoders::RedOp op,
               Decoders::SuatomSize size, int32_t handle, int32_t ra, int32_t rb, int32_t rc, bool byteAddress,
               bool bindless);

// Load into rd onwards: the components of mask (useComponents) or the
// registers of size.
void EmitSuld(Translation::EmitterContext& context, Decoders::CacheOpLd cacheOp, Decoders::SuDim dim,
              Decoders::SuSize size, int32_t handle, Decoders::SuRgba mask, int32_t ra, int32_t rd, int32_t rc,
              bool useComponents, bool byteAddress, bool bindless);

// Store from rb onwards: the components of mask (useComponents) or the
// registers of size.
void EmitSust(Translation::EmitterContext& context, Decoders::CacheOpSt cacheOp, Decoders::SuDim dim,
              Decoders::SuSize size, int32_t handle, Decoders::SuRgba mask, int32_t ra, int32_t rb, int32_t rc,
              bool useComponents, bool byteAddress, bool bindless);

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
