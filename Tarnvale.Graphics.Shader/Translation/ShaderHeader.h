#pragma once
// The 80-byte program header in front of every graphics shader's code: twenty
// little-endian 32-bit words, of which the translator reads the fields below.
// No field is checked here; whoever uses a value to index a table checks it
// there.

#include <array>
#include <cstdint>

#include "Tarnvale.Graphics.Shader/GpuGraphicsState.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
} // namespace Tarnvale::Graphics::Shader

namespace Tarnvale::Graphics::Shader::Translation {

// How one component of an input attribute is interpolated.
enum class PixelImap : int32_t {
    None = 0,         // not read
    Constant = 1,     // flat
    Perspective = 2,  // perspective-correct
    ScreenLinear = 3, // linear in screen space
};

// The interpolation of the four components of one input attribute.
struct ImapPixelType {
    PixelImap X = PixelImap::None;
    PixelImap Y = PixelImap::None;
    PixelImap Z = PixelImap::None;
    PixelImap W = PixelImap::None;

    constexpr ImapPixelType() = default;
    constexpr ImapPixelType(PixelImap x, PixelImap y, PixelImap z, PixelImap w) : X(x), Y(y), Z(z), W(w) {}

    // The first of X, Y, Z, W that is read, or None.
    PixelImap GetFirstUsedType() const noexcept;

    friend constexpr bool operator==(const ImapPixelType&, const ImapPixelType&) = default;
};

inline constexpr int32_t ShaderHeaderSize = 80;
inline constexpr int32_t InputAttributeCount = 32;

class ShaderHeader {
public:
    // Reads the header at the byte address of the accessor's code. Fewer than
    // 80 bytes there raise IndexOutOfRangeException.
    ShaderHeader(IGpuAccessor& gpuAccessor, uint64_t address);

    // Word 0.
    int32_t SphType;
    int32_t Version;
    // Bits 10-13 as they are, except that 0 reads as Vertex; values above
    // Fragment pass through unchecked.
    ShaderStage Stage;
    bool MrtEnable;
    bool KillsPixels;
    bool DoesGlobalStore;
    int32_t SassVersion;
    bool GpPassthrough;
    bool DoesLoadOrStore;
    bool DoesFp64;
    int32_t StreamOutMask;

    // Words 1-4.
    int32_t ShaderLocalMemoryLowSize;
    int32_t PerPatchAttributeCount;
    int32_t ShaderLocalMemoryHighSize;
    int32_t ThreadsPerInputPrimitive;
    int32_t ShaderLocalMemoryCrsSize;
    // The raw value: 1, 6 and 7 are the topologies that exist.
    Shader::OutputTopology OutputTopology;
    int32_t MaxOutputVertexCount;
    int32_t StoreReqStart;
    int32_t StoreReqEnd;

    // Words 6-13: attribute i is byte i mod 4 of word 6 + i / 4.
    std::array<ImapPixelType, InputAttributeCount> ImapTypes;

    // Words 18 and 19: four bits per render target, one per component.
    int32_t OmapTarget;
    bool OmapSampleMask;
    bool OmapDepth;
};

} // namespace Tarnvale::Graphics::Shader::Translation
