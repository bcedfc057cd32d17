/*
 * Serialises the support buffer values by copying each four-byte field to its SupportBuffer offset
 * in a zero-filled byte vector.
 */
#include "support/Vulkan/SupportBufferData.h"

#include <cstring>

namespace TestSupport::Vulkan {

namespace {

using Tarnvale::Graphics::Shader::SupportBuffer;

template <typename T>
void Put(std::vector<uint8_t>& bytes, int32_t offset, T value) {
    // Rejects wider or narrower types at compile time; the offset isn't checked, so it must leave
    // four bytes within the vector.
    static_assert(sizeof(T) == 4);
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

} // namespace

std::vector<uint8_t> FormatSupportBuffer(const SupportBufferValues& values) {
    std::vector<uint8_t> bytes(SupportBuffer::RequiredSize, 0);
    Put(bytes, SupportBuffer::AlphaTestOffset, values.AlphaTest);
    for (int32_t i = 0; i < SupportBuffer::FragmentIsBgraCount; ++i) {
        // Elements advance by FieldSize, not by four, and the padding between them keeps its
        // zeros.
        Put(bytes, SupportBuffer::IsBgraOffset + i * SupportBuffer::FieldSize, values.IsBgra[i]);
    }
    for (int32_t i = 0; i < 4; ++i) {
        // Vector components are packed, so component 3 starts 12 bytes in.
        Put(bytes, SupportBuffer::ViewportInverseOffset + i * 4, values.ViewportInverse[i]);
        Put(bytes, SupportBuffer::ViewportSizeOffset + i * 4, values.ViewportSize[i]);
        Put(bytes, SupportBuffer::TfeOffsetOffset + i * 4, values.TfeOffset[i]);
    }
    Put(bytes, SupportBuffer::FragScaleCountOffset, values.FragScaleCount);
    for (int32_t i = 0; i < SupportBuffer::RenderScaleMaxCount; ++i) {
        Put(bytes, SupportBuffer::RenderScaleOffset + i * SupportBuffer::FieldSize, values.RenderScale[i]);
    }
    Put(bytes, SupportBuffer::TfeVertexCountOffset, values.TfeVertexCount);
    Put(bytes, SupportBuffer::PointSizeOffset, values.PointSize);
    return bytes;
}

} // namespace TestSupport::Vulkan
