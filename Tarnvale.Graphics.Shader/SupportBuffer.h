#pragma once
// The layout of the support buffer: the uniform block at set 0, binding 0 of
// every shader that carries host values (alpha-test reference, render-target
// BGRA flags, viewport data, render scales, transform-feedback data, point
// size). IR code reads its members by field index.

#include <cstdint>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/BufferDefinition.h"

namespace Tarnvale::Graphics::Shader {

class SupportBuffer {
public:
    SupportBuffer() = delete;

    // Field indices, in declaration order.
    static constexpr int32_t AlphaTestField = 0;
    static constexpr int32_t IsBgraField = 1;
    static constexpr int32_t ViewportInverseField = 2;
    static constexpr int32_t ViewportSizeField = 3;
    static constexpr int32_t FragScaleCountField = 4;
    static constexpr int32_t RenderScaleField = 5;
    static constexpr int32_t TfeOffsetField = 6;
    static constexpr int32_t TfeVertexCountField = 7;
    static constexpr int32_t PointSizeField = 8;
    static constexpr int32_t FieldCount = 9;

    static constexpr int32_t FragmentIsBgraCount = 8;
    // Element 0 scales the fragment coordinate, the others the textures.
    static constexpr int32_t RenderScaleMaxCount = 73;

    // std140 places every member, and every array element, in a 16-byte slot.
    static constexpr int32_t FieldSize = 16;

    static constexpr int32_t AlphaTestOffset = 0;
    static constexpr int32_t IsBgraOffset = 16;
    static constexpr int32_t ViewportInverseOffset = IsBgraOffset + FragmentIsBgraCount * FieldSize; // 144
    static constexpr int32_t ViewportSizeOffset = ViewportInverseOffset + FieldSize;                   // 160
    static constexpr int32_t FragScaleCountOffset = ViewportSizeOffset + FieldSize;                    // 176
    static constexpr int32_t RenderScaleOffset = FragScaleCountOffset + FieldSize;                     // 192
    static constexpr int32_t RenderScaleElement1Offset = RenderScaleOffset + FieldSize;                // 208
    static constexpr int32_t TfeOffsetOffset = RenderScaleOffset + RenderScaleMaxCount * FieldSize;    // 1360
    static constexpr int32_t TfeVertexCountOffset = TfeOffsetOffset + FieldSize;                       // 1376
    static constexpr int32_t PointSizeOffset = TfeVertexCountOffset + FieldSize;                       // 1392

    // Bytes the host must provide.
    static constexpr int32_t RequiredSize = PointSizeOffset + FieldSize; // 1408

    // A new structure with the nine members, allocated in the arena.
    static const StructuredIr::StructureType* GetStructureType(Common::Arena& arena);
};

} // namespace Tarnvale::Graphics::Shader
