/*
 * Turns the packed program header at the start of a shader's code into plain fields. The
 * constructor first has ReadWords copy the header into 32-bit words, which throws if the code is
 * too short, and then cuts each field out by bit position. Words 5 and 14 to 17 are fetched but
 * not decoded.
 */
#include "Tarnvale.Graphics.Shader/Translation/ShaderHeader.h"

#include <span>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

constexpr int32_t HeaderWords = ShaderHeaderSize / 4;

// Bits lo to lo + width - 1 of a header word.
constexpr int32_t Bits(uint32_t word, int lo, int width) {
    // The width must stay below 32, as shifting a 32-bit one by 32 is undefined; any such width
    // gives a non-negative result.
    return static_cast<int32_t>((word >> lo) & ((uint32_t{1} << width) - 1));
}

constexpr bool Bit(uint32_t word, int position) { return ((word >> position) & 1u) != 0; }

std::array<uint32_t, HeaderWords> ReadWords(IGpuAccessor& gpuAccessor, uint64_t address) {
    const std::span<const uint64_t> code = gpuAccessor.GetCode(address, ShaderHeaderSize);
    // The span counts 64-bit elements, so 20 header words need 10 of them; a longer span is
    // accepted.
    if (code.size() < static_cast<size_t>(HeaderWords / 2)) {
        throw Common::IndexOutOfRangeException("The program header needs 80 bytes of code, but only " +
                                               std::to_string(code.size() * 8) + " are there.");
    }
    std::array<uint32_t, HeaderWords> words{};
    for (int32_t i = 0; i < HeaderWords; i++) {
        // The low half of each element comes first: word 5 is the upper half of code[2].
        words[static_cast<size_t>(i)] = static_cast<uint32_t>(code[static_cast<size_t>(i / 2)] >> (32 * (i % 2)));
    }
    return words;
}

// Two bits per component, X lowest: 0xE4 gives None, Constant, Perspective, ScreenLinear.
ImapPixelType DecodeImap(uint32_t byte) {
    return ImapPixelType(static_cast<PixelImap>(byte & 3), static_cast<PixelImap>((byte >> 2) & 3),
                         static_cast<PixelImap>((byte >> 4) & 3), static_cast<PixelImap>((byte >> 6) & 3));
}

} // namespace

PixelImap ImapPixelType::GetFirstUsedType() const noexcept {
    for (PixelImap type : {X, Y, Z, W}) {
        if (type != PixelImap::None) {
            return type;
        }
    }
    return PixelImap::None;
}

ShaderHeader::ShaderHeader(IGpuAccessor& gpuAccessor, uint64_t address) {
    const std::array<uint32_t, HeaderWords> w = ReadWords(gpuAccessor, address);

    SphType = Bits(w[0], 0, 5);
    Version = Bits(w[0], 5, 5);
    const int32_t stage = Bits(w[0], 10, 4);
    Stage = stage == 0 ? ShaderStage::Vertex : static_cast<ShaderStage>(stage);
    MrtEnable = Bit(w[0], 14);
    KillsPixels = Bit(w[0], 15);
    DoesGlobalStore = Bit(w[0], 16);
    SassVersion = Bits(w[0], 17, 4);
    GpPassthrough = Bit(w[0], 24);
    DoesLoadOrStore = Bit(w[0], 26);
    DoesFp64 = Bit(w[0], 27);
    StreamOutMask = Bits(w[0], 28, 4);

    ShaderLocalMemoryLowSize = Bits(w[1], 0, 24);
    PerPatchAttributeCount = Bits(w[1], 24, 8);
    ShaderLocalMemoryHighSize = Bits(w[2], 0, 24);
    ThreadsPerInputPrimitive = Bits(w[2], 24, 8);
    ShaderLocalMemoryCrsSize = Bits(w[3], 0, 24);
    OutputTopology = static_cast<Shader::OutputTopology>(Bits(w[3], 24, 4));
    MaxOutputVertexCount = Bits(w[4], 0, 12);
    StoreReqStart = Bits(w[4], 12, 8);
    StoreReqEnd = Bits(w[4], 24, 8);

    for (size_t i = 0; i < ImapTypes.size(); i++) {
        // Attribute 13, for example, is bits 8 to 15 of word 9.
        ImapTypes[i] = DecodeImap((w[6 + i / 4] >> (8 * (i % 4))) & 0xFF);
    }

    // Takes all 32 bits, so the value is negative when bit 31 is set.
    OmapTarget = static_cast<int32_t>(w[18]);
    OmapSampleMask = Bit(w[19], 0);
    OmapDepth = Bit(w[19], 1);
}

} // namespace Tarnvale::Graphics::Shader::Translation
