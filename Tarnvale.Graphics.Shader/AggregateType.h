#pragma once
// The type of an IR value, a structure field or a declared variable: element
// type in the low byte, vector size in bits 8-9, and an array bit.

#include <cstdint>

#include "Tarnvale.Common/Flags.h"

namespace Tarnvale::Graphics::Shader {

enum class AggregateType : int32_t {
    Invalid = 0,
    Void = 1,
    Bool = 2,
    FP32 = 3,
    FP64 = 4,
    S32 = 5,
    U32 = 6,

    ElementTypeMask = 0xFF,

    ElementCountShift = 8,
    ElementCountMask = 0x300,

    Scalar = 0,
    Vector2 = 0x100,
    Vector3 = 0x200,
    Vector4 = 0x300,

    Array = 0x400,
};
TARNVALE_FLAGS(AggregateType)

} // namespace Tarnvale::Graphics::Shader
