/*
 * Checks the IR emitted for the instructions that read, write and interpolate shader attributes,
 * and for the geometry output instructions. Each table entry holds a line of assembler text, the
 * shader stage and the full IR text expected from it. The one parameterised test builds a fixture
 * from the entry's setup, applies its optional preparation, emits the line, and then compares both
 * the IR and the logged messages. Small builder functions wrap one another in the tables to vary
 * the setup or the preparation of an entry.
 */
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitAttribute.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "InstEmitFixture.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using Testing::CaseName;
using Testing::EmitterSetup;
using Testing::InstEmitFixture;

// The fields are filled by position in Case, so their order here must match the initialiser there.
struct AttributeCase {
    // Used to label the test. gtest wants such names unique within one instantiation and made of
    // letters, digits and underscores.
    const char* Name;
    // Goes into the fixture's constructor, so it holds what must be known before the fixture
    // exists.
    EmitterSetup Setup;
    // Imm11 and Imm10 in these lines are byte offsets into the attribute space, and Size is the
    // number of words less one: Size=3 handles four registers in a row.
    const char* Line;
    // The whole text is compared, so an extra, missing or reordered operation fails. User
    // attributes start at offset 0x80, 16 bytes to a location and 4 to a component. For Ald at
    // 0x84, 0x84 - 0x80 = 4, so the location is 4 >> 4 = 0 and the component (4 >> 2) & 3 = 1,
    // which gives "Load{Input} 37, 0, 1".
    const char* Expected;
    // The exact messages in the order they are logged. An empty list means that nothing may be
    // logged.
    std::vector<std::string> Messages;
    // Runs after the fixture is built and before the line is emitted. It may be empty.
    std::function<void(InstEmitFixture&)> Prepare;
};

// The emitter fixture is made inside the test and not inherited, because its constructor needs the
// setup of the current parameter.
class AttributeForms : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(AttributeForms, EmitTheIrSequence) {
    const AttributeCase& c = GetParam();
    InstEmitFixture fixture(c.Setup);
    // Calling an empty std::function would throw, and most entries have none.
    if (c.Prepare) {
        c.Prepare(fixture);
    }
    EXPECT_EQ(fixture.Emit(c.Line), c.Expected) << c.Line;
    // Checked after Emit, since emitting is what logs the messages.
    EXPECT_EQ(fixture.Accessor().Messages, c.Messages);
}

EmitterSetup In(ShaderStage stage) {
    return Testing::StageSetup(stage);
}

// Leaves the preparation empty and takes the plain setup of the stage; Preparing and WithSetup
// change these on the finished entry.
AttributeCase Case(const char* name, ShaderStage stage, const char* line, const char* expected,
                   std::vector<std::string> messages = {}) {
    return {name, In(stage), line, expected, std::move(messages), {}};
}

// Takes the entry by value and returns it, so calls can be nested. It replaces a preparation set
// earlier and does not chain to it, so wrap an entry in it once and put all the steps in one
// function.
AttributeCase Preparing(AttributeCase c, std::function<void(InstEmitFixture&)> prepare) {
    c.Prepare = std::move(prepare);
    return c;
}

// Applies the change at once, while the table is being built, unlike Preparing, whose function
// waits for the fixture. Nested calls add up, as each edits the setup left by the one inside it.
AttributeCase WithSetup(AttributeCase c, std::function<void(EmitterSetup&)> change) {
    change(c.Setup);
    return c;
}

// Switches the target after construction. Entries without it expect the Vulkan forms, such as an
// instance id computed as built-in 17 minus built-in 3 where OpenGL loads built-in 16 directly.
void UseOpenGl(InstEmitFixture& fixture) {
    fixture.Harness().Translator.TargetApi = TargetApi::OpenGL;
}

// Marks the four components of user location 2 as perspective. That is the location of offset
// 0xA0: (0xA0 - 0x80) / 16 = 2. IpaLinearUser reads the same offset without this and expects no
// multiplication.
void PerspectiveLocation2(InstEmitFixture& fixture) {
    using Translation::PixelImap;
    (*fixture.Definitions().ImapTypes)[2] = Translation::ImapPixelType(
        PixelImap::Perspective, PixelImap::Perspective, PixelImap::Perspective, PixelImap::Perspective);
}

// Inputs of this stage carry no vertex index, even when SrcC names a register. No copy of SrcC is
// expected then either.
constexpr ShaderStage Vertex = ShaderStage::Vertex;
// At a constant offset, the stage's own outputs are indexed by the invocation, so a load of
// built-in 18 comes before the access. Per-patch outputs take no such index.
constexpr ShaderStage TessControl = ShaderStage::TessellationControl;
// Ordinary inputs are indexed by the vertex in SrcC, but the tessellation coordinate and per-patch
// inputs are not. In one Ald of several words both kinds can occur, so this is decided word by
// word.
constexpr ShaderStage TessEvaluation = ShaderStage::TessellationEvaluation;
// SrcC is copied once ahead of the first load and that copy is the vertex index for each word. The
// primitive id takes none. An offset that is not valid still writes its register, with 0, and logs
// a message, so the words after it keep their registers.
constexpr ShaderStage Geometry = ShaderStage::Geometry;
// The inputs of this stage are mostly read by Ipa, whose result depends on how the location is
// interpolated.
constexpr ShaderStage Fragment = ShaderStage::Fragment;

// IoVariable numbers: UserDefined 37, Position 23, FragmentCoord 9,
// InvocationId 18, PrimitiveId 24, TextureCoord 34, VertexId 38,
// VertexIndex 39, InstanceIndex 17, BaseInstance 3, TessellationCoord 31,
// TessellationLevelInner 32, TessellationLevelOuter 33.
INSTANTIATE_TEST_SUITE_P(
    Ald, AttributeForms,
    ::testing::Values(
        Case("AldUserInput", Vertex, "Ald R1, RZ Imm11=0x84 SrcC=RZ",
             "%0 = Load{Input} 37, 0, 1\n"
             "R1 = Copy %0\n"),
        // A geometry input is read for the vertex in SrcC; the loop stops at RZ.
        Case("AldStopsAtRZ", Geometry, "Ald R254, RZ Imm11=0x70 Size=1 SrcC=R3",
             "%0 = Copy R3\n"
             "%1 = Load{Input} 23, %0, 0\n"
             "R254 = Copy %1\n"),
        Case("AldGeometryUserInputs", Geometry, "Ald R4, RZ Imm11=0xA0 Size=1 SrcC=R3",
             "%0 = Copy R3\n"
             "%1 = Load{Input} 37, 2, %0, 0\n"
             "R4 = Copy %1\n"
             "%2 = Load{Input} 37, 2, %0, 1\n"
             "R5 = Copy %2\n"),
        // Into RZ nothing is loaded at all.
        Case("AldIntoRZ", Vertex, "Ald RZ, RZ Imm11=0x80 SrcC=RZ", ""),
        // The primitive id is per primitive: no vertex index.
        WithSetup(Case("AldHalvedPrimitiveId", Geometry, "Ald R1, RZ Imm11=0x60 SrcC=RZ",
                       "%0 = Load{Input} 24\n"
                       "%1 = ShiftRightS32 %0, 1\n"
                       "R1 = Copy %1\n"),
                  [](EmitterSetup& s) { s.GraphicsState.HalvePrimitiveId = true; }),
        // Several words: the primitive id among them still has no vertex index.
        Case("AldWordsUpToThePrimitiveId", Geometry, "Ald R1, RZ Imm11=0x5C Size=1 SrcC=R3",
             "%0 = Copy R3\n"
             "R1 = Copy 0\n"
             "%1 = Load{Input} 24\n"
             "R2 = Copy %1\n",
             {"Attribute offset 0x5C is not valid."}),
        Case("AldFogThenTheTessellationCoord", TessEvaluation, "Ald R1, RZ Imm11=0x2E8 Size=2 SrcC=R3",
             "%0 = Copy R3\n"
             "%1 = Load{Input} 37, 0, %0, 2\n"
             "R1 = Copy %1\n"
             "R2 = Copy 0\n"
             "%2 = Load{Input} 31, 0\n"
             "R3 = Copy %2\n",
             {"Attribute offset 0x2EC is not valid."}),
        // On Vulkan the vertex and instance ids come from the index built-ins.
        Case("AldVertexIdVulkan", Vertex, "Ald R1, RZ Imm11=0x2FC SrcC=RZ",
             "%0 = Load{Input} 39\n"
             "R1 = Copy %0\n"),
        // A vertex shader has no vertex to index: SrcC is not read, and the
        // ids still come from the index built-ins (VertexId is no Vulkan
        // built-in).
        Case("AldVertexIdVulkanIgnoresSrcC", Vertex, "Ald R1, RZ Imm11=0x2FC SrcC=R3",
             "%0 = Load{Input} 39\n"
             "R1 = Copy %0\n"),
        Case("AldInstanceIdVulkan", Vertex, "Ald R1, RZ Imm11=0x2F8 SrcC=RZ",
             "%0 = Load{Input} 17\n"
             "%1 = Load{Input} 3\n"
             "%2 = Subtract %0, %1\n"
             "R1 = Copy %2\n"),
        Preparing(Case("AldVertexIdOpenGl", Vertex, "Ald R1, RZ Imm11=0x2FC SrcC=RZ",
                       "%0 = Load{Input} 38\n"
                       "R1 = Copy %0\n"),
                  UseOpenGl),
        Preparing(Case("AldInstanceIdOpenGl", Vertex, "Ald R1, RZ Imm11=0x2F8 SrcC=RZ",
                       "%0 = Load{Input} 16\n"
                       "R1 = Copy %0\n"),
                  UseOpenGl),
        // The tessellation coordinate is an input even when O asks for an
        // output, and has no vertex index.
        Case("AldTessellationCoord", TessEvaluation, "Ald R1, RZ Imm11=0x2F0 O=1 Size=1 SrcC=RZ",
             "%0 = Load{Input} 31, 0\n"
             "R1 = Copy %0\n"
             "%1 = Load{Input} 31, 1\n"
             "R2 = Copy %1\n"),
        // A tessellation control shader reads its own output of the current
        // invocation.
        Case("AldOwnOutput", TessControl, "Ald R1, RZ Imm11=0x80 O=1 SrcC=RZ",
             "%0 = Load{Input} 18\n"
             "%1 = Load{Output} 37, 0, %0, 0\n"
             "R1 = Copy %1\n"),
        Case("AldPerPatch", TessEvaluation, "Ald R1, RZ Imm11=0x10 P=1 SrcC=RZ",
             "%0 = Load{InputPerPatch} 32, 0\n"
             "R1 = Copy %0\n"),
        // Indexed: R2 + 4 i addresses the user attributes directly.
        Case("AldIndexed128", Vertex, "Ald R4, R2 Size=3 SrcC=RZ",
             "%0 = Add R2, 0\n"
             "%1 = Subtract %0, 128\n"
             "%2 = ShiftRightU32 %1, 4\n"
             "%3 = ShiftRightU32 %1, 2\n"
             "%4 = BitwiseAnd %3, 3\n"
             "%5 = Load{Input} 37, %2, %4\n"
             "R4 = Copy %5\n"
             "%6 = Add R2, 4\n"
             "%7 = Subtract %6, 128\n"
             "%8 = ShiftRightU32 %7, 4\n"
             "%9 = ShiftRightU32 %7, 2\n"
             "%10 = BitwiseAnd %9, 3\n"
             "%11 = Load{Input} 37, %8, %10\n"
             "R5 = Copy %11\n"
             "%12 = Add R2, 8\n"
             "%13 = Subtract %12, 128\n"
             "%14 = ShiftRightU32 %13, 4\n"
             "%15 = ShiftRightU32 %13, 2\n"
             "%16 = BitwiseAnd %15, 3\n"
             "%17 = Load{Input} 37, %14, %16\n"
             "R6 = Copy %17\n"
             "%18 = Add R2, 12\n"
             "%19 = Subtract %18, 128\n"
             "%20 = ShiftRightU32 %19, 4\n"
             "%21 = ShiftRightU32 %19, 2\n"
             "%22 = BitwiseAnd %21, 3\n"
             "%23 = Load{Input} 37, %20, %22\n"
             "R7 = Copy %23\n"),
        Case("AldIndexedGeometryVertex", Geometry, "Ald R4, R2 SrcC=R3",
             "%0 = Copy R3\n"
             "%1 = Add R2, 0\n"
             "%2 = Subtract %1, 128\n"
             "%3 = ShiftRightU32 %2, 4\n"
             "%4 = ShiftRightU32 %2, 2\n"
             "%5 = BitwiseAnd %4, 3\n"
             "%6 = Load{Input} 37, %0, %3, %5\n"
             "R4 = Copy %6\n"),
        Case("AldIndexedOutput", TessControl, "Ald R4, R2 O=1 SrcC=RZ",
             "%0 = Add R2, 0\n"
             "%1 = Subtract %0, 128\n"
             "%2 = ShiftRightU32 %1, 4\n"
             "%3 = ShiftRightU32 %1, 2\n"
             "%4 = BitwiseAnd %3, 3\n"
             "%5 = Load{Output} 37, %2, %4\n"
             "R4 = Copy %5\n"),
        // Scaled integer attributes are converted by the shader when the host
        // does not convert them.
        WithSetup(Preparing(Case("AldScaledAttributes", Vertex, "Ald R1, RZ Imm11=0x90 Size=1 SrcC=RZ",
                                 "%0 = Load{Input} 37, 1, 0\n"
                                 "%1 = ConvertS32ToFP32 %0\n"
                                 "R1 = Copy %1\n"
                                 "%2 = Load{Input} 37, 1, 1\n"
                                 "%3 = ConvertS32ToFP32 %2\n"
                                 "R2 = Copy %3\n"),
                            [](InstEmitFixture& f) {
                                // Offset 0x90 is location 1, and a signed scaled type needs the
                                // signed conversion on each component. ScaledAttributesAsFloat is
                                // left alone here: running the vertex stage as compute is enough
                                // to make the shader convert.
                                f.Definitions().GraphicsState.AttributeTypes[1] = AttributeType::Sscaled;
                            }),
                  [](EmitterSetup& s) { s.VertexAsCompute = true; }),
        Preparing(Case("AldUnsignedScaledWithoutHostConversion", Vertex, "Ald R1, RZ Imm11=0xA0 SrcC=RZ",
                       "%0 = Load{Input} 37, 2, 0\n"
                       "%1 = ConvertU32ToFP32 %0\n"
                       "R1 = Copy %1\n"),
                  [](InstEmitFixture& f) {
                      // With this off the shader has to turn the loaded integer into a float
                      // itself.
                      f.Definitions().ScaledAttributesAsFloat = false;
                      // Offset 0xA0 is location 2. The unsigned type selects ConvertU32ToFP32.
                      f.Definitions().GraphicsState.AttributeTypes[2] = AttributeType::Uscaled;
                  }),
        // The host converts them: nothing to do.
        Preparing(Case("AldScaledConvertedByTheHost", Vertex, "Ald R1, RZ Imm11=0xA0 SrcC=RZ",
                       "%0 = Load{Input} 37, 2, 0\n"
                       "R1 = Copy %0\n"),
                  [](InstEmitFixture& f) {
                      // Same type and offset as the entry before, but the flag keeps the fixture's
                      // default, so a plain load is expected.
                      f.Definitions().GraphicsState.AttributeTypes[2] = AttributeType::Uscaled;
                  }),
        // The fog coordinate of a fragment shader comes from the first free
        // user attribute; its component follows the offset's low bits.
        Case("AldFogCoord", Fragment, "Ald R1, RZ Imm11=0x2E8 SrcC=RZ",
             "%0 = Load{Input} 37, 0, 2\n"
             "R1 = Copy %0\n"),
        Case("AldInvalidOffset", Fragment, "Ald R1, RZ Imm11=0x3B0 SrcC=RZ", "R1 = Copy 0\n",
             {"Attribute offset 0x3B0 is not valid."})),
    CaseName<AttributeCase>);

// Source registers advance with the offset and stop at RZ: from R254 with Size=3 the first word
// stores R254, the second stores 0 for RZ, and the other two are dropped. Texture coordinate 9 is
// at 0x300 + 9 * 16 = 0x390 and lands on location 14, as coordinate 0 lands on 5. An offset with
// no output in the stage stores nothing and only logs. An indexed store works out its address
// again for each word, and in tessellation control loads the invocation id again too.
INSTANTIATE_TEST_SUITE_P(
    Ast, AttributeForms,
    ::testing::Values(
        Case("AstUser128", Vertex, "Ast RZ, R4, RZ Imm11=0x80 Size=3",
             "Store{Output} 37, 0, 0, R4\n"
             "Store{Output} 37, 0, 1, R5\n"
             "Store{Output} 37, 0, 2, R6\n"
             "Store{Output} 37, 0, 3, R7\n"),
        // RZ stores 0; nothing past it.
        Case("AstPastRZ", Vertex, "Ast RZ, R254, RZ Imm11=0x70 Size=3",
             "Store{Output} 23, 0, R254\n"
             "Store{Output} 23, 1, 0\n"),
        // The front diffuse colour goes to the user attribute of slot 1.
        Case("AstFrontColor", Vertex, "Ast RZ, R4, RZ Imm11=0x284",
             "Store{Output} 37, 1, 1, R4\n"),
        Case("AstTextureCoordinate9", Vertex, "Ast RZ, R4, RZ Imm11=0x390",
             "Store{Output} 37, 14, 0, R4\n"),
        Case("AstTessControlPosition", TessControl, "Ast RZ, R4, RZ Imm11=0x70",
             "%0 = Load{Input} 18\n"
             "Store{Output} 23, %0, 0, R4\n"),
        Case("AstPerPatch", TessControl, "Ast RZ, R4, RZ Imm11=0x0 P=1 Size=1",
             "Store{OutputPerPatch} 33, 0, R4\n"
             "Store{OutputPerPatch} 33, 1, R5\n"),
        Case("AstNoOutput", Vertex, "Ast RZ, R4, RZ Imm11=0x2F8", "",
             {"Attribute offset 0x2F8 (InstanceId) is not valid for stage Vertex."}),
        Case("AstIndexed", Vertex, "Ast R2, R4, RZ",
             "%0 = Add R2, 0\n"
             "%1 = Subtract %0, 128\n"
             "%2 = ShiftRightU32 %1, 4\n"
             "%3 = ShiftRightU32 %1, 2\n"
             "%4 = BitwiseAnd %3, 3\n"
             "Store{Output} 37, %2, %4, R4\n"),
        Case("AstIndexedTessControl", TessControl, "Ast R2, R4, RZ Size=1",
             "%0 = Add R2, 0\n"
             "%1 = Subtract %0, 128\n"
             "%2 = ShiftRightU32 %1, 4\n"
             "%3 = ShiftRightU32 %1, 2\n"
             "%4 = BitwiseAnd %3, 3\n"
             "%5 = Load{Input} 18\n"
             "Store{Output} 37, %5, %2, %4, R4\n"
             "%6 = Add R2, 4\n"
             "%7 = Subtract %6, 128\n"
             "%8 = ShiftRightU32 %7, 4\n"
             "%9 = ShiftRightU32 %7, 2\n"
             "%10 = BitwiseAnd %9, 3\n"
             "%11 = Load{Input} 18\n"
             "Store{Output} 37, %11, %8, %10, R5\n")),
    CaseName<AttributeCase>);

// A perspective input is multiplied by component 3 of the fragment coordinate, and mode 1 then
// multiplies by SrcB, here R3; saturation comes last so that it clamps the final value. A back
// colour is not loaded but replaced by 0, 0, 0, 1: 0x2AC has component (0x2AC >> 2) & 3 = 3 and
// gives 0x3f800000, which is 1.0, while 0x2B0 has component 0. Fragment X and Y are divided by a
// value from constant buffer 0, and the negated Y is subtracted only on Vulkan. With all 32 user
// locations taken, a coordinate other than the first logs two messages in turn and reads 0.
INSTANTIATE_TEST_SUITE_P(
    Ipa, AttributeForms,
    ::testing::Values(
        // A texture coordinate is a moved fixed-function input: no multiply,
        // even with mode 1.
        Case("IpaTextureCoordinate", Fragment, "Ipa R1, RZ, R3, RZ Imm10=0x304 InterpolationMode=1",
             "%0 = Load{Input} 37, 5, 1\n"
             "R1 = Copy %0\n"),
        Case("IpaBackColorW", Fragment, "Ipa R1, RZ, R3, RZ Imm10=0x2AC InterpolationMode=1",
             "R1 = Copy 0x3f800000\n"),
        Case("IpaBackColorX", Fragment, "Ipa R1, RZ, R3, RZ Imm10=0x2B0", "R1 = Copy 0\n"),
        Preparing(Case("IpaPerspectiveUserWithMultiplier", Fragment,
                       "Ipa R1, RZ, R3, RZ Imm10=0xA0 InterpolationMode=1",
                       "%0 = Load{Input} 37, 2, 0\n"
                       "%1 = Load{Input} 9, 3\n"
                       "%2 = Multiply.FP32 %0, %1\n"
                       "%3 = Multiply.FP32 %2, R3\n"
                       "R1 = Copy %3\n"),
                  PerspectiveLocation2),
        Case("IpaLinearUser", Fragment, "Ipa R1, RZ, R3, RZ Imm10=0xA0",
             "%0 = Load{Input} 37, 2, 0\n"
             "R1 = Copy %0\n"),
        Case("IpaFragmentX", Fragment, "Ipa R1, RZ, R3, RZ Imm10=0x70",
             "%0 = Load{Input} 9, 0\n"
             "%1 = Load{ConstantBuffer} 0, 5, 0\n"
             "%2 = Divide.FP32 %0, %1\n"
             "R1 = Copy %2\n"),
        WithSetup(Case("IpaFragmentYNegated", Fragment, "Ipa R1, RZ, R3, RZ Imm10=0x74",
                       "%0 = Load{Input} 9, 1\n"
                       "%1 = Load{ConstantBuffer} 0, 5, 0\n"
                       "%2 = Divide.FP32 %0, %1\n"
                       "%3 = Load{ConstantBuffer} 0, 3, 1\n"
                       "%4 = Subtract.FP32 %3, %2\n"
                       "R1 = Copy %4\n"),
                  [](EmitterSetup& s) { s.GraphicsState.YNegateEnabled = true; }),
        WithSetup(Preparing(Case("IpaFragmentYNegatedOpenGl", Fragment, "Ipa R1, RZ, R3, RZ Imm10=0x74",
                                 "%0 = Load{Input} 9, 1\n"
                                 "%1 = Load{ConstantBuffer} 0, 5, 0\n"
                                 "%2 = Divide.FP32 %0, %1\n"
                                 "R1 = Copy %2\n"),
                            UseOpenGl),
                  [](EmitterSetup& s) { s.GraphicsState.YNegateEnabled = true; }),
        WithSetup(Case("IpaHalvedPrimitiveId", Fragment, "Ipa R1, RZ, R3, RZ Imm10=0x60",
                       "%0 = Load{Input} 24\n"
                       "%1 = ShiftRightS32 %0, 1\n"
                       "R1 = Copy %1\n"),
                  [](EmitterSetup& s) { s.GraphicsState.HalvePrimitiveId = true; }),
        // Indexed inputs are taken as perspective-correct.
        Case("IpaIndexedSaturated", Fragment, "Ipa R1, R2, R3, RZ Idx=1 Sat=1 InterpolationMode=1",
             "%0 = Subtract R2, 128\n"
             "%1 = ShiftRightU32 %0, 4\n"
             "%2 = ShiftRightU32 %0, 2\n"
             "%3 = BitwiseAnd %2, 3\n"
             "%4 = Load{Input} 37, %1, %3\n"
             "%5 = Load{Input} 9, 3\n"
             "%6 = Multiply.FP32 %4, %5\n"
             "%7 = Multiply.FP32 %6, R3\n"
             "%8 = Clamp.FP32 %7, 0, 0x3f800000\n"
             "R1 = Copy %8\n"),
        // With no free user attribute, the coordinate keeps its own offset,
        // which only the first texture coordinate has.
        Preparing(Case("IpaNoFreeUserAttribute", Fragment, "Ipa R1, RZ, R3, RZ Imm10=0x300",
                       "%0 = Load{Input} 34, 0\n"
                       "R1 = Copy %0\n",
                       {"No enough user attributes for fixed attribute offset 0x300."}),
                  [](InstEmitFixture& f) { f.Usage().DirectlyUsedInputAttributes = 0xFFFFFFFFu; }),
        Preparing(Case("IpaNoFreeUserAttributeForCoordinate1", Fragment, "Ipa R1, RZ, R3, RZ Imm10=0x310",
                       "R1 = Copy 0\n",
                       {"No enough user attributes for fixed attribute offset 0x310.",
                        "Attribute offset 0x310 is not valid."}),
                  [](InstEmitFixture& f) { f.Usage().DirectlyUsedInputAttributes = 0xFFFFFFFFu; })),
    CaseName<AttributeCase>);

// Al2p only adds the immediate to the register: 0x90 is 144. For the Out forms bit 0 of OutType
// emits a vertex and bit 1 ends the primitive, so 3 does both, the vertex first, and 0 only logs.
// With the viewport transform disabled, X and Y are saved, scaled by a value from constant buffer
// 0 with 1 subtracted (0xbf800000 is -1.0), and put back after EmitVertex, so that code after it
// still sees the position the shader wrote.
INSTANTIATE_TEST_SUITE_P(
    Others, AttributeForms,
    ::testing::Values(
        Case("Al2p", Vertex, "Al2p R1, R2 Imm11=0x90",
             "%0 = Add R2, 144\n"
             "R1 = Copy %0\n"),
        Case("Isberd", Geometry, "Isberd R1, R2", "R1 = Copy R2\n"),
        Case("OutEmitThenCut", Geometry, "OutR R1, R2, R3 OutType=3",
             "EmitVertex\n"
             "EndPrimitive\n"),
        Case("OutCut", Geometry, "OutI R1, R2, 0 OutType=2", "EndPrimitive\n"),
        Case("OutNothing", Geometry, "OutC R1, R2, c[0][0] OutType=0", "",
             {"OUT at 0x8 neither emits a vertex nor ends a primitive."}),
        // Without the viewport transform the position is fixed up before the
        // vertex and restored after it.
        WithSetup(Case("OutRestoresThePosition", Geometry, "OutR R1, R2, R3 OutType=1",
                       "%0 = Load{Output} 23, 0\n"
                       "%1 = Copy %0\n"
                       "%2 = Load{Output} 23, 1\n"
                       "%3 = Copy %2\n"
                       "%4 = Load{Output} 23, 0\n"
                       "%5 = Load{Output} 23, 1\n"
                       "%6 = Load{ConstantBuffer} 0, 2, 0\n"
                       "%7 = Load{ConstantBuffer} 0, 2, 1\n"
                       "%8 = FusedMultiplyAdd.FP32 %4, %6, 0xbf800000\n"
                       "Store{Output} 23, 0, %8\n"
                       "%9 = FusedMultiplyAdd.FP32 %5, %7, 0xbf800000\n"
                       "Store{Output} 23, 1, %9\n"
                       "EmitVertex\n"
                       "Store{Output} 23, 0, %1\n"
                       "Store{Output} 23, 1, %3\n"),
                  [](EmitterSetup& s) { s.GraphicsState.ViewportTransformDisable = true; })),
    CaseName<AttributeCase>);

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
