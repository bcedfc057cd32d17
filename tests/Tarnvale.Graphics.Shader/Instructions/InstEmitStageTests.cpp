// Instructions that only some stages can have: in any other stage the
// translation fails, naming the instruction and the stage, instead of
// writing a module that no driver may take.

#include <gtest/gtest.h>

#include <string>

#include "InstEmitFixture.h"
#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using Testing::CaseName;
using Testing::InstEmitFixture;

struct StageCase {
    const char* Name;
    ShaderStage Stage;
    const char* Line;
    // Empty: the stage has the instruction.
    const char* Refusal;
};

class StageOnlyInstructions : public ::testing::TestWithParam<StageCase> {};

TEST_P(StageOnlyInstructions, FailOutsideTheirStages) {
    const StageCase& c = GetParam();
    InstEmitFixture fixture(Testing::StageSetup(c.Stage));
    if (std::string(c.Refusal).empty()) {
        EXPECT_NO_THROW(fixture.Emit(c.Line)) << c.Line;
        return;
    }
    try {
        fixture.Emit(c.Line);
        ADD_FAILURE() << c.Line << " was translated";
    } catch (const Common::InvalidOperationException& error) {
        EXPECT_EQ(error.Message(), c.Refusal);
    }
}

constexpr ShaderStage Compute = ShaderStage::Compute;
constexpr ShaderStage Vertex = ShaderStage::Vertex;
constexpr ShaderStage TessControl = ShaderStage::TessellationControl;
constexpr ShaderStage Geometry = ShaderStage::Geometry;
constexpr ShaderStage Fragment = ShaderStage::Fragment;

INSTANTIATE_TEST_SUITE_P(
    Stages, StageOnlyInstructions,
    ::testing::Values(
        // Vertices and primitives are emitted by geometry shaders alone.
        StageCase{"OutInGeometry", Geometry, "OutR R1, R2, R3 OutType=1", ""},
        StageCase{"OutInCompute", Compute, "OutR R1, R2, R3 OutType=1", "OUT cannot be translated in a Compute shader."},
        StageCase{"OutInVertex", Vertex, "OutI R1, R2, 0 OutType=2", "OUT cannot be translated in a Vertex shader."},
        StageCase{"OutInFragment", Fragment, "OutR R1, R2, R3 OutType=1",
                  "OUT cannot be translated in a Fragment shader."},
        // Only compute and tessellation control shaders have workgroups.
        StageCase{"BarInCompute", Compute, "Bar", ""},
        StageCase{"BarInTessControl", TessControl, "Bar", ""},
        StageCase{"BarInVertex", Vertex, "Bar", "BAR cannot be translated in a Vertex shader."},
        StageCase{"BarInFragment", Fragment, "Bar", "BAR cannot be translated in a Fragment shader."},
        StageCase{"BarInGeometry", Geometry, "Bar", "BAR cannot be translated in a Geometry shader."},
        StageCase{"BarInTessEvaluation", ShaderStage::TessellationEvaluation, "Bar",
                  "BAR cannot be translated in a TessellationEvaluation shader."},
        // A memory barrier works everywhere.
        StageCase{"MembarInVertex", Vertex, "Membar", ""},
        StageCase{"MembarInFragment", Fragment, "Membar MembarLevel=1", ""},
        // Interpolation reads the fragment's position.
        StageCase{"IpaInFragment", Fragment, "Ipa R0, R1, R2, R3 Imm10=0x80", ""},
        StageCase{"IpaInCompute", Compute, "Ipa R0, R1, R2, R3 Imm10=0x80",
                  "IPA cannot be translated in a Compute shader."},
        StageCase{"IndexedIpaInTessControl", TessControl, "Ipa R0, R1, R2, R3 Idx=1",
                  "IPA cannot be translated in a TessellationControl shader."},
        StageCase{"IpaInVertex", Vertex, "Ipa R0, R1, R2, R3 Imm10=0x80",
                  "IPA cannot be translated in a Vertex shader."},
        // Only fragments can be discarded.
        StageCase{"KilInFragment", Fragment, "Kil", ""},
        StageCase{"KilInCompute", Compute, "Kil", "KIL cannot be translated in a Compute shader."},
        StageCase{"KilInVertex", Vertex, "Kil", "KIL cannot be translated in a Vertex shader."},
        // Attributes: none in compute shaders; fragment shaders only read them.
        StageCase{"AldInVertex", Vertex, "Ald R0, RZ Imm11=0x80 SrcC=RZ", ""},
        StageCase{"AldInFragment", Fragment, "Ald R0, RZ Imm11=0x80 SrcC=RZ", ""},
        StageCase{"IndexedAldInCompute", Compute, "Ald R0, R1 Imm11=0 SrcC=RZ",
                  "ALD cannot be translated in a Compute shader."},
        StageCase{"AstInGeometry", Geometry, "Ast R5, RZ, RZ Imm11=0x80", ""},
        StageCase{"IndexedAstInCompute", Compute, "Ast R5, R0, RZ Imm11=0",
                  "AST cannot be translated in a Compute shader."},
        StageCase{"AstInFragment", Fragment, "Ast R5, RZ, RZ Imm11=0x80",
                  "AST cannot be translated in a Fragment shader."},
        // Thread and block ids are those of compute shaders, the invocation
        // id that of tessellation control and geometry shaders.
        StageCase{"ThreadIdInCompute", Compute, "S2r R0 SReg=33", ""},
        StageCase{"ThreadIdInVertex", Vertex, "S2r R0 SReg=33",
                  "S2R of the thread id cannot be translated in a Vertex shader."},
        StageCase{"PackedThreadIdInFragment", Fragment, "S2r R0 SReg=32",
                  "S2R of the thread id cannot be translated in a Fragment shader."},
        StageCase{"BlockIdInGeometry", Geometry, "S2r R0 SReg=37",
                  "S2R of the thread block id cannot be translated in a Geometry shader."},
        StageCase{"InvocationIdInGeometry", Geometry, "S2r R0 SReg=17", ""},
        StageCase{"InvocationIdInTessControl", TessControl, "S2r R0 SReg=17", ""},
        StageCase{"InvocationIdInVertex", Vertex, "S2r R0 SReg=17",
                  "S2R of the invocation id cannot be translated in a Vertex shader."},
        // Lane ids exist in every stage.
        StageCase{"LaneIdInFragment", Fragment, "S2r R0 SReg=0", ""}),
    CaseName<StageCase>);

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
