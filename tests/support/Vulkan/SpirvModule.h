#pragma once
// What a compute host needs to know of a SPIR-V module before it builds a
// pipeline: that the bytes are a module, and its compute entry point with the
// workgroup size it declares.

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport::Vulkan {

struct ComputeEntryPoint {
    std::string Name;
    std::array<uint32_t, 3> WorkgroupSize{1, 1, 1};
};

// The module's words; the bytes must be whole little-endian words that start
// with the SPIR-V magic number. Errors are ArgumentExceptions whose message
// starts with `origin`.
std::vector<uint32_t> SpirvWords(std::span<const uint8_t> bytes, std::string_view origin);

// Calls `visit` with the opcode and the operand words (those after the
// first) of every instruction after the header. A module without its header,
// or an instruction that runs past the end, is refused.
void ForEachSpirvInstruction(std::span<const uint32_t> words, std::string_view origin,
                             const std::function<void(uint32_t opcode, std::span<const uint32_t> operands)>& visit);

// A literal string operand (bytes packed little-endian, ending at a zero
// byte): its text and the number of words it takes. A string without its
// zero byte is refused.
std::pair<std::string, std::size_t> SpirvLiteralString(std::span<const uint32_t> operands, std::string_view origin);

// The one GLCompute entry point and its workgroup size: the LocalSize
// execution mode, or the constant decorated as the WorkgroupSize built-in,
// which takes precedence as it does for the driver. A module with no or
// several compute entry points, or without a workgroup size, is refused.
ComputeEntryPoint FindComputeEntryPoint(std::span<const uint32_t> words, std::string_view origin);

} // namespace TestSupport::Vulkan
