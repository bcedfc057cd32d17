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

namespace AggregateTypeExtensions {

// Bytes of one value: 4 per Bool, FP32, S32 or U32 element, 8 per FP64
// element, times the vector size; 0 for any other element type. The Array
// bit is ignored.
constexpr int32_t GetSizeInBytes(AggregateType type) noexcept {
    int32_t elementSize = 0;
    switch (type & AggregateType::ElementTypeMask) {
    case AggregateType::Bool:
    case AggregateType::FP32:
    case AggregateType::S32:
    case AggregateType::U32:
        elementSize = 4;
        break;
    case AggregateType::FP64:
        elementSize = 8;
        break;
    default:
        break;
    }
    int32_t elementCount = (static_cast<int32_t>(type & AggregateType::ElementCountMask) >>
                            static_cast<int32_t>(AggregateType::ElementCountShift)) +
                           1;
    return elementSize * elementCount;
}

} // namespace AggregateTypeExtensions

} // namespace Tarnvale::Graphics::Shader
