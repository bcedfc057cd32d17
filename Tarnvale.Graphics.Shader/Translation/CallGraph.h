#pragma once
// Checks on the calls between the functions of one translation.

#include <span>

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {
class Function;
}

namespace Tarnvale::Graphics::Shader::Translation::CallGraph {

// Neither SPIR-V for Vulkan nor GLSL can express recursion: raises
// InvalidOperationException naming a function that calls itself, directly
// or through other functions. Calls are Call operations whose first source
// is the constant index of the callee in `functions`.
void CheckNoRecursion(std::span<IntermediateRepresentation::Function* const> functions);

} // namespace Tarnvale::Graphics::Shader::Translation::CallGraph
