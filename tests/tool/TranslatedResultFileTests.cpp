// The result files of real translations: assembled compute shaders that
// reach global memory through base addresses in constant buffers, run
// through the brimcast executable, and the storage buffers their
// descriptions list; and the keys of resolved bindless textures, as the
// tool's accessor reads them back and the description lists them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/BindlessElimination.h"
#include "Tarnvale.Graphics.Shader/Translation/PassTestSupport.h" // test helper
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "support/Maxwell/MaxwellAssembler.h"
#include "support/TestSupport.h"
#include "tool/Accessor.h"
#include "tool/Json/JsonNode.h"
#include "tool/ResultFile.h"

namespace SwshDezuv {
namespace {

namespace Asm = TestSupport::Maxwell;
namespace fs = std::filesystem;

const std::string Brimcast = BRIMCAST_EXECUTABLE;

struct ShaderJob {
    const char* Key;
    // Job members besides "key", "code" and "stage".
    const char* Members;
    const char* Code;
    // The "sbufs" entries, one line each: binding, slot, cb_slot, cb_offset
    // and flags; then the "cbufs" entries: "cb", binding and slot.
    const char* Buffers;
};

// R1 is the thread index times 4.
const ShaderJob Jobs[] = {
    // Buffers take their slots and bindings in the order the code first
    // reaches them; only the stored-to one is written.
    {"three_buffers", "", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IaddC R2, R1, c[0][0x20]
        IaddC R3, R1, c[0][0x10]
        IaddC R4, R1, c[3][0x28]
        Ldg R5, R2 Size=4
        Stg R5, R3 Size=4
        Ldg R6, R4 Size=4 Offset=0x10
        Stg R6, R3 Size=4 Offset=4
        Exit)",
     "1 0 0 8 0\n"
     "2 1 0 4 1\n"
     "3 2 3 10 0\n"},
    // The buffer starts at the base rounded down to 64 bytes, which the code
    // reads from c0 at run time.
    {"unaligned", R"("sbuf_align": 64)", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IaddC R2, R1, c[0][0x10] WriteCC=1
        IaddC R3, RZ, c[0][0x14] X=1
        Ldg R4, R2 Size=5 E=1 Offset=8
        Stg R4, R2 Size=5 E=1
        Exit)",
     "1 0 0 4 1\n"
     "cb 2 0\n"},
    // Either of two bases: both buffers, tested at run time against the
    // addresses and sizes in c0.
    {"either_base", "", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        IsetpI P0, PT, R0, 16, PT IComp=1
        IaddC R2, R1, c[0][0x20]
        @P0 IaddC R2, R1, c[0][0x10]
        Ldg R4, R2 Size=4
        Stg R4, R2 Size=4 Offset=4
        Exit)",
     "1 0 0 4 1\n"
     "2 1 0 8 1\n"
     "cb 3 0\n"},
    // No base: no buffer, and the translator's own note stays out of the
    // job's notes.
    {"no_base", "", R"(
        S2r R0 SReg=33
        ShlI R1, R0, 2
        Ldg R4, R1 Size=4
        Stg R4, R1 Size=4 Offset=4
        Exit)",
     ""},
};

std::string Buffers(const Json::JsonNode& description) {
    std::string text;
    for (const Json::JsonNode* sbuf : description.Get("sbufs").Elements()) {
        for (const char* member : {"binding", "slot", "cb_slot", "cb_offset", "flags"}) {
            text += std::to_string(sbuf->Get(member).AsInt32()) + (member[0] == 'f' ? "\n" : " ");
        }
    }
    for (const Json::JsonNode* cbuf : description.Get("cbufs").Elements()) {
        text += "cb " + std::to_string(cbuf->Get("binding").AsInt32()) + " " +
                std::to_string(cbuf->Get("slot").AsInt32()) + "\n";
    }
    return text;
}

TEST(TranslatedResultFile, ListsTheStorageBuffersOfGlobalMemory) {
    TestSupport::ScratchDir scratch;
    std::string jobs = "[";
    for (const ShaderJob& job : Jobs) {
        const std::string code = std::string(job.Key) + ".bin";
        const std::vector<uint8_t> bytes = Asm::Assemble(job.Code).Bytes();
        TestSupport::WriteFile(scratch.Path() / code, std::string(bytes.begin(), bytes.end()));
        jobs += std::string(jobs.size() > 1 ? ",\n" : "\n") + R"({"key": ")" + job.Key + R"(", "code": ")" + code +
                R"(", "stage": "cs", "local": [32, 1, 1])" + (job.Members[0] != '\0' ? ", " : "") + job.Members +
                "}";
    }
    TestSupport::WriteFile(scratch.Path() / "jobs.json", jobs + "\n]");

    TestSupport::ProcessOptions options;
    options.WorkingDirectory = scratch.Path();
    options.Unset.push_back("RODA_STACK");
    TestSupport::ProcessResult result = TestSupport::RunProcess({Brimcast, "jobs.json", "out"}, options);
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(result.Stderr, "");

    for (const ShaderJob& job : Jobs) {
        SCOPED_TRACE(job.Key);
        const fs::path out = scratch.Path() / "out";
        const std::string module = TestSupport::ReadFile(out / (std::string(job.Key) + ".spv"));
        EXPECT_EQ(TestSupport::ValidateSpirv(
                      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(module.data()), module.size())),
                  "");
        Json::JsonDocument description(TestSupport::ReadFile(out / (std::string(job.Key) + ".res.json")));
        EXPECT_EQ(Buffers(description.Root()), job.Buffers);
        EXPECT_TRUE(description.Root().Get("notes").Elements().empty());
        EXPECT_TRUE(description.Root().Get("textures").Elements().empty());
    }
}

// The bindless operations are made by hand, so that each handle shape is
// exactly the one under test; the passes, the job-backed accessor and the
// result file are the real ones.
TEST(TranslatedResultFile, ListsResolvedBindlessTexturesUnderTheKeysTheAccessorReads) {
    using namespace Tarnvale::Graphics::Shader;
    using IntermediateRepresentation::Instruction;
    using IntermediateRepresentation::Operand;
    using IntermediateRepresentation::StorageKind;
    using IntermediateRepresentation::TextureFlags;
    using IntermediateRepresentation::TextureOperation;
    using Testing::IrBuilder;

    Json::JsonDocument job(R"({"key": "k", "tex": {"5": "buffer"}})");
    Accessor accessor({}, job.Root());
    Tarnvale::Common::Arena arena;
    Translation::ResourceManager resources(arena, ShaderStage::Fragment, accessor,
                                           Translation::ResourceReservations(false, false));
    IrBuilder ir(arena);
    IrBuilder::BasicBlock* block = ir.AddBlock();
    Operand* x = ir.LoadInput(block, IrBuilder::IoVariable::UserDefined, 0);
    // A buffer fetch whose handle combines texture word c3[7] with sampler
    // word c2[100]: the accessor finds texture slot (100 - 90) / 2 = 5 in the
    // sampler word and answers "buffer" for it.
    Operand* combined = ir.Emit(block, Instruction::BitwiseOr, {ir.Cbuf(3, 7), ir.Cbuf(2, 100)});
    IrBuilder::Append(block, TextureOperation::New(arena, Instruction::TextureSample, SamplerType::TextureBuffer,
                                                   TextureFormat::Unknown,
                                                   TextureFlags::Bindless | TextureFlags::IntCoords, 0, 0, 1,
                                                   {ir.Local()}, {combined, x}));
    // A handle read from a storage buffer: texture and sampler arrays.
    Operand* loaded = ir.Local();
    ir.EmitMemory(block, Instruction::Load, StorageKind::StorageBuffer, loaded, {ir.Const(0), ir.Const(0), x});
    IrBuilder::Append(block, TextureOperation::New(arena, Instruction::TextureSample, SamplerType::Texture2D,
                                                   TextureFormat::Unknown, TextureFlags::Bindless, 0, 0, 1,
                                                   {ir.Local()}, {loaded, x, x}));
    Translation::Optimizations::BindlessElimination::RunPass(arena, block, resources, accessor);

    ShaderProgramInfo info({}, {}, resources.GetTextureDescriptors(), resources.GetImageDescriptors(),
                           ShaderStage::Fragment, 1, 0, 0, false, false, false, false, 0, 0);
    const std::vector<int32_t> texQueried(accessor.TexQueried().begin(), accessor.TexQueried().end());
    ResultDescription description;
    description.Key = "k";
    description.Notes = accessor.Notes();
    description.Info = &info;
    description.TexQueried = texQueried;
    Json::JsonDocument result(FormatResultFile(description));

    std::string textures;
    for (const Json::JsonNode* texture : result.Root().Get("textures").Elements()) {
        textures += std::to_string(texture->Get("binding").AsInt32()) + " " +
                    std::to_string(texture->Get("type").AsInt32()) + " " +
                    std::string(texture->Get("format").AsString()) + " " +
                    std::to_string(texture->Get("cbuf_slot").AsInt32()) + " " +
                    std::to_string(texture->Get("handle").AsInt32()) + " " +
                    std::to_string(texture->Get("array").AsInt32()) + " " +
                    (texture->Get("separate").AsBool() ? "separate" : "combined") + " " +
                    std::to_string(texture->Get("flags").AsInt32()) + "\n";
    }
    const uint32_t handle = 7u | 100u << 14 | 1u << 28;
    const uint32_t cbufSlot = 3u | (2u + 1u) << 16;
    // The fetch reads with integer coordinates from a texture that is not
    // 2D: it needs the scale value and cannot be rescaled (flags 2 | 1).
    EXPECT_EQ(textures, "1 2 Unknown " + std::to_string(cbufSlot) + " " + std::to_string(handle) +
                            " 1 combined 3\n"
                            "2 3 Unknown 0 1073741824 32 separate 0\n"
                            "34 0 Unknown 0 1073741824 32 combined 0\n");
    ASSERT_EQ(result.Root().Get("tex_queried").Elements().size(), 1u);
    EXPECT_EQ(result.Root().Get("tex_queried").Elements()[0]->AsInt32(), 5);
    EXPECT_TRUE(result.Root().Get("notes").Elements().empty());
}

// Images of the surface instructions, bound and bindless: their entries, and
// the image slots whose formats the translation asked for. Handle 102 is
// slot 6 and c2 word 108 slot 9; the job gives both their formats.
TEST(TranslatedResultFile, ListsTheImagesOfSurfaceInstructionsAndTheSlotsAskedFor) {
    TestSupport::ScratchDir scratch;
    const std::vector<uint8_t> bytes = Asm::Assemble(R"(
        S2r R0 SReg=33
        Mov32i R1, 0
        SuldD Dest=R4 SrcA=R0 Dim=1 Size=4 Handle=100
        Suatom Dest=R5 SrcA=R0 SrcB=R4 Dim=3 Size=6 Op=0 Handle=102
        MovC R8, c[2][0x1A0]
        SustB Dest=R4 SrcA=R0 SrcC=R8 Dim=0 ComponentMask=1
        MovC R9, c[2][0x1B0]
        SuatomB Dest=R6 SrcA=R0 SrcB=R4 SrcC=R9 Dim=1 Size=7 Op=0
        IaddR R5, R5, R6
        SustD Dest=R5 SrcA=R0 Dim=1 Size=4 CacheOp=1 Handle=100
        Exit)")
                                         .Bytes();
    TestSupport::WriteFile(scratch.Path() / "surfaces.bin", std::string(bytes.begin(), bytes.end()));
    TestSupport::WriteFile(scratch.Path() / "jobs.json",
                           R"([{"key": "surfaces", "code": "surfaces.bin", "stage": "cs", "local": [32, 1, 1],
                                "img": {"6": {"fmt": "r32sint"}, "9": {"type": "buffer", "fmt": "r32uint"}}}])");

    TestSupport::ProcessOptions options;
    options.WorkingDirectory = scratch.Path();
    options.Unset.push_back("RODA_STACK");
    TestSupport::ProcessResult result = TestSupport::RunProcess({Brimcast, "jobs.json", "out"}, options);
    ASSERT_EQ(result.ExitCode, 0) << result.Stderr;
    EXPECT_EQ(result.Stderr, "");

    const fs::path out = scratch.Path() / "out";
    const std::string module = TestSupport::ReadFile(out / "surfaces.spv");
    EXPECT_EQ(TestSupport::ValidateSpirv(
                  std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(module.data()), module.size())),
              "");
    Json::JsonDocument description(TestSupport::ReadFile(out / "surfaces.res.json"));
    std::string images;
    for (const Json::JsonNode* image : description.Root().Get("images").Elements()) {
        images += std::to_string(image->Get("type").AsInt32()) + " " + std::string(image->Get("format").AsString()) +
                  " " + std::to_string(image->Get("cbuf_slot").AsInt32()) + " " +
                  std::to_string(image->Get("handle").AsInt32()) + " " +
                  std::to_string(image->Get("array").AsInt32()) + " " +
                  (image->Get("separate").AsBool() ? "separate" : "combined") + " " +
                  std::to_string(image->Get("flags").AsInt32()) + "\n";
    }
    // Every image is read at integer coordinates (needs the scale value, 2)
    // and none can be rescaled (1): compute shaders are not rescaled. The
    // stored ones and those of atomics, which write too, add ImageStore (4),
    // the coherent store ImageCoherent (8).
    // A 1D image is declared 2D (3); buffers are type 2.
    EXPECT_EQ(images,
              "2 R32Uint -1 100 1 combined 15\n"
              "3 R32Sint -1 102 1 combined 7\n"
              "3 Unknown 2 104 1 combined 7\n"
              "2 R32Uint 2 108 1 combined 7\n");
    std::vector<int32_t> bindings;
    for (const Json::JsonNode* image : description.Root().Get("images").Elements()) {
        bindings.push_back(image->Get("binding").AsInt32());
    }
    for (const Json::JsonNode* cbuf : description.Root().Get("cbufs").Elements()) {
        bindings.push_back(cbuf->Get("binding").AsInt32());
    }
    std::sort(bindings.begin(), bindings.end());
    EXPECT_EQ(std::adjacent_find(bindings.begin(), bindings.end()), bindings.end()) << "bindings shared";
    const auto slots = [&](const char* member) {
        std::vector<int32_t> values;
        for (const Json::JsonNode* slot : description.Root().Get(member).Elements()) {
            values.push_back(slot->AsInt32());
        }
        return values;
    };
    EXPECT_EQ(slots("img_queried"), (std::vector<int32_t>{6, 9}));
    EXPECT_EQ(slots("tex_queried"), (std::vector<int32_t>{9}));
    EXPECT_TRUE(description.Root().Get("notes").Elements().empty());
    EXPECT_TRUE(description.Root().Get("textures").Elements().empty());
}

} // namespace
} // namespace SwshDezuv
