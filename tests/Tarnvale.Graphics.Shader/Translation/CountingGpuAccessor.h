#pragma once
// A GPU accessor for resource tests that hands out bindings the way the tool's
// job accessor does (set 0, one counter from 1 shared by every resource kind,
// arrays taking consecutive numbers), keeps every log message, and records
// each binding request.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"

namespace Tarnvale::Graphics::Shader::Testing {

class CountingGpuAccessor final : public IGpuAccessor {
public:
    std::span<const uint64_t> GetCode(uint64_t, int32_t) override { return {}; }
    int32_t ConstantBuffer1Read(int32_t) override { return 0; }
    SamplerType QuerySamplerType(int32_t, int32_t) override { return SamplerType::Texture2D; }
    TextureFormat QueryTextureFormat(int32_t handle, int32_t cbufSlot) override {
        auto it = Formats.find({handle, cbufSlot});
        return it == Formats.end() ? TextureFormat::Unknown : it->second;
    }
    int32_t QueryComputeLocalSizeX() override { return 1; }
    int32_t QueryComputeLocalSizeY() override { return 1; }
    int32_t QueryComputeLocalSizeZ() override { return 1; }
    int32_t QueryComputeSharedMemorySize() override { return 0; }
    GpuGraphicsState QueryGraphicsState() override { return {}; }
    bool QueryHostSupportsShaderFloat64() override { return true; }
    bool QueryHostReducedPrecision() override { return false; }
    int32_t QueryHostGatherBiasPrecision() override { return 0; }
    bool QueryHasUnalignedStorageBuffer() override { return false; }
    int32_t QueryHostStorageBufferOffsetAlignment() override { return 16; }
    int32_t QueryHostSubgroupSize() override { return 32; }

    SetBindingPair CreateConstantBufferBinding() override { return Take("cbuf", 1); }
    SetBindingPair CreateStorageBufferBinding() override { return Take("sbuf", 1); }
    SetBindingPair CreateTextureBinding(int32_t arrayLength) override { return Take("tex", arrayLength); }
    SetBindingPair CreateImageBinding(int32_t arrayLength) override { return Take("img", arrayLength); }

    void Log(std::string_view message) override { Messages.emplace_back(message); }

    // (handle, cbufSlot) -> format answered by QueryTextureFormat.
    std::map<std::pair<int32_t, int32_t>, TextureFormat> Formats;
    std::vector<std::string> Messages;
    // One entry per binding request: kind and array length.
    std::vector<std::pair<std::string, int32_t>> Requests;
    int32_t NextBinding = 1;

private:
    SetBindingPair Take(const char* kind, int32_t count) {
        Requests.emplace_back(kind, count);
        SetBindingPair pair(0, NextBinding);
        NextBinding += count;
        return pair;
    }
};

} // namespace Tarnvale::Graphics::Shader::Testing
