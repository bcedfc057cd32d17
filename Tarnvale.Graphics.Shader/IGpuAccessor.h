#pragma once
// The translator's only window on the world outside the shader code: code
// words, constant buffer 1, texture types and formats it cannot see, the
// graphics state, compute sizes, host capabilities and new resource bindings.
// Every answer is final for the translation; one accessor serves exactly one
// translation, called from the thread that runs it. An implementation may
// raise from any operation, and the error ends the translation.

#include <cstdint>
#include <span>
#include <string_view>

#include "Tarnvale.Graphics.Shader/GpuGraphicsState.h"
#include "Tarnvale.Graphics.Shader/SamplerType.h"
#include "Tarnvale.Graphics.Shader/SetBindingPair.h"
#include "Tarnvale.Graphics.Shader/TextureFormat.h"

namespace Tarnvale::Graphics::Shader {

class IGpuAccessor {
public:
    virtual ~IGpuAccessor() = default;

    // The 64-bit code words starting at a byte address; the view may be longer
    // than minimumSize bytes and stays valid as long as the accessor lives. An
    // address beyond the code raises ArgumentOutOfRangeException.
    virtual std::span<const uint64_t> GetCode(uint64_t address, int32_t minimumSize) = 0;

    // The 32-bit word of constant buffer 1 at a byte offset.
    virtual int32_t ConstantBuffer1Read(int32_t offset) = 0;

    // cbufSlot is -1 when the handle does not come from a constant buffer.
    virtual SamplerType QuerySamplerType(int32_t handle, int32_t cbufSlot) = 0;
    virtual TextureFormat QueryTextureFormat(int32_t handle, int32_t cbufSlot) = 0;

    virtual int32_t QueryComputeLocalSizeX() = 0;
    virtual int32_t QueryComputeLocalSizeY() = 0;
    virtual int32_t QueryComputeLocalSizeZ() = 0;
    // In bytes.
    virtual int32_t QueryComputeSharedMemorySize() = 0;

    virtual GpuGraphicsState QueryGraphicsState() = 0;

    virtual bool QueryHostSupportsShaderFloat64() = 0;
    virtual bool QueryHostReducedPrecision() = 0;
    // Bits of gather-coordinate bias precision; 0 when no bias is needed.
    virtual int32_t QueryHostGatherBiasPrecision() = 0;
    // Storage buffers may start below the host's offset alignment, so offsets
    // are measured from the base aligned down.
    virtual bool QueryHasUnalignedStorageBuffer() = 0;
    // In bytes; a power of two.
    virtual int32_t QueryHostStorageBufferOffsetAlignment() = 0;
    // Lanes of a host subgroup.
    virtual int32_t QueryHostSubgroupSize() = 0;

    virtual bool QueryTransformFeedbackEnabled() { return false; }
    // Whether a viewport index may be written outside the geometry and
    // fragment stages.
    virtual bool QueryHostViewportIndexInVertexStages() { return true; }
    // Whether the viewport-mask output exists.
    virtual bool QueryHostViewportMaskSupport() { return true; }
    // Whether the host cannot index a vector with a dynamic component, so
    // that each component must be selected explicitly.
    virtual bool QueryHostNeedsVectorComponentSelect() { return false; }

    // New bindings. Never set 0, binding 0: that belongs to the support buffer.
    virtual SetBindingPair CreateConstantBufferBinding() = 0;
    virtual SetBindingPair CreateStorageBufferBinding() = 0;
    // The first of arrayLength consecutive bindings, for a texture or a
    // separate sampler.
    virtual SetBindingPair CreateTextureBinding(int32_t arrayLength) = 0;
    virtual SetBindingPair CreateImageBinding(int32_t arrayLength) = 0;

    // Recoverable oddities of the shader code; translation always goes on.
    virtual void Log(std::string_view message) { static_cast<void>(message); }

protected:
    IGpuAccessor() = default;
    IGpuAccessor(const IGpuAccessor&) = default;
    IGpuAccessor& operator=(const IGpuAccessor&) = default;
};

} // namespace Tarnvale::Graphics::Shader
