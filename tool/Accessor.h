#pragma once
// The tool's GPU accessor: answers every question of one job's translation
// from that job's code bytes and JSON object. Where the job gives no answer it
// uses a fixed default, and for constant-buffer-1 reads, sampler types and
// image formats it also records a note. After the translation the tool writes
// the notes and the queried texture and image slots into the result file.
//
// One accessor per job. It keeps a reference to the job, which must outlive
// it; the views returned by GetCode stay valid as long as the accessor lives.

#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "tool/Json/JsonNode.h"

namespace SwshDezuv {

class Accessor final : public Tarnvale::Graphics::Shader::IGpuAccessor {
public:
    // Decodes "c1" at once: a bad value fails the job before translation.
    Accessor(std::vector<uint8_t> code, const Json::JsonNode& job);

    Accessor(const Accessor&) = delete;
    Accessor& operator=(const Accessor&) = delete;

    std::span<const uint64_t> GetCode(uint64_t address, int32_t minimumSize) override;
    int32_t ConstantBuffer1Read(int32_t offset) override;

    Tarnvale::Graphics::Shader::SamplerType QuerySamplerType(int32_t handle, int32_t cbufSlot) override;
    Tarnvale::Graphics::Shader::TextureFormat QueryTextureFormat(int32_t handle, int32_t cbufSlot) override;

    int32_t QueryComputeLocalSizeX() override;
    int32_t QueryComputeLocalSizeY() override;
    int32_t QueryComputeLocalSizeZ() override;
    int32_t QueryComputeSharedMemorySize() override;

    Tarnvale::Graphics::Shader::GpuGraphicsState QueryGraphicsState() override;

    bool QueryHostSupportsShaderFloat64() override;
    bool QueryHostReducedPrecision() override;
    int32_t QueryHostGatherBiasPrecision() override;
    bool QueryHasUnalignedStorageBuffer() override;
    int32_t QueryHostStorageBufferOffsetAlignment() override;
    int32_t QueryHostSubgroupSize() override;

    Tarnvale::Graphics::Shader::SetBindingPair CreateConstantBufferBinding() override;
    Tarnvale::Graphics::Shader::SetBindingPair CreateStorageBufferBinding() override;
    Tarnvale::Graphics::Shader::SetBindingPair CreateTextureBinding(int32_t arrayLength) override;
    Tarnvale::Graphics::Shader::SetBindingPair CreateImageBinding(int32_t arrayLength) override;

    // The texture slot (0-127) that a handle names in constant buffer 2, or
    // -1: only the even words 90 to 344 of that buffer hold slots.
    static int32_t TexSlot(int32_t handle, int32_t cbufSlot) noexcept;

    const std::vector<uint8_t>& Code() const noexcept { return code_; }
    const Json::JsonNode& Job() const noexcept { return job_; }
    // In the order recorded, repeats kept.
    const std::vector<std::string>& Notes() const noexcept { return notes_; }
    // Slots asked for by sampler-type and by format queries, ascending.
    const std::set<int32_t>& TexQueried() const noexcept { return texQueried_; }
    const std::set<int32_t>& ImgQueried() const noexcept { return imgQueried_; }
    const std::vector<uint8_t>& ConstantBuffer1() const noexcept { return constantBuffer1_; }
    int32_t NextBinding() const noexcept { return nextBinding_; }

private:
    int32_t QueryComputeLocalSize(size_t index) const;
    Tarnvale::Graphics::Shader::SetBindingPair TakeBindings(int32_t count);

    std::vector<uint8_t> code_;
    const Json::JsonNode& job_;
    std::vector<std::string> notes_;
    std::set<int32_t> texQueried_;
    std::set<int32_t> imgQueried_;
    std::vector<uint8_t> constantBuffer1_;
    int32_t nextBinding_ = 1;

    // The code as whole words, one copy per byte offset within a word, built
    // when an address with that offset is first asked for.
    std::array<std::vector<uint64_t>, 8> words_;
    std::array<bool, 8> wordsBuilt_{};
};

} // namespace SwshDezuv
