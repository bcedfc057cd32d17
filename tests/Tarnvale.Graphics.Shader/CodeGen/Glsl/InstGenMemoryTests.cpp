// Texture and image text on hand-built operations: each row's statement is
// checked as text and the whole shader is compiled by glslangValidator for
// both APIs (the Vulkan module also through spirv-val).

#include <gtest/gtest.h>

#include "GlslTestProgram.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstTextureOperation.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::TextureFlags;
using StructuredIr::AstOperand;
using StructuredIr::AstTextureOperation;
using StructuredIr::IAstNode;
using Testing::Compile;
using Testing::Generate;
using Testing::MainBody;
using Testing::TestProgram;
using I = Instruction;
using S = SamplerType;
using F = TextureFlags;
using T = AggregateType;

// Locals: FP32 x, y, z, w (temp_0 to temp_3), S32 i, j, k, l (temp_4 to
// temp_7), then the destination (temp_8). The operand list names them by
// letter; digits are constants.
struct TextureCase {
    // Also serves as the suffix of the generated test name, so it has to be unique among the rows
    // and keep to letters, digits and underscores, as GoogleTest requires.
    const char* Name;
    I Inst;
    S Type;
    TextureFormat Format = TextureFormat::Unknown;
    // The flags decide how the sources after the coordinates are read. With "xyz" on a plain 2D
    // texture, LodBias makes z the bias; with "xy1", Gather makes the trailing constant the
    // component to gather.
    F Flags = F::None;
    // For samples, gathers and image loads this is a mask of result components, lowest bit first:
    // 15 gives .xyzw, 3 gives .xy and 5 (bits 0 and 2) gives .xz. For the size and level queries
    // it is a position instead: 0 prints .r, 1 prints .g, and 3 on a size query asks for the
    // number of levels.
    int32_t Index = 15;
    // The order matters, because operands are consumed from left to right. In "xyizw12" with a
    // shadow array, x and y are coordinates, i is the layer, z the compare value, w the level, and
    // 1 and 2 the offset.
    const char* Sources = "";
    // Type of the local that receives the result, which also selects the conversion around the
    // call: the unsigned atomics print uint(int(...)) for U32 but intBitsToFloat(int(...)) for
    // FP32. An ImageStore row has no destination, so its value is ignored there.
    T DestType = T::FP32 | T::Vector4;
    // Just the expression or call. The test adds the indentation, the assignment to temp_8 where
    // there is one, and the semicolon.
    const char* Expected = "";
    // Copied to the host's SupportsTextureShadowLod. When false, the shadow array rows expect
    // textureOffset in place of a call with an explicit level.
    bool ShadowLod = true;
    // Used twice, for building the program and for choosing the extension under which the text is
    // compiled, so both sides agree on which built-in functions are available.
    ShaderStage Stage = ShaderStage::Fragment;
    // Goes into the texture or image definition. Rows with ImageStore usage show its effect on the
    // wrapping atomics and on the writeonly qualifier.
    TextureUsageFlags Usage = TextureUsageFlags::None;
    // A line the declarations must hold, when given.
    const char* Declaration = "";
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so a failing row
// is reported by name rather than as a dump of its bytes.
std::ostream& operator<<(std::ostream& out, const TextureCase& c) { return out << c.Name; }

class GlslTexture : public testing::TestWithParam<TextureCase> {};

// Builds a program holding a single texture or image operation, generates its text, compares the
// last statement of main with the row and then compiles the whole shader. Everything runs once per
// API, and the same expected statement must hold for both; only the declaration differs.
TEST_P(GlslTexture, PrintsTheCallAndCompiles) {
    const TextureCase& c = GetParam();
    for (TargetApi api : {TargetApi::Vulkan, TargetApi::OpenGL}) {
        // A fresh program for each API, because the locals, the definition and the body statement
        // below are all added to it. Reuse would shift the temp numbers and leave two statements
        // in the body.
        TestProgram program(c.Stage);
        program.TargetApi = api;
        program.Host.SupportsTextureShadowLod = c.ShadowLod;
        std::vector<AstOperand*> locals;
        // All eight locals are created even when a row uses fewer, so that the destination made
        // later is temp_8 in every row. The creation order gives the numbers: indices 0 to 3 are
        // floats and 4 to 7 integers.
        for (int i = 0; i < 8; ++i) {
            locals.push_back(program.Local(i < 4 ? T::FP32 : T::S32));
        }
        // The instruction, not the sampler type, decides whether the definition is registered as
        // an image or a texture, and with it whether the expected text names img or tex.
        const bool isImage = IntermediateRepresentation::InstructionExtensions::IsImage(c.Inst);
        TextureDefinition definition{0, 1, 1, false, "tex", c.Type, c.Format, c.Usage};
        if (isImage) {
            definition.Name = "img";
            program.Properties.AddOrUpdateImage(definition);
        } else {
            program.Properties.AddOrUpdateTexture(definition);
        }
        std::vector<IAstNode*> sources;
        // Characters outside the known letters and digits are skipped without an error, so a typo
        // in a row shows up only as a missing operand. A letter used twice, as in "xyzwxy", pushes
        // the same local node twice.
        for (const char* p = c.Sources; *p != '\0'; ++p) {
            // The letter's distance from 'x' is the index, so 'z' gives locals[2]. The letter w
            // comes before x in the character set and therefore needs its own branch.
            if (*p >= 'x' && *p <= 'z') {
                sources.push_back(locals[static_cast<std::size_t>(*p - 'x')]);
            } else if (*p == 'w') {
                sources.push_back(locals[3]);
            } else if (*p >= 'i' && *p <= 'l') {
                // Integer locals start at index 4: 'k' is two past 'i', which gives locals[6],
                // printed as temp_6.
                sources.push_back(locals[static_cast<std::size_t>(4 + *p - 'i')]);
            } else if (*p >= '0' && *p <= '9') {
                sources.push_back(program.Constant(*p - '0'));
            }
        }
        auto* operation = program.Arena.New<AstTextureOperation>(program.Arena, c.Inst, c.Type, c.Format, c.Flags, 0,
                                                                 1, 0, -1, c.Index, sources);
        // A store yields no value, so the operation itself becomes the statement. Any other
        // operation is assigned to a ninth local, which has to be created after the eight operands
        // to be named temp_8.
        if (c.Inst == I::ImageStore) {
            program.Body()->AddLast(operation);
        } else {
            program.Assign(program.Body(), program.Local(c.DestType), operation);
        }
        const std::string text = Generate(program);
        const std::vector<std::string> body = MainBody(text);
        // Must stay a fatal assertion: MainBody returns an empty list when it finds no main
        // function, and calling back() on that would be undefined. Failing here also ends the row
        // before its remaining API is tried.
        ASSERT_FALSE(body.empty());
        const std::string expected = c.Inst == I::ImageStore ? std::string("    ") + c.Expected + ";"
                                                             : std::string("    temp_8 = ") + c.Expected + ";";
        // Only the last line is compared, so whatever main prints ahead of the statement does not
        // matter, but nothing may follow it.
        EXPECT_EQ(body.back(), expected);
        if (*c.Declaration != '\0') {
            // Only the Vulkan text carries a descriptor set. For the writeonly row the whole line
            // is "layout (binding = 1, set = 0) uniform writeonly image2D img;", and for OpenGL
            // the set part is absent.
            const std::string set = api == TargetApi::Vulkan ? ", set = 0" : "";
            const std::string line = std::string("layout (binding = 1") + set + ") uniform " + c.Declaration;
            // The searched text runs from the layout to the line end without a gap. That is how
            // the "image2D img" row also proves that no writeonly stands between uniform and the
            // type.
            EXPECT_NE(text.find(line + ";\r\n"), std::string::npos) << line;
        }
        // Catches expected text that matches the row yet is not valid GLSL, such as a wrong
        // overload or a missing helper function. An empty report means success; otherwise the
        // failure message includes the shader text.
        EXPECT_EQ(Compile(text, c.Stage, api), "");
    }
}

// Fields are positional: a row that sets Usage must also spell out ShadowLod and Stage, while
// omitted trailing fields keep their defaults. In "xy123456781" the eight digits after the
// coordinates form the offset pairs (1, 2) to (7, 8), and the final 1 is the component; each pair
// becomes its own gather, of which only .w is kept. In "ijlk12" l is the layer and k the sample,
// and the offset is widened with a 0 so that the layer does not move. Stores pad missing data
// components with zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlslTexture,
    testing::Values(
        TextureCase{"Sample2D", I::TextureSample, S::Texture2D, {}, F::None, 15, "xy", T::FP32 | T::Vector4,
                    "texture(tex, vec2(temp_0, temp_1)).xyzw"},
        TextureCase{"Sample2DArrayOneComponent", I::TextureSample, S::Texture2D | S::Array, {}, F::None, 1, "xyi",
                    T::FP32, "texture(tex, vec3(temp_0, temp_1, float(temp_4))).x"},
        TextureCase{"Fetch2D", I::TextureSample, S::Texture2D, {}, F::IntCoords | F::LodLevel, 15, "ijk",
                    T::FP32 | T::Vector4, "texelFetch(tex, ivec2(temp_4, temp_5), temp_6).xyzw"},
        TextureCase{"FetchOffsetConstants", I::TextureSample, S::Texture2D, {}, F::IntCoords | F::LodLevel | F::Offset,
                    3, "ij012", T::FP32 | T::Vector2,
                    "texelFetchOffset(tex, ivec2(temp_4, temp_5), 0, ivec2(1, 2)).xy"},
        TextureCase{"Shadow2DLevel", I::TextureSample, S::Texture2D | S::Shadow, {}, F::LodLevel, 1, "xyzw", T::FP32,
                    "textureLod(tex, vec3(temp_0, temp_1, temp_2), temp_3)"},
        TextureCase{"Shadow1D", I::TextureSample, S::Texture1D | S::Shadow, {}, F::None, 1, "xz", T::FP32,
                    "texture(tex, vec3(temp_0, 0.0, temp_2))"},
        TextureCase{"Shadow1DArray", I::TextureSample, S::Texture1D | S::Shadow | S::Array, {}, F::None, 1, "xiz",
                    T::FP32, "texture(tex, vec3(temp_0, float(temp_4), temp_2))"},
        TextureCase{"ShadowCubeArray", I::TextureSample, S::TextureCube | S::Shadow | S::Array, {}, F::None, 1,
                    "xyziw", T::FP32, "texture(tex, vec4(temp_0, temp_1, temp_2, float(temp_4)), temp_3)"},
        TextureCase{"Gather", I::TextureSample, S::Texture2D, {}, F::Gather, 15, "xy1", T::FP32 | T::Vector4,
                    "textureGather(tex, vec2(temp_0, temp_1), 1).xyzw"},
        TextureCase{"GatherShadow", I::TextureSample, S::Texture2D | S::Shadow, {}, F::Gather, 15, "xyz",
                    T::FP32 | T::Vector4, "textureGather(tex, vec2(temp_0, temp_1), temp_2).xyzw"},
        TextureCase{"GatherOffsets", I::TextureSample, S::Texture2D, {}, F::Gather | F::Offsets, 15, "xy123456781",
                    T::FP32 | T::Vector4,
                    "vec4(textureGatherOffset(tex, vec2(temp_0, temp_1), ivec2(1, 2), 1).w, "
                    "textureGatherOffset(tex, vec2(temp_0, temp_1), ivec2(3, 4), 1).w, "
                    "textureGatherOffset(tex, vec2(temp_0, temp_1), ivec2(5, 6), 1).w, "
                    "textureGatherOffset(tex, vec2(temp_0, temp_1), ivec2(7, 8), 1).w).xyzw"},
        TextureCase{"GatherOffsetsShadow", I::TextureSample, S::Texture2D | S::Shadow, {}, F::Gather | F::Offsets, 15,
                    "xyz12345678", T::FP32 | T::Vector4,
                    "vec4(textureGatherOffset(tex, vec2(temp_0, temp_1), temp_2, ivec2(1, 2)).w, "
                    "textureGatherOffset(tex, vec2(temp_0, temp_1), temp_2, ivec2(3, 4)).w, "
                    "textureGatherOffset(tex, vec2(temp_0, temp_1), temp_2, ivec2(5, 6)).w, "
                    "textureGatherOffset(tex, vec2(temp_0, temp_1), temp_2, ivec2(7, 8)).w).xyzw"},
        TextureCase{"Grad2D", I::TextureSample, S::Texture2D, {}, F::Derivatives, 15, "xyzwxy", T::FP32 | T::Vector4,
                    "textureGrad(tex, vec2(temp_0, temp_1), vec2(temp_2, temp_3), vec2(temp_0, temp_1)).xyzw"},
        TextureCase{"Bias2D", I::TextureSample, S::Texture2D, {}, F::LodBias, 15, "xyz", T::FP32 | T::Vector4,
                    "texture(tex, vec2(temp_0, temp_1), temp_2).xyzw"},
        // Without shadow-LOD support the level of a shadow array is dropped but
        // its source is still skipped: the offset keeps its sources.
        TextureCase{"ShadowArrayLevelDropped", I::TextureSample, S::Texture2D | S::Shadow | S::Array, {},
                    F::LodLevel | F::Offset, 1, "xyizw12", T::FP32,
                    "textureOffset(tex, vec4(temp_0, temp_1, float(temp_4), temp_2), ivec2(1, 2))", false},
        // Outside fragment shaders a bias is the level, printed at the
        // level's place, taken at the bias's place (after the offset).
        TextureCase{"BiasInVertex", I::TextureSample, S::Texture2D, {}, F::LodBias, 15, "xyz", T::FP32 | T::Vector4,
                    "textureLod(tex, vec2(temp_0, temp_1), temp_2).xyzw", true, ShaderStage::Vertex},
        TextureCase{"BiasOffsetInVertex", I::TextureSample, S::Texture2D, {}, F::LodBias | F::Offset, 15, "xy12z",
                    T::FP32 | T::Vector4, "textureLodOffset(tex, vec2(temp_0, temp_1), temp_2, ivec2(1, 2)).xyzw", true,
                    ShaderStage::Vertex},
        TextureCase{"ShadowArrayBiasInVertexDropped", I::TextureSample, S::Texture2D | S::Shadow | S::Array, {},
                    F::LodBias | F::Offset, 1, "xyiz12w", T::FP32,
                    "textureOffset(tex, vec4(temp_0, temp_1, float(temp_4), temp_2), ivec2(1, 2))", false,
                    ShaderStage::Vertex},
        // No fetch of a multisample texture takes an offset: it joins the
        // coordinates.
        TextureCase{"MultisampleOffset", I::TextureSample, S::Texture2D | S::Multisample, {}, F::IntCoords | F::Offset,
                    15, "ijk12", T::FP32 | T::Vector4,
                    "texelFetch(tex, ivec2(temp_4, temp_5) + ivec2(1, 2), temp_6).xyzw"},
        TextureCase{"MultisampleArrayOffset", I::TextureSample, S::Texture2D | S::Multisample | S::Array, {},
                    F::IntCoords | F::Offset, 15, "ijlk12", T::FP32 | T::Vector4,
                    "texelFetch(tex, ivec3(temp_4, temp_5, temp_7) + ivec3(ivec2(1, 2), 0), temp_6).xyzw"},
        TextureCase{"Multisample", I::TextureSample, S::Texture2D | S::Multisample, {}, F::IntCoords, 15, "ijk",
                    T::FP32 | T::Vector4, "texelFetch(tex, ivec2(temp_4, temp_5), temp_6).xyzw"},
        TextureCase{"QueryLevels", I::TextureQuerySize, S::Texture2D, {}, F::None, 3, "", T::S32,
                    "textureQueryLevels(tex)"},
        TextureCase{"QuerySize", I::TextureQuerySize, S::Texture2D, {}, F::None, 1, "i", T::S32,
                    "textureSize(tex, temp_4).g"},
        TextureCase{"QuerySizeBuffer", I::TextureQuerySize, S::TextureBuffer, {}, F::None, 0, "", T::S32,
                    "textureSize(tex).r"},
        TextureCase{"Lod", I::Lod, S::Texture2D, {}, F::None, 1, "xy", T::FP32,
                    "textureQueryLod(tex, vec2(temp_0, temp_1)).g"},
        TextureCase{"ImageLoad", I::ImageLoad, S::Texture2D, TextureFormat::R32G32B32A32Float, F::None, 5, "ij",
                    T::FP32 | T::Vector2, "imageLoad(img, ivec2(temp_4, temp_5)).xz"},
        TextureCase{"ImageStorePadded", I::ImageStore, S::Texture2D, TextureFormat::R32G32B32A32Uint, F::None, 0,
                    "ijkl", T::Void, "imageStore(img, ivec2(temp_4, temp_5), uvec4(uint(temp_6), uint(temp_7), 0u, 0u))"},
        TextureCase{"ImageStoreFloat", I::ImageStore, S::Texture1D | S::Array, TextureFormat::R32G32B32A32Float,
                    F::None, 0, "ijx", T::Void, "imageStore(img, ivec2(temp_4, temp_5), vec4(temp_0, 0.0, 0.0, 0.0))"},
        // The unsigned atomic's int() text is stored into an unsigned and a
        // float local alike.
        TextureCase{"AtomicAddUnsigned", I::ImageAtomic, S::Texture2D, TextureFormat::R32Uint, F::Add, 1, "ijk",
                    T::U32, "uint(int(imageAtomicAdd(img, ivec2(temp_4, temp_5), uint(temp_6))))"},
        TextureCase{"AtomicMaxUnsignedAsFloat", I::ImageAtomic, S::Texture2D, TextureFormat::R32Uint, F::Maximum, 1,
                    "ijk", T::FP32, "intBitsToFloat(int(imageAtomicMax(img, ivec2(temp_4, temp_5), uint(temp_6))))"},
        TextureCase{"AtomicDecrementSigned", I::ImageAtomic, S::Texture2D, TextureFormat::R32Sint, F::Decrement, 1,
                    "ij", T::S32, "imageAtomicAdd(img, ivec2(temp_4, temp_5), -1)"},
        TextureCase{"AtomicCompareSwap", I::ImageAtomic, S::Texture2D, TextureFormat::R32Uint, F::CAS, 1, "ijkl",
                    T::S32, "int(imageAtomicCompSwap(img, ivec2(temp_4, temp_5), uint(temp_6), uint(temp_7)))"},
        // Increments and decrements within a limit wrap through the image's
        // compare-and-swap helper; fragment shaders keep the plain add.
        TextureCase{"AtomicIncrementWraps", I::ImageAtomic, S::Texture2D, TextureFormat::R32Uint, F::Increment, 1,
                    "ijk", T::S32, "int(img_atomic_wrap(ivec2(temp_4, temp_5), uint(temp_6), true))", true,
                    ShaderStage::Vertex, TextureUsageFlags::ImageStore},
        TextureCase{"AtomicDecrementWrapsSigned", I::ImageAtomic, S::Texture2D, TextureFormat::R32Sint, F::Decrement,
                    1, "ijk", T::S32, "img_atomic_wrap(ivec2(temp_4, temp_5), temp_6, false)", true,
                    ShaderStage::Vertex, TextureUsageFlags::ImageStore},
        TextureCase{"AtomicIncrementInFragmentAdds", I::ImageAtomic, S::Texture2D, TextureFormat::R32Uint,
                    F::Increment, 1, "ijk", T::S32, "int(imageAtomicAdd(img, ivec2(temp_4, temp_5), 1u))", true,
                    ShaderStage::Fragment, TextureUsageFlags::ImageStore},
        // A formatless image that is only written says so; one that is read
        // does not.
        TextureCase{"ImageStoreFormatlessWriteonly", I::ImageStore, S::Texture2D, TextureFormat::Unknown, F::None, 0,
                    "ijx", T::FP32, "imageStore(img, ivec2(temp_4, temp_5), vec4(temp_0, 0.0, 0.0, 0.0))", true,
                    ShaderStage::Fragment, TextureUsageFlags::ImageStore, "writeonly image2D img"},
        TextureCase{"ImageLoadFormatless", I::ImageLoad, S::Texture2D, TextureFormat::Unknown, F::None, 1, "ij",
                    T::FP32, "imageLoad(img, ivec2(temp_4, temp_5)).x", true, ShaderStage::Fragment,
                    TextureUsageFlags::None, "image2D img"}),
    [](const testing::TestParamInfo<TextureCase>& row) { return std::string(row.param.Name); });

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl
