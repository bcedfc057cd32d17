#pragma once
// The contents a host gives the support buffer, the uniform block at set 0,
// binding 0 of every translated shader.

#include <array>
#include <cstdint>
#include <vector>

#include "Tarnvale.Graphics.Shader/SupportBuffer.h"

namespace TestSupport::Vulkan {

// Defaults describe an ordinary frame: alpha test off, no BGRA render
// targets, a 1280x720 viewport, no render scaling, no transform feedback and
// a point size of 1.
struct SupportBufferValues {
    using SupportBuffer = Tarnvale::Graphics::Shader::SupportBuffer;

    uint32_t AlphaTest = 0;
    std::array<uint32_t, SupportBuffer::FragmentIsBgraCount> IsBgra{};
    std::array<float, 4> ViewportInverse{2.0f / 1280.0f, 2.0f / 720.0f, 0.0f, 0.0f};
    std::array<float, 4> ViewportSize{1280.0f, 720.0f, 1.0f, 0.0f};
    int32_t FragScaleCount = 0;
    std::array<float, SupportBuffer::RenderScaleMaxCount> RenderScale = Ones();
    std::array<int32_t, 4> TfeOffset{};
    int32_t TfeVertexCount = 0;
    float PointSize = 1.0f;

private:
    static constexpr std::array<float, SupportBuffer::RenderScaleMaxCount> Ones() {
        std::array<float, SupportBuffer::RenderScaleMaxCount> ones{};
        ones.fill(1.0f);
        return ones;
    }
};

// The buffer's bytes in its std140 layout (SupportBuffer::RequiredSize of
// them); every array element takes a 16-byte slot.
std::vector<uint8_t> FormatSupportBuffer(const SupportBufferValues& values);

} // namespace TestSupport::Vulkan
