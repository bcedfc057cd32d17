/*
 * Checks the lookups that tell the SPIR-V generator how an IoVariable is represented: which
 * built-in it maps to and with what type, how long its array is, whether it is per-vertex in a
 * given stage, and which member of the per-vertex block it is. The IoMap calls take plain enum
 * values and the tests share no fixture, so each test stands alone and their order does not
 * matter. Most expectations are tables or loops over stages, with a few single values beside them.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/IoMap.h"

#include <gtest/gtest.h>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {
namespace {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using BuiltIn = Spv::Specification::BuiltIn;

TEST(IoMapTest, BuiltInsAndTheirTypes) {
    struct Case {
        IoVariable Variable;
        BuiltIn Expected;
        AggregateType Type;
    };
    // The rows mix scalars, vectors and arrays, because the type is a set of flags: CtaId, for
    // example, must give U32 and Vector3 together, not just one of them.
    const Case cases[] = {
        {IoVariable::CtaId, BuiltIn::WorkgroupId, AggregateType::U32 | AggregateType::Vector3},
        {IoVariable::FragmentOutputDepth, BuiltIn::FragDepth, AggregateType::FP32},
        {IoVariable::FrontFacing, BuiltIn::FrontFacing, AggregateType::Bool},
        {IoVariable::SubgroupLaneId, BuiltIn::SubgroupLocalInvocationId, AggregateType::U32},
        {IoVariable::ThreadKill, BuiltIn::HelperInvocation, AggregateType::Bool},
        {IoVariable::ClipDistance, BuiltIn::ClipDistance, AggregateType::FP32 | AggregateType::Array},
        {IoVariable::ViewportMask, BuiltIn::ViewportMaskNV, AggregateType::S32 | AggregateType::Array},
        {IoVariable::TessellationCoord, BuiltIn::TessCoord, AggregateType::FP32 | AggregateType::Vector3},
    };
    for (const Case& c : cases) {
        const IoMap::BuiltInInfo info = IoMap::GetSpirvBuiltIn(c.Variable);
        // The number streamed after each check identifies the failing row, since all rows share
        // these three lines.
        EXPECT_TRUE(info.IsBuiltIn()) << static_cast<int>(c.Variable);
        EXPECT_EQ(info.BuiltIn, c.Expected) << static_cast<int>(c.Variable);
        EXPECT_EQ(info.Type, c.Type) << static_cast<int>(c.Variable);
    }
    // User attributes, colours and the legacy varyings are no built-ins.
    for (IoVariable variable : {IoVariable::Invalid, IoVariable::UserDefined, IoVariable::FragmentOutputColor,
                                IoVariable::FogCoord, IoVariable::TextureCoord, IoVariable::BackColorDiffuse,
                                static_cast<IoVariable>(42), static_cast<IoVariable>(-1)}) {
        EXPECT_FALSE(IoMap::GetSpirvBuiltIn(variable).IsBuiltIn()) << static_cast<int>(variable);
    }
}

TEST(IoMapTest, ArrayLengths) {
    EXPECT_EQ(IoMap::GetSpirvBuiltInArrayLength(IoVariable::ClipDistance), 8);
    EXPECT_EQ(IoMap::GetSpirvBuiltInArrayLength(IoVariable::TessellationLevelInner), 2);
    EXPECT_EQ(IoMap::GetSpirvBuiltInArrayLength(IoVariable::TessellationLevelOuter), 4);
    EXPECT_EQ(IoMap::GetSpirvBuiltInArrayLength(IoVariable::UserDefined), 16);
    // The first test types ViewportMask as an array, so it needs a length even though that is one
    // element.
    EXPECT_EQ(IoMap::GetSpirvBuiltInArrayLength(IoVariable::ViewportMask), 1);
}

TEST(IoMapTest, PerVertexInputsOfTheStagesBetweenVertexAndFragment) {
    for (ShaderStage stage : {ShaderStage::TessellationControl, ShaderStage::TessellationEvaluation, ShaderStage::Geometry}) {
        EXPECT_TRUE(IoMap::IsPerVertex(IoVariable::UserDefined, stage, false));
        EXPECT_TRUE(IoMap::IsPerVertex(IoVariable::Layer, stage, false));
        // With the third argument true, the same variable in the same stage is no longer
        // per-vertex.
        EXPECT_FALSE(IoMap::IsPerVertex(IoVariable::UserDefined, stage, true));
        // PrimitiveId has one value for the whole primitive, so it stays outside the per-vertex
        // arrays.
        EXPECT_FALSE(IoMap::IsPerVertex(IoVariable::PrimitiveId, stage, false));
        EXPECT_TRUE(IoMap::IsPerVertexArrayBuiltIn(StorageKind::Input, stage));
    }
    for (ShaderStage stage : {ShaderStage::Vertex, ShaderStage::Fragment, ShaderStage::Compute}) {
        EXPECT_FALSE(IoMap::IsPerVertex(IoVariable::UserDefined, stage, false));
        EXPECT_FALSE(IoMap::IsPerVertexArrayBuiltIn(StorageKind::Input, stage));
    }
    // Only tessellation control writes per-vertex outputs.
    EXPECT_TRUE(IoMap::IsPerVertexArrayBuiltIn(StorageKind::Output, ShaderStage::TessellationControl));
    // Geometry reads per-vertex arrays but does not write them, so the answer depends on the
    // storage kind as well as the stage.
    EXPECT_FALSE(IoMap::IsPerVertexArrayBuiltIn(StorageKind::Output, ShaderStage::Geometry));
}

TEST(IoMapTest, PerVertexBlockMembers) {
    EXPECT_EQ(IoMap::GetPerVertexStructFieldIndex(IoVariable::Position), 0);
    EXPECT_EQ(IoMap::GetPerVertexStructFieldIndex(IoVariable::PointSize), 1);
    EXPECT_EQ(IoMap::GetPerVertexStructFieldIndex(IoVariable::ClipDistance), 2);
    // The exception is caught by hand so that its message can be compared; ADD_FAILURE is reached
    // only if nothing was thrown.
    try {
        IoMap::GetPerVertexStructFieldIndex(IoVariable::Layer);
        ADD_FAILURE() << "no error";
    } catch (const Common::ArgumentException& error) {
        EXPECT_EQ(error.Message(), "Invalid built-in variable Layer.");
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
