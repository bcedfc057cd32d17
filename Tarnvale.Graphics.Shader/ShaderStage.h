#pragma once

#include <cstdint>

namespace Tarnvale::Graphics::Shader {

enum class ShaderStage : uint8_t {
    Compute = 0,
    Vertex = 1,
    TessellationControl = 2,
    TessellationEvaluation = 3,
    Geometry = 4,
    Fragment = 5,
    Count = 6, // the number of stages, not a stage
};

} // namespace Tarnvale::Graphics::Shader
