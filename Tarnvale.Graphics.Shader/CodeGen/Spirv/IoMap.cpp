/*
 * Answers how a translator variable is expressed in SPIR-V, mostly from one table built at compile
 * time and indexed by the variable's enum value. Variables without a row keep an invalid type,
 * which callers detect through IsBuiltIn(). Array lengths are kept apart from the table, because
 * its types only say that something is an array. The per-vertex questions combine the kind of
 * variable, the direction and the stage, and their answers must agree with the variables and
 * blocks that the declarations create.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/IoMap.h"

#include <array>
#include <string>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::IoMap {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using BuiltIn = Spv::Specification::BuiltIn;

namespace {

// Short names for the table rows below. A type is an element type combined with a shape flag; the
// array ones carry no length, which comes from GetSpirvBuiltInArrayLength.
constexpr AggregateType F32 = AggregateType::FP32;
constexpr AggregateType S32 = AggregateType::S32;
constexpr AggregateType U32 = AggregateType::U32;
constexpr AggregateType Bool = AggregateType::Bool;
constexpr AggregateType F32Array = AggregateType::FP32 | AggregateType::Array;
constexpr AggregateType S32Array = AggregateType::S32 | AggregateType::Array;
constexpr AggregateType U32Vec3 = AggregateType::U32 | AggregateType::Vector3;
constexpr AggregateType U32Vec4 = AggregateType::U32 | AggregateType::Vector4;
constexpr AggregateType F32Vec2 = AggregateType::FP32 | AggregateType::Vector2;
constexpr AggregateType F32Vec3 = AggregateType::FP32 | AggregateType::Vector3;
constexpr AggregateType F32Vec4 = AggregateType::FP32 | AggregateType::Vector4;

// X(variable, built-in, type); variables without a row are no built-in.
#define TARNVALE_SPIRV_BUILT_INS(X)                                 \
    X(BaseInstance, BaseInstance, S32)                              \
    X(BaseVertex, BaseVertex, S32)                                  \
    X(ClipDistance, ClipDistance, F32Array)                         \
    X(CtaId, WorkgroupId, U32Vec3)                                  \
    X(DrawIndex, DrawIndex, S32)                                    \
    X(FragmentCoord, FragCoord, F32Vec4)                            \
    X(FragmentOutputDepth, FragDepth, F32)                          \
    X(FrontFacing, FrontFacing, Bool)                               \
    X(GlobalId, GlobalInvocationId, U32Vec3)                        \
    X(InstanceId, InstanceId, S32)                                  \
    X(InstanceIndex, InstanceIndex, S32)                            \
    X(InvocationId, InvocationId, S32)                              \
    X(Layer, Layer, S32)                                            \
    X(PatchVertices, PatchVertices, S32)                            \
    X(PointCoord, PointCoord, F32Vec2)                              \
    X(PointSize, PointSize, F32)                                    \
    X(Position, Position, F32Vec4)                                  \
    X(PrimitiveId, PrimitiveId, S32)                                \
    X(SubgroupEqMask, SubgroupEqMask, U32Vec4)                      \
    X(SubgroupGeMask, SubgroupGeMask, U32Vec4)                      \
    X(SubgroupGtMask, SubgroupGtMask, U32Vec4)                      \
    X(SubgroupLaneId, SubgroupLocalInvocationId, U32)               \
    X(SubgroupLeMask, SubgroupLeMask, U32Vec4)                      \
    X(SubgroupLtMask, SubgroupLtMask, U32Vec4)                      \
    X(TessellationCoord, TessCoord, F32Vec3)                        \
    X(TessellationLevelInner, TessLevelInner, F32Array)             \
    X(TessellationLevelOuter, TessLevelOuter, F32Array)             \
    X(ThreadId, LocalInvocationId, U32Vec3)                         \
    X(ThreadKill, HelperInvocation, Bool)                           \
    X(VertexId, VertexId, S32)                                      \
    X(VertexIndex, VertexIndex, S32)                                \
    X(ViewportIndex, ViewportIndex, S32)                            \
    X(ViewportMask, ViewportMaskNV, S32Array)

// Expands each row into one assignment at the variable's enum value; the CtaId row, for instance,
// stores WorkgroupId with a three-component unsigned vector. Entries that no row touches keep the
// default Invalid type.
constexpr std::array<BuiltInInfo, IntermediateRepresentation::IoVariableCount> MakeBuiltInTable() {
    std::array<BuiltInInfo, IntermediateRepresentation::IoVariableCount> table{};
#define TARNVALE_X(variable, builtIn, type) \
    table[static_cast<std::size_t>(IoVariable::variable)] = BuiltInInfo{BuiltIn::builtIn, type};
    TARNVALE_SPIRV_BUILT_INS(TARNVALE_X)
#undef TARNVALE_X
    return table;
}

// Being constexpr, the table needs no start-up initialisation, and a row whose enum value lies
// beyond IoVariableCount fails to compile instead of writing out of bounds.
constexpr std::array<BuiltInInfo, IntermediateRepresentation::IoVariableCount> BuiltInTable = MakeBuiltInTable();

// Looks at the variable only; direction and stage are added by IsPerVertex. PrimitiveId and
// InvocationId fall to false because they have one value per primitive or invocation, not one per
// vertex.
constexpr bool IsPerVertexVariable(IoVariable variable) noexcept {
    switch (variable) {
    case IoVariable::ClipDistance:
    case IoVariable::Layer:
    case IoVariable::PointCoord:
    case IoVariable::PointSize:
    case IoVariable::Position:
    case IoVariable::UserDefined:
    case IoVariable::ViewportIndex:
    case IoVariable::ViewportMask:
        return true;
    default:
        return false;
    }
}

// These stages see all vertices of a patch or primitive at once, so their per-vertex inputs need
// an extra array dimension.
constexpr bool HasInputVertexArrays(ShaderStage stage) noexcept {
    return stage == ShaderStage::TessellationControl || stage == ShaderStage::TessellationEvaluation ||
           stage == ShaderStage::Geometry;
}

} // namespace

BuiltInInfo GetSpirvBuiltIn(IoVariable variable) noexcept {
    // The unsigned cast lets one comparison reject both ends: a value of -1 becomes 4294967295 and
    // fails the bound like any value that is too large.
    const auto index = static_cast<uint32_t>(variable);
    if (index >= BuiltInTable.size()) {
        return BuiltInInfo{};
    }
    return BuiltInTable[index];
}

int32_t GetSpirvBuiltInArrayLength(IoVariable variable) noexcept {
    switch (variable) {
    case IoVariable::ClipDistance:
        return 8;
    case IoVariable::TessellationLevelInner:
        return 2;
    case IoVariable::TessellationLevelOuter:
        return 4;
    // Sixteen covers locations 0 to 15, which indexed accesses declare as one array.
    case IoVariable::UserDefined:
        return 16;
    // ViewportMask ends up here too, so its array type has a single element.
    default:
        return 1;
    }
}

// Outputs are false even for tessellation control; DeclareInputOrOutput wraps those separately,
// with a different length.
bool IsPerVertex(IoVariable variable, ShaderStage stage, bool isOutput) noexcept {
    return IsPerVertexVariable(variable) && !isOutput && HasInputVertexArrays(stage);
}

bool IsPerVertexArrayBuiltIn(StorageKind storageKind, ShaderStage stage) noexcept {
    // Only the exact kind Output takes this branch; other kinds are judged by the input rule. In a
    // geometry shader, Input therefore gives true and Output false, which matches the blocks that
    // DeclarePerVertexBlock creates.
    if (storageKind == StorageKind::Output) {
        return stage == ShaderStage::TessellationControl;
    }
    return HasInputVertexArrays(stage);
}

// The numbers must match the member order of CreatePerVertexStructType, or accesses would reach
// the wrong member. Member 3, the cull distances, has no case here.
int32_t GetPerVertexStructFieldIndex(IoVariable variable) {
    switch (variable) {
    case IoVariable::Position:
        return 0;
    case IoVariable::PointSize:
        return 1;
    case IoVariable::ClipDistance:
        return 2;
    default:
        break;
    }
    // Being per vertex is not enough to be in the block: Layer, for example, is a variable of its
    // own and ends up here.
    std::string name(IntermediateRepresentation::IoVariableName(variable));
    if (name.empty()) {
        name = std::to_string(static_cast<int32_t>(variable));
    }
    throw Common::ArgumentException("Invalid built-in variable " + name + ".");
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::IoMap
