#pragma once

#include <cstdint>

#include "Tarnvale.Common/Flags.h"

namespace Tarnvale::Graphics::Shader {

enum class BufferUsageFlags : uint8_t {
    None = 0,
    Write = 1, // the shader stores to the storage buffer
};
TARNVALE_FLAGS(BufferUsageFlags)

// One constant or storage buffer of a translated program.
struct BufferDescriptor {
    int32_t Set = 0;
    int32_t Binding = 0;
    // Constant buffers: the constant-buffer slot; storage buffers: the
    // storage-buffer index.
    uint8_t Slot = 0;
    // Storage buffers: the constant-buffer slot and word offset that hold the
    // buffer's address; 0 for constant buffers.
    uint8_t CbufSlot = 0;
    uint16_t CbufOffset = 0;
    BufferUsageFlags Flags = BufferUsageFlags::None;
};

} // namespace Tarnvale::Graphics::Shader
