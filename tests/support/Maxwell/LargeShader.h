#pragma once
// Large compute shaders of a chosen size, for benchmarks and for checking that
// translation of big programs stays byte for byte the same.
//
// The shader is built of sections that repeat with varying registers:
// counted loops nested two deep, if/else joined by SSY/SYNC, calls to helper
// functions placed after the main function's exit, predicated integer and
// floating-point arithmetic over R1-R19 and R22-R31, global loads and stores
// through the address in c[0][0x110], shared and constant-buffer memory, and
// texture sampling and fetches. R0 holds the invocation id and R20:R21 the
// storage-buffer address throughout.

#include <cstdint>
#include <string>

namespace TestSupport::Maxwell {

// Bytes of shared memory the shader's job must declare.
inline constexpr int32_t LargeShaderSharedMemorySize = 1024;

// Assembly text (MaxwellAssembler.h) of a compute shader with exactly
// `instructions` instructions (scheduling words not counted); at least 64.
// Same count, same text.
std::string LargeComputeShaderSource(uint32_t instructions);

} // namespace TestSupport::Maxwell
