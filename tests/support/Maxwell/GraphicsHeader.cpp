/*
 * Packs named header options into twenty 32-bit words and puts them, as bytes, in front of a
 * program's code. Range-checked fields and single-bit flags are shifted into place and joined with
 * OR, which works because the words start at zero and the fields within a word do not overlap.
 * Words without an option, such as word 5, stay zero.
 */
#include "support/Maxwell/GraphicsHeader.h"

#include <stdexcept>
#include <string>

#include "support/Maxwell/MaxwellAssembler.h"

namespace TestSupport::Maxwell {
namespace {

// Places value in bits lo to lo + width - 1.
uint32_t Field(const char* name, uint32_t value, int lo, int width) {
    // The limit is 64-bit so that even a width of 32 gives a valid shift. Version 3 at bit 5 with
    // width 5 is below 32 and becomes 0x60.
    const uint64_t limit = uint64_t{1} << width;
    if (value >= limit) {
        throw std::invalid_argument("header field " + std::string(name) + " does not fit " + std::to_string(width) +
                                    " bits: " + std::to_string(value));
    }
    return static_cast<uint32_t>(uint64_t{value} << lo);
}

uint32_t Flag(bool value, int bit) { return value ? (1u << bit) : 0u; }

} // namespace

std::array<uint32_t, 20> BuildGraphicsHeader(const GraphicsHeaderOptions& o) {
    std::array<uint32_t, 20> words{};
    words[0] = Field("SphType", o.SphType, 0, 5) | Field("Version", o.Version, 5, 5) |
               Field("Stage", static_cast<uint32_t>(o.Stage), 10, 4) | Flag(o.MrtEnable, 14) |
               Flag(o.KillsPixels, 15) | Flag(o.DoesGlobalStore, 16) | Field("SassVersion", o.SassVersion, 17, 4) |
               Flag(o.GpPassthrough, 24) | Flag(o.DoesLoadOrStore, 26) | Flag(o.DoesFp64, 27) |
               Field("StreamOutMask", o.StreamOutMask, 28, 4);
    words[1] = Field("ShaderLocalMemoryLowSize", o.ShaderLocalMemoryLowSize, 0, 24) |
               Field("PerPatchAttributeCount", o.PerPatchAttributeCount, 24, 8);
    words[2] = Field("ShaderLocalMemoryHighSize", o.ShaderLocalMemoryHighSize, 0, 24) |
               Field("ThreadsPerInputPrimitive", o.ThreadsPerInputPrimitive, 24, 8);
    words[3] = Field("ShaderLocalMemoryCrsSize", o.ShaderLocalMemoryCrsSize, 0, 24) |
               Field("OutputTopology", o.OutputTopology, 24, 4);
    words[4] = Field("MaxOutputVertexCount", o.MaxOutputVertexCount, 0, 12) |
               Field("StoreReqStart", o.StoreReqStart, 12, 8) | Field("StoreReqEnd", o.StoreReqEnd, 24, 8);
    // Four attributes share a word, the lowest index in the lowest byte: attribute 5 lands in word
    // 7, bits 8-15, and attribute 31 in word 13, bits 24-31.
    for (size_t i = 0; i < o.ImapTypes.size(); i++) {
        words[6 + i / 4] |= uint32_t{o.ImapTypes[i]} << (8 * (i % 4));
    }
    words[18] = o.OmapTarget;
    words[19] = Flag(o.OmapSampleMask, 0) | Flag(o.OmapDepth, 1);
    return words;
}

std::vector<uint8_t> GraphicsShaderBytes(const GraphicsHeaderOptions& options, const Program& program) {
    std::vector<uint8_t> bytes;
    // The code starts at byte 80, while the program's label addresses count from the start of the
    // code.
    for (uint32_t word : BuildGraphicsHeader(options)) {
        for (int i = 0; i < 4; i++) {
            bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
        }
    }
    const std::vector<uint8_t> code = program.Bytes();
    bytes.insert(bytes.end(), code.begin(), code.end());
    return bytes;
}

} // namespace TestSupport::Maxwell
