/*
 * Pins down the answers that IGpuAccessor gives by itself when an implementation overrides only
 * the required queries. A minimal accessor supplies fixed values for those, and the test calls the
 * remaining methods on it through the interface.
 */
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"

#include <gtest/gtest.h>

namespace Tarnvale::Graphics::Shader {
namespace {

// Answers only what the interface requires; the defaults under test come
// from the interface itself.
class MinimalAccessor final : public IGpuAccessor {
public:
    // The empty span is enough because the test never asks for code.
    std::span<const uint64_t> GetCode(uint64_t, int32_t) override { return {}; }
    int32_t ConstantBuffer1Read(int32_t) override { return 0; }
    SamplerType QuerySamplerType(int32_t, int32_t) override { return SamplerType::Texture2D; }
    TextureFormat QueryTextureFormat(int32_t, int32_t) override { return TextureFormat::Unknown; }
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
    SetBindingPair CreateConstantBufferBinding() override { return {0, 1}; }
    SetBindingPair CreateStorageBufferBinding() override { return {0, 1}; }
    SetBindingPair CreateTextureBinding(int32_t) override { return {0, 1}; }
    SetBindingPair CreateImageBinding(int32_t) override { return {0, 1}; }
};

TEST(IGpuAccessor, OwnAnswers) {
    MinimalAccessor accessor;
    // Calling through the base reference exercises the interface as its users see it, with virtual
    // dispatch reaching the inherited bodies.
    IGpuAccessor& gpu = accessor;
    // Transform feedback is off unless overridden, whereas the two viewport queries below report
    // support.
    EXPECT_FALSE(gpu.QueryTransformFeedbackEnabled());
    EXPECT_TRUE(gpu.QueryHostViewportIndexInVertexStages());
    EXPECT_TRUE(gpu.QueryHostViewportMaskSupport());
    // There is no result to compare; the call has to compile and return without throwing for an
    // accessor that does not override Log.
    gpu.Log("discarded");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader
