// Global memory on assembled shaders: the whole translation road, from the
// decoded Maxwell code to a SPIR-V module, with the storage buffers the
// module declares in place of global memory.

#include "Tarnvale.Graphics.Shader/Translation/Optimizations/GlobalToStorage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/Translation/Translator.h"
#include "support/Maxwell/FakeGpuAccessor.h"
#include "support/Maxwell/MaxwellAssembler.h"
#include "support/TestSupport.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {
namespace {

namespace Asm = TestSupport::Maxwell;

class Accessor : public Asm::FakeGpuAccessor {
public:
    using FakeGpuAccessor::FakeGpuAccessor;
    bool QueryHasUnalignedStorageBuffer() override { return Alignment != 0; }
    int32_t QueryHostStorageBufferOffsetAlignment() override { return Alignment != 0 ? Alignment : 16; }
    // 0: storage buffers start at their base address.
    int32_t Alignment = 0;
};

struct Translated {
    // The storage buffers ("b<binding> s<index> c<slot>o<word offset>", " w"
    // when written), then the constant buffers ("cb<slot> b<binding>").
    std::string Buffers;
    std::vector<std::string> Messages;
};

Translated Translate(std::string_view assembly, int32_t alignment = 0, int32_t sharedMemorySize = 0) {
    Accessor accessor(Asm::Assemble(assembly));
    accessor.Alignment = alignment;
    accessor.SharedMemorySize = sharedMemorySize;
    TranslatorContext context = Translator::DecodeShader(
        0, accessor, TranslationOptions(TargetLanguage::Spirv, TargetApi::Vulkan, TranslationFlags::Compute));
    ShaderProgram program = context.Translate(/*vertexAsCompute=*/false);
    EXPECT_TRUE(program.BinaryCode.has_value());
    if (program.BinaryCode) {
        EXPECT_EQ(TestSupport::ValidateSpirv(std::span<const uint8_t>(*program.BinaryCode)), "");
    }
    Translated result;
    for (const BufferDescriptor& d : program.Info.StorageBuffers()) {
        result.Buffers += "b" + std::to_string(d.Binding) + " s" + std::to_string(d.Slot) + " c" +
                        std::to_string(d.CbufSlot) + "o" + std::to_string(d.CbufOffset) +
                        (d.Flags == BufferUsageFlags::Write ? " w" : "") + "\n";
    }
    for (const BufferDescriptor& d : program.Info.ConstantBuffers()) {
        result.Buffers += "cb" + std::to_string(d.Slot) + " b" + std::to_string(d.Binding) + "\n";
    }
    result.Messages = accessor.Messages;
    return result;
}

struct ShaderCase {
    const char* Name;
    const char* Code;
    // Translated::Buffers, every list in descriptor order.
    const char* Buffers;
    std::vector<std::string> Messages = {};
    int32_t Alignment = 0;
    int32_t SharedMemorySize = 0;
};

void PrintTo(const ShaderCase& c, std::ostream* out) { *out << c.Name; }

class GlobalToStorageShader : public testing::TestWithParam<ShaderCase> {};

TEST_P(GlobalToStorageShader, DeclaresTheBuffersItsAddressesComeFrom) {
    const ShaderCase& c = GetParam();
    Translated t = Translate(c.Code, c.Alignment, c.SharedMemorySize);
    EXPECT_EQ(t.Buffers, c.Buffers);
    EXPECT_EQ(t.Messages, c.Messages);
}

const char* const NoBase = "Failed to find storage buffer for global memory operation \"Load\".";
const char* const NoBaseStore = "Failed to find storage buffer for global memory operation \"Store\".";

const ShaderCase ShaderCases[] = {
    // R1 is the thread index times 4. Every loaded value is stored: a load
    // whose value is unused is gone before the pass runs.
    {"RegisterPlusBase", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IaddC R2, R1, c[0][0x10]
        Ldg R4, R2 Size=4
        Stg R4, R2 Size=4 Offset=4
        Exit)",
     "b1 s0 c0o4 w\n"},
    {"BasePlusRegister", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        MovC R3, c[0][0x18]
        IaddR R2, R3, R1
        Ldg R4, R2 Size=4
        Stg R4, R2 Size=4 Offset=0x80
        Exit)",
     "b1 s0 c0o6 w\n"},
    {"BaseAlone", R"(
        MovC R2, c[0][0x10]
        Ldg R4, R2 Size=4
        Stg R4, R2 Size=4 Offset=0x40
        Exit)",
     "b1 s0 c0o4 w\n"},
    {"BasePlusRegisterPlusImmediate", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IaddC R2, R1, c[0][0x10]
        Ldg R4, R2 Size=4 Offset=8
        Stg R4, R2 Size=4 Offset=-0x20
        Exit)",
     "b1 s0 c0o4 w\n"},
    {"ExtendedAddressWithCarry", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IaddC R2, R1, c[0][0x10] WriteCC=1
        IaddC R3, RZ, c[0][0x14] X=1
        Ldg R4, R2 Size=5 E=1
        Stg R4, R2 Size=5 E=1 Offset=0x100
        Exit)",
     "b1 s0 c0o4 w\n"},
    {"AnotherConstantBuffer", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IaddC R2, R1, c[3][0x28]
        Ldg R4, R2 Size=4
        Stg R4, R2 Size=4 Offset=0x100
        Exit)",
     "b1 s0 c3o10 w\n"},
    {"TwoBuffersReadOneWritten", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IaddC R2, R1, c[0][0x20]
        IaddC R3, R1, c[0][0x10]
        Ldg R4, R2 Size=4
        Stg R4, R3 Size=4
        Ldg R5, R2 Size=4 Offset=4
        Stg R5, R3 Size=4 Offset=0x100
        Exit)",
     "b1 s0 c0o8\nb2 s1 c0o4 w\n"},
    // The base goes through memory and back; the store of it keeps reading c0.
    {"BaseKeptInSharedMemory", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        ShlI R5, R0, 3
        IaddC R2, R1, c[0][0x10]
        Sts R2, R5 Size=4 Offset=8
        Lds R3, R5 Size=4 Offset=8
        Ldg R4, R3 Size=4
        Stg R4, R3 Size=4 Offset=0x100
        Exit)",
     "b1 s0 c0o4 w\ncb0 b2\n", {}, 0, 0x400},
    // Two bases stored to one word: the one read back is neither for sure.
    {"TwoBasesKeptInOneSharedWord", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        ShlI R5, R0, 3
        IaddC R2, R1, c[0][0x10]
        Sts R2, R5 Size=4 Offset=8
        IaddC R2, R1, c[0][0x20]
        Sts R2, R5 Size=4 Offset=8
        Lds R3, R5 Size=4 Offset=8
        Ldg R4, R3 Size=4
        IaddC R6, R1, c[0][0x40]
        Stg R4, R6 Size=4
        Exit)",
     "b1 s0 c0o16 w\ncb0 b2\n", {NoBase}, 0, 0x400},
    {"BaseKeptInLocalMemory", R"(
        MovC R2, c[0][0x10]
        Stl R2, RZ Size=4 Offset=0x10
        Ldl R3, RZ Size=4 Offset=0x10
        Ldg R4, R3 Size=4 Offset=0x20
        Stg R4, R3 Size=4 Offset=0x24
        Exit)",
     "b1 s0 c0o4 w\ncb0 b2\n"},
    // The buffer starts at the base rounded down, read from c0 at run time.
    {"UnalignedBase", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IaddC R2, R1, c[0][0x10]
        Ldg R4, R2 Size=4 Offset=4
        Stg R4, R2 Size=4
        Exit)",
     "b1 s0 c0o4 w\ncb0 b2\n", {}, 64},
    {"NarrowLoadsAndStores", R"(
        S2r R0 SReg=33
        IaddC R2, R0, c[0][0x10]
        Ldg R4, R2 Size=0
        Ldg R5, R2 Size=1 Offset=1
        Ldg R6, R2 Size=2 Offset=2
        Ldg R7, R2 Size=3 Offset=6
        Stg R5, R2 Size=0 Offset=0x101
        Stg R7, R2 Size=1 Offset=0x103
        Stg R4, R2 Size=2 Offset=0x106
        Stg R6, R2 Size=3 Offset=0x10a
        Exit)",
     "b1 s0 c0o4 w\n"},
    {"Atomics", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IaddC R2, R1, c[0][0x10]
        Atom R4, R2, R0 Op=0 Size=0
        Atom R5, R2, R4 Op=2 Size=1 Offset=4
        Red Dest=R5 SrcA=R2 Op=0 Size=0 Offset=8
        Exit)",
     "b1 s0 c0o4 w\n"},
    // No base: calls of functions that return 0 or do nothing.
    {"AddressWithoutBase", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        Ldg R4, R1 Size=4
        Stg R4, R1 Size=4 Offset=4
        Exit)",
     "", {NoBase, NoBaseStore}},
    {"OddWordIsNoBase", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IaddC R2, R1, c[0][0x14]
        Ldg R4, R2 Size=4
        Stg R4, R2 Size=4 Offset=4
        Exit)",
     "cb0 b1\n", {NoBase, NoBaseStore}},
    // Two bases merged by the guard: one function tests the address against
    // both (reading their addresses and sizes from c0), and so writes both.
    {"EitherOfTwoBases", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IsetpI P0, PT, R0, 16, PT IComp=1
        IaddC R2, R1, c[0][0x20]
        @P0 IaddC R2, R1, c[0][0x10]
        Ldg R4, R2 Size=4
        Stg R4, R2 Size=4 Offset=4
        Exit)",
     "b1 s0 c0o4 w\nb2 s1 c0o8 w\ncb0 b3\n"},
};

INSTANTIATE_TEST_SUITE_P(Forms, GlobalToStorageShader, testing::ValuesIn(ShaderCases),
                         [](const testing::TestParamInfo<ShaderCase>& row) { return std::string(row.param.Name); });

// Every base of its own buffer: the seventeenth finds no free buffer and its
// store is dropped with a log; a store after it to a known base still goes
// to that base's buffer.
TEST(GlobalToStorageShaderLimit, AccessBeyondTheLastBufferIsDroppedWithANote) {
    std::string code = "S2r R0 SReg=33\nShlI R1, R0, 2\n";
    std::string expected;
    for (int32_t i = 0; i <= ResourceManager::MaxStorageBuffers; ++i) {
        code += "IaddC R2, R1, c[0][" + std::to_string(8 * i) + "]\nStg R0, R2 Size=4\n";
        if (i < ResourceManager::MaxStorageBuffers) {
            expected += "b" + std::to_string(i + 1) + " s" + std::to_string(i) + " c0o" + std::to_string(2 * i) +
                        " w\n";
        }
    }
    code += "IaddC R2, R1, c[0][0x8]\nStg R1, R2 Size=4 Offset=4\nExit";
    Translated t = Translate(code);
    EXPECT_EQ(t.Buffers, expected);
    EXPECT_EQ(t.Messages,
              std::vector<std::string>{"Failed to reserve storage buffer for global memory operation \"Store\"."});
}

// An address that adds a constant to itself around a loop makes the chain of
// constant adds a cycle: the search for its base must end. The code is a
// program the fuzzer found (random words of a compute shader), kept as it
// came because the cycle needs its mix of branches around the loop.
TEST(GlobalToStorageShaderLimit, AddressGrowingAroundALoopEndsTheSearch) {
    const std::string hex =
        "e00700fc00801f00000017020a00a00f0a0057020000c8f00100070000000001e0072727272727272727272727272727"
        "272727272727272727272727272727272727272727272727272727272727272727272727272727272727272727272727"
        "272727272727272727272727272727272727272727272727272700fc00801f00020007000000000101012700000a105c"
        "0202170000001038e00700fc00801f0007028700800362360f0080fdff0f40e20f000100000000000018a7008003685b"
        "e00700ec00801f0000008703000090e20f008101000040e20000070b000060e2e00700fc00801f000f0007000000f8f0"
        "01013700000010380f0007000000f8f0e00700fc00801f00030047000400984c010133007b226c6f63616c223a5b3332"
        "2c312c315d2c22735b616765303a226373227d00e00700fc00801f00000017020000c8f0014c4c564d46757a7a002794"
        "0000004838080147040000104ce00700fc00801f00070007018003623601001700000000040f01070080036a36e00700"
        "fc00801f000200071000000001020200010000001c020219000000001ce00700fc00801f00020807000000dcee000087"
        "0300000000105c06004700000008fff70f0000e838090187000001a05c0600270000004838e00700fc00801f00040647"
        "040080104c05ff57000000004c09040f0007000000f8f000fc00801f90e20f008101000040e2e00700fc00801f000300"
        "1700000048380f0007000000f8f00300873e0000001ce00700fc00801f000f0007000000f8f0030807080000dcee0400"
        "070000000001e00700fc00051f008000000700000001050547000000105c040417000000001ce00700fc00801f001704"
        "07008003665b0f0081fdff0f40e2050807100000dceee00700fc00801f000600170000000001000007030000a0e20606"
        "170000004838e00700fc00801f001f0607008003685b0f000300000040e30f0087fdff0f0040e3e00700fc00801f0009"
        "041700000000042f090700800364370f000500000050e3e00700fc00801f00050547000000105c0f000700000050e300"
        "fc00801f00070707000000105c0f000700000020e30f000101000040e2e00700fc00801f00070757000000001c000007"
        "07e0001c0000fc00801f00170407008003665b0f0082f5ff0f40e2050807380000dceee00700fc00801f003700870180"
        "036c360f000600000000e30000000001e00700fc00801f000e000700000000010f00070000f00301040007000c00984c"
        "e00700fc00801f000804c7a0000078de080247020020dcee0500c7000c00984ce00700fc00801f00040007000c00984c"
        "08044780010050df080287020020dceee00700fc00801f000902c7020020dcee0500170000000001040007000c00984c"
        "e00700fc00801f0008044780010050df080207030020dcee090247030020dceee00700fc00801f000400d7000c00984c"
        "0500e7000c00984c070017000c00984ce00700fc00801f000c0027000c00984c0707c7000002475c080477a04700f8de"
        "e00700fc00801f00080287030020dcee0902c7030020dcee0a0207040020dceee00700fc00801f000b0247040020dcee"
        "0400071f003700870180036c360f000600000000e300040647040080104c05ff57000000004c09040f0007000000f8f0"
        "00fc00801f90e20f008101000040e2e00700fc00801f0003001700000048380f0007000000f8f003e205051700000000"
        "1ce00700fc00801f000f0007000000f8f0050547000000105c00000703000090e2e00700fc00801f001f044700800368"
        "360f000b000000f8f0050547060000001ce00700fc00801f000f0007000000f8f00f0007000000f8f0040417000007e0"
        "001c0000fc00801f00170407008003665b0f0082f5ff0f40e2050807380000dceee00700fc00801f0037008701800700"
        "000020e30f000101000040e2e00700fc00801f00070757000000001c000007fcff0f60e20f20e3000700000020e3";
    std::vector<uint8_t> code;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        code.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    Accessor accessor(std::move(code));
    accessor.LocalSizeX = 64;
    TranslatorContext context = Translator::DecodeShader(
        0, accessor, TranslationOptions(TargetLanguage::Spirv, TargetApi::Vulkan, TranslationFlags::Compute));
    ShaderProgram program = context.Translate(/*vertexAsCompute=*/false);
    ASSERT_TRUE(program.BinaryCode.has_value());
    EXPECT_EQ(TestSupport::ValidateSpirv(std::span<const uint8_t>(*program.BinaryCode)), "");
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
