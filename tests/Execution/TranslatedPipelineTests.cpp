// Graphics pipelines from translated Maxwell shaders: each row is a vertex
// and a fragment shader (program header and code, written with the test
// assembler), translated together by the real brimcast; both modules go
// through spirv-val, then the pipeline is created on lavapipe as a host
// creates it, and any report of the driver or the validation layer fails.
// A pair whose fragment stage samples a texture at the level its
// derivatives pick is also drawn, and its pixels are read back.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <bit>

#include "support/Maxwell/GraphicsHeader.h"
#include "support/Maxwell/MaxwellAssembler.h"
#include "support/TestSupport.h"
#include "support/Vulkan/ExecutionCase.h"
#include "support/Vulkan/PipelineHost.h"

namespace TestSupport::Vulkan {
namespace {

namespace fs = std::filesystem;
namespace Asm = TestSupport::Maxwell;
using Tarnvale::Graphics::Shader::ShaderStage;

struct StageSource {
    Asm::GraphicsHeaderOptions Header;
    const char* Code;
    nlohmann::json Job = nlohmann::json::object(); // extra job members ("attr", "fout", ...)
};

struct PairCase {
    const char* Name;
    StageSource Vertex;
    StageSource Fragment;
};

std::ostream& operator<<(std::ostream& out, const PairCase& pair) { return out << pair.Name; }

// Every component of the input attributes in the mask `inputs` is used
// (with perspective interpolation, for a fragment shader).
Asm::GraphicsHeaderOptions Header(ShaderStage stage, uint32_t inputs) {
    Asm::GraphicsHeaderOptions header;
    header.Stage = stage;
    for (uint32_t i = 0; i < 32; ++i) {
        if ((inputs >> i & 1u) != 0) {
            header.ImapTypes[i] = 0xAA;
        }
    }
    return header;
}

Asm::GraphicsHeaderOptions VertexHeader(uint32_t inputs) { return Header(ShaderStage::Vertex, inputs); }

// `omapTargets`: four bits per colour target, one per component written.
Asm::GraphicsHeaderOptions FragmentHeader(uint32_t inputs, uint32_t omapTargets) {
    Asm::GraphicsHeaderOptions header = Header(ShaderStage::Fragment, inputs);
    header.OmapTarget = omapTargets;
    return header;
}

struct TranslatedPair {
    PipelineModule Vertex;
    PipelineModule Fragment;
};

// Translates both stages in one batch run and checks both modules with
// spirv-val.
TranslatedPair Translate(const PairCase& pair, const ScratchDir& scratch) {
    nlohmann::json jobs = nlohmann::json::array();
    for (const auto& [key, source] : {std::pair{"vertex", &pair.Vertex}, std::pair{"fragment", &pair.Fragment}}) {
        std::vector<uint8_t> code = Asm::GraphicsShaderBytes(source->Header, Asm::Assemble(source->Code));
        fs::path codePath = scratch.Path() / (std::string(key) + ".bin");
        WriteFile(codePath, std::string_view(reinterpret_cast<const char*>(code.data()), code.size()));
        nlohmann::json job = source->Job;
        job["key"] = key;
        job["code"] = codePath.string();
        job["stage"] = key == std::string_view("vertex") ? "vs" : "fs";
        jobs.push_back(job);
    }
    fs::path jobsPath = scratch.Path() / "jobs.json";
    WriteFile(jobsPath, jobs.dump(2));
    fs::path out = scratch.Path() / "out";
    ProcessResult run = RunProcess({BrimcastExecutable(), jobsPath.string(), out.string()});
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr << run.Stdout;

    for (const char* key : {"vertex", "fragment"}) {
        std::string bytes = ReadFile(out / (std::string(key) + ".spv"));
        EXPECT_EQ(ValidateSpirv(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())), "")
            << key << " module";
    }
    return {ReadPipelineModule(out / "vertex.spv", out / "vertex.res.json"),
            ReadPipelineModule(out / "fragment.spv", out / "fragment.res.json")};
}

class TranslatedPipeline : public testing::TestWithParam<PairCase> {};

TEST_P(TranslatedPipeline, IsCreatedWithoutReports) {
    ScratchDir scratch;
    TranslatedPair modules = Translate(GetParam(), scratch);
    CreateGraphicsPipeline(modules.Vertex, modules.Fragment, CapabilitiesLavapipeLacks);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, TranslatedPipeline,
    testing::Values(
        // Attribute 0 becomes the position, attribute 1 is passed on and
        // interpolated into colour target 0.
        PairCase{"PassThrough",
                 {VertexHeader(0x3), R"(
                    Ald R0, RZ SrcC=RZ Imm11=0x80 Size=3
                    Ald R4, RZ SrcC=RZ Imm11=0x90 Size=3
                    Ast RZ, R0, RZ Imm11=0x70 Size=3
                    Ast RZ, R4, RZ Imm11=0x80 Size=3
                    Exit
                 )"},
                 {FragmentHeader(0x1, 0xF), R"(
                    Ipa R0, RZ, RZ, RZ Imm10=0x80
                    Ipa R1, RZ, RZ, RZ Imm10=0x84
                    Ipa R2, RZ, RZ, RZ Imm10=0x88
                    Ipa R3, RZ, RZ, RZ Imm10=0x8C
                    Exit
                 )"}},
        // Constant buffers in both stages (the same slot, so the same binding
        // kind), a point size, two colour targets, the fragment coordinate
        // and a discard under a predicate.
        PairCase{"ConstantBuffersTargetsAndDiscard",
                 {VertexHeader(0x1), R"(
                    Ald R0, RZ SrcC=RZ Imm11=0x80 Size=3
                    FmulC R0, R0, c[1][0x0]
                    FmulC R1, R1, c[1][0x4]
                    Mov32i R4, 2.0
                    Ast RZ, R0, RZ Imm11=0x70 Size=3
                    Ast RZ, R4, RZ Imm11=0x6C
                    Ast RZ, R0, RZ Imm11=0x80 Size=1
                    Exit
                 )"},
                 {FragmentHeader(0x1, 0xFF), R"(
                    Ipa R0, RZ, RZ, RZ Imm10=0x80
                    Ipa R1, RZ, RZ, RZ Imm10=0x84
                    Ipa R4, RZ, RZ, RZ Imm10=0x70
                    Ipa R5, RZ, RZ, RZ Imm10=0x74
                    FmulC R2, R0, c[1][0x8]
                    MovC R3, c[1][0xC]
                    FsetpR P0, PT, R0, R1, PT FComp=1
                    @P0 Kil
                    Mov32i R6, 0.5
                    Mov32i R7, 1.0
                    Exit
                 )"}},
        // Integer attributes and an integer colour target: the vertex input
        // and attachment formats follow the modules' number kinds.
        PairCase{"IntegerAttributesAndTarget",
                 {VertexHeader(0x5), R"(
                    Ald R0, RZ SrcC=RZ Imm11=0x80 Size=3
                    Ald R4, RZ SrcC=RZ Imm11=0xA0 Size=1
                    Ast RZ, R0, RZ Imm11=0x70 Size=3
                    Ast RZ, R4, RZ Imm11=0x90 Size=1
                    Exit
                 )",
                  {{"attr", {{"2", "sint"}}}}},
                 {FragmentHeader(0x2, 0xF), R"(
                    Ipa R0, RZ, RZ, RZ Imm10=0x90
                    Ipa R1, RZ, RZ, RZ Imm10=0x94
                    Mov32i R2, 7
                    Mov32i R3, 9
                    Exit
                 )",
                  {{"fout", {{"0", "uint"}}}}}},
        // Built-ins: instance and vertex ids, a clip distance, the layer and
        // the viewport index written by the vertex stage; the point
        // coordinate, front facing, primitive id and layer read by the
        // fragment stage, which writes targets 0 and 2 and the depth.
        PairCase{"BuiltIns",
                 {VertexHeader(0x1), R"(
                    Ald R0, RZ SrcC=RZ Imm11=0x80 Size=3
                    Ald R4, RZ SrcC=RZ Imm11=0x2F8
                    Ald R5, RZ SrcC=RZ Imm11=0x2FC
                    Ast RZ, R0, RZ Imm11=0x70 Size=3
                    Ast RZ, R0, RZ Imm11=0x2C0
                    Ast RZ, R4, RZ Imm11=0x64
                    Ast RZ, R5, RZ Imm11=0x68
                    Ast RZ, R4, RZ Imm11=0x80 Size=1
                    Exit
                 )"},
                 {[] {
                      Asm::GraphicsHeaderOptions header = FragmentHeader(0x1, 0xF0F);
                      header.OmapDepth = true;
                      return header;
                  }(),
                  R"(
                    Ipa R0, RZ, RZ, RZ Imm10=0x2E0
                    Ipa R1, RZ, RZ, RZ Imm10=0x2E4
                    Ipa R2, RZ, RZ, RZ Imm10=0x3FC
                    Ipa R3, RZ, RZ, RZ Imm10=0x060
                    Ipa R4, RZ, RZ, RZ Imm10=0x064
                    Ipa R5, RZ, RZ, RZ Imm10=0x80
                    Mov32i R6, 0.25
                    Mov32i R7, 0.75
                    Mov32i R8, 0.5
                    Exit
                 )"}},
        // A constant buffer in the vertex stage and a storage buffer (global
        // memory at an address from constant buffer 0) in the fragment
        // stage: both stages' first binding is 1.
        PairCase{"StagesWithResourcesOfTheirOwn",
                 {VertexHeader(0x1), R"(
                    Ald R0, RZ SrcC=RZ Imm11=0x80 Size=3
                    FmulC R0, R0, c[3][0x0]
                    Ast RZ, R0, RZ Imm11=0x70 Size=3
                    Exit
                 )"},
                 {FragmentHeader(0x0, 0xF), R"(
                    MovC R2, c[0][0x110]
                    MovC R3, c[0][0x114]
                    Mov32i R4, 7
                    Stg R4, R2 Size=4 E=1
                    Mov32i R0, 1.0
                    Mov32i R1, 1.0
                    Exit
                 )"}}),
    [](const testing::TestParamInfo<PairCase>& row) { return std::string(row.param.Name); });


// A full-target triangle (attribute 0 the position, attribute 1 the texture
// coordinates, 0 to 1 across 8x8 pixels) and a fragment shader whose TEX
// takes its level from the coordinates' derivatives: 4 texels of the 32x32
// texture a pixel make level 2, where each pixel centre reads its own
// texel. Target 0 holds the texel, u, v and 1; the unsigned target 1 the
// level TMML reports in both components (2 in fixed point with 8 fraction
// bits), 7 and 9; target 2 the texel of level 3 that a bias of 1 reads.
TEST(TranslatedDraw, ImplicitLevelTextureReadsFollowTheDerivatives) {
    PairCase pair{"ImplicitLevel",
                  {VertexHeader(0x3), R"(
                     Ald R0, RZ SrcC=RZ Imm11=0x80 Size=3
                     Ald R4, RZ SrcC=RZ Imm11=0x90 Size=3
                     Ast RZ, R0, RZ Imm11=0x70 Size=3
                     Ast RZ, R4, RZ Imm11=0x80 Size=3
                     Exit
                  )"},
                  {FragmentHeader(0x1, 0xFFF), R"(
                     Ipa R12, RZ, RZ, RZ Imm10=0x80
                     Ipa R13, RZ, RZ, RZ Imm10=0x84
                     Tex R0, PT, R12, RZ Dim=2 ComponentMask=1 Handle=90 LodMode=0
                     Tmml R4, R12, RZ Dim=2 ComponentMask=3 Handle=90
                     Mov32i R14, 1.0
                     Tex R8, PT, R12, R14 Dim=2 ComponentMask=1 Handle=90 LodMode=2
                     MovR Dest=R1 SrcB=R12
                     MovR Dest=R2 SrcB=R13
                     Mov32i R3, 1.0
                     Mov32i R6, 7
                     Mov32i R7, 9
                     Mov32i R9, 0.0
                     Mov32i R10, 0.0
                     Mov32i R11, 0.0
                     Exit
                  )",
                   {{"fout", {{"1", "uint"}}}}}};
    ScratchDir scratch;
    TranslatedPair modules = Translate(pair, scratch);
    auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
    DrawInputs inputs;
    inputs.Width = 8;
    inputs.Height = 8;
    inputs.Attributes = {
        {.Location = 0, .Words = {bits(-1), bits(-1), 0, bits(1), bits(3), bits(-1), 0, bits(1), bits(-1), bits(3), 0,
                                  bits(1)}},
        {.Location = 1, .Words = {0, 0, 0, 0, bits(2), 0, 0, 0, 0, bits(2), 0, 0}}};
    // Level L holds 1000 L + i + 64 j at texel (i, j).
    std::vector<uint32_t> texels;
    for (uint32_t level = 0; level < 6; ++level) {
        uint32_t size = 32 >> level;
        for (uint32_t j = 0; j < size; ++j) {
            for (uint32_t i = 0; i < size; ++i) {
                texels.push_back(bits(float(1000 * level + i + 64 * j)));
            }
        }
    }
    inputs.Fragment.Textures = {{.Handle = 90, .Format = TexelFormat::R32Float, .Width = 32, .Height = 32,
                                 .Levels = 6, .Texels = texels}};
    DrawResult result = Draw(modules.Vertex, modules.Fragment, inputs, CapabilitiesLavapipeLacks);
    ASSERT_EQ(result.Colours.size(), 3u);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            std::array<uint32_t, 4> expected = {bits(float(2000 + x + 64 * y)), bits((float(x) + 0.5f) / 8),
                                                bits((float(y) + 0.5f) / 8), bits(1.0f)};
            EXPECT_EQ(result.Colours[0].Pixel(x, y), expected);
            EXPECT_EQ(result.Colours[1].Pixel(x, y), (std::array<uint32_t, 4>{2 * 256, 2 * 256, 7, 9}));
            EXPECT_EQ(result.Colours[2].Pixel(x, y),
                      (std::array<uint32_t, 4>{bits(float(3000 + x / 2 + 64 * (y / 2))), 0, 0, 0}));
        }
    }
}

} // namespace
} // namespace TestSupport::Vulkan
