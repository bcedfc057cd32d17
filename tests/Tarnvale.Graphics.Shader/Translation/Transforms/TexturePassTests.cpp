/*
 * Builds short blocks of texture operations, runs TexturePass over them and compares the textual
 * dump with the expected one. Bindings are declared first, because their order decides both the
 * binding number and the scale index that end up in the output. Operations are then appended with
 * sources in a fixed positional order, and Run applies the pass, checks the links and returns the
 * dump. The groups cover render scale helpers, the gather bias, and offsets held in registers,
 * which become coordinate arithmetic. Host settings in accessor_ must be set before Run.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/TexturePass.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Tarnvale.Graphics.Shader/Translation/PassTestSupport.h" // test helper
#include "Tarnvale.Graphics.Shader/Translation/Transforms/TransformPasses.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::TextureFlags;
using IntermediateRepresentation::TextureOperation;
using Testing::IrBuilder;
using IoVariable = IrBuilder::IoVariable;

constexpr SamplerType Tex2D = SamplerType::Texture2D;

// Input and Texture append to the same block_, so call order is dump order. Several Input calls
// inside one braced list are safe to number, since C++ evaluates such a list from left to right;
// as plain function arguments their order would be unspecified.
class TexturePassTest : public Testing::PassContextTest {
protected:
    // A value the pass cannot see through.
    Operand* Input(int32_t component) { return ir_.LoadInput(block_, IoVariable::UserDefined, component); }

    // Declares the texture of a handle and returns its binding.
    int32_t Declare(int32_t handle, SamplerType type = Tex2D, int32_t arrayLength = 1) {
        // New handles are numbered by declaration order: the first texture prints as binding 0.1
        // and the second as 0.2. The lookup is made as a TextureSample whatever operation the test
        // appends later.
        return resources_
            .GetTextureOrImageBinding(Instruction::TextureSample, type, TextureFormat::Unknown, TextureFlags::None, -1,
                                      handle, arrayLength)
            .Binding;
    }

    // The meaning of index depends on the operation. For samples it is a mask of wanted
    // components, so 5 asks for components 0 and 2 and needs two destinations; for size queries it
    // is the dimension, with 0 for width and 1 for height.
    TextureOperation* Texture(Instruction inst, SamplerType type, TextureFlags flags, int32_t binding, int32_t index,
                              std::initializer_list<Operand*> dests, std::initializer_list<Operand*> sources) {
        TextureOperation* texture = TextureOperation::New(arena_, inst, type, TextureFormat::Unknown, flags, 0,
                                                          binding, index, dests, sources);
        IrBuilder::Append(block_, texture);
        return texture;
    }

    // Runs the pass through the driver's walk and checks the links.
    std::string Run(ShaderStage stage) {
        TransformPasses::RunPass<TexturePass>(Context(stage));
        // Checked here so that a test that calls Run twice has the links verified after both
        // passes.
        EXPECT_EQ(ir_.LinkErrors(), "");
        return ir_.Dump();
    }

    IrBuilder::BasicBlock* block_ = ir_.AddBlock();
};

// --- Render scale of texel fetches and size queries ---------------------------------

TEST_F(TexturePassTest, TexelFetchesOf2DTexturesGoThroughTheScaleHelper) {
    // Declared only to take scale index 0. The texture under test then gets index 1, which cannot
    // be mistaken for the function index 0 in the calls.
    Declare(9);
    const int32_t binding = Declare(4);
    Operand* x = Input(0);
    Operand* y = Input(1);
    Operand* r = ir_.Local();
    // The last source is the level of detail. It must reach the rewritten fetch as it is, because
    // the scale applies to coordinates alone.
    Texture(Instruction::TextureSample, Tex2D, TextureFlags::IntCoords | TextureFlags::LodLevel, binding, 1, {r},
            {x, y, ir_.Const(0)});
    ir_.EmitVoid(block_, Instruction::Return, {r});

    // Outside the fragment stage: (function, coordinate, scale index); the
    // texture is the second one declared.
    EXPECT_EQ(Run(ShaderStage::Vertex),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  %2 = Call 0, %0, 1\n"
              "  %3 = Call 0, %1, 1\n"
              "  %4 = TextureSample{index 1, Texture2D, flags IntCoords|LodLevel, binding 0.2} %2, %3, 0\n"
              "  Return %4\n");
    // Both coordinates go through one shared helper, so two calls still leave a single function.
    ASSERT_EQ(functions_.size(), 1u);
    EXPECT_EQ(functions_[0]->Name, "TexelFetchScale");
}

TEST_F(TexturePassTest, FragmentTexelFetchesAlsoPassTheAxis) {
    const int32_t binding = Declare(4);
    Operand* x = Input(0);
    Operand* y = Input(1);
    Operand* r = ir_.Local();
    Texture(Instruction::TextureSample, Tex2D, TextureFlags::IntCoords | TextureFlags::LodLevel, binding, 1, {r},
            {x, y, ir_.Const(0)});
    ir_.EmitVoid(block_, Instruction::Return, {r});

    // The arguments are function, coordinate, scale index and axis. With one texture declared the
    // scale index is 0 in both calls, and the last argument tells x (0) from y (1).
    EXPECT_EQ(Run(ShaderStage::Fragment),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  %2 = Call 0, %0, 0, 0\n"
              "  %3 = Call 0, %1, 0, 1\n"
              "  %4 = TextureSample{index 1, Texture2D, flags IntCoords|LodLevel, binding 0.1} %2, %3, 0\n"
              "  Return %4\n");
}

// An image's scale index follows the single textures.
TEST_F(TexturePassTest, ImageLoadsAreScaledAfterTheTextures) {
    // These two textures are never sampled; they take scale indices 0 and 1, which pushes the
    // image to 2.
    Declare(4);
    Declare(5);
    // Asking with ImageLoad and a concrete format declares an image instead of a texture. It still
    // continues the same binding numbers, hence 0.3 in the dump.
    const int32_t image = resources_
                              .GetTextureOrImageBinding(Instruction::ImageLoad, Tex2D, TextureFormat::R32Uint,
                                                        TextureFlags::None, -1, 6)
                              .Binding;
    Operand* x = Input(0);
    Operand* y = Input(1);
    Operand* r = ir_.Local();
    // No IntCoords flag is given, yet the coordinates are scaled: for an image load the operation
    // itself is enough.
    Texture(Instruction::ImageLoad, Tex2D, TextureFlags::None, image, 1, {r}, {x, y});
    ir_.EmitVoid(block_, Instruction::Return, {r});

    EXPECT_EQ(Run(ShaderStage::Compute),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  %2 = Call 0, %0, 2\n"
              "  %3 = Call 0, %1, 2\n"
              "  %4 = ImageLoad{index 1, Texture2D, binding 0.3} %2, %3\n"
              "  Return %4\n");
}

// One fetch that the scale helper must skip. The cases each differ from a scaled fetch of a single
// 2D texture in one respect: the type, the handle, the array length or the stage.
struct UnscaledFetch {
    const char* Name;
    ShaderStage Stage;
    SamplerType Type;
    TextureFlags Flags;
    // 1 means a single texture. Another length makes the test pass an array index as the first
    // source.
    int32_t ArrayLength;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const UnscaledFetch& c, std::ostream* os) { *os << c.Name; }

// Adds the parameter to the existing fixture, so Declare, Texture and Run work in the
// parameterized test as well.
class TexturePassUnscaled : public TexturePassTest, public ::testing::WithParamInterface<UnscaledFetch> {};

TEST_P(TexturePassUnscaled, LeavesTheFetchAsItIs) {
    const UnscaledFetch& c = GetParam();
    const int32_t binding = Declare(4, c.Type, c.ArrayLength);
    Operand* r = ir_.Local();
    // A bindless fetch starts with its handle and a fetch from an array of textures with its
    // index. Either one shifts the coordinates by one source, so Input(3) is put in front.
    const bool indexed = HasFlag(c.Flags, TextureFlags::Bindless) || c.ArrayLength != 1;
    if (indexed) {
        Texture(Instruction::TextureSample, c.Type, c.Flags | TextureFlags::IntCoords, binding, 1, {r},
                {Input(3), Input(0), Input(1), Input(2)});
    } else {
        Texture(Instruction::TextureSample, c.Type, c.Flags | TextureFlags::IntCoords, binding, 1, {r},
                {Input(0), Input(1), Input(2)});
    }
    ir_.EmitVoid(block_, Instruction::Return, {r});
    // Taken once the block is complete, so an inserted call or a changed operand shows up as a
    // difference.
    const std::string before = ir_.Dump();
    EXPECT_EQ(Run(c.Stage), before);
    // An unchanged dump would not reveal a helper that was requested but not called.
    EXPECT_TRUE(functions_.empty());
}

// The last two cases are plain single 2D textures, which the vertex stage would scale, so the
// stage alone rules them out. The lambda turns the case names into test name suffixes; GoogleTest
// requires these to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Fetches, TexturePassUnscaled,
    ::testing::Values(UnscaledFetch{"Texture3D", ShaderStage::Compute, SamplerType::Texture3D, TextureFlags::None, 1},
                      UnscaledFetch{"Bindless", ShaderStage::Compute, Tex2D, TextureFlags::Bindless, 1},
                      UnscaledFetch{"ArrayOfTextures", ShaderStage::Compute, Tex2D, TextureFlags::None, 4},
                      UnscaledFetch{"GeometryStage", ShaderStage::Geometry, Tex2D, TextureFlags::None, 1},
                      UnscaledFetch{"TessellationStage", ShaderStage::TessellationEvaluation, Tex2D,
                                    TextureFlags::None, 1}),
    [](const ::testing::TestParamInfo<UnscaledFetch>& param) { return std::string(param.param.Name); });

TEST_F(TexturePassTest, WidthAndHeightQueriesAreUnscaledForEveryUse) {
    const int32_t binding = Declare(4);
    Operand* width = ir_.Local();
    Operand* height = ir_.Local();
    Operand* depth = ir_.Local();
    Texture(Instruction::TextureQuerySize, Tex2D, TextureFlags::None, binding, 0, {width}, {ir_.Const(0)});
    Texture(Instruction::TextureQuerySize, Tex2D, TextureFlags::None, binding, 1, {height}, {ir_.Const(0)});
    // Dimension 2 is the control: its result must stay without a call between query and use.
    Texture(Instruction::TextureQuerySize, Tex2D, TextureFlags::None, binding, 2, {depth}, {ir_.Const(0)});
    // Using width twice checks that both uses move to the unscaled value; the dump must read Add
    // %1, %1 and not mix in %0.
    Operand* sum = ir_.Emit(block_, Instruction::Add, {width, width});
    ir_.EmitVoid(block_, Instruction::Return, {sum, height, depth});

    // The calls take function, queried size and scale index. The query results %0 and %2 keep one
    // use each, namely the helper call that unscales them.
    EXPECT_EQ(Run(ShaderStage::Fragment),
              "b0:\n"
              "  %0 = TextureQuerySize{Texture2D, binding 0.1} 0\n"
              "  %1 = Call 0, %0, 0\n"
              "  %2 = TextureQuerySize{index 1, Texture2D, binding 0.1} 0\n"
              "  %3 = Call 0, %2, 0\n"
              "  %4 = TextureQuerySize{index 2, Texture2D, binding 0.1} 0\n"
              "  %5 = Add %1, %1\n"
              "  Return %5, %3, %4\n");
    ASSERT_EQ(functions_.size(), 1u);
    EXPECT_EQ(functions_[0]->Name, "TextureSizeUnscale");
}

// --- Gather bias -----------------------------------------------------------------

TEST_F(TexturePassTest, GathersAreBiasedOnlyWhenTheHostAsks) {
    const int32_t binding = Declare(4);
    Operand* x = Input(0);
    Operand* y = Input(1);
    Operand* r = ir_.Local();
    // The trailing constant selects the component to gather. It is not a coordinate, so the bias
    // must pass it by.
    Texture(Instruction::TextureSample, Tex2D, TextureFlags::Gather, binding, 1, {r}, {x, y, ir_.Const(0)});
    ir_.EmitVoid(block_, Instruction::Return, {r});
    const std::string before = ir_.Dump();
    // Nothing has set a bias precision yet, so the block comes back unchanged and can serve again
    // for the biased run.
    EXPECT_EQ(Run(ShaderStage::Fragment), before);

    // 1 / (size * 2^9) on each coordinate: 512.0 is 0x44000000, 1.0 is
    // 0x3f800000.
    accessor_.GatherBiasPrecision = 8;
    // For a width of 256 the nudge on x is 1 / (256 * 512), about 0.0000076. The size is queried
    // at level 0 and converted first, because the query yields an integer. These inserted queries
    // get no unscale call, even in the fragment stage.
    EXPECT_EQ(Run(ShaderStage::Fragment),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  %2 = TextureQuerySize{Texture2D, flags Gather, binding 0.1} 0\n"
              "  %3 = ConvertS32ToFP32 %2\n"
              "  %4 = Multiply.FP32 %3, 0x44000000\n"
              "  %5 = Divide.FP32 0x3f800000, %4\n"
              "  %6 = Add.FP32 %0, %5\n"
              "  %7 = TextureQuerySize{index 1, Texture2D, flags Gather, binding 0.1} 0\n"
              "  %8 = ConvertS32ToFP32 %7\n"
              "  %9 = Multiply.FP32 %8, 0x44000000\n"
              "  %10 = Divide.FP32 0x3f800000, %9\n"
              "  %11 = Add.FP32 %1, %10\n"
              "  %12 = TextureSample{index 1, Texture2D, flags Gather, binding 0.1} %6, %11, 0\n"
              "  Return %12\n");
}

// A cube gather nudges two coordinates; a bindless one queries through its
// handle.
TEST_F(TexturePassTest, BindlessCubeGathersAreBiasedOnTwoCoordinates) {
    // No binding is declared: the texture is known only through this run-time value, and the dump
    // accordingly shows binding 0.0.
    Operand* handle = Input(3);
    Operand* x = Input(0);
    Operand* y = Input(1);
    Operand* z = Input(2);
    Operand* r = ir_.Local();
    Texture(Instruction::TextureSample, SamplerType::TextureCube, TextureFlags::Gather | TextureFlags::Bindless, 0, 1,
            {r}, {handle, x, y, z, ir_.Const(2)});
    ir_.EmitVoid(block_, Instruction::Return, {r});
    // A precision of 8 gave 2^9, so 31 asks for a shift by 32, whose low five bits are 0. The
    // nudge is then 1 / size, for example 1/64 on a face 64 texels wide.
    accessor_.GatherBiasPrecision = 31; // the shift wraps to 0: a factor of 1
    // The handle %0 leads the sources of both size queries, ahead of level 0. The third coordinate
    // %3 and the component 2 reach the gather untouched.
    EXPECT_EQ(Run(ShaderStage::Compute),
              "b0:\n"
              "  %0 = Load{Input} 37, 3\n"
              "  %1 = Load{Input} 37, 0\n"
              "  %2 = Load{Input} 37, 1\n"
              "  %3 = Load{Input} 37, 2\n"
              "  %4 = TextureQuerySize{TextureCube, flags Bindless|Gather, binding 0.0} %0, 0\n"
              "  %5 = ConvertS32ToFP32 %4\n"
              "  %6 = Multiply.FP32 %5, 0x3f800000\n"
              "  %7 = Divide.FP32 0x3f800000, %6\n"
              "  %8 = Add.FP32 %1, %7\n"
              "  %9 = TextureQuerySize{index 1, TextureCube, flags Bindless|Gather, binding 0.0} %0, 0\n"
              "  %10 = ConvertS32ToFP32 %9\n"
              "  %11 = Multiply.FP32 %10, 0x3f800000\n"
              "  %12 = Divide.FP32 0x3f800000, %11\n"
              "  %13 = Add.FP32 %2, %12\n"
              "  %14 = TextureSample{index 1, TextureCube, flags Bindless|Gather, binding 0.0} %0, %8, %13, %3, 2\n"
              "  Return %14\n");
}

// --- Offsets that are not constants -----------------------------------------------

TEST_F(TexturePassTest, ConstantOffsetsStay) {
    const int32_t binding = Declare(4);
    Operand* r = ir_.Local();
    // Both offsets are constants, so the operation may keep its Offset flag. A single register
    // among them is enough to have the constants rewritten too, as the next test shows.
    Texture(Instruction::TextureSample, Tex2D, TextureFlags::Offset, binding, 1, {r},
            {Input(0), Input(1), ir_.Const(-1), ir_.Const(2)});
    ir_.EmitVoid(block_, Instruction::Return, {r});
    const std::string before = ir_.Dump();
    EXPECT_EQ(Run(ShaderStage::Fragment), before);
}

// In a fragment shader the size is that of the level the host picks.
TEST_F(TexturePassTest, RegisterOffsetsOfAFragmentSampleBecomeCoordinateArithmetic) {
    const int32_t binding = Declare(4);
    Operand* x = Input(0);
    Operand* y = Input(1);
    Operand* offsetX = Input(2);
    Operand* r = ir_.Local();
    Operand* g = ir_.Local();
    // The sources are two coordinates, two offsets and then the bias. Mask 3 asks for two
    // components, so the rewritten sample has to keep both destinations.
    Texture(Instruction::TextureSample, Tex2D, TextureFlags::Offset | TextureFlags::LodBias, binding, 3, {r, g},
            {x, y, offsetX, ir_.Const(1), ir_.ConstF(0.5f)});
    ir_.EmitVoid(block_, Instruction::Return, {r, g});

    // The Lod result is converted to an integer level, the size of that level is queried per
    // dimension, and offset / size is added to the coordinate. With a level 128 texels wide, an
    // offset of 3 moves x by 3/128, about 0.023. The Offset flag and both offset sources
    // disappear, while the bias 0.5 (0x3f000000) stays as the last source.
    const std::string expected =
        "b0:\n"
        "  %0 = Load{Input} 37, 0\n"
        "  %1 = Load{Input} 37, 1\n"
        "  %2 = Load{Input} 37, 2\n"
        "  %3 = Lod{Texture2D, flags LodBias|Offset, binding 0.1} %0, %1\n"
        "  %4 = ConvertFP32ToS32 %3\n"
        "  %5 = TextureQuerySize{Texture2D, flags LodBias|Offset, binding 0.1} %4\n"
        "  %6 = ConvertFP32ToS32 %3\n"
        "  %7 = TextureQuerySize{index 1, Texture2D, flags LodBias|Offset, binding 0.1} %6\n"
        "  %8 = ConvertS32ToFP32 %2\n"
        "  %9 = ConvertS32ToFP32 %5\n"
        "  %10 = Divide.FP32 %8, %9\n"
        "  %11 = Add.FP32 %0, %10\n"
        "  %12 = ConvertS32ToFP32 1\n"
        "  %13 = ConvertS32ToFP32 %7\n"
        "  %14 = Divide.FP32 %12, %13\n"
        "  %15 = Add.FP32 %1, %14\n"
        "  %16, %17 = TextureSample{index 3, Texture2D, flags LodBias, binding 0.1} %11, %15, 0x3f000000\n"
        "  Return %16, %17\n";
    EXPECT_EQ(Run(ShaderStage::Fragment), expected);
}

// Elsewhere the size is that of level 0, unless the sample names its level.
TEST_F(TexturePassTest, RegisterOffsetsOutsideTheFragmentStageUseLevelZero) {
    const int32_t binding = Declare(4, SamplerType::Texture2D | SamplerType::Array);
    Operand* r = ir_.Local();
    // The third source is the array layer, which stands between the coordinates and the offsets.
    Texture(Instruction::TextureSample, Tex2D | SamplerType::Array, TextureFlags::Offset, binding, 1, {r},
            {Input(0), Input(1), Input(2), Input(3), ir_.Const(0)});
    ir_.EmitVoid(block_, Instruction::Return, {r});

    // Level 0 takes the same conversion step as a computed level would. The layer %2 goes into the
    // sample unchanged, since offsets move x and y alone. The constant offset 0 on y is not folded
    // away; it runs through the full divide and add.
    EXPECT_EQ(Run(ShaderStage::Compute),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  %2 = Load{Input} 37, 2\n"
              "  %3 = Load{Input} 37, 3\n"
              "  %4 = ConvertFP32ToS32 0\n"
              "  %5 = TextureQuerySize{Texture2D|Array, flags Offset, binding 0.1} %4\n"
              "  %6 = ConvertFP32ToS32 0\n"
              "  %7 = TextureQuerySize{index 1, Texture2D|Array, flags Offset, binding 0.1} %6\n"
              "  %8 = ConvertS32ToFP32 %3\n"
              "  %9 = ConvertS32ToFP32 %5\n"
              "  %10 = Divide.FP32 %8, %9\n"
              "  %11 = Add.FP32 %0, %10\n"
              "  %12 = ConvertS32ToFP32 0\n"
              "  %13 = ConvertS32ToFP32 %7\n"
              "  %14 = Divide.FP32 %12, %13\n"
              "  %15 = Add.FP32 %1, %14\n"
              "  %16 = TextureSample{index 1, Texture2D|Array, binding 0.1} %11, %15, %2\n"
              "  Return %16\n");
}

TEST_F(TexturePassTest, RegisterOffsetsOfAnExplicitLevelUseThatLevelsSize) {
    const int32_t binding = Declare(4);
    Operand* r = ir_.Local();
    // Loaded before the coordinates, so the level is %0 and the coordinates are %1 and %2 in the
    // dump.
    Operand* level = Input(2);
    // An explicit level stands before the offsets, whereas a bias stands after them. Reading one
    // layout as the other would take the level for an offset.
    Texture(Instruction::TextureSample, Tex2D, TextureFlags::Offset | TextureFlags::LodLevel, binding, 1, {r},
            {Input(0), Input(1), level, Input(3), ir_.Const(0)});
    ir_.EmitVoid(block_, Instruction::Return, {r});

    // No Lod query appears although this is a fragment shader: the given level %0 feeds both size
    // queries and is still the last source of the sample.
    EXPECT_EQ(Run(ShaderStage::Fragment),
              "b0:\n"
              "  %0 = Load{Input} 37, 2\n"
              "  %1 = Load{Input} 37, 0\n"
              "  %2 = Load{Input} 37, 1\n"
              "  %3 = Load{Input} 37, 3\n"
              "  %4 = ConvertFP32ToS32 %0\n"
              "  %5 = TextureQuerySize{Texture2D, flags LodLevel|Offset, binding 0.1} %4\n"
              "  %6 = ConvertFP32ToS32 %0\n"
              "  %7 = TextureQuerySize{index 1, Texture2D, flags LodLevel|Offset, binding 0.1} %6\n"
              "  %8 = ConvertS32ToFP32 %3\n"
              "  %9 = ConvertS32ToFP32 %5\n"
              "  %10 = Divide.FP32 %8, %9\n"
              "  %11 = Add.FP32 %1, %10\n"
              "  %12 = ConvertS32ToFP32 0\n"
              "  %13 = ConvertS32ToFP32 %7\n"
              "  %14 = Divide.FP32 %12, %13\n"
              "  %15 = Add.FP32 %2, %14\n"
              "  %16 = TextureSample{index 1, Texture2D, flags LodLevel, binding 0.1} %11, %15, %0\n"
              "  Return %16\n");
}

// A texel fetch adds the offsets to its integer coordinates; the sample
// index of a multisample fetch stands before them.
TEST_F(TexturePassTest, RegisterOffsetsOfAFetchAreAddedToTheCoordinates) {
    const int32_t binding = Declare(4, SamplerType::Texture3D);
    Operand* r = ir_.Local();
    // The sources are three coordinates, the level, then three offsets. The middle offset is a
    // constant between two registers, so the pass has to handle a mix.
    Texture(Instruction::TextureSample, SamplerType::Texture3D, TextureFlags::IntCoords | TextureFlags::LodLevel |
                TextureFlags::Offset, binding, 1, {r},
            {Input(0), Input(1), Input(2), ir_.Const(0), Input(3), ir_.Const(1), Input(4)});
    ir_.EmitVoid(block_, Instruction::Return, {r});

    // Fetch coordinates already count texels, so offsets are added as integers with no size query
    // or division: x = 10 with an offset of 3 becomes 13. The level 0 keeps its place after the
    // coordinates.
    const std::string expected =
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  %2 = Load{Input} 37, 2\n"
              "  %3 = Load{Input} 37, 3\n"
              "  %4 = Load{Input} 37, 4\n"
              "  %5 = Add %0, %3\n"
              "  %6 = Add %1, 1\n"
              "  %7 = Add %2, %4\n"
              "  %8 = TextureSample{index 1, Texture3D, flags IntCoords|LodLevel, binding 0.1} %5, %6, %7, 0\n"
              "  Return %8\n";
    EXPECT_EQ(Run(ShaderStage::Geometry), expected);
    // Nothing is left for a second run.
    EXPECT_EQ(Run(ShaderStage::Geometry), expected);
}

TEST_F(TexturePassTest, MultisampleFetchKeepsItsSampleIndexBeforeTheOffsets) {
    const int32_t binding = Declare(4, Tex2D | SamplerType::Multisample);
    Operand* r = ir_.Local();
    Operand* sample = Input(2);
    // Sources three to five are the sample index and the two offsets, so the offsets start one
    // place later than in a fetch without a sample index.
    Texture(Instruction::TextureSample, Tex2D | SamplerType::Multisample, TextureFlags::IntCoords | TextureFlags::Offset,
            binding, 1, {r}, {Input(0), Input(1), sample, Input(3), ir_.Const(0)});
    ir_.EmitVoid(block_, Instruction::Return, {r});

    // The geometry stage leaves 2D fetches unscaled, so the offset additions are the only change.
    // The sample index %0 is passed on without an addition, and the constant offset 0 still
    // produces one.
    EXPECT_EQ(Run(ShaderStage::Geometry),
              "b0:\n"
              "  %0 = Load{Input} 37, 2\n"
              "  %1 = Load{Input} 37, 0\n"
              "  %2 = Load{Input} 37, 1\n"
              "  %3 = Load{Input} 37, 3\n"
              "  %4 = Add %1, %3\n"
              "  %5 = Add %2, 0\n"
              "  %6 = TextureSample{index 1, Texture2D|Multisample, flags IntCoords, binding 0.1} %4, %5, %0\n"
              "  Return %6\n");
}

// Four register offsets on a gather: one gather per wanted component, each
// offset by its own set and returning its w, each into its own
// destination. With a gather bias, every gather is biased exactly once: the
// walk goes on after all of them.
TEST_F(TexturePassTest, FourRegisterOffsetsBecomeOneGatherPerComponentBiasedOnce) {
    // Has to be set before Run; it brings the bias and the offset rewrite together on one gather.
    accessor_.GatherBiasPrecision = 8;
    const int32_t binding = Declare(4);
    Operand* x = Input(0);
    Operand* y = Input(1);
    Operand* o0 = Input(2);
    Operand* c0 = ir_.Local();
    Operand* c2 = ir_.Local();
    // Mask 5 has bits 0 and 2 set, which gives the destinations c0 and c2. After the coordinates
    // come four offset pairs, (o0, 10), (20, 21), (30, 31) and (40, 41), and then the component 3.
    // Only o0 is a register, but the whole operation is rewritten.
    Texture(Instruction::TextureSample, Tex2D, TextureFlags::Gather | TextureFlags::Offsets, binding, 5, {c0, c2},
            {x, y, o0, ir_.Const(10), ir_.Const(20), ir_.Const(21), ir_.Const(30), ir_.Const(31), ir_.Const(40),
             ir_.Const(41), ir_.Const(3)});
    ir_.EmitVoid(block_, Instruction::Return, {c0, c2});

    // Both new gathers build on the biased coordinates %7 and %12, so neither repeats the bias.
    // Index 8 is bit 3, the w component. Pairs (20, 21) and (40, 41) belong to components the mask
    // leaves out and must not appear. The return order shows that c0 still comes from the first
    // pair, although its gather is placed last.
    EXPECT_EQ(Run(ShaderStage::Fragment),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  %2 = Load{Input} 37, 2\n"
              // The bias, once per coordinate.
              "  %3 = TextureQuerySize{Texture2D, flags Gather|Offsets, binding 0.1} 0\n"
              "  %4 = ConvertS32ToFP32 %3\n"
              "  %5 = Multiply.FP32 %4, 0x44000000\n"
              "  %6 = Divide.FP32 0x3f800000, %5\n"
              "  %7 = Add.FP32 %0, %6\n"
              "  %8 = TextureQuerySize{index 1, Texture2D, flags Gather|Offsets, binding 0.1} 0\n"
              "  %9 = ConvertS32ToFP32 %8\n"
              "  %10 = Multiply.FP32 %9, 0x44000000\n"
              "  %11 = Divide.FP32 0x3f800000, %10\n"
              "  %12 = Add.FP32 %1, %11\n"
              // The sizes of level 0.
              "  %13 = TextureQuerySize{Texture2D, flags Gather|Offsets, binding 0.1} 0\n"
              "  %14 = TextureQuerySize{index 1, Texture2D, flags Gather|Offsets, binding 0.1} 0\n"
              // Component 0 with offsets (o0, 10).
              "  %15 = ConvertS32ToFP32 %2\n"
              "  %16 = ConvertS32ToFP32 %13\n"
              "  %17 = Divide.FP32 %15, %16\n"
              "  %18 = Add.FP32 %7, %17\n"
              "  %19 = ConvertS32ToFP32 10\n"
              "  %20 = ConvertS32ToFP32 %14\n"
              "  %21 = Divide.FP32 %19, %20\n"
              "  %22 = Add.FP32 %12, %21\n"
              // Component 2 with offsets (30, 31), built second and placed
              // before the first.
              "  %23 = ConvertS32ToFP32 30\n"
              "  %24 = ConvertS32ToFP32 %13\n"
              "  %25 = Divide.FP32 %23, %24\n"
              "  %26 = Add.FP32 %7, %25\n"
              "  %27 = ConvertS32ToFP32 31\n"
              "  %28 = ConvertS32ToFP32 %14\n"
              "  %29 = Divide.FP32 %27, %28\n"
              "  %30 = Add.FP32 %12, %29\n"
              "  %31 = TextureSample{index 8, Texture2D, flags Gather, binding 0.1} %26, %30, 3\n"
              "  %32 = TextureSample{index 8, Texture2D, flags Gather, binding 0.1} %18, %22, 3\n"
              "  Return %32, %31\n");
}

// A depth-compare gather takes only the first offset of each coordinate.
TEST_F(TexturePassTest, FourRegisterOffsetsOnADepthGatherUseTheFirstSet) {
    const int32_t binding = Declare(4, Tex2D | SamplerType::Shadow);
    Operand* r = ir_.Local();
    // The third source is the compare value, and the eight offsets follow it. There is no trailing
    // component here, unlike the gather of a color texture.
    Texture(Instruction::TextureSample, Tex2D | SamplerType::Shadow, TextureFlags::Gather | TextureFlags::Offsets,
            binding, 15, {r}, {Input(0), Input(1), Input(2), Input(3), ir_.Const(1), ir_.Const(2), ir_.Const(3),
                                ir_.Const(4), ir_.Const(5), ir_.Const(6), ir_.Const(7)});
    ir_.EmitVoid(block_, Instruction::Return, {r});

    // The first pair is (%3, 1), so x moves by %3 / width and y by 1 / height. The constants 2 to
    // 7 vanish, the compare value %2 stays last, and mask 15 with its single destination is kept
    // instead of being split into several gathers.
    EXPECT_EQ(Run(ShaderStage::Compute),
              "b0:\n"
              "  %0 = Load{Input} 37, 0\n"
              "  %1 = Load{Input} 37, 1\n"
              "  %2 = Load{Input} 37, 2\n"
              "  %3 = Load{Input} 37, 3\n"
              "  %4 = TextureQuerySize{Texture2D|Shadow, flags Gather|Offsets, binding 0.1} 0\n"
              "  %5 = TextureQuerySize{index 1, Texture2D|Shadow, flags Gather|Offsets, binding 0.1} 0\n"
              "  %6 = ConvertS32ToFP32 %3\n"
              "  %7 = ConvertS32ToFP32 %4\n"
              "  %8 = Divide.FP32 %6, %7\n"
              "  %9 = Add.FP32 %0, %8\n"
              "  %10 = ConvertS32ToFP32 1\n"
              "  %11 = ConvertS32ToFP32 %5\n"
              "  %12 = Divide.FP32 %10, %11\n"
              "  %13 = Add.FP32 %1, %12\n"
              "  %14 = TextureSample{index 15, Texture2D|Shadow, flags Gather, binding 0.1} %9, %13, %2\n"
              "  Return %14\n");
}

TEST_F(TexturePassTest, ASampleWithTooFewSourcesIsRefused) {
    const int32_t binding = Declare(4);
    Operand* r = ir_.Local();
    // A 2D sample with offsets needs two coordinates and two offsets, four sources in all. Three
    // are given, so the y offset is absent.
    Texture(Instruction::TextureSample, Tex2D, TextureFlags::Offset, binding, 1, {r}, {Input(0), Input(1), Input(2)});
    // The pass must throw on the short source list instead of reading beyond it. What the block
    // looks like afterwards is not checked.
    EXPECT_THROW(TransformPasses::RunPass<TexturePass>(Context(ShaderStage::Compute)),
                 Common::InvalidOperationException);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
