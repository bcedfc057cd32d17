// What the host reads of a module before building a pipeline: that it is a
// module, and its compute entry point and workgroup size.

#include "support/Vulkan/SpirvModule.h"

#include <gtest/gtest.h>

#include <spirv/unified1/spirv.hpp>

#include "Tarnvale.Common/Exceptions.h"
#include "support/TestSupport.h"
#include "support/Vulkan/GlslCompiler.h"

namespace TestSupport::Vulkan {
namespace {

using Tarnvale::Common::ArgumentException;

class SpirvModule : public testing::Test {
protected:
    // The output is named after the shader, so compiling different shaders in one test does not
    // overwrite an earlier module.
    std::vector<uint32_t> Compile(const std::string& file) {
        std::vector<uint8_t> bytes = CompileGlsl(SourceDir() / "tests" / "Execution" / "Shaders" / file,
                                                 scratch_.Path() / (file + ".spv"));
        return SpirvWords(bytes, file);
    }

    // Turns a refusal into its message, so that tests can compare the exact text. Exceptions of
    // other types pass through and fail the test.
    static std::string FailureOf(std::span<const uint32_t> words) {
        try {
            FindComputeEntryPoint(words, "m.spv");
        } catch (const ArgumentException& error) {
            return error.Message();
        }
        return "no failure";
    }

    // GoogleTest builds a new fixture object for each test, so tests do not share this directory.
    ScratchDir scratch_;
};

TEST_F(SpirvModule, WorkgroupSizeFromTheExecutionMode) {
    ComputeEntryPoint entry = FindComputeEntryPoint(Compile("thread_ids.comp"), "thread_ids.spv");
    EXPECT_EQ(entry.Name, "main");
    EXPECT_EQ(entry.WorkgroupSize, (std::array<uint32_t, 3>{4, 2, 2}));
}

// A module that declares the WorkgroupSize built-in runs with it whatever
// LocalSize says; the LocalSize mode is changed here to show which one wins.
TEST_F(SpirvModule, WorkgroupSizeBuiltInTakesPrecedence) {
    std::vector<uint32_t> words = Compile("shared_reverse.comp");
    bool patched = false;
    // Instructions start after the five-word header. The high half of an instruction's first word
    // is its length in words and the low half its opcode: 0x00060010 is opcode 16,
    // OpExecutionMode, six words long.
    for (std::size_t at = 5; at < words.size(); at += words[at] >> 16) {
        // Word 1 of the instruction is the entry point, word 2 the mode, and for LocalSize words 3
        // to 5 are x, y and z.
        if ((words[at] & 0xFFFFu) == spv::OpExecutionMode && words[at + 2] == spv::ExecutionModeLocalSize) {
            words[at + 3] = 7;
            patched = true;
        }
    }
    // Without a LocalSize to change, the check below would pass without showing any precedence.
    ASSERT_TRUE(patched);
    EXPECT_EQ(FindComputeEntryPoint(words, "m.spv").WorkgroupSize, (std::array<uint32_t, 3>{64, 1, 1}));
}

TEST_F(SpirvModule, RefusesWhatIsNoComputeModule) {
    EXPECT_EQ(FailureOf(Compile("vertex.vert")),
              "m.spv: the module has 0 GLCompute entry points; a compute host runs modules with exactly one");

    std::vector<uint32_t> truncated = Compile("thread_ids.comp");
    // Keeps the opcode but claims five words where only this one is left, so the walk fails at the
    // last index, size - 1.
    truncated.back() = 5u << 16 | (truncated.back() & 0xFFFFu);
    EXPECT_EQ(FailureOf(truncated), "m.spv: the instruction at word " + std::to_string(truncated.size() - 1) +
                                        " runs past the end of the module");

    std::vector<uint32_t> zeroCount = Compile("thread_ids.comp");
    // A length of zero would never move a walk forward; it is refused with the same message, at
    // the first instruction.
    zeroCount[5] = 0;
    EXPECT_EQ(FailureOf(zeroCount), "m.spv: the instruction at word 5 runs past the end of the module");
}

TEST(SpirvWords, RefusesBytesThatAreNoModule) {
    // Seven bytes do not make whole 32-bit words.
    const std::vector<uint8_t> odd(7, 0);
    EXPECT_THROW(SpirvWords(odd, "odd.spv"), ArgumentException);
    // The magic number 0x07230203 with its high byte first; the 20 bytes are a full header, so
    // length is not the reason for refusal.
    const std::vector<uint8_t> bigEndian = {0x07, 0x23, 0x02, 0x03, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0,    0,    0,    0,    0, 0, 0, 0};
    try {
        SpirvWords(bigEndian, "big.spv");
        ADD_FAILURE() << "accepted a big-endian module";
    } catch (const ArgumentException& error) {
        EXPECT_EQ(error.Message(), "big.spv: not a SPIR-V module (no little-endian magic number and header)");
    }
    const std::vector<uint8_t> little = {0x03, 0x02, 0x23, 0x07, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0,    0,    0,    0,    0, 0, 0, 0};
    // A bare header with no instructions is accepted here: 20 bytes give five words.
    EXPECT_EQ(SpirvWords(little, "little.spv").size(), 5u);
}

} // namespace
} // namespace TestSupport::Vulkan
