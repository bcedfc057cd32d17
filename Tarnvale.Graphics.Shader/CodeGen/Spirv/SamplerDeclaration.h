#pragma once
// The SPIR-V declarations of one texture or separate sampler, and of one
// storage image: what the texture and image generators need to reach them.

#include "Spv.Generator/Instruction.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {

struct SamplerDeclaration {
    // OpTypeImage of the texture; OpTypeSampler for a separate sampler.
    Spv::Generator::Instruction* ImageType = nullptr;
    // OpTypeSampledImage of ImageType; OpTypeSampler for a separate sampler.
    Spv::Generator::Instruction* SampledImageType = nullptr;
    // UniformConstant pointer to one element of the variable: the image type
    // of a separate texture, the sampled-image type of a combined one, the
    // sampler type of a sampler.
    Spv::Generator::Instruction* ImagePointerType = nullptr;
    // The OpVariable.
    Spv::Generator::Instruction* Image = nullptr;
    // The variable is an array of textures.
    bool IsIndexed = false;
};

struct ImageDeclaration {
    Spv::Generator::Instruction* ImageType = nullptr;
    // UniformConstant pointer to ImageType.
    Spv::Generator::Instruction* ImagePointerType = nullptr;
    Spv::Generator::Instruction* Image = nullptr;
    // The variable is an array of images.
    bool IsIndexed = false;
};

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
