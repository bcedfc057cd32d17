#pragma once
// The shader inputs and outputs: built-in variables and the generic user
// attributes (UserDefined, addressed by location and component).

#include <cstdint>
#include <string_view>

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

// X(name, value): one row per variable, in value order.
#define TARNVALE_IR_IO_VARIABLES(X) \
    X(Invalid, 0) \
    X(BackColorDiffuse, 1) \
    X(BackColorSpecular, 2) \
    X(BaseInstance, 3) \
    X(BaseVertex, 4) \
    X(ClipDistance, 5) \
    X(CtaId, 6) \
    X(DrawIndex, 7) \
    X(FogCoord, 8) \
    X(FragmentCoord, 9) \
    X(FragmentOutputColor, 10) \
    X(FragmentOutputDepth, 11) \
    X(FrontColorDiffuse, 12) \
    X(FrontColorSpecular, 13) \
    X(FrontFacing, 14) \
    X(GlobalId, 15) \
    X(InstanceId, 16) \
    X(InstanceIndex, 17) \
    X(InvocationId, 18) \
    X(Layer, 19) \
    X(PatchVertices, 20) \
    X(PointCoord, 21) \
    X(PointSize, 22) \
    X(Position, 23) \
    X(PrimitiveId, 24) \
    X(SubgroupEqMask, 25) \
    X(SubgroupGeMask, 26) \
    X(SubgroupGtMask, 27) \
    X(SubgroupLaneId, 28) \
    X(SubgroupLeMask, 29) \
    X(SubgroupLtMask, 30) \
    X(TessellationCoord, 31) \
    X(TessellationLevelInner, 32) \
    X(TessellationLevelOuter, 33) \
    X(TextureCoord, 34) \
    X(ThreadId, 35) \
    X(ThreadKill, 36) \
    X(UserDefined, 37) \
    X(VertexId, 38) \
    X(VertexIndex, 39) \
    X(ViewportIndex, 40) \
    X(ViewportMask, 41)

enum class IoVariable : int32_t {
#define TARNVALE_X(name, value) name = value,
    TARNVALE_IR_IO_VARIABLES(TARNVALE_X)
#undef TARNVALE_X
};

inline constexpr int32_t IoVariableCount = 42;

// The member name of a variable, or the empty text for a value that is no member.
constexpr std::string_view IoVariableName(IoVariable variable) noexcept {
    switch (variable) {
#define TARNVALE_X(name, value) \
    case IoVariable::name:      \
        return #name;
        TARNVALE_IR_IO_VARIABLES(TARNVALE_X)
#undef TARNVALE_X
    }
    return {};
}

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
