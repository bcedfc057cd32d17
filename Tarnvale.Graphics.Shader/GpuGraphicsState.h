#pragma once
// The fixed-function graphics pipeline state that the GPU accessor reports,
// and the small enumerations that the state and the shader definitions use.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "Tarnvale.Common/Flags.h"
#include "Tarnvale.Graphics.Shader/AggregateType.h"

namespace Tarnvale::Graphics::Shader {

// Type of a vertex attribute or fragment output: the base type in the low 6
// bits, the packing flags in bits 6 and 7.
#define TARNVALE_ATTRIBUTE_TYPES(X)                                                         \
    X(Float, 0) X(Sint, 1) X(Uint, 2) X(Sscaled, 3) X(Uscaled, 4) X(Packed, 64)            \
    X(PackedRgb10A2Signed, 128) X(AnyPacked, 192)

enum class AttributeType : uint8_t {
#define TARNVALE_X(name, value) name = value,
    TARNVALE_ATTRIBUTE_TYPES(TARNVALE_X)
#undef TARNVALE_X
};
TARNVALE_FLAGS(AttributeType)

enum class InputTopology : uint8_t {
    Points = 0,
    Lines = 1,
    LinesAdjacency = 2,
    Triangles = 3,
    TrianglesAdjacency = 4,
};

// Values as the program header encodes them.
enum class OutputTopology : int32_t {
    PointList = 1,
    LineStrip = 6,
    TriangleStrip = 7,
};

enum class TessPatchType : int32_t {
    Isolines = 0,
    Triangles = 1,
    Quads = 2,
};

enum class TessSpacing : int32_t {
    EqualSpacing = 0,
    FractionalEvenSpacing = 1,
    FractionalOddSpacing = 2,
};

enum class AlphaTestOp : int32_t {
    Never = 1, // always discard
    Less = 2,
    Equal = 3,
    LessOrEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterOrEqual = 7,
    Always = 8, // no test
};

inline constexpr int32_t VertexAttributeCount = 32;
inline constexpr int32_t FragmentOutputCount = 8;

struct GpuGraphicsState {
    bool EarlyFragmentTests = false;
    InputTopology Topology = InputTopology::Points;
    bool TessellationClockwise = false;
    TessPatchType TessellationPatchType = TessPatchType::Isolines;
    TessSpacing TessellationSpacing = TessSpacing::EqualSpacing;
    bool AlphaToCoverageEnable = false;
    bool AlphaToCoverageDitherEnable = false;
    bool ViewportTransformDisable = false;
    // Carried; produces no code.
    bool VertexReturnFlag = false;
    // Carried, never read.
    bool SpareFlag = false;
    // Carried, never read.
    float SpareFloat = 0.0f;
    AlphaTestOp AlphaTestCompare = AlphaTestOp::Always;
    float AlphaTestReference = 0.0f;
    std::array<AttributeType, VertexAttributeCount> AttributeTypes{};
    // Carried, never read.
    uint8_t SpareByte = 0;
    std::array<AttributeType, FragmentOutputCount> FragmentOutputTypes{};
    bool DualSourceBlendEnable = false;
    bool YNegateEnabled = false;
    bool OriginUpperLeft = false;
    bool HalvePrimitiveId = false;

    constexpr GpuGraphicsState() = default;

    constexpr GpuGraphicsState(bool earlyFragmentTests,
                               InputTopology topology,
                               bool tessellationClockwise,
                               TessPatchType tessellationPatchType,
                               TessSpacing tessellationSpacing,
                               bool alphaToCoverageEnable,
                               bool alphaToCoverageDitherEnable,
                               bool viewportTransformDisable,
                               bool vertexReturnFlag,
                               bool spareFlag,
                               float spareFloat,
                               AlphaTestOp alphaTestCompare,
                               float alphaTestReference,
                               std::span<const AttributeType, VertexAttributeCount> attributeTypes,
                               uint8_t spareByte,
                               std::span<const AttributeType, FragmentOutputCount> fragmentOutputTypes,
                               bool dualSourceBlendEnable,
                               bool yNegateEnabled,
                               bool originUpperLeft,
                               bool halvePrimitiveId)
        : EarlyFragmentTests(earlyFragmentTests),
          Topology(topology),
          TessellationClockwise(tessellationClockwise),
          TessellationPatchType(tessellationPatchType),
          TessellationSpacing(tessellationSpacing),
          AlphaToCoverageEnable(alphaToCoverageEnable),
          AlphaToCoverageDitherEnable(alphaToCoverageDitherEnable),
          ViewportTransformDisable(viewportTransformDisable),
          VertexReturnFlag(vertexReturnFlag),
          SpareFlag(spareFlag),
          SpareFloat(spareFloat),
          AlphaTestCompare(alphaTestCompare),
          AlphaTestReference(alphaTestReference),
          SpareByte(spareByte),
          DualSourceBlendEnable(dualSourceBlendEnable),
          YNegateEnabled(yNegateEnabled),
          OriginUpperLeft(originUpperLeft),
          HalvePrimitiveId(halvePrimitiveId) {
        for (size_t i = 0; i < AttributeTypes.size(); i++) {
            AttributeTypes[i] = attributeTypes[i];
        }
        for (size_t i = 0; i < FragmentOutputTypes.size(); i++) {
            FragmentOutputTypes[i] = fragmentOutputTypes[i];
        }
    }
};

// The member name of an attribute type, or its decimal value when it is no
// single member.
std::string AttributeTypeName(AttributeType type);

namespace AttributeTypeExtensions {

// The component type of an attribute by its base type (the low 6 bits):
// Float, Sint and Uint only. Raises ArgumentException for any other type.
AggregateType Aggregate(AttributeType type);

// As Aggregate, and scaled types become FP32 when supportsScaledFormats is
// set, else the matching integer type.
AggregateType AsAggregate(AttributeType type, bool supportsScaledFormats);

} // namespace AttributeTypeExtensions

namespace InputTopologyExtensions {

std::string_view GlslString(InputTopology topology) noexcept;
int32_t InputVertexCount(InputTopology topology) noexcept;
int32_t InputVertexCountNoAdjacency(InputTopology topology) noexcept;

} // namespace InputTopologyExtensions

namespace OutputTopologyExtensions {

std::string_view GlslString(OutputTopology topology) noexcept;

} // namespace OutputTopologyExtensions

namespace TessPatchTypeExtensions {

std::string_view Glsl(TessPatchType type) noexcept;

} // namespace TessPatchTypeExtensions

namespace TessSpacingExtensions {

std::string_view Glsl(TessSpacing spacing) noexcept;

} // namespace TessSpacingExtensions

} // namespace Tarnvale::Graphics::Shader
