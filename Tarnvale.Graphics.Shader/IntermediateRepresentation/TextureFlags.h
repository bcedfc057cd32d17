#pragma once
// Qualifiers of a texture or image operation. The low bits are independent
// flags; bits 16 to 19 hold the atomic operation of an ImageAtomic (its number
// shifted left by 16), compared after masking with AtomicMask.

#include <cstdint>
#include <string>

#include "Tarnvale.Common/Flags.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

// X(name, value): the independent flags.
#define TARNVALE_IR_TEXTURE_FLAG_BITS(X) \
    X(Bindless, 0x1)    /* the texture handle is source 0 instead of a set and binding */ \
    X(Gather, 0x2)      /* four-texel gather */ \
    X(Derivatives, 0x4) /* explicit derivatives among the sources */ \
    X(IntCoords, 0x8)   /* integer texel coordinates (texel fetch) */ \
    X(LodBias, 0x10)    /* level-of-detail bias among the sources */ \
    X(LodLevel, 0x20)   /* explicit level of detail among the sources */ \
    X(Offset, 0x40)     /* one texel offset among the sources */ \
    X(Offsets, 0x80)    /* four texel offsets (gather) among the sources */ \
    X(Coherent, 0x100)  /* coherent image access */

// X(name, value): the atomic operations of the field in bits 16 to 19.
#define TARNVALE_IR_TEXTURE_ATOMICS(X) \
    X(Add, 0x00000) \
    X(Minimum, 0x10000) \
    X(Maximum, 0x20000) \
    X(Increment, 0x30000) \
    X(Decrement, 0x40000) \
    X(BitwiseAnd, 0x50000) \
    X(BitwiseOr, 0x60000) \
    X(BitwiseXor, 0x70000) \
    X(Swap, 0x80000) \
    X(CAS, 0x90000)

enum class TextureFlags : int32_t {
    None = 0,
#define TARNVALE_X(name, value) name = value,
    TARNVALE_IR_TEXTURE_FLAG_BITS(TARNVALE_X)
    TARNVALE_IR_TEXTURE_ATOMICS(TARNVALE_X)
#undef TARNVALE_X
    AtomicMask = 0xf0000,
};
TARNVALE_FLAGS(TextureFlags)

// The flags as member names joined by '|' ("Bindless|IntCoords", "CAS"),
// "None" for no flag; an atomic field is named only when it is not Add, and
// bits that are no member are written in hexadecimal.
std::string TextureFlagsNames(TextureFlags flags);

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
