#pragma once
// Features a shader uses, collected while decoding and emitting and extended
// by the passes. Bit 0 is unused.

#include <cstdint>

#include "Tarnvale.Common/Flags.h"

namespace Tarnvale::Graphics::Shader {

enum class FeatureFlags : uint32_t {
    None = 0,
    FragCoordXY = 0x2,
    Bindless = 0x4,
    InstanceId = 0x8,
    DrawParameters = 0x10,
    RtLayer = 0x20,
    Shuffle = 0x40,
    ViewportIndex = 0x80,
    ViewportMask = 0x100,
    FixedFuncAttr = 0x200,
    LocalMemory = 0x400,
    SharedMemory = 0x800,
    Store = 0x1000,
    VtgAsCompute = 0x2000,
};
TARNVALE_FLAGS(FeatureFlags)

} // namespace Tarnvale::Graphics::Shader
