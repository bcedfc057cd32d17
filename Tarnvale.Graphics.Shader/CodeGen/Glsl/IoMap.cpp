/*
 * Gives the GLSL spelling and the aggregate type of an input or output variable of the
 * intermediate representation. GetGlslVariable is one switch: most cases are fixed pairs, and
 * those that depend on the stage, the host's ballot support or the shader's definitions are passed
 * to the helper functions below it. IsPerVertexBuiltIn answers a separate question from the
 * variable, the stage and the direction alone. The functions keep no state, so they can be called
 * in any order.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/IoMap.h"

#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {

using IntermediateRepresentation::IoVariable;
using T = AggregateType;

IoVariableName IoMap::GetGlslVariable(const Translation::ShaderDefinitions& definitions,
                                      const Translation::HostCapabilities& hostCapabilities, IoVariable ioVariable,
                                      int32_t location, int32_t component, bool isOutput, bool isPerPatch) {
    // Picks the GL_ARB_shader_ballot spelling of the subgroup variables over the KHR subgroup one.
    // The two differ in type as well as in name, so text and type must come from the same branch.
    const bool ballot = hostCapabilities.SupportsShaderBallot;
    switch (ioVariable) {
    case IoVariable::BackColorDiffuse: return {"gl_BackColor", T::FP32 | T::Vector4};
    case IoVariable::BackColorSpecular: return {"gl_BackSecondaryColor", T::FP32 | T::Vector4};
    case IoVariable::BaseInstance: return {"gl_BaseInstanceARB", T::S32};
    case IoVariable::BaseVertex: return {"gl_BaseVertexARB", T::S32};
    // The Array bit carries no length, so the type describes the built-in as a whole and not one
    // element of it.
    case IoVariable::ClipDistance: return {"gl_ClipDistance", T::FP32 | T::Array};
    case IoVariable::CtaId: return {"gl_WorkGroupID", T::U32 | T::Vector3};
    case IoVariable::DrawIndex: return {"gl_DrawIDARB", T::S32};
    case IoVariable::FogCoord: return {"gl_FogFragCoord", T::FP32};
    case IoVariable::FragmentCoord: return {"gl_FragCoord", T::FP32 | T::Vector4};
    case IoVariable::FragmentOutputColor: return GetFragmentOutputColorVariableName(definitions, location);
    case IoVariable::FragmentOutputDepth: return {"gl_FragDepth", T::FP32};
    case IoVariable::FrontColorDiffuse: return {"gl_FrontColor", T::FP32 | T::Vector4};
    case IoVariable::FrontColorSpecular: return {"gl_FrontSecondaryColor", T::FP32 | T::Vector4};
    case IoVariable::FrontFacing: return {"gl_FrontFacing", T::Bool};
    case IoVariable::GlobalId: return {"gl_GlobalInvocationID", T::U32 | T::Vector3};
    // gl_InstanceID is the OpenGL name and leaves out the base instance, while gl_InstanceIndex is
    // the Vulkan name and includes it. Nothing here translates one into the other, so the variable
    // asked for must already suit the target.
    case IoVariable::InstanceId: return {"gl_InstanceID", T::S32};
    case IoVariable::InstanceIndex: return {"gl_InstanceIndex", T::S32};
    case IoVariable::InvocationId: return {"gl_InvocationID", T::S32};
    case IoVariable::Layer: return {"gl_Layer", T::S32};
    case IoVariable::PatchVertices: return {"gl_PatchVerticesIn", T::S32};
    case IoVariable::PointCoord: return {"gl_PointCoord", T::FP32 | T::Vector2};
    case IoVariable::PointSize: return {"gl_PointSize", T::FP32};
    case IoVariable::Position: return {"gl_Position", T::FP32 | T::Vector4};
    case IoVariable::PrimitiveId: return GetPrimitiveIdVariableName(definitions.Stage, isOutput);
    case IoVariable::SubgroupEqMask: return GetSubgroupMaskVariableName(ballot, "Eq");
    case IoVariable::SubgroupGeMask: return GetSubgroupMaskVariableName(ballot, "Ge");
    case IoVariable::SubgroupGtMask: return GetSubgroupMaskVariableName(ballot, "Gt");
    case IoVariable::SubgroupLaneId: return GetSubgroupInvocationIdVariableName(ballot);
    case IoVariable::SubgroupLeMask: return GetSubgroupMaskVariableName(ballot, "Le");
    case IoVariable::SubgroupLtMask: return GetSubgroupMaskVariableName(ballot, "Lt");
    case IoVariable::TessellationCoord: return {"gl_TessCoord", T::FP32 | T::Vector3};
    case IoVariable::TessellationLevelInner: return {"gl_TessLevelInner", T::FP32 | T::Array};
    case IoVariable::TessellationLevelOuter: return {"gl_TessLevelOuter", T::FP32 | T::Array};
    case IoVariable::TextureCoord: return {"gl_TexCoord", T::FP32 | T::Vector4 | T::Array};
    case IoVariable::ThreadId: return {"gl_LocalInvocationID", T::U32 | T::Vector3};
    case IoVariable::ThreadKill: return {"gl_HelperInvocation", T::Bool};
    case IoVariable::UserDefined:
        return GetUserDefinedVariableName(definitions, location, component, isOutput, isPerPatch);
    case IoVariable::VertexId: return {"gl_VertexID", T::S32};
    case IoVariable::VertexIndex: return {"gl_VertexIndex", T::S32};
    case IoVariable::ViewportIndex: return {"gl_ViewportIndex", T::S32};
    case IoVariable::ViewportMask: return {"gl_ViewportMask", T::S32 | T::Array};
    case IoVariable::Invalid:
        break;
    }
    // Invalid and values outside the enumeration end here without an exception; a caller
    // recognises them by the empty name and the Invalid type.
    return {};
}

// The variable is filtered first and the stage second. Position read by a geometry shader gives
// true, Position written by it gives false, and a UserDefined variable gives false in every stage.
bool IoMap::IsPerVertexBuiltIn(ShaderStage stage, IoVariable ioVariable, bool isOutput) {
    switch (ioVariable) {
    case IoVariable::ClipDistance:
    case IoVariable::Layer:
    case IoVariable::PointCoord:
    case IoVariable::PointSize:
    case IoVariable::Position:
    case IoVariable::ViewportIndex:
    case IoVariable::ViewportMask:
        break;
    default:
        return false;
    }
    // Among outputs, only those of tessellation control are arrayed by vertex (gl_out[]);
    // evaluation and geometry shaders write one current vertex.
    if (isOutput) {
        return stage == ShaderStage::TessellationControl;
    }
    // These three stages receive several vertices at once through gl_in[], so a read has to pick a
    // vertex.
    return stage == ShaderStage::TessellationControl || stage == ShaderStage::TessellationEvaluation ||
           stage == ShaderStage::Geometry;
}

IoVariableName IoMap::GetFragmentOutputColorVariableName(const Translation::ShaderDefinitions& definitions,
                                                         int32_t location) {
    // Without a location the bare name stands for all outputs, and location 0 supplies the type.
    // Location 3 would give "out_attr3" with its own type.
    if (location < 0) {
        return {"out_attr", definitions.GetFragmentOutputColorType(0)};
    }
    return {"out_attr" + std::to_string(location), definitions.GetFragmentOutputColorType(location)};
}

IoVariableName IoMap::GetPrimitiveIdVariableName(ShaderStage stage, bool isOutput) {
    // GLSL splits the name only in the geometry stage: gl_PrimitiveIDIn is what arrives and
    // gl_PrimitiveID is what is passed on.
    return {stage == ShaderStage::Geometry && !isOutput ? "gl_PrimitiveIDIn" : "gl_PrimitiveID", T::S32};
}

IoVariableName IoMap::GetSubgroupMaskVariableName(bool supportsShaderBallot, std::string_view comparison) {
    // The standard string has no operator+ for a literal and a string_view, hence the copy.
    std::string c(comparison);
    if (supportsShaderBallot) {
        // The ARB masks are 64-bit integers, so they are unpacked into two 32-bit words. The
        // "name" is therefore an expression that can be read but not assigned, and it has two
        // components where the other branch has four.
        return {"unpackUint2x32(gl_SubGroup" + c + "MaskARB)", T::U32 | T::Vector2};
    }
    return {"gl_Subgroup" + c + "Mask", T::U32 | T::Vector4};
}

IoVariableName IoMap::GetSubgroupInvocationIdVariableName(bool supportsShaderBallot) {
    return {supportsShaderBallot ? "gl_SubGroupInvocationARB" : "gl_SubgroupInvocationID", T::U32};
}

IoVariableName IoMap::GetUserDefinedVariableName(const Translation::ShaderDefinitions& definitions, int32_t location,
                                                 int32_t component, bool isOutput, bool isPerPatch) {
    // The patch prefix wins over the direction, so per-patch inputs and outputs share one name,
    // such as "patch_attr_2" for location 2.
    std::string name = isPerPatch ? "patch_attr_" : isOutput ? "out_attr" : "in_attr";
    // The whole array has neither number nor component suffix, and its type is taken from location
    // 0.
    if (location < 0) {
        return {name, definitions.GetUserDefinedType(0, isOutput)};
    }
    name += std::to_string(location);
    // An output captured as a single component is a variable of its own and needs a distinct name:
    // location 1 with component 2 gives "out_attr1_z". Wider captures keep the plain name.
    if (definitions.HasTransformFeedbackOutputs(isOutput) &&
        definitions.GetTransformFeedbackOutputComponents(location, component) == 1) {
        name += "_";
        // The unsigned cast keeps the index within 0 to 3 even for a negative component; a signed
        // remainder could be negative.
        name += "xyzw"[static_cast<uint32_t>(component) % 4];
    }
    return {name, definitions.GetUserDefinedType(location, isOutput)};
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl
