/*
 * Checks the mapping from shader stages to SPIR-V execution models, one stage per line, and that a
 * value which names no stage is refused with an exception instead of falling back to some model.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/EnumConversion.h"

#include <gtest/gtest.h>

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {
namespace {

using ExecutionModel = Spv::Specification::ExecutionModel;

TEST(EnumConversionTest, EveryStageHasItsExecutionModel) {
    EXPECT_EQ(EnumConversion::Convert(ShaderStage::Compute), ExecutionModel::GLCompute);
    EXPECT_EQ(EnumConversion::Convert(ShaderStage::Vertex), ExecutionModel::Vertex);
    EXPECT_EQ(EnumConversion::Convert(ShaderStage::TessellationControl), ExecutionModel::TessellationControl);
    EXPECT_EQ(EnumConversion::Convert(ShaderStage::TessellationEvaluation), ExecutionModel::TessellationEvaluation);
    EXPECT_EQ(EnumConversion::Convert(ShaderStage::Geometry), ExecutionModel::Geometry);
    EXPECT_EQ(EnumConversion::Convert(ShaderStage::Fragment), ExecutionModel::Fragment);
    // The cast makes a stage that none of the lines above use, to reach the path for unknown
    // values.
    EXPECT_THROW(EnumConversion::Convert(static_cast<ShaderStage>(200)), Common::ArgumentException);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
