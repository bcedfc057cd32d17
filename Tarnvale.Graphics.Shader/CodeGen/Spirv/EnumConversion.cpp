/*
 * Turns a shader stage into the SPIR-V execution model of an entry point through a fixed
 * one-to-one switch, and throws an exception naming the value when it is no real stage.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/EnumConversion.h"

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/EnumText.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::EnumConversion {

using ExecutionModel = Spv::Specification::ExecutionModel;

ExecutionModel Convert(ShaderStage stage) {
    switch (stage) {
    case ShaderStage::Compute:
        return ExecutionModel::GLCompute;
    case ShaderStage::Vertex:
        return ExecutionModel::Vertex;
    case ShaderStage::TessellationControl:
        return ExecutionModel::TessellationControl;
    case ShaderStage::TessellationEvaluation:
        return ExecutionModel::TessellationEvaluation;
    case ShaderStage::Geometry:
        return ExecutionModel::Geometry;
    case ShaderStage::Fragment:
        return ExecutionModel::Fragment;
    // Count is listed only to complete the switch; it leaves through the same exception as a
    // number outside the enumeration.
    case ShaderStage::Count:
        break;
    }
    throw Common::ArgumentException("Invalid shader stage \"" + EnumText::Of(stage) + "\".");
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::EnumConversion
