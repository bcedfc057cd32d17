/*
 * Feeds ShaderHeader hand-built 20-word headers and checks which bits end up in which field. Some
 * tests set raw words, turn them into bytes and read them back through a fake GPU accessor; the
 * per-stage suite has the accessor build the header from an options struct instead, so its
 * expected values come from the same options. The remaining tests set bits that belong to no
 * checked field, and cut the code short to pin down the 80-byte minimum and the two exceptions for
 * a bad offset.
 */
#include "Tarnvale.Graphics.Shader/Translation/ShaderHeader.h"

#include <gtest/gtest.h>

#include "Tarnvale.Common/Exceptions.h"
#include "support/Maxwell/FakeGpuAccessor.h"
#include "support/Maxwell/GraphicsHeader.h"
#include "support/Maxwell/MaxwellAssembler.h"

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

namespace Asm = TestSupport::Maxwell;

// Splits each word lowest byte first, so 0xC61 becomes 61 0C 00 00, and the 20 words always give
// 80 bytes.
std::vector<uint8_t> HeaderBytes(const std::array<uint32_t, 20>& words) {
    std::vector<uint8_t> bytes;
    for (uint32_t word : words) {
        for (int i = 0; i < 4; i++) {
            bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
        }
    }
    return bytes;
}

// The accessor is gone once this returns, so callers can only use what the constructor has already
// read out of it.
ShaderHeader Read(const std::array<uint32_t, 20>& words) {
    Asm::FakeGpuAccessor accessor(HeaderBytes(words));
    return ShaderHeader(accessor, 0);
}

TEST(ShaderHeader, WordZero) {
    std::array<uint32_t, 20> words{};
    // 0xC61 is 1 + 3 * 32 + 3 * 1024: the type 1 sits in the lowest bits, the version 3 starts at
    // bit 5 and the stage 3 at bit 10.
    words[0] = 0xC61;
    const ShaderHeader header = Read(words);
    EXPECT_EQ(header.SphType, 1);
    EXPECT_EQ(header.Version, 3);
    EXPECT_EQ(header.Stage, ShaderStage::TessellationEvaluation);

    words[0] = 0x61; // stage bits 0
    EXPECT_EQ(Read(words).Stage, ShaderStage::Vertex);
    // Stage values without a stage are not checked here.
    words[0] = 0xF << 10;
    EXPECT_EQ(static_cast<int>(Read(words).Stage), 15);
}

TEST(ShaderHeader, CallReturnStackSizeAndOutputTopology) {
    std::array<uint32_t, 20> words{};
    // The size fills the low bits and the topology starts at bit 24, so one word has to be split
    // without either value spilling into the other.
    words[3] = 64 | 7u << 24;
    const ShaderHeader header = Read(words);
    EXPECT_EQ(header.ShaderLocalMemoryCrsSize, 64);
    EXPECT_EQ(header.OutputTopology, OutputTopology::TriangleStrip);
}

TEST(ShaderHeader, InputInterpolation) {
    std::array<uint32_t, 20> words{};
    // 0xE4 is 11 10 01 00 in binary. The lowest pair is the first component, which gives 0, 1, 2,
    // 3 for the four components in order.
    words[7] = 0xE4 << 8; // attribute 5 is byte 1 of word 7
    const ShaderHeader header = Read(words);
    const ImapPixelType& imap = header.ImapTypes[5];
    EXPECT_EQ(imap, ImapPixelType(PixelImap::None, PixelImap::Constant, PixelImap::Perspective,
                                  PixelImap::ScreenLinear));
    // The first component is None and is skipped, so the second one decides.
    EXPECT_EQ(imap.GetFirstUsedType(), PixelImap::Constant);
    // Attributes 4 and 6 are the neighbouring bytes of the same word. Both must stay unused, which
    // catches a wrong byte index or shift.
    EXPECT_EQ(header.ImapTypes[4].GetFirstUsedType(), PixelImap::None);
    EXPECT_EQ(header.ImapTypes[6], ImapPixelType());
    EXPECT_EQ(ImapPixelType(PixelImap::None, PixelImap::None, PixelImap::None, PixelImap::Perspective)
                  .GetFirstUsedType(),
              PixelImap::Perspective);
}

// Every field of every graphics stage's header, written from options and
// read back.
class ShaderHeaderOfStage : public testing::TestWithParam<ShaderStage> {};

// Most values are chosen to be unlike their neighbours, so a field read from the wrong place is
// likely to show a different number. KillsPixels, GpPassthrough and OmapDepth follow the stage,
// and each is therefore seen both set and clear across the suite.
TEST_P(ShaderHeaderOfStage, ReadsEveryField) {
    Asm::GraphicsHeaderOptions o;
    o.SphType = 2;
    o.Version = 17;
    o.Stage = GetParam();
    o.MrtEnable = true;
    o.KillsPixels = GetParam() == ShaderStage::Fragment;
    o.DoesGlobalStore = true;
    o.SassVersion = 9;
    o.GpPassthrough = GetParam() == ShaderStage::Geometry;
    o.DoesLoadOrStore = true;
    o.DoesFp64 = false;
    o.StreamOutMask = 0x5;
    o.ShaderLocalMemoryLowSize = 0xABCDEF;
    o.PerPatchAttributeCount = 0x12;
    o.ShaderLocalMemoryHighSize = 0x345678;
    o.ThreadsPerInputPrimitive = 0x9A;
    o.ShaderLocalMemoryCrsSize = 0x800;
    o.OutputTopology = 6;
    o.MaxOutputVertexCount = 0xFED;
    o.StoreReqStart = 0x21;
    o.StoreReqEnd = 0xC3;
    for (size_t i = 0; i < o.ImapTypes.size(); i++) {
        // The cast wraps modulo 256, for example 7 * 37 + 5 = 264 becomes 8. As 37 is odd, no two
        // attributes get the same byte, so swapped attributes are noticed.
        o.ImapTypes[i] = static_cast<uint8_t>(i * 37 + 5);
    }
    // The top bit is set, so the field must keep all 32 bits; the check below compares it as a
    // negative int32_t.
    o.OmapTarget = 0x80F0000F;
    o.OmapSampleMask = true;
    o.OmapDepth = GetParam() == ShaderStage::Fragment;

    const Asm::Program program = Asm::Assemble("Exit");
    Asm::FakeGpuAccessor accessor(o, program);
    const ShaderHeader h(accessor, 0);
    EXPECT_EQ(h.SphType, 2);
    EXPECT_EQ(h.Version, 17);
    EXPECT_EQ(h.Stage, GetParam());
    EXPECT_TRUE(h.MrtEnable);
    EXPECT_EQ(h.KillsPixels, GetParam() == ShaderStage::Fragment);
    EXPECT_TRUE(h.DoesGlobalStore);
    EXPECT_EQ(h.SassVersion, 9);
    EXPECT_EQ(h.GpPassthrough, GetParam() == ShaderStage::Geometry);
    EXPECT_TRUE(h.DoesLoadOrStore);
    EXPECT_FALSE(h.DoesFp64);
    EXPECT_EQ(h.StreamOutMask, 0x5);
    EXPECT_EQ(h.ShaderLocalMemoryLowSize, 0xABCDEF);
    EXPECT_EQ(h.PerPatchAttributeCount, 0x12);
    EXPECT_EQ(h.ShaderLocalMemoryHighSize, 0x345678);
    EXPECT_EQ(h.ThreadsPerInputPrimitive, 0x9A);
    EXPECT_EQ(h.ShaderLocalMemoryCrsSize, 0x800);
    EXPECT_EQ(h.OutputTopology, OutputTopology::LineStrip);
    EXPECT_EQ(h.MaxOutputVertexCount, 0xFED);
    EXPECT_EQ(h.StoreReqStart, 0x21);
    EXPECT_EQ(h.StoreReqEnd, 0xC3);
    for (size_t i = 0; i < h.ImapTypes.size(); i++) {
        const uint32_t byte = o.ImapTypes[i];
        // Unpacks the option byte two bits at a time from the low end, the same component order as
        // in the InputInterpolation test.
        EXPECT_EQ(h.ImapTypes[i], ImapPixelType(static_cast<PixelImap>(byte & 3), static_cast<PixelImap>(byte >> 2 & 3),
                                                static_cast<PixelImap>(byte >> 4 & 3),
                                                static_cast<PixelImap>(byte >> 6 & 3)))
            << "attribute " << i;
    }
    EXPECT_EQ(h.OmapTarget, static_cast<int32_t>(0x80F0000F));
    EXPECT_TRUE(h.OmapSampleMask);
    EXPECT_EQ(h.OmapDepth, GetParam() == ShaderStage::Fragment);
}

INSTANTIATE_TEST_SUITE_P(GraphicsStages, ShaderHeaderOfStage,
                         testing::Values(ShaderStage::Vertex, ShaderStage::TessellationControl,
                                         ShaderStage::TessellationEvaluation, ShaderStage::Geometry,
                                         ShaderStage::Fragment));

// Sets bits around the real fields and expects those fields to stay zero. A mask that is one bit
// too wide, or a wrong word index, would make one of them non-zero.
TEST(ShaderHeader, UnreadBitsDoNotLeakIntoFields) {
    std::array<uint32_t, 20> words{};
    words[0] = (1u << 21) | (1u << 22) | (1u << 23) | (1u << 25);
    words[4] = 0xF << 20;
    words[5] = ~0u;
    for (size_t i = 14; i < 18; i++) {
        words[i] = ~0u;
    }
    const ShaderHeader h = Read(words);
    EXPECT_EQ(h.SassVersion, 0);
    EXPECT_FALSE(h.GpPassthrough);
    EXPECT_FALSE(h.DoesLoadOrStore);
    EXPECT_EQ(h.StoreReqStart, 0);
    EXPECT_EQ(h.StoreReqEnd, 0);
    EXPECT_EQ(h.OmapTarget, 0);
    EXPECT_FALSE(h.OmapSampleMask);
}

TEST(ShaderHeader, NeedsEightyBytes) {
    // 72 bytes are 18 whole words, two fewer than the header needs; 79 bytes lack just the last
    // byte of the last word.
    Asm::FakeGpuAccessor shortCode(std::vector<uint8_t>(72, 0));
    EXPECT_THROW(ShaderHeader(shortCode, 0), Common::IndexOutOfRangeException);
    Asm::FakeGpuAccessor almost(std::vector<uint8_t>(79, 0));
    EXPECT_THROW(ShaderHeader(almost, 0), Common::IndexOutOfRangeException);
    Asm::FakeGpuAccessor exact(std::vector<uint8_t>(80, 0));
    EXPECT_NO_THROW(ShaderHeader(exact, 0));
    // A header further into the code, and one past its end.
    std::vector<uint8_t> code(8, 0xFF);
    // The array's other 19 words are zero, so this is still a full 80-byte header and the code is
    // 88 bytes long in all.
    const std::vector<uint8_t> header = HeaderBytes({0xC61});
    code.insert(code.end(), header.begin(), header.end());
    Asm::FakeGpuAccessor offset(code);
    // Offset 8 leaves exactly 80 bytes. Reading from 0 by mistake would hit the 0xFF filler and
    // give another stage.
    EXPECT_EQ(ShaderHeader(offset, 8).Stage, ShaderStage::TessellationEvaluation);
    // Offset 16 is inside the code but leaves only 72 bytes, while 200 lies beyond the end. The
    // two cases throw different exception types.
    EXPECT_THROW(ShaderHeader(offset, 16), Common::IndexOutOfRangeException);
    EXPECT_THROW(ShaderHeader(offset, 200), Common::ArgumentOutOfRangeException);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation
