/*
 * Checks the IR that an emitter context adds around a function's translated code: block labels,
 * the prologue from EmitStart, and the epilogue from PrepareForReturn and PrepareForVertexReturn.
 * Most tests fill an EmitterSetup, build an EmitterHarness from it, make one call and compare the
 * dump with exact text, so the order of operations counts as well as their content. The label
 * tests need only a context on a bare arena. The alpha-to-coverage test runs the emitted IR in an
 * interpreter instead, because there the pixels that survive matter and not the text.
 */
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"

#include <gtest/gtest.h>

#include "EmitterHarness.h"
#include "IrInterpreter.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::StorageKind;
using Testing::EmitterHarness;
using Testing::EmitterSetup;
using Testing::FloatBits;
using Testing::IrInterpreter;

// The result becomes part of the test's name, and GoogleTest accepts only unique names made of
// letters, digits and underscores, so a case's Name must keep to that.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.Name;
}

// Asking twice for an address returns the same record, not a copy, so a chain set through one
// reference is seen through the other. Asking creates the label but emits nothing; the mark comes
// when the block is entered.
TEST(EmitterContextLabels, OneRecordPerAddress) {
    Common::Arena arena;
    EmitterContext context(arena);
    EmitterContext::BlockLabel& first = context.EnsureBlockLabel(0x28);
    EmitterContext::BlockLabel& again = context.EnsureBlockLabel(0x28);
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(first.Label, again.Label);
    EXPECT_NE(context.EnsureBlockLabel(0x30).Label, first.Label);
    // The first reference is read again after a record for another address was added, so adding
    // records must not move existing ones.
    EXPECT_EQ(first.ChainValue, nullptr);
    EXPECT_TRUE(context.Operations.empty());
}

// The label is fetched before the block is entered, as a forward branch would do, and the mark
// must use that same operand.
TEST(EmitterContextLabels, EnteringABlockMarksItsLabel) {
    Common::Arena arena;
    EmitterContext context(arena);
    Operand* label = context.EnsureBlockLabel(0x10).Label;
    context.EnterBlock(0x10);
    ASSERT_EQ(context.Operations.size(), 1u);
    EXPECT_EQ(context.Operations[0]->Inst, IntermediateRepresentation::Instruction::MarkLabel);
    EXPECT_EQ(context.Operations[0]->Dest(), label);
}

// On entry the chained value a0 is compared with the target 2. If they differ, control goes to the
// label of the next address, 0x68, and if they are equal it falls through into the block. With a0
// = 2 the body at 0x48 runs; with a0 = 3 the branch to L1 is taken.
TEST(EmitterContextLabels, AChainedBlockTestsItsValueOnEntry) {
    Common::Arena arena;
    EmitterContext context(arena);
    EmitterContext::BlockLabel& chained = context.EnsureBlockLabel(0x48);
    chained.ChainValue = OperandHelper::Argument(arena, 0);
    chained.ChainNextAddress = 0x68;
    chained.ChainTarget = 2;
    context.EnterBlock(0x48);
    // This block has no chain value, so it emits just its mark. L1 shows that it is the label the
    // branch above already named.
    context.EnterBlock(0x68);
    EXPECT_EQ(IntermediateRepresentation::IrPrinter::PrintOperations(context.Operations),
              "MarkLabel L0\n"
              "%0 = CompareEqual a0, 2\n"
              "BranchIfFalse L1, %0\n"
              "MarkLabel L1\n");
}

// A context built from an arena alone has no translator context or resources behind it, so these
// calls must throw instead of going on without them.
TEST(EmitterContextBare, RefusesTheShaderPrologue) {
    Common::Arena arena;
    EmitterContext context(arena);
    EXPECT_THROW(context.EmitStart(), Common::InvalidOperationException);
    EXPECT_THROW(context.GpuAccessor(), Common::InvalidOperationException);
}

// The prologue of each kind of function.
struct StartCase {
    const char* Name;
    EmitterSetup Setup;
    const char* Expected;
};

// With vertex-as-compute, an invocation returns early when its global id x or y is not below the
// matching count in "vb_info". The vertex case then fetches an index at base plus x, adds the
// vertex offset and keeps the sum in memory 1, and keeps y plus the instance offset in memory 2.
class EmitStart : public ::testing::TestWithParam<StartCase> {};

// In the geometry case x counts primitives. For lines, primitive 3 reads entries 3 * 2 + 0 = 6 and
// 3 * 2 + 1 = 7 of "trb_data" into memory 1. Memories 2 and 3 are then set to zero; memory 3 is
// the counter that the geometry epilogue goes on from.
TEST_P(EmitStart, EmitsThePrologue) {
    EmitterHarness harness(GetParam().Setup);
    harness.Context.EmitStart();
    EXPECT_EQ(harness.Dump(), GetParam().Expected);
}

// This and the three helpers below take or build the setup by value and return it, so they can be
// nested inside a case without affecting another case.
EmitterSetup Stage(ShaderStage stage) {
    EmitterSetup setup;
    setup.Stage = stage;
    return setup;
}

EmitterSetup With(EmitterSetup setup, TranslationFlags flags) {
    setup.Flags = flags;
    return setup;
}

EmitterSetup NonMain(EmitterSetup setup) {
    setup.IsNonMain = true;
    return setup;
}

// The topology decides how many indices the geometry prologue fetches per primitive; the vertex
// cases keep the default.
EmitterSetup AsCompute(EmitterSetup setup, InputTopology topology = InputTopology::Points) {
    setup.VertexAsCompute = true;
    setup.GraphicsState.Topology = topology;
    return setup;
}

// Field 8 of constant buffer 0 is written to output 22, the point size. The other numbers that
// recur in these dumps are input 15 for the global id, output 10 for a fragment colour, 11 for the
// depth and 23 for the position.
constexpr const char* PointSizePrologue =
    "%0 = Load{ConstantBuffer} 0, 8\n"
    "Store{Output} 22, %0\n";

// "vb_info" is constant-buffer binding 1 with vertex-as-compute, "ib_data"
// texture binding 0 and "trb_data" binding 1 of set 2; the local memories
// are numbered in declaration order from 0 ("local_vertex_data" first).
INSTANTIATE_TEST_SUITE_P(
    Stages, EmitStart,
    ::testing::Values(
        StartCase{"Compute", Stage(ShaderStage::Compute), ""},
        StartCase{"Fragment", Stage(ShaderStage::Fragment), ""},
        StartCase{"Vertex", Stage(ShaderStage::Vertex), PointSizePrologue},
        StartCase{"VertexNonMain", NonMain(Stage(ShaderStage::Vertex)), PointSizePrologue},
        StartCase{"VertexA", With(Stage(ShaderStage::Vertex), TranslationFlags::VertexA), ""},
        StartCase{"VertexAsCompute", AsCompute(Stage(ShaderStage::Vertex)),
                  "%0 = Load{ConstantBuffer} 0, 8\n"
                  "Store{Output} 22, %0\n"
                  "%1 = Load{Input} 15, 0\n"
                  "%2 = Load{ConstantBuffer} 1, 0, 0\n"
                  "%3 = CompareGreaterOrEqualU32 %1, %2\n"
                  "BranchIfFalse L0, %3\n"
                  "Return\n"
                  "MarkLabel L0\n"
                  "%4 = Load{Input} 15, 1\n"
                  "%5 = Load{ConstantBuffer} 1, 0, 1\n"
                  "%6 = Load{ConstantBuffer} 1, 0, 2\n"
                  "%7 = Load{ConstantBuffer} 1, 0, 3\n"
                  "%8 = Load{ConstantBuffer} 1, 1, 3\n"
                  "%9 = CompareGreaterOrEqualU32 %4, %5\n"
                  "BranchIfFalse L1, %9\n"
                  "Return\n"
                  "MarkLabel L1\n"
                  "%10 = Add %8, %1\n"
                  "%11 = TextureSample{index 1, TextureBuffer, flags IntCoords, binding 2.0} %10\n"
                  "%12 = Add %6, %11\n"
                  "Store{LocalMemory} 1, %12\n"
                  "%13 = Add %7, %4\n"
                  "Store{LocalMemory} 2, %13\n"},
        StartCase{"GeometryAsCompute", AsCompute(Stage(ShaderStage::Geometry), InputTopology::Lines),
                  "%0 = Load{Input} 15, 0\n"
                  "%1 = Load{ConstantBuffer} 1, 1, 0\n"
                  "%2 = CompareGreaterOrEqualU32 %0, %1\n"
                  "BranchIfFalse L0, %2\n"
                  "Return\n"
                  "MarkLabel L0\n"
                  "%3 = Load{Input} 15, 1\n"
                  "%4 = Load{ConstantBuffer} 1, 0, 1\n"
                  "%5 = Load{ConstantBuffer} 1, 0, 2\n"
                  "%6 = Load{ConstantBuffer} 1, 0, 3\n"
                  "%7 = Load{ConstantBuffer} 1, 1, 3\n"
                  "%8 = CompareGreaterOrEqualU32 %3, %4\n"
                  "BranchIfFalse L1, %8\n"
                  "Return\n"
                  "MarkLabel L1\n"
                  "%9 = Multiply %0, 2\n"
                  "%10 = Add %9, 0\n"
                  "%11 = TextureSample{index 1, TextureBuffer, flags IntCoords, binding 2.1} %10\n"
                  "Store{LocalMemory} 1, 0, %11\n"
                  "%12 = Add %9, 1\n"
                  "%13 = TextureSample{index 1, TextureBuffer, flags IntCoords, binding 2.1} %12\n"
                  "Store{LocalMemory} 1, 1, %13\n"
                  "Store{LocalMemory} 2, 0\n"
                  "Store{LocalMemory} 3, 0\n"}),
    CaseName<StartCase>);

// The fragment epilogue.
struct FragmentCase {
    const char* Name;
    // Four bits per target, red in the lowest. 0x708 is bit 3, the alpha of target 0, and bits 8
    // to 10, the red, green and blue of target 2.
    int32_t OmapTargets;
    AlphaTestOp AlphaTest;
    // With mask 0xF the colours take R0 to R3 and R4 is left for the sample mask, so the depth is
    // read from R5.
    bool OmapDepth;
    // False is expected only where the alpha test never passes: the dump then ends in an
    // unconditional Discard and no colour is stored.
    bool ExpectedResult;
    const char* Expected;
};

class FragmentReturn : public ::testing::TestWithParam<FragmentCase> {};

TEST_P(FragmentReturn, StoresTheOutputs) {
    const FragmentCase& test = GetParam();
    EmitterSetup setup = Stage(ShaderStage::Fragment);
    setup.OmapTargets = test.OmapTargets;
    setup.OmapDepth = test.OmapDepth;
    setup.GraphicsState.AlphaTestCompare = test.AlphaTest;
    // 0.5 is the constant 0x3f000000 in the comparisons below.
    setup.GraphicsState.AlphaTestReference = 0.5f;
    EmitterHarness harness(setup);
    EXPECT_EQ(harness.Context.PrepareForReturn(), test.ExpectedResult);
    EXPECT_EQ(harness.Dump(), test.Expected);
}

// A comparison that holds branches over the Discard. With Greater, alpha 0.75 jumps to L0 and is
// stored, while 0.25 falls into the Discard. Always emits no comparison. The depth store comes
// before the test, so it appears even in the Never case. A target with no bits set takes no
// registers, which is why target 2 starts at R4 when target 1 is absent.
INSTANTIATE_TEST_SUITE_P(
    Targets, FragmentReturn,
    ::testing::Values(
        // Target 0 RGBA and target 1 R.
        FragmentCase{"TwoTargets", 0x1F, AlphaTestOp::Always, false, true,
                     "Store{Output} 10, 0, 0, R0\n"
                     "Store{Output} 10, 0, 1, R1\n"
                     "Store{Output} 10, 0, 2, R2\n"
                     "Store{Output} 10, 0, 3, R3\n"
                     "Store{Output} 10, 1, 0, R4\n"},
        // Target 0 alpha only, target 2 RGB: target 0 takes R0-R3 anyway.
        FragmentCase{"SparseTargets", 0x708, AlphaTestOp::Always, false, true,
                     "Store{Output} 10, 0, 3, R3\n"
                     "Store{Output} 10, 2, 0, R4\n"
                     "Store{Output} 10, 2, 1, R5\n"
                     "Store{Output} 10, 2, 2, R6\n"},
        // The depth follows the sample mask after the colour components.
        FragmentCase{"Depth", 0xF, AlphaTestOp::Always, true, true,
                     "Store{Output} 11, R5\n"
                     "Store{Output} 10, 0, 0, R0\n"
                     "Store{Output} 10, 0, 1, R1\n"
                     "Store{Output} 10, 0, 2, R2\n"
                     "Store{Output} 10, 0, 3, R3\n"},
        FragmentCase{"NeverWithDepth", 0xF, AlphaTestOp::Never, true, false,
                     "Store{Output} 11, R5\n"
                     "Discard\n"},
        FragmentCase{"Greater", 0x8, AlphaTestOp::Greater, false, true,
                     "%0 = CompareGreater.FP32 R3, 0x3f000000\n"
                     "BranchIfTrue L0, %0\n"
                     "Discard\n"
                     "MarkLabel L0\n"
                     "Store{Output} 10, 0, 3, R3\n"},
        FragmentCase{"LessOrEqual", 0x8, AlphaTestOp::LessOrEqual, false, true,
                     "%0 = CompareLessOrEqual.FP32 R3, 0x3f000000\n"
                     "BranchIfTrue L0, %0\n"
                     "Discard\n"
                     "MarkLabel L0\n"
                     "Store{Output} 10, 0, 3, R3\n"},
        // Without target 0's alpha there is nothing to test.
        FragmentCase{"GreaterWithoutAlpha", 0x7, AlphaTestOp::Greater, false, true,
                     "Store{Output} 10, 0, 0, R0\n"
                     "Store{Output} 10, 0, 1, R1\n"
                     "Store{Output} 10, 0, 2, R2\n"},
        // A comparison value outside the enumeration tests nothing.
        FragmentCase{"UnknownComparison", 0x8, static_cast<AlphaTestOp>(9), false, true,
                     "Store{Output} 10, 0, 3, R3\n"},
        FragmentCase{"ZeroComparison", 0x8, static_cast<AlphaTestOp>(0), false, true,
                     "Store{Output} 10, 0, 3, R3\n"}),
    CaseName<FragmentCase>);

// The same state in a main function would give a Discard and a false result. Here the check for a
// non-main function has to win over both the outputs and the alpha test.
TEST(EmitterContextReturn, NonMainFunctionsEmitNothing) {
    EmitterSetup setup = NonMain(Stage(ShaderStage::Fragment));
    setup.OmapTargets = 0xF;
    setup.GraphicsState.AlphaTestCompare = AlphaTestOp::Never;
    EmitterHarness harness(setup);
    EXPECT_TRUE(harness.Context.PrepareForReturn());
    EXPECT_TRUE(harness.Context.Operations.empty());
}

// Each coordinate becomes value * scale - 1, as 0xbf800000 is -1.0. A coordinate of 0 thus ends up
// at -1, and with a scale of 0.01 a coordinate of 200 ends up at 1. Only x and y are changed.
constexpr const char* ViewportFixup =
    "%0 = Load{Output} 23, 0\n"
    "%1 = Load{Output} 23, 1\n"
    "%2 = Load{ConstantBuffer} 0, 2, 0\n"
    "%3 = Load{ConstantBuffer} 0, 2, 1\n"
    "%4 = FusedMultiplyAdd.FP32 %0, %2, 0xbf800000\n"
    "Store{Output} 23, 0, %4\n"
    "%5 = FusedMultiplyAdd.FP32 %1, %3, 0xbf800000\n"
    "Store{Output} 23, 1, %5\n";

struct VertexCase {
    const char* Name;
    ShaderStage Stage;
    bool ViewportTransformDisable;
    TranslationFlags Flags;
    const char* Expected;
};

class VertexReturn : public ::testing::TestWithParam<VertexCase> {};

// Disabling the transform is not enough by itself: a VertexA function, a geometry shader and a
// tessellation control shader still add nothing on return. A geometry shader gets its fixup at
// each vertex emit instead, through PrepareForVertexReturn.
TEST_P(VertexReturn, FixesThePositionUpOnlyWithoutViewportTransform) {
    EmitterSetup setup = With(Stage(GetParam().Stage), GetParam().Flags);
    setup.GraphicsState.ViewportTransformDisable = GetParam().ViewportTransformDisable;
    EmitterHarness harness(setup);
    EXPECT_TRUE(harness.Context.PrepareForReturn());
    EXPECT_EQ(harness.Dump(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, VertexReturn,
    ::testing::Values(VertexCase{"Vertex", ShaderStage::Vertex, true, TranslationFlags::None, ViewportFixup},
                      VertexCase{"TessellationEvaluation", ShaderStage::TessellationEvaluation, true,
                                 TranslationFlags::None, ViewportFixup},
                      VertexCase{"Transformed", ShaderStage::Vertex, false, TranslationFlags::None, ""},
                      VertexCase{"VertexA", ShaderStage::Vertex, true, TranslationFlags::VertexA, ""},
                      VertexCase{"Geometry", ShaderStage::Geometry, true, TranslationFlags::None, ""},
                      VertexCase{"TessellationControl", ShaderStage::TessellationControl, true,
                                 TranslationFlags::None, ""}),
    CaseName<VertexCase>);

// The fixup overwrites the position output, so x and y are first copied to locals that the caller
// receives through the reference parameters. The copies come before the second pair of loads,
// which belongs to the fixup itself.
TEST(EmitterContextReturn, AVertexEmitKeepsTheOldPosition) {
    EmitterSetup setup = Stage(ShaderStage::Geometry);
    setup.GraphicsState.ViewportTransformDisable = true;
    EmitterHarness harness(setup);
    Operand* oldX = nullptr;
    Operand* oldY = nullptr;
    // Starts out non-null so that the null found afterwards proves the call cleared it; no depth
    // is saved for this setup.
    Operand* oldZ = OperandHelper::Constant(harness.Translator.Arena(), 1);
    harness.Context.PrepareForVertexReturn(oldX, oldY, oldZ);
    ASSERT_NE(oldX, nullptr);
    ASSERT_NE(oldY, nullptr);
    EXPECT_EQ(oldZ, nullptr);
    EXPECT_EQ(harness.Dump(),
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
              "Store{Output} 23, 1, %9\n");

    // The pointers still hold the operands from the first harness. With the transform enabled they
    // must be reset to null, so that a caller does not take old operands for saved positions.
    EmitterHarness transformed(Stage(ShaderStage::Geometry));
    transformed.Context.PrepareForVertexReturn(oldX, oldY, oldZ);
    EXPECT_EQ(oldX, nullptr);
    EXPECT_EQ(oldY, nullptr);
    EXPECT_TRUE(transformed.Context.Operations.empty());
}

// The record starts at (y * count + x) * 5, with the count taken from "vb_info". For count 10, x =
// 2 and y = 1 that is 12 * 5 = 60, so the vertex fills words 60 to 64. Each word is copied from
// the same position in local memory.
TEST(EmitterContextReturn, VertexAsComputeWritesTheOutputRecord) {
    EmitterHarness harness(AsCompute(Stage(ShaderStage::Vertex)));
    EXPECT_TRUE(harness.Context.PrepareForReturn());
    // Five words per vertex (position and point size) into "vertex_output"
    // (storage binding 0), from "local_vertex_data" (memory 0).
    EXPECT_EQ(harness.Dump(),
              "%0 = Load{ConstantBuffer} 1, 0, 0\n"
              "%1 = Load{Input} 15, 0\n"
              "%2 = Load{Input} 15, 1\n"
              "%3 = Multiply %2, %0\n"
              "%4 = Add %3, %1\n"
              "%5 = Multiply %4, 5\n"
              "%6 = Add %5, 0\n"
              "%7 = Load{LocalMemory} 0, 0\n"
              "Store{StorageBuffer} 0, 0, %6, %7\n"
              "%8 = Add %5, 1\n"
              "%9 = Load{LocalMemory} 0, 1\n"
              "Store{StorageBuffer} 0, 0, %8, %9\n"
              "%10 = Add %5, 2\n"
              "%11 = Load{LocalMemory} 0, 2\n"
              "Store{StorageBuffer} 0, 0, %10, %11\n"
              "%12 = Add %5, 3\n"
              "%13 = Load{LocalMemory} 0, 3\n"
              "Store{StorageBuffer} 0, 0, %12, %13\n"
              "%14 = Add %5, 4\n"
              "%15 = Load{LocalMemory} 0, 4\n"
              "Store{StorageBuffer} 0, 0, %14, %15\n");
}

// The loop runs from the current counter in memory 3 up to the stride and stores -1, the restart
// index, in each unused slot. The slot is (y * count + x) * stride * threads + z * stride +
// counter. With count 10, x = 1, y = 0, z = 1 and two threads, the range starts at three strides.
TEST(EmitterContextReturn, GeometryAsComputeFillsItsIndexRangeWithRestarts) {
    EmitterSetup setup = AsCompute(Stage(ShaderStage::Geometry), InputTopology::Triangles);
    setup.MaxOutputVertices = 3;
    // Two threads make the primitive factor differ from the thread factor; with one, both would
    // print the same number.
    setup.ThreadsPerInputPrimitive = 2;
    EmitterHarness harness(setup);
    EXPECT_TRUE(harness.Context.PrepareForReturn());
    // Taken from the definitions so that the expected text follows the stride they compute rather
    // than fixing a number here.
    const int32_t stride = harness.Translator.Definitions.GetGeometryOutputIndexBufferStridePerInstance();
    const std::string s = std::to_string(stride);
    const std::string s2 = std::to_string(stride * 2);
    EXPECT_EQ(harness.Dump(),
              "MarkLabel L0\n"
              "%0 = Load{LocalMemory} 3\n"
              "%1 = CompareGreaterOrEqualU32 %0, " + s + "\n"
              "BranchIfTrue L1, %1\n"
              "%2 = Load{Input} 15, 0\n"
              "%3 = Load{Input} 15, 1\n"
              "%4 = Load{Input} 15, 2\n"
              "%5 = Load{ConstantBuffer} 1, 0, 0\n"
              "%6 = Multiply %3, %5\n"
              "%7 = Add %6, %2\n"
              "%8 = Multiply %7, " + s2 + "\n"
              "%9 = Multiply %4, " + s + "\n"
              "%10 = Add %8, %9\n"
              "%11 = Add %10, %0\n"
              "Store{StorageBuffer} 2, 0, %11, -1\n"
              "%12 = Add %0, 1\n"
              "Store{LocalMemory} 3, %12\n"
              "Branch L0\n"
              "MarkLabel L1\n");
}

// The dither keeps the quad positions of the coverage level that alpha gives.
TEST(EmitterContextReturn, AlphaToCoverageDitherKeepsTheFractionOfAlpha) {
    EmitterSetup setup = Stage(ShaderStage::Fragment);
    // Includes target 0's alpha, which the dither reads from R3.
    setup.OmapTargets = 0xF;
    setup.GraphicsState.AlphaToCoverageEnable = true;
    setup.GraphicsState.AlphaToCoverageDitherEnable = true;
    EmitterHarness harness(setup);
    harness.Context.GenerateAlphaToCoverageDitherDiscard();

    // Runs the whole operation list for one pixel in a new interpreter, so no register or discard
    // state carries over from the pixel before. Alpha is placed in R3 as its bit pattern.
    auto kept = [&](float alpha, int32_t x, int32_t y) {
        IrInterpreter interpreter(harness.Context.Operations);
        interpreter.Registers[Decoders::Register(3, Decoders::RegisterType::Gpr).GetHashCode()] = FloatBits(alpha);
        interpreter.OnLoad = [&](StorageKind kind, std::span<const uint32_t> sources) {
            EXPECT_EQ(kind, StorageKind::Input);
            // The second source selects the coordinate, 0 for x. The added half puts the position
            // at the pixel centre, as a fragment coordinate has it.
            return FloatBits(static_cast<float>(sources[1] == 0 ? x : y) + 0.5f);
        };
        return !interpreter.Run().Discarded;
    };
    struct Case {
        float Alpha;
        bool Kept[4]; // quad positions 0 (x even, y even), 1 (x odd), 2 (y odd), 3 (both odd)
    };
    // The number of positions kept equals alpha * 4 rounded to the nearest integer, after limiting
    // alpha to 0 to 1: 0.3 gives 1.2 and keeps one, 0.7 gives 2.8 and keeps three. Positions join
    // in the order 0, 3, 1, 2, so a higher level keeps what a lower one kept.
    const Case cases[] = {
        {-1.0f, {false, false, false, false}}, {0.0f, {false, false, false, false}},
        {0.2f, {true, false, false, false}},   {0.3f, {true, false, false, false}},
        {0.4f, {true, false, false, true}},    {0.6f, {true, false, false, true}},    {0.7f, {true, true, false, true}},
        {0.9f, {true, true, true, true}},      {1.0f, {true, true, true, true}},
        {2.0f, {true, true, true, true}},
    };
    for (const Case& test : cases) {
        for (int32_t position = 0; position < 4; ++position) {
            // The bases 10 and 20 are even, so bit 0 of the position sets the parity of x and bit
            // 1 that of y. Position 3 is pixel (11, 21).
            EXPECT_EQ(kept(test.Alpha, 10 + (position & 1), 20 + (position >> 1)), test.Kept[position])
                << "alpha " << test.Alpha << ", quad position " << position;
        }
    }

    // Only with both switches and target 0's alpha.
    setup.GraphicsState.AlphaToCoverageDitherEnable = false;
    // A new harness starts with an empty operation list, so the check below concerns this call
    // alone.
    EmitterHarness noDither(setup);
    noDither.Context.GenerateAlphaToCoverageDitherDiscard();
    EXPECT_TRUE(noDither.Context.Operations.empty());
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation
