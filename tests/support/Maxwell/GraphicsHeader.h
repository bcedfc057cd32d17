#pragma once
// The 80-byte program header in front of a graphics shader's code, built from
// options (written from the header layout, not from the translator's reader).

#include <array>
#include <cstdint>
#include <vector>

#include "Tarnvale.Graphics.Shader/ShaderStage.h"

namespace TestSupport::Maxwell {

struct Program;

struct GraphicsHeaderOptions {
    // Word 0.
    uint32_t SphType = 1;
    uint32_t Version = 3;
    // Any value 0-15 may be written; the translator reads 0 as vertex.
    Tarnvale::Graphics::Shader::ShaderStage Stage = Tarnvale::Graphics::Shader::ShaderStage::Vertex;
    bool MrtEnable = false;
    bool KillsPixels = false;
    bool DoesGlobalStore = false;
    uint32_t SassVersion = 0;
    bool GpPassthrough = false;
    bool DoesLoadOrStore = false;
    bool DoesFp64 = false;
    uint32_t StreamOutMask = 0;
    // Words 1-4.
    uint32_t ShaderLocalMemoryLowSize = 0;
    uint32_t PerPatchAttributeCount = 0;
    uint32_t ShaderLocalMemoryHighSize = 0;
    uint32_t ThreadsPerInputPrimitive = 0;
    uint32_t ShaderLocalMemoryCrsSize = 0;
    uint32_t OutputTopology = 0;
    uint32_t MaxOutputVertexCount = 0;
    uint32_t StoreReqStart = 0;
    uint32_t StoreReqEnd = 0;
    // Words 6-13: one byte per input attribute, two bits per component
    // (x in bits 0-1 ... w in bits 6-7).
    std::array<uint8_t, 32> ImapTypes{};
    // Words 18 and 19.
    uint32_t OmapTarget = 0;
    bool OmapSampleMask = false;
    bool OmapDepth = false;
};

// The twenty header words. A value too wide for its field throws
// std::invalid_argument.
std::array<uint32_t, 20> BuildGraphicsHeader(const GraphicsHeaderOptions& options);

// The header followed by the program's code, as little-endian bytes.
std::vector<uint8_t> GraphicsShaderBytes(const GraphicsHeaderOptions& options, const Program& program);

} // namespace TestSupport::Maxwell
