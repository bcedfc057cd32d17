#pragma once
// BindlessToArray: turns bindless texture and image accesses whose handle is
// an element of a constant-buffer array into accesses of a texture or image
// array indexed by that element.

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation {
class ResourceManager;
}

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

class BindlessToArray {
public:
    BindlessToArray() = delete;

    // Rewrites one block, for targets that index descriptor arrays.
    static void RunPass(Common::Arena& arena, IntermediateRepresentation::BasicBlock* block,
                        ResourceManager& resourceManager, IGpuAccessor& gpuAccessor);
    // Rewrites one block, for OpenGL.
    static void RunPassOgl(Common::Arena& arena, IntermediateRepresentation::BasicBlock* block,
                           ResourceManager& resourceManager);
};

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
