// The host's refusals and reports: a description, a case and a module that
// do not fit together are named plainly, a wrong result names the case, the
// buffer and the first differing word, and what the validation layer says
// reaches the failure.

#include "support/Vulkan/ComputeHost.h"

#include <gtest/gtest.h>

#include "Tarnvale.Common/Exceptions.h"
#include "support/TestSupport.h"
#include "support/Vulkan/ExecutionCase.h"
#include "support/Vulkan/GlslCompiler.h"
#include "support/Vulkan/SpirvModule.h"

namespace TestSupport::Vulkan {
namespace {

namespace fs = std::filesystem;

fs::path ShaderDir() { return SourceDir() / "tests" / "Execution" / "Shaders"; }

// storage_copy: 64 invocations per workgroup read c0[0x110] and write
// c0[0x120] (bindings 1 and 2).
class ComputeHost : public testing::Test {
protected:
    // Both buffers hold 64 words, one for each invocation of the single workgroup the tests
    // dispatch by default. CbOffset counts 32-bit words while the messages print bytes: 68 * 4 is
    // 0x110 and 72 * 4 is 0x120. The input starts as all 2 and the output as all 0, so a word the
    // shader writes can be told from one it left alone.
    void SetUp() override {
        std::vector<uint8_t> bytes = CompileGlsl(ShaderDir() / "storage_copy.comp", scratch_.Path() / "copy.spv");
        module_ = SpirvWords(bytes, "copy.spv");
        resources_ = ReadResourceDescription(ShaderDir() / "storage_copy.res.json");
        inputs_.StorageBuffers = {{.CbSlot = 0, .CbOffset = 68, .Initial = std::vector<uint32_t>(64, 2)},
                                  {.CbSlot = 0, .CbOffset = 72, .Initial = std::vector<uint32_t>(64, 0)}};
    }

    // The message of the failure Execute raises, or "no failure".
    std::string FailureOf(const StorageBufferMode& mode = {}) {
        // Only the project's own exception type becomes a message; anything else escapes and fails
        // the test. Returning text for a clean run as well lets a test assert that a setup is
        // accepted.
        try {
            Execute(module_, resources_, inputs_, mode);
        } catch (const Tarnvale::Common::Exception& error) {
            return error.Message();
        }
        return "no failure";
    }

    ScratchDir scratch_;
    std::vector<uint32_t> module_;
    // Tests edit these two in place before calling FailureOf. GoogleTest builds a new fixture for
    // each test, so edits last only within one test, and a test with several steps must restore a
    // saved copy itself.
    ResourceDescription resources_;
    ExecutionInputs inputs_;
};

TEST_F(ComputeHost, ReadsBackEveryStorageBuffer) {
    ExecutionOutput output = Execute(module_, resources_, inputs_);
    ASSERT_EQ(output.StorageBuffers.size(), 2u);
    EXPECT_EQ(output.StorageBuffers[0].Binding, 1);
    EXPECT_EQ(output.StorageBuffers[0].Words, std::vector<uint32_t>(64, 2));
    EXPECT_EQ(output.StorageBuffers[1].Binding, 2);
    // The shader writes input * 3 + index, so word 10 is 2 * 3 + 10 = 16.
    EXPECT_EQ(output.StorageBuffers[1].Words[10], 2u * 3 + 10);
    // Picked addresses lie above 4 GiB, apart, and in the description's order.
    EXPECT_EQ(output.StorageBuffers[0].Address, 0x0000'0005'0000'0000ull);
    // The first buffer takes 64 * 4 = 256 bytes; the strict comparison also rules out a second
    // buffer that begins exactly where the first one ends.
    EXPECT_GT(output.StorageBuffers[1].Address, output.StorageBuffers[0].Address + 64 * 4);
    EXPECT_EQ(output.StorageBuffers[1].Address % 0x10000, 0u);
}

TEST_F(ComputeHost, WrongWordsNameTheCaseTheBufferAndTheFirstDifference) {
    ExecutionCase executionCase;
    executionCase.Name = "copy";
    executionCase.Inputs = inputs_;
    std::vector<uint32_t> expected(64);
    for (uint32_t i = 0; i < 64; ++i) {
        // These are the words the shader really produces, so that just the two changed below
        // differ.
        expected[i] = 2 * 3 + i;
    }
    // The shader's word 5 is 2 * 3 + 5 = 0x0B. With word 9 wrong as well, the report has to name
    // the lower index and still count 2 differing words.
    expected[5] = 0xDEAD;
    expected[9] = 0xBEEF;
    executionCase.Inputs.StorageBuffers[1].Expected = expected;
    // Named words show their name; words past the names, and buffers without
    // any, show none.
    executionCase.Inputs.StorageBuffers[1].WordNames = {"w0", "w1", "w2", "w3", "w4", "sum of 5"};
    // The input buffer must stay as it was; here the case claims otherwise.
    executionCase.Inputs.StorageBuffers[0].Expected = std::vector<uint32_t>(64, 2);
    // Changing the last word shows that the comparison runs to the end of the buffer: word 63 is
    // reported.
    executionCase.Inputs.StorageBuffers[0].Expected->back() = 3;
    ExecutionOutput output = Execute(module_, resources_, executionCase.Inputs);

    // Execute does not judge the expected words; the mismatch shows up only in this comparison. It
    // goes on after the first bad buffer, so the message has a line for each of the two.
    testing::AssertionResult result = CompareStorageBuffers(executionCase, output);
    ASSERT_FALSE(result);
    EXPECT_STREQ(result.message(),
                 "case \"copy\":\n"
                 "storage buffer c0[0x110] (binding 1): word 63 is 0x00000002, expected 0x00000003 (1 of 64 words "
                 "differ)\n"
                 "storage buffer c0[0x120] (binding 2): word 5 is 0x0000000B, expected 0x0000DEAD (sum of 5) (2 of "
                 "64 words differ)");
}

TEST_F(ComputeHost, CaseAndDescriptionMustNameTheSameStorageBuffers) {
    // Each step below breaks one thing, so the inputs are put back from this copy before the next
    // one.
    ExecutionInputs all = inputs_;

    inputs_.StorageBuffers.pop_back();
    EXPECT_EQ(FailureOf(), "The module binds storage buffer c0[0x120] (binding 2), which the case does not describe.");

    inputs_ = all;
    inputs_.StorageBuffers.push_back({.CbSlot = 1, .CbOffset = 0, .Initial = {0}});
    EXPECT_EQ(FailureOf(), "The case describes storage buffer c1[0x0], which the module does not bind.");

    inputs_ = all;
    // Word 68 is already the first buffer's offset, so both entries now name c0[0x110].
    inputs_.StorageBuffers[1].CbOffset = 68;
    EXPECT_EQ(FailureOf(), "The case describes storage buffer c0[0x110] twice.");

    inputs_ = all;
    inputs_.StorageBuffers[1].Expected = std::vector<uint32_t>{1, 2, 3};
    EXPECT_EQ(FailureOf(), "Storage buffer c0[0x120] has 64 initial words but 3 expected words.");

    inputs_ = all;
    inputs_.StorageBuffers[0].Initial.clear();
    EXPECT_EQ(FailureOf(), "Storage buffer c0[0x110] has no initial words.");
}

TEST_F(ComputeHost, RefusesDescriptionsItCannotLayOut) {
    ResourceDescription valid = resources_;

    // Binding 0 belongs to the support buffer, although the description's storage buffers do not
    // list it.
    resources_.StorageBuffers[1].Binding = 0;
    EXPECT_EQ(FailureOf(), "Binding 0 is given to both the support buffer and storage buffer c0[0x120].");

    resources_ = valid;
    resources_.ConstantBuffers.push_back({.Binding = 2, .Slot = 3});
    EXPECT_EQ(FailureOf(), "Binding 2 is given to both constant buffer slot 3 and storage buffer c0[0x120].");

    resources_ = valid;
    resources_.Stage = "fs";
    EXPECT_EQ(FailureOf(), "The description of \"storage_copy\" is not of a compute shader (its \"stage\" is \"fs\").");

    resources_ = valid;
    resources_.Textures.push_back({.Binding = 2, .Type = 3, .Format = "Unknown", .CbufSlot = 2, .Handle = 8});
    EXPECT_EQ(FailureOf(), "Binding 2 is given to both storage buffer c0[0x120] and texture 8 (c2).");

    // An array takes a binding per element.
    resources_ = valid;
    // The first element takes 0x7FFFFFFF, the largest 32-bit signed value, which leaves no number
    // for the second.
    resources_.Textures.push_back(
        {.Binding = 0x7FFFFFFF, .Type = 3, .Format = "Unknown", .CbufSlot = -1, .Handle = 8, .ArrayLength = 2});
    EXPECT_EQ(FailureOf(), "The bindings of texture 8 run past the largest binding.");

    // The address words of a storage buffer must lie inside a bound
    // constant buffer.
    resources_ = valid;
    resources_.ConstantBuffers.push_back({.Binding = 3, .Slot = 0});
    // Word 16382 is byte 0xFFF8. The offset changes in the description and in the case alike,
    // because a mismatch between them would be refused with a different message.
    resources_.StorageBuffers[1].CbOffset = 16382;
    inputs_.StorageBuffers[1].CbOffset = 16382;
    EXPECT_EQ(FailureOf(), "The address of storage buffer c0[0xFFF8] lies past the end of its constant buffer.");
}

// The textures and images of the description against the case's.
TEST_F(ComputeHost, CaseAndDescriptionMustFitForTexturesAndImages) {
    resources_.Textures.push_back({.Binding = 3, .Type = 3, .Format = "Unknown", .CbufSlot = 2, .Handle = 8});
    resources_.Images.push_back({.Binding = 4, .Type = 5, .Format = "Unknown", .CbufSlot = 2, .Handle = 9});
    const ExecutionInputs buffers = inputs_;
    // A 2 by 2 texture of one-word texels takes 4 words, the size the texel checks below rely on.
    inputs_.Textures = {{.Handle = 8, .Format = TexelFormat::R32Float, .Width = 2, .Height = 2}};
    inputs_.Images = {{.Handle = 9, .Format = TexelFormat::R32Uint, .Width = 2, .Height = 2, .Layers = 6}};
    const ExecutionInputs valid = inputs_;
    // The unchanged setup has to be accepted first; otherwise the failures below could come from
    // something other than the one change each step makes.
    EXPECT_EQ(FailureOf(), "no failure");

    inputs_ = buffers;
    EXPECT_EQ(FailureOf(), "The module binds texture 8 (c2) (binding 3), which the case does not describe.");

    inputs_ = valid;
    inputs_.Textures.push_back({.Handle = 7});
    EXPECT_EQ(FailureOf(), "The case describes texture 7, which the module does not bind.");

    inputs_ = valid;
    inputs_.Textures[0].Element = 1;
    EXPECT_EQ(FailureOf(), "The case describes texture 8 element 1, but the module's array has 1 elements.");

    inputs_ = valid;
    inputs_.Textures[0].Texels = {1, 2, 3};
    EXPECT_EQ(FailureOf(), "The case gives texture 8 (c2) of \"storage_copy\" 3 words of texels; its size takes 4.");

    inputs_ = valid;
    // Four words is the right amount for this size, so the refusal is about expecting texels of a
    // texture at all.
    inputs_.Textures[0].Expected = std::vector<uint32_t>(4, 0);
    EXPECT_EQ(FailureOf(), "The case expects texels of texture 8; only images are read back after the run.");

    inputs_ = valid;
    inputs_.Textures[0].Format.reset();
    EXPECT_EQ(FailureOf(), "The case gives texture 8 (c2) of \"storage_copy\" no texel format.");

    // An image takes the description's format, unless that is "Unknown".
    inputs_ = valid;
    inputs_.Images[0].Format.reset();
    EXPECT_EQ(FailureOf(), "The case gives image 9 (c2) of \"storage_copy\" no texel format, and the module's "
                           "\"Unknown\" is none.");
    // The description now supplies the format the case leaves out. This edit is not undone, but
    // the steps below restore an image whose own format is R32Uint too, so the two agree.
    resources_.Images[0].Format = "R32Uint";
    EXPECT_EQ(FailureOf(), "no failure");

    inputs_ = valid;
    inputs_.Images[0].Layers = 5;
    EXPECT_EQ(FailureOf(), "image 9 (c2) of \"storage_copy\" is a cube but is not square with 6 layers per cube.");

    inputs_ = valid;
    // A 2 by 2 texture has a 2 by 2 level and a 1 by 1 level, so a third cannot exist.
    inputs_.Textures[0].Levels = 3;
    EXPECT_EQ(FailureOf(), "texture 8 (c2) of \"storage_copy\" has 3 levels; its size allows 2.");

    inputs_ = valid;
    inputs_.Textures[0].Samples = 4;
    EXPECT_EQ(FailureOf(), "texture 8 (c2) of \"storage_copy\" is not multisample but has 4 samples.");
}

TEST_F(ComputeHost, WrongTexelsNameTheImageAndTheFirstDifference) {
    ExecutionCase executionCase;
    executionCase.Name = "image";
    executionCase.Inputs = inputs_;
    executionCase.Inputs.Images = {{.Handle = 9, .Width = 4, .Texels = {1, 2, 3, 4}, .Expected = {{1, 2, 7, 8}}}};
    ExecutionOutput output;
    // The output is written by hand, so CompareImages is tested without a run on the device. Words
    // 2 and 3 differ (3 against 7, 4 against 8); the first is named and both are counted.
    output.Images = {{.Binding = 3, .Words = {1, 2, 3, 4}}};
    testing::AssertionResult result = CompareImages(executionCase, output);
    ASSERT_FALSE(result);
    EXPECT_STREQ(result.message(),
                 "case \"image\":\nimage 9 (binding 3): word 2 is 0x00000003, expected 0x00000007 (2 of 4 words differ)");
}

TEST_F(ComputeHost, RefusesAddressesThatCannotBeBound) {
    ExecutionInputs valid = inputs_;

    inputs_.StorageBuffers[0].Address = 0x1'0000'0000ull;
    // The first buffer covers 0x100 bytes from 0x100000000, so a start 0x80 bytes in falls inside
    // it.
    inputs_.StorageBuffers[1].Address = 0x1'0000'0080ull;
    EXPECT_EQ(FailureOf(), "Storage buffers c0[0x120] and c0[0x110] overlap in the GPU address space.");

    inputs_ = valid;
    inputs_.StorageBuffers[0].Address = 0x1'0000'0002ull;
    EXPECT_EQ(FailureOf(), "Storage buffer c0[0x110] starts at 0x100000002, which is not a multiple of 4.");

    // Unaligned binding: the buffer starts at the address rounded down, and
    // the address must still fall inside it.
    inputs_ = valid;
    // Rounded down to 512, the binding starts at 0x100000000 and its 256 bytes end at 0x100000100,
    // short of the address at offset 0x1F0.
    inputs_.StorageBuffers[0].Address = 0x1'0000'0000ull + 0x1F0;
    EXPECT_EQ(FailureOf({.UnalignedAlignment = 512}), "Storage buffer c0[0x110] ends before its address 0x1000001F0.");
    // 12 is a multiple of 4 and large enough, so it fails only for not being a power of two.
    EXPECT_EQ(FailureOf({.UnalignedAlignment = 12}), "The storage-buffer alignment 12 is not a power of two of at least 4.");
}

TEST_F(ComputeHost, RefusesGridsTheDeviceCannotRun) {
    inputs_.Grid = {0, 1, 1};
    std::string failure = FailureOf();
    // Only the start of the message is compared, since the upper limit that follows depends on the
    // device.
    EXPECT_EQ(failure.rfind("The grid's x is 0; the device allows 1 to ", 0), 0u) << failure;
}

// A description that leaves out a binding the module uses: the pipeline
// layout lacks it, and the validation layer's report is the failure.
TEST_F(ComputeHost, ValidationLayerReportsFail) {
    // The buffer leaves the description and the case together. Dropped from the case alone, it
    // would be refused by the host's own matching check before the validation layer had anything
    // to report.
    resources_.StorageBuffers.pop_back();
    inputs_.StorageBuffers.pop_back();
    std::string failure = FailureOf();
    EXPECT_NE(failure.find("The validation layer reported:\n  Validation Error: "), std::string::npos) << failure;
}

// The host's address words in constant buffer 0 must not overwrite words the
// case gave.
TEST(ComputeHostAddresses, RefuseToOverwriteWordsOfTheCase) {
    // This test needs another shader, so it does without the fixture; its suite has its own name
    // because GoogleTest does not allow TEST and TEST_F to share one.
    ScratchDir scratch;
    std::vector<uint8_t> bytes =
        CompileGlsl(ShaderDir() / "storage_address.comp", scratch.Path() / "storage_address.spv");
    std::vector<uint32_t> module = SpirvWords(bytes, "storage_address.spv");
    ResourceDescription resources = ReadResourceDescription(ShaderDir() / "storage_address.res.json");
    ExecutionInputs inputs;
    inputs.ConstantBuffers = {{.Slot = 0, .Words = std::vector<uint32_t>(70, 0)}};
    // The address takes words 68 and 69, low half first. For a buffer placed at 0x500000000 these
    // are 0 and 5, so the zero in word 68 agrees with the host and the 9 here is what clashes.
    inputs.ConstantBuffers[0].Words[69] = 9;
    inputs.StorageBuffers = {{.CbSlot = 0, .CbOffset = 68, .Initial = std::vector<uint32_t>(4, 0)}};
    try {
        Execute(module, resources, inputs);
        // Reached only if Execute returns normally; without it a run that raised nothing would
        // pass.
        ADD_FAILURE() << "overwrote a word of the case";
    } catch (const Tarnvale::Common::ArgumentException& error) {
        EXPECT_EQ(error.Message(), "The case gives constant buffer slot 0 word 69 as 0x00000009, where the host puts "
                                   "storage buffer c0[0x110]'s address 0x00000005.");
    }
}

} // namespace
} // namespace TestSupport::Vulkan
