// The subgroup operations, barriers, fragment interlock and geometry outputs:
// the instructions they emit with their scopes and semantics, and the rule
// that keeps barriers out of divergent control flow on hosts that need it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "InstructionTestSupport.h"
#include "SpirvTestProgram.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {
namespace {

using IntermediateRepresentation::Instruction;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::HelperFunctionsMask;
using Testing::ModuleText;
using Testing::Op;
using Testing::Ops;
using Testing::GraphicsOptions;
using Testing::SpirvTestProgram;
using Strings = std::vector<std::string>;

// ---- Subgroup operations ----------------------------------------------------------------

class SubgroupTest : public ::testing::Test {
protected:
    // The three locals are shared operands: a test picks one by the type it needs, and each shows
    // as OpLoad once its value is read.
    SubgroupTest() : program(32, 1, 1) {
        predicate = program.Local(AggregateType::Bool);
        value = program.Local(AggregateType::S32);
        lane = program.Local(AggregateType::U32);
    }

    // Makes the operation part of the main body by assigning it to a fresh local. The type given
    // is that of the local, so it also decides what the result must be converted to.
    void Keep(AggregateType type, AstOperation* operation) {
        program.Assign(program.Body(), program.Local(type), operation);
    }

    SpirvTestProgram program;
    AstOperand* predicate;
    AstOperand* value;
    AstOperand* lane;
};

TEST_F(SubgroupTest, BallotExtractsTheIndexedWord) {
    AstOperation* ballot = program.Op(Instruction::Ballot, {predicate});
    // The ballot gives four 32-bit words, and Index picks the one to extract: 1 here, which
    // returns as the last operand of OpCompositeExtract.
    ballot->Index = 1;
    Keep(AggregateType::U32, ballot);
    ModuleText module = program.Generate();
    // The 3 is the SPIR-V Subgroup scope, passed as a constant id and rendered as its value.
    EXPECT_EQ(Op(module, "OpGroupNonUniformBallot"), "OpGroupNonUniformBallot vec4<uint32> 3 OpLoad");
    EXPECT_EQ(Op(module, "OpCompositeExtract"), "OpCompositeExtract uint32 OpGroupNonUniformBallot 1");
}

TEST_F(SubgroupTest, ABallotWordOutsideTheFourIsRejected) {
    AstOperation* ballot = program.Op(Instruction::Ballot, {predicate});
    // The words are numbered 0 to 3, so 4 is the first index out of range.
    ballot->Index = 4;
    Keep(AggregateType::U32, ballot);
    EXPECT_THROW(program.GenerateBytes(), Common::InvalidOperationException);
}

TEST_F(SubgroupTest, ShufflesMoveA32BitFloatBySubgroupScope) {
    Keep(AggregateType::FP32, program.Op(Instruction::Shuffle, {value, lane}));
    Keep(AggregateType::FP32, program.Op(Instruction::ShuffleXor, {value, program.Constant(1)}));
    ModuleText module = program.Generate();
    // The integer value travels as its bits.
    EXPECT_EQ(Op(module, "OpGroupNonUniformShuffle"), "OpGroupNonUniformShuffle float 3 OpBitcast OpLoad");
    // The mask is a constant and reads as its value, unlike the loaded lane above. The two opcodes
    // don't mix, because a line only matches when the opcode ends at a space or at the line's end.
    EXPECT_EQ(Op(module, "OpGroupNonUniformShuffleXor"), "OpGroupNonUniformShuffleXor float 3 OpBitcast 1");
    EXPECT_EQ(module.Count("OpCapability GroupNonUniformShuffleRelative"), 0);
}

TEST_F(SubgroupTest, RelativeShufflesDeclareTheirCapabilityOnce) {
    // ShuffleUp is used twice on purpose, so that two generators and a repeated one all ask for
    // the same capability.
    Keep(AggregateType::FP32, program.Op(Instruction::ShuffleUp, {value, lane}));
    Keep(AggregateType::FP32, program.Op(Instruction::ShuffleDown, {value, lane}));
    Keep(AggregateType::FP32, program.Op(Instruction::ShuffleUp, {value, lane}));
    ModuleText module = program.Generate();
    // Op would fail on two matching lines, so the pair is compared as a list.
    EXPECT_EQ(Ops(module, "OpGroupNonUniformShuffleUp"),
              (Strings(2, "OpGroupNonUniformShuffleUp float 3 OpBitcast OpLoad")));
    EXPECT_EQ(Op(module, "OpGroupNonUniformShuffleDown"), "OpGroupNonUniformShuffleDown float 3 OpBitcast OpLoad");
    EXPECT_EQ(module.Count("OpCapability GroupNonUniformShuffleRelative"), 1);
}

TEST_F(SubgroupTest, VotesCompareAPredicateAcrossTheSubgroup) {
    Keep(AggregateType::Bool, program.Op(Instruction::VoteAll, {predicate}));
    Keep(AggregateType::Bool, program.Op(Instruction::VoteAllEqual, {predicate}));
    // Uses the integer local where the votes above use the Bool one, to force the conversion to a
    // predicate.
    Keep(AggregateType::Bool, program.Op(Instruction::VoteAny, {value}));
    ModuleText module = program.Generate();
    EXPECT_EQ(Op(module, "OpGroupNonUniformAll"), "OpGroupNonUniformAll bool 3 OpLoad");
    EXPECT_EQ(Op(module, "OpGroupNonUniformAllEqual"), "OpGroupNonUniformAllEqual bool 3 OpLoad");
    // An integer predicate is true when it is not zero.
    EXPECT_EQ(Op(module, "OpGroupNonUniformAny"), "OpGroupNonUniformAny bool 3 OpINotEqual");
}

// ---- Barriers ---------------------------------------------------------------------------

enum class Place { TopOfMain, InIf, InLoop, AfterAReturn, InAnotherFunction };

// One placement of a barrier on one kind of host. Name becomes the test's suffix, so it must be
// unique and made of letters, digits or underscores; Barriers is how many control barriers must
// remain, 0 or 1.
struct BarrierCase {
    const char* Name;
    bool Divergence;
    Place Where;
    int Barriers;
};

class BarrierTest : public ::testing::TestWithParam<BarrierCase> {};

// Builds a program with a single barrier at the given place, then counts the control barriers left
// in the function that holds it.
TEST_P(BarrierTest, IsKeptWhereTheHostAllowsIt) {
    const BarrierCase& c = GetParam();
    SpirvTestProgram program(64, 1, 1);
    // Must be set before Generate, which decides from it whether a barrier stays.
    program.Host.SupportsShaderBarrierDivergence = c.Divergence;
    AstOperand* condition = program.Local(AggregateType::Bool);
    AstBlock* body = program.Body();
    switch (c.Where) {
    case Place::TopOfMain:
        program.Statement(body, Instruction::Barrier);
        break;
    case Place::InIf:
        program.Statement(program.Block(body, AstBlockType::If, condition), Instruction::Barrier);
        break;
    case Place::InLoop:
        program.Statement(program.Block(body, AstBlockType::DoWhile, condition), Instruction::Barrier);
        break;
    case Place::AfterAReturn:
        // The return is nested: the barrier after it is still top-level.
        program.Statement(program.Block(body, AstBlockType::If, condition), Instruction::Return);
        program.Statement(body, Instruction::Barrier);
        break;
    case Place::InAnotherFunction: {
        // Nothing calls this function, yet it is still generated, and its barrier sits at the top
        // level of its own body.
        StructuredIr::StructuredFunction& other = program.AddFunction(AggregateType::Void);
        program.Statement(other.MainBlock, Instruction::Barrier);
        break;
    }
    }
    ModuleText module = program.Generate();
    // The main function comes first in the module and the added one second. Searching main for the
    // latter would find nothing and let the dropped case pass without testing it.
    const int function = c.Where == Place::InAnotherFunction ? 1 : 0;
    // The parentheses build that many copies of the line, so 0 gives an empty list. Both scopes
    // are 2, Workgroup, and 264 is 256 + 8: workgroup memory with AcquireRelease.
    EXPECT_EQ(Ops(module, "OpControlBarrier", function), Strings(static_cast<std::size_t>(c.Barriers),
                                                                 "OpControlBarrier 2 2 264"));
}

// A host that allows divergence keeps the barrier in each place tried. Otherwise it stays only at
// the top of main with no return before it: after a conditional return some invocations may never
// arrive, so that barrier is dropped although it isn't nested.
INSTANTIATE_TEST_SUITE_P(
    Places, BarrierTest,
    ::testing::Values(BarrierCase{"DivergentHostInIf", true, Place::InIf, 1},
                      BarrierCase{"DivergentHostAfterAReturn", true, Place::AfterAReturn, 1},
                      BarrierCase{"DivergentHostInAnotherFunction", true, Place::InAnotherFunction, 1},
                      BarrierCase{"TopOfMain", false, Place::TopOfMain, 1},
                      BarrierCase{"InIf", false, Place::InIf, 0},
                      BarrierCase{"InLoop", false, Place::InLoop, 0},
                      BarrierCase{"AfterAReturn", false, Place::AfterAReturn, 0},
                      BarrierCase{"InAnotherFunction", false, Place::InAnotherFunction, 0}),
    [](const ::testing::TestParamInfo<BarrierCase>& testInfo) { return std::string(testInfo.param.Name); });

// The two barriers differ in scope alone. The semantics add up as 8 for AcquireRelease, 64 for
// uniform, 256 for workgroup, 1024 for atomic-counter and 2048 for image memory, which makes 3400.
TEST(BarrierGeneratorTest, MemoryBarriersOrderEveryKindOfMemoryAtTheirScope) {
    SpirvTestProgram program(1, 1, 1);
    program.Statement(program.Body(), Instruction::MemoryBarrier);
    program.Statement(program.Body(), Instruction::GroupMemoryBarrier);
    ModuleText module = program.Generate();
    // Device, then workgroup scope; AcquireRelease with uniform, workgroup,
    // atomic-counter and image memory.
    EXPECT_EQ(Ops(module, "OpMemoryBarrier"), (Strings{"OpMemoryBarrier 1 3400", "OpMemoryBarrier 2 3400"}));
}

// Workgroup scopes where the stage has them, else the wider device scope for
// memory and the invocation scope for a barrier's memory (a tessellation
// control shader's barrier waits for its patch and orders no memory).
struct StageScopeCase {
    const char* Name;
    ShaderStage Stage;
    // When false, no barrier is added to the program and ControlBarrier is left empty and unread.
    bool HasBarrier;
    std::string GroupMemoryBarrier;
    std::string ControlBarrier;
};

class StageScopeTest : public ::testing::TestWithParam<StageScopeCase> {};

TEST_P(StageScopeTest, AreOnesTheStageAllows) {
    const StageScopeCase& c = GetParam();
    // The same options go to each graphics stage; the compute program is built without them.
    GraphicsOptions options;
    options.State.TessellationPatchType = TessPatchType::Triangles;
    options.ThreadsPerInputPrimitive = 3;
    // Compute takes a workgroup size and the other stages take options, so the constructor is
    // chosen at run time and the program is held by pointer.
    std::unique_ptr<SpirvTestProgram> made = c.Stage == ShaderStage::Compute
                                                 ? std::make_unique<SpirvTestProgram>(64, 1, 1)
                                                 : std::make_unique<SpirvTestProgram>(c.Stage, options);
    SpirvTestProgram& program = *made;
    program.Statement(program.Body(), Instruction::GroupMemoryBarrier);
    if (c.HasBarrier) {
        program.Statement(program.Body(), Instruction::Barrier);
    }
    ModuleText module = program.Generate(); // spirv-val checks the scopes per stage
    EXPECT_EQ(Ops(module, "OpMemoryBarrier"), Strings{c.GroupMemoryBarrier});
    // For stages without a barrier, the empty list also proves that a group memory barrier brings
    // no control barrier with it.
    EXPECT_EQ(Ops(module, "OpControlBarrier"), c.HasBarrier ? Strings{c.ControlBarrier} : Strings{});
}

// Scope 1 is Device, 2 Workgroup and 4 Invocation. Compute keeps 2 throughout, while the others
// widen the memory barrier to 1. Tessellation control still waits at 2, but with memory scope 4
// and semantics 0.
INSTANTIATE_TEST_SUITE_P(
    Stages, StageScopeTest,
    ::testing::Values(
        StageScopeCase{"Compute", ShaderStage::Compute, true, "OpMemoryBarrier 2 3400", "OpControlBarrier 2 2 264"},
        StageScopeCase{"TessellationControl", ShaderStage::TessellationControl, true, "OpMemoryBarrier 1 3400",
                       "OpControlBarrier 2 4 0"},
        StageScopeCase{"Vertex", ShaderStage::Vertex, false, "OpMemoryBarrier 1 3400", ""},
        StageScopeCase{"Geometry", ShaderStage::Geometry, false, "OpMemoryBarrier 1 3400", ""},
        StageScopeCase{"Fragment", ShaderStage::Fragment, false, "OpMemoryBarrier 1 3400", ""}),
    [](const ::testing::TestParamInfo<StageScopeCase>& testInfo) { return std::string(testInfo.param.Name); });

// ---- Fragment interlock and geometry outputs ----------------------------------------------

TEST(InterlockGeneratorTest, BracketsTheCriticalSectionWhereTheHostSupportsIt) {
    // A new program for each run, so nothing generated for one host carries over to the other.
    for (bool supported : {true, false}) {
        SpirvTestProgram program(ShaderStage::Fragment);
        program.Host.SupportsFragmentShaderInterlock = supported;
        // Set in both runs, which leaves the host's support as the only difference between them.
        program.Info.HelperFunctionsMask = HelperFunctionsMask::FSI;
        program.Statement(program.Body(), Instruction::FSIBegin);
        program.Statement(program.Body(), Instruction::FSIEnd);
        ModuleText module = program.Generate();
        // Without support the two statements emit nothing at all, and only the closing return
        // remains.
        const Strings expected = supported ? Strings{"OpBeginInvocationInterlockEXT", "OpEndInvocationInterlockEXT", "OpReturn"}
                                           : Strings{"OpReturn"};
        // Whole opcodes are compared in order, so a swapped begin and end would fail; the streamed
        // flag tells which run did.
        EXPECT_EQ(Testing::BodyOpcodes(module), expected) << supported;
    }
}

TEST(GeometryGeneratorTest, EmitsVerticesAndEndsPrimitivesWithoutStreams) {
    Testing::GraphicsOptions options;
    // Set before the program is built, since the options are handed to its constructor.
    options.State.Topology = InputTopology::Triangles;
    SpirvTestProgram program(ShaderStage::Geometry, options);
    program.Statement(program.Body(), Instruction::EmitVertex);
    program.Statement(program.Body(), Instruction::EndPrimitive);
    ModuleText module = program.Generate();
    // The stream variants have opcodes of their own, so using one would fail here. OpReturn ends
    // the body although the test adds no return.
    EXPECT_EQ(Testing::BodyOpcodes(module), (Strings{"OpEmitVertex", "OpEndPrimitive", "OpReturn"}));
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
