#pragma once
// A compute shader of the GLSL generator that assigns 32-bit patterns as
// float and as int literals to locals and stores their bits, and as uint
// literals straight: word 2 i of its storage buffer (binding 1, its address
// at constant buffer 0, word 0x44) gets pattern i through a float literal
// (normal floats and zeros) or else an int literal, word 2 i + 1 through a
// uint literal. Run by a real compiler, it must store every pattern
// unchanged.

#include <cstdint>
#include <string>
#include <vector>

#include "Tarnvale.Graphics.Shader/TranslationOptions.h"
#include "support/Vulkan/ComputeHost.h"
#include "support/Vulkan/ResourceDescription.h"

namespace TestSupport::Glsl {

// Boundary patterns and random ones whose float is normal (the drivers flush
// denormals, and NaN and infinity have no float literal), 1024 in all.
std::vector<uint32_t> NumberPatterns();

// The shader's GLSL text for the API.
std::string NumberShader(const std::vector<uint32_t>& patterns, Tarnvale::Graphics::Shader::TargetApi api);

// The shader's description and inputs for a compute host.
Vulkan::ResourceDescription NumberDescription();
Vulkan::ExecutionInputs NumberInputs(std::size_t patterns);

// Every pattern at its two words, as test failures.
void ExpectEveryPattern(const std::vector<uint32_t>& patterns, const Vulkan::ExecutionOutput& output);

} // namespace TestSupport::Glsl
