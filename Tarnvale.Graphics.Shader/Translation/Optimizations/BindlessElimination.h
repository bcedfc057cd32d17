#pragma once
// BindlessElimination: binds bindless texture and image accesses whose
// handle can be traced to a constant-buffer word to the texture declared for
// that word.

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation {
class ResourceManager;
}

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

class BindlessElimination {
public:
    BindlessElimination() = delete;

    // Rewrites one block.
    static void RunPass(Common::Arena& arena, IntermediateRepresentation::BasicBlock* block,
                        ResourceManager& resourceManager, IGpuAccessor& gpuAccessor);
};

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
