#pragma once
// A GPU accessor for translator tests: serves code bytes (an assembled
// program, with or without the graphics header), answers the graphics state
// and the host questions from its fields, hands out bindings from one counter
// starting at 1, and keeps every log message.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"

namespace TestSupport::Maxwell {

struct Program;
struct GraphicsHeaderOptions;

class FakeGpuAccessor : public Tarnvale::Graphics::Shader::IGpuAccessor {
public:
    FakeGpuAccessor() = default;
    explicit FakeGpuAccessor(std::vector<uint8_t> code) : Code(std::move(code)) {}
    // A compute shader's code.
    explicit FakeGpuAccessor(const Program& program);
    // A graphics shader: the header, then the code.
    FakeGpuAccessor(const GraphicsHeaderOptions& header, const Program& program);

    // Whole words from the byte address to the end of the code; an address
    // past the end raises ArgumentOutOfRangeException. Code must not change
    // after the first call.
    std::span<const uint64_t> GetCode(uint64_t address, int32_t minimumSize) override;
    // Words of ConstantBuffer1; offsets outside it read 0.
    int32_t ConstantBuffer1Read(int32_t offset) override;
    Tarnvale::Graphics::Shader::SamplerType QuerySamplerType(int32_t handle, int32_t cbufSlot) override;
    Tarnvale::Graphics::Shader::TextureFormat QueryTextureFormat(int32_t handle, int32_t cbufSlot) override;
    int32_t QueryComputeLocalSizeX() override { return LocalSizeX; }
    int32_t QueryComputeLocalSizeY() override { return LocalSizeY; }
    int32_t QueryComputeLocalSizeZ() override { return LocalSizeZ; }
    int32_t QueryComputeSharedMemorySize() override { return SharedMemorySize; }
    Tarnvale::Graphics::Shader::GpuGraphicsState QueryGraphicsState() override { return GraphicsState; }
    bool QueryHostSupportsShaderFloat64() override { return true; }
    bool QueryHostReducedPrecision() override { return false; }
    int32_t QueryHostGatherBiasPrecision() override { return 0; }
    bool QueryHasUnalignedStorageBuffer() override { return false; }
    int32_t QueryHostStorageBufferOffsetAlignment() override { return 16; }
    int32_t QueryHostSubgroupSize() override { return SubgroupSize; }
    bool QueryHostViewportIndexInVertexStages() override { return ViewportIndexInVertexStages; }
    bool QueryHostViewportMaskSupport() override { return ViewportMaskSupport; }
    Tarnvale::Graphics::Shader::SetBindingPair CreateConstantBufferBinding() override { return Take(1); }
    Tarnvale::Graphics::Shader::SetBindingPair CreateStorageBufferBinding() override { return Take(1); }
    Tarnvale::Graphics::Shader::SetBindingPair CreateTextureBinding(int32_t arrayLength) override {
        return Take(arrayLength);
    }
    Tarnvale::Graphics::Shader::SetBindingPair CreateImageBinding(int32_t arrayLength) override {
        return Take(arrayLength);
    }
    void Log(std::string_view message) override { Messages.emplace_back(message); }

    std::vector<uint8_t> Code;
    std::vector<uint32_t> ConstantBuffer1;
    // The type QuerySamplerType reports by handle; Texture2D for the others.
    std::map<int32_t, Tarnvale::Graphics::Shader::SamplerType> SamplerTypes;
    // The format QueryTextureFormat reports for every texture and image.
    Tarnvale::Graphics::Shader::TextureFormat Format = Tarnvale::Graphics::Shader::TextureFormat::Unknown;
    Tarnvale::Graphics::Shader::GpuGraphicsState GraphicsState;
    int32_t LocalSizeX = 1;
    int32_t LocalSizeY = 1;
    int32_t LocalSizeZ = 1;
    int32_t SharedMemorySize = 0;
    bool ViewportIndexInVertexStages = true;
    bool ViewportMaskSupport = true;
    int32_t SubgroupSize = 32;
    std::vector<std::string> Messages;
    int32_t NextBinding = 1;

private:
    Tarnvale::Graphics::Shader::SetBindingPair Take(int32_t count) {
        Tarnvale::Graphics::Shader::SetBindingPair pair(0, NextBinding);
        NextBinding += count;
        return pair;
    }

    // The code as words, one copy per byte alignment of the addresses asked
    // for, kept as long as the accessor lives.
    std::map<uint64_t, std::vector<uint64_t>> views_;
};

} // namespace TestSupport::Maxwell
