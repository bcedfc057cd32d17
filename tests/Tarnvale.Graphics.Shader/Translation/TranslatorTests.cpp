/*
 * Tests the translator on shaders assembled from text, stage by stage: decoding, emission and full
 * translation. The decoding tests look at the definitions, sizes and functions found by
 * DecodeShader. The emission tests swap most instruction emitters for one that prints the
 * instruction's name, so a dump shows what the translator itself adds: labels, guard branches, the
 * prologue and default outputs. The translation tests keep the real emitters and go on to SPIR-V,
 * which is validated, or to GLSL text. Decoding always comes first, and changes to the decoded
 * program or its attribute usage must be made before the step that reads them.
 */
#include "Tarnvale.Graphics.Shader/Translation/Translator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmitterHarness.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstTable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IrPrinter.h"
#include "Tarnvale.Graphics.Shader/Translation/AttributeUsage.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "support/Maxwell/GraphicsHeader.h"
#include "support/Maxwell/MaxwellAssembler.h"
#include "support/TestSupport.h"

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

namespace Asm = TestSupport::Maxwell;
using Decoders::InstName;
using IntermediateRepresentation::CommentNode;
using IntermediateRepresentation::IrPrinter;

// The Compute flag makes DecodeShader treat the first byte as code instead of as a graphics
// header.
constexpr TranslationOptions ComputeOptions(TranslationFlags extra = TranslationFlags::None) {
    return TranslationOptions(TargetLanguage::Spirv, TargetApi::Vulkan, TranslationFlags::Compute | extra);
}

// Without the Compute flag the program must begin with a graphics header, which also supplies the
// stage.
constexpr TranslationOptions GraphicsOptions(TranslationFlags extra = TranslationFlags::None) {
    return TranslationOptions(TargetLanguage::Spirv, TargetApi::Vulkan, extra);
}

// Stands in for an emitter that is not built yet: names the instruction.
void StandIn(EmitterContext& context) {
    // The node lives in the context's arena. The name comes from CurrentOp, so the line shows both
    // which instruction was being emitted and where in the order its emitter was called.
    context.Add(CommentNode::New(context.Arena(), "emit " + Decoders::ToString(context.CurrentOp.Name)));
}

// Gives every decoded instruction the stand-in emitter, except those the
// translator leaves untranslated (their emitters are real).
void UseStandIns(const Decoders::DecodedProgram& program) {
    for (Decoders::DecodedFunction* function : program) {
        for (Decoders::Block* block : function->Blocks()) {
            // Taken by reference, since the emitter has to be replaced in the decoded block
            // itself.
            for (Decoders::InstOp& op : block->Ops) {
                // A null emitter marks a word that did not decode. It stays null so that the
                // translator still takes its path for invalid instructions.
                if (op.Emitter != nullptr && op.Name != InstName::Prmt && op.Name != InstName::Ide) {
                    op.Emitter = StandIn;
                }
            }
        }
    }
}

// Decodes and emits a shader; the operations of each function are dumped.
class Emission {
public:
    // Decoding fills Context, and only then are there instructions whose emitter can be replaced.
    // A test may still edit Context between construction and Emit.
    Emission(Asm::FakeGpuAccessor& accessor, TranslationOptions options)
        : Context(Translator::DecodeShader(0, accessor, options)) {
        UseStandIns(Context.Program);
    }

    // Returns one dump per emitted function, in the order of their ids, so index 0 is the entry
    // function. EmitShader also writes InitializationOperations through its last argument.
    std::vector<std::string> Emit(bool initializeOutputs = false) {
        ResourceManager& resources = Context.CreateResourceManager(false);
        std::vector<Translator::FunctionOperations> functions = Translator::EmitShader(
            Context, resources, Context.Program, false, initializeOutputs, InitializationOperations);
        std::vector<std::string> dumps;
        for (Translator::FunctionOperations operations : functions) {
            dumps.push_back(IrPrinter::PrintOperations(operations));
        }
        return dumps;
    }

    TranslatorContext Context;
    // Stays -1 until Emit has run; afterwards it counts the operations placed before the main
    // function's own code.
    int32_t InitializationOperations = -1;
};

TEST(TranslatorDecode, ComputeShadersHaveNoHeader) {
    // Maxwell code has a scheduling word before every three instructions. The words at 0x00 and
    // 0x20 are such words, so the three moves sit at 0x08, 0x10 and 0x18 and Exit at 0x28.
    Asm::FakeGpuAccessor accessor(Asm::Assemble("MovI R0, 1\nMovI R1, 2\nMovI R2, 3\nExit"));
    accessor.LocalSizeX = 64;
    accessor.LocalSizeY = 2;
    accessor.LocalSizeZ = 3;
    TranslatorContext context = Translator::DecodeShader(0, accessor, ComputeOptions());
    EXPECT_EQ(context.Definitions.Stage, ShaderStage::Compute);
    EXPECT_EQ(context.Definitions.ComputeLocalSizeX, 64);
    EXPECT_EQ(context.Definitions.ComputeLocalSizeY, 2);
    EXPECT_EQ(context.Definitions.ComputeLocalSizeZ, 3);
    EXPECT_EQ(context.LocalMemorySize, 4096);
    // Exit at 0x28 ends the only block.
    EXPECT_EQ(context.Size, 0x30);
    EXPECT_EQ(context.Address, 0u);
    EXPECT_EQ(context.TargetLanguage, TargetLanguage::Spirv);
    EXPECT_EQ(context.Flags, TranslationFlags::Compute);
    EXPECT_EQ(context.AssumedInputIoUsage, IoUsage(FeatureFlags::None, 0, 0xFFFFFFFFu));
    ASSERT_NE(context.Program.EntryFunction, nullptr);
    EXPECT_EQ(context.Program.EntryFunction->Address, 0u);
}

TEST(TranslatorDecode, GraphicsShadersReadTheirHeaderFirst) {
    Asm::GraphicsHeaderOptions header;
    header.Stage = ShaderStage::Fragment;
    header.OmapTarget = 0x1F;
    header.OmapDepth = true;
    header.ShaderLocalMemoryLowSize = 0x100;
    header.ShaderLocalMemoryHighSize = 0x20;
    header.ShaderLocalMemoryCrsSize = 0x400;
    // One block: 0x00-0x40 after the header.
    Asm::FakeGpuAccessor accessor(header, Asm::Assemble("MovI R0, 1\nMovI R1, 2\nMovI R2, 3\nMovI R3, 4\n"
                                                        "MovI R4, 5\nExit"));
    // Set before decoding, because the definitions take their graphics state from the accessor
    // during DecodeShader.
    accessor.GraphicsState.AlphaTestCompare = AlphaTestOp::Greater;
    TranslatorContext context = Translator::DecodeShader(0, accessor, GraphicsOptions());
    EXPECT_EQ(context.Definitions.Stage, ShaderStage::Fragment);
    EXPECT_EQ(context.Definitions.OmapTargets, 0x1F);
    EXPECT_TRUE(context.Definitions.OmapDepth);
    EXPECT_TRUE(context.Definitions.ScaledAttributesAsFloat);
    EXPECT_FALSE(context.Definitions.TransformFeedbackEnabled);
    EXPECT_EQ(context.Definitions.GraphicsState.AlphaTestCompare, AlphaTestOp::Greater);
    // The call stack part of the header counts at a thirty-second of its size: 256 + 32 + 1024 /
    // 32 = 320 bytes.
    EXPECT_EQ(context.LocalMemorySize, 0x100 + 0x20 + 0x400 / 32);
    // The size includes the header: 0x50 bytes of header and 0x40 bytes of code.
    EXPECT_EQ(context.Size, 0x90);
    // Block addresses count from the end of the header.
    EXPECT_EQ(context.Program.EntryFunction->Blocks().front()->StartAddress, 0u);
}

TEST(TranslatorDecode, PassthroughOnlyForGeometryShaders) {
    for (ShaderStage stage : {ShaderStage::Geometry, ShaderStage::Vertex}) {
        Asm::GraphicsHeaderOptions header;
        header.Stage = stage;
        // The bit is set in both headers, so the vertex case shows that it is ignored outside
        // geometry shaders.
        header.GpPassthrough = true;
        Asm::FakeGpuAccessor accessor(header, Asm::Assemble("Exit"));
        TranslatorContext context = Translator::DecodeShader(0, accessor, GraphicsOptions());
        EXPECT_EQ(context.Definitions.GpPassthrough, stage == ShaderStage::Geometry);
    }
}

TEST(TranslatorDecode, AShortHeaderFails) {
    Asm::FakeGpuAccessor accessor(std::vector<uint8_t>(40, 0));
    // A graphics header takes 0x50 = 80 bytes and there are just 40, so reading it runs off the
    // end.
    EXPECT_THROW(Translator::DecodeShader(0, accessor, GraphicsOptions()), Common::IndexOutOfRangeException);
    // A compute decode reads no header. Here the start address 48 already lies behind the 40
    // bytes, which gives a different exception type.
    EXPECT_THROW(Translator::DecodeShader(48, accessor, ComputeOptions()), Common::ArgumentOutOfRangeException);
}

TEST(TranslatorDecode, TransformFeedbackIsRefusedRatherThanLost) {
    // The translator learns of transform feedback from a virtual query, so a derived accessor can
    // switch it on. The refusal comes from DecodeShader, before anything is emitted.
    class FeedbackAccessor : public Asm::FakeGpuAccessor {
    public:
        using FakeGpuAccessor::FakeGpuAccessor;
        bool QueryTransformFeedbackEnabled() override { return true; }
    };
    FeedbackAccessor accessor(Asm::GraphicsHeaderOptions{}, Asm::Assemble("Exit"));
    EXPECT_THROW(Translator::DecodeShader(0, accessor, GraphicsOptions()), Common::NotImplementedException);
}

// The branch tests the opposite of the guard, since it jumps over the instruction: @P0 gives
// BranchIfFalse and @!P1 gives BranchIfTrue. Label L0 belongs to the block, so the skip labels
// start at L1. An instruction guarded by !PT vanishes with its wrapper, and one without a guard
// gets no branch.
TEST(TranslatorEmit, PredicatedInstructionsAreWrappedUnlessTheyHandleTheirGuard) {
    Asm::FakeGpuAccessor accessor(Asm::Assemble(R"(
        @P0  IaddR R1, R2, R3
        @!P1 IaddR R1, R2, R3
        @!PT IaddR R1, R2, R3
             IaddR R1, R2, R3
        @P0  Ide
        @!PT Ide
        @P2  PrmtR R1, R2, R3, R4
             Exit
    )"));
    Emission emission(accessor, ComputeOptions());
    std::vector<std::string> functions = emission.Emit();
    ASSERT_EQ(functions.size(), 1u);
    EXPECT_EQ(functions[0],
              "MarkLabel L0\n"
              "BranchIfFalse L1, P0\n"
              "// emit Iadd\n"
              "MarkLabel L1\n"
              "BranchIfTrue L2, P1\n"
              "// emit Iadd\n"
              "MarkLabel L2\n"
              // The negated PT never runs.
              "// emit Iadd\n"
              // IDE runs without its guard, so it is neither wrapped nor skipped.
              // An untranslated PRMT leaves nothing inside its wrapper.
              "BranchIfFalse L3, P2\n"
              "MarkLabel L3\n"
              "// emit Exit\n");
    // Ide is reported twice, once even under !PT, because its guard is not looked at. The messages
    // come in program order.
    EXPECT_EQ(accessor.Messages, (std::vector<std::string>{"Shader instruction Ide is not implemented.",
                                                           "Shader instruction Ide is not implemented.",
                                                           "Shader instruction Prmt is not implemented."}));
}

TEST(TranslatorEmit, AGuardedLastInstructionSkipsToTheNextBlock) {
    // The branch splits the code into three blocks with labels L0 to L2. The guarded Iadd is the
    // last instruction of the middle block, so what its skip must reach is the start of the block
    // that follows.
    Asm::FakeGpuAccessor accessor(Asm::Assemble(R"(
        @P0 Bra skip
        @P1 IaddR R1, R2, R3
    skip:
            Exit
    )"));
    Emission emission(accessor, ComputeOptions());
    // L2 must be marked just once. Were the skip to mark its own label here as it does in
    // mid-block, the label would appear twice.
    EXPECT_EQ(emission.Emit()[0],
              "MarkLabel L0\n"
              // A guarded BRA is not wrapped: its emitter tests the guard.
              "// emit Bra\n"
              "MarkLabel L1\n"
              // The skip goes to the label of the block at skip, which its
              // own entry marks.
              "BranchIfFalse L2, P1\n"
              "// emit Iadd\n"
              "MarkLabel L2\n"
              "// emit Exit\n");
}

// A pop of the synchronisation stack tests its guard itself only while it
// has a single place to return to.
TEST(TranslatorEmit, GuardedPopsWithSeveralMergeTargetsAreWrapped) {
    for (int32_t targets : {1, 2}) {
        Testing::EmitterHarness harness(Testing::EmitterSetup{});
        Common::Arena& arena = harness.Translator.Arena();
        // The block is built by hand, not decoded, so that the number of merge targets can be
        // chosen freely.
        auto* block = arena.New<Decoders::Block>(arena, 0x40);
        // The address 0x48 goes both to the assembler and to the table lookup, and must agree with
        // the block, which spans 0x40 to 0x50 with its scheduling word first.
        Decoders::InstOp sync = Decoders::InstTable::GetOp(0x48, Asm::AssembleInstruction("@P1 Sync", 0x48));
        ASSERT_EQ(sync.Name, InstName::Sync);
        sync.Emitter = StandIn;
        block->Ops.push_back(sync);
        block->EndAddress = 0x50;
        for (int32_t i = 0; i < targets; ++i) {
            // Targets are keyed by address, so they need distinct ones: 0x8 for the first and 0x10
            // for the second.
            block->MergeTargets.Add(0x8 + 8 * static_cast<uint64_t>(i), Decoders::SyncTarget{nullptr, i});
        }
        // EmitOps is called directly here, so the current block has to be set by hand for code
        // that looks up the merge targets through the context.
        harness.Context.CurrentBlock = block;
        Translator::EmitOps(harness.Context, *block);
        // No block label is marked on this direct path, which is why the skip label is L0 here.
        EXPECT_EQ(harness.Dump(), targets == 1 ? "// emit Sync\n"
                                               : "BranchIfFalse L0, P1\n"
                                                 "// emit Sync\n"
                                                 "MarkLabel L0\n")
            << targets;
    }
}

TEST(TranslatorEmit, DebugCommentsNameEveryInstruction) {
    // The first slot of the opcode table that no row owns.
    uint32_t emptySlot = 0;
    // Walks up from slot 0, so the test needs no fixed invalid opcode and keeps working when rows
    // are added to the table.
    while (Asm::SlotOwner(emptySlot) != nullptr) {
        ++emptySlot;
    }
    // The opcode slot fills the top 14 bits, from bit 50 upwards, and the guard predicate starts
    // at bit 16.
    const uint64_t invalid = uint64_t{emptySlot} << 50 | uint64_t{3} << 16; // guarded by P3
    Asm::Program program = Asm::Assemble("IaddR R1, R2, R3\nIadd3R R4, R5, R6, R7\n.word " +
                                         std::to_string(invalid) + "\nExit");
    // Word 0 is the scheduling word and word 1 the Iadd, so word 2 is the Iadd3 at byte address
    // 0x10.
    const uint64_t iadd3 = program.Words[2];
    Asm::FakeGpuAccessor accessor(program);
    Emission emission(accessor, ComputeOptions(TranslationFlags::DebugMode));
    char iadd3Word[32];
    // Sixteen upper-case hex digits with leading zeros, the form in which the comments print a
    // word. The cast fits the argument to %llX on platforms where uint64_t is another type.
    std::snprintf(iadd3Word, sizeof iadd3Word, "%016llX", static_cast<unsigned long long>(iadd3));
    char invalidWord[32];
    std::snprintf(invalidWord, sizeof invalidWord, "%016llX", static_cast<unsigned long long>(invalid));
    const std::string dump = emission.Emit()[0];
    EXPECT_NE(dump.find("// 0x000010: 0x" + std::string(iadd3Word) + " Iadd3\n"), std::string::npos) << dump;
    // The invalid word has no name and emits nothing, but its guard is still wrapped, leaving a
    // branch straight to the label after it.
    EXPECT_NE(dump.find("// 0x000018: 0x" + std::string(invalidWord) +
                        " ???\n"
                        "BranchIfFalse L1, P3\n"
                        "MarkLabel L1\n"),
              std::string::npos)
        << dump;
    EXPECT_EQ(accessor.Messages,
              (std::vector<std::string>{"Invalid instruction at 0x000018 (0x" + std::string(invalidWord) + ")."}));

    // A second accessor keeps the message of the first run out of the last check.
    Asm::FakeGpuAccessor quiet(program);
    Emission withoutComments(quiet, ComputeOptions());
    EXPECT_EQ(withoutComments.Emit()[0].find("// 0x"), std::string::npos);
    // Without DebugMode the same invalid word is passed over without a message, not just without a
    // comment.
    EXPECT_TRUE(quiet.Messages.empty());
}

TEST(TranslatorEmit, FunctionsAreNumberedByAddress) {
    // The calls are in another order than the functions, so ids given in call order would fail:
    // second is called first but must get id 2.
    Asm::Program program = Asm::Assemble(R"(
            Cal second
            Cal first
            Cal third
            Exit
    first:  Ret
    second: Ret
    third:  Ret
    )");
    Asm::FakeGpuAccessor accessor(program);
    Emission emission(accessor, ComputeOptions());
    // A function the emission must leave out.
    emission.Context.Program.GetFunctionByAddress(program.Address("third"))->Type =
        Decoders::DecodedFunctionType::Unused;
    std::vector<std::string> functions = emission.Emit();
    ASSERT_EQ(functions.size(), 3u);
    // Read after Emit, when the list holds the three numbered functions. The unused one keeps the
    // id -1 checked further down.
    const auto& byId = *emission.Context.Program.FunctionsById;
    EXPECT_EQ(byId[0]->Address, 0u);
    EXPECT_EQ(byId[1]->Address, program.Address("first"));
    EXPECT_EQ(byId[2]->Address, program.Address("second"));
    for (int32_t id = 0; id < 3; ++id) {
        EXPECT_EQ(byId[static_cast<size_t>(id)]->Id, id);
    }
    EXPECT_EQ(emission.Context.Program.GetFunctionByAddress(program.Address("third"))->Id, -1);
    // Label numbers start again at L0 in each function.
    EXPECT_EQ(functions[1], "MarkLabel L0\n// emit Ret\n");
}

TEST(TranslatorEmit, EveryFunctionGetsThePrologueAndOnlyTheMainOneTheOutputs) {
    Asm::GraphicsHeaderOptions header;
    header.Stage = ShaderStage::Vertex;
    Asm::FakeGpuAccessor accessor(header, Asm::Assemble("Cal callee\nExit\ncallee: Ret"));
    Emission emission(accessor, GraphicsOptions());
    // Bit 2 marks user attribute 2 as used, which leads to the four stores to 37, 2 in the
    // expected text.
    emission.Context.Program.AttributeUsage->UsedOutputAttributes = 1u << 2;
    std::vector<std::string> functions = emission.Emit(/*initializeOutputs=*/true);
    ASSERT_EQ(functions.size(), 2u);
    // The load from the constant buffer and the store to 22 are the part both functions get. The
    // default values follow in the main function alone; giving them to the callee as well would
    // overwrite outputs already written by its caller. 0x3f800000 is 1.0, so each vector starts as
    // (0, 0, 0, 1).
    EXPECT_EQ(functions[0],
              "%0 = Load{ConstantBuffer} 0, 8\n"
              "Store{Output} 22, %0\n"
              "Store{Output} 23, 0, 0\n"
              "Store{Output} 23, 1, 0\n"
              "Store{Output} 23, 2, 0\n"
              "Store{Output} 23, 3, 0x3f800000\n"
              "Store{Output} 37, 2, 0, 0\n"
              "Store{Output} 37, 2, 1, 0\n"
              "Store{Output} 37, 2, 2, 0\n"
              "Store{Output} 37, 2, 3, 0x3f800000\n"
              "MarkLabel L0\n"
              "// emit Cal\n"
              "MarkLabel L1\n"
              "// emit Exit\n");
    // One load and nine stores stand before the first label: one to 22, four to 23 and four to 37.
    EXPECT_EQ(emission.InitializationOperations, 10);
    EXPECT_EQ(functions[1],
              "%0 = Load{ConstantBuffer} 0, 8\n"
              "Store{Output} 22, %0\n"
              "MarkLabel L0\n"
              "// emit Ret\n");
}

// The initial output values by stage.
struct InitializationCase {
    // Becomes part of the test's name through CaseName, so it must be unique and made of letters
    // and digits.
    const char* Name;
    ShaderStage Stage;
    // One bit per location: 0x80000001 stands for locations 0 and 31.
    uint32_t UsedOutputAttributes;
    // Any set bit initialises all eight distances, as the vertex case with mask 0x4 shows.
    uint8_t ClipDistanceMask;
    bool DualSourceBlend;
    // Decides the operand order in a control shader: the location comes before the vertex index
    // when false and after it when true.
    bool OutputsIndexed;
    // The exact dump, with an empty string where the stage must store nothing.
    const char* Expected;
};

class OutputsInitialization : public ::testing::TestWithParam<InitializationCase> {};

TEST_P(OutputsInitialization, GivesUnwrittenOutputsTheirDefaults) {
    const InitializationCase& test = GetParam();
    Testing::EmitterSetup setup;
    setup.Stage = test.Stage;
    Testing::EmitterHarness harness(setup);
    // These fields can be changed after the harness is built because EmitOutputsInitialization
    // reads them when it is called.
    harness.Accessor.GraphicsState.DualSourceBlendEnable = test.DualSourceBlend;
    harness.Translator.Definitions.OutputsIndexed = test.OutputsIndexed;
    harness.Context.Program.ClipDistanceMask = test.ClipDistanceMask;
    AttributeUsage usage(harness.Translator.Arena(), harness.Accessor);
    usage.UsedOutputAttributes = test.UsedOutputAttributes;
    // Calls this one step alone, so the dump has neither prologue nor labels.
    Translator::EmitOutputsInitialization(harness.Context, usage, harness.Accessor, test.Stage);
    EXPECT_EQ(harness.Dump(), test.Expected);
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    // GoogleTest calls this to name each instance by its case instead of by a bare index.
    return param.param.Name;
}

// The compute row sets attributes, a clip mask and dual source blending and still expects no
// store. The second colour of dual source blending starts as four zeros, unlike attributes, whose
// last component is 1.0. The control rows load input 18 afresh for each component and differ in
// where it goes: "37, 0, %0, 0" has the location first, "37, %0, 0, 0" the vertex first.
INSTANTIATE_TEST_SUITE_P(
    Stages, OutputsInitialization,
    ::testing::Values(
        InitializationCase{"Compute", ShaderStage::Compute, 1, 1, true, false, ""},
        InitializationCase{"FragmentWithoutDualSource", ShaderStage::Fragment, 1, 0, false, false, ""},
        InitializationCase{"FragmentDualSource", ShaderStage::Fragment, 1, 0, true, false,
                           "Store{Output} 10, 1, 0, 0\n"
                           "Store{Output} 10, 1, 1, 0\n"
                           "Store{Output} 10, 1, 2, 0\n"
                           "Store{Output} 10, 1, 3, 0\n"},
        InitializationCase{"VertexClipDistances", ShaderStage::Vertex, 0, 0x4, false, false,
                           "Store{Output} 23, 0, 0\n"
                           "Store{Output} 23, 1, 0\n"
                           "Store{Output} 23, 2, 0\n"
                           "Store{Output} 23, 3, 0x3f800000\n"
                           "Store{Output} 5, 0, 0\n"
                           "Store{Output} 5, 1, 0\n"
                           "Store{Output} 5, 2, 0\n"
                           "Store{Output} 5, 3, 0\n"
                           "Store{Output} 5, 4, 0\n"
                           "Store{Output} 5, 5, 0\n"
                           "Store{Output} 5, 6, 0\n"
                           "Store{Output} 5, 7, 0\n"},
        // Attributes in ascending order, one variable per location.
        InitializationCase{"GeometryAttributes", ShaderStage::Geometry, 0x80000001u, 0, false, false,
                           "Store{Output} 37, 0, 0, 0\n"
                           "Store{Output} 37, 0, 1, 0\n"
                           "Store{Output} 37, 0, 2, 0\n"
                           "Store{Output} 37, 0, 3, 0x3f800000\n"
                           "Store{Output} 37, 31, 0, 0\n"
                           "Store{Output} 37, 31, 1, 0\n"
                           "Store{Output} 37, 31, 2, 0\n"
                           "Store{Output} 37, 31, 3, 0x3f800000\n"},
        // Indexed outputs are one array of all locations, stored to as the
        // indexed stores do: the location, then the component.
        InitializationCase{"EvaluationIndexed", ShaderStage::TessellationEvaluation, 0x2, 0, false, true,
                           "Store{Output} 37, 1, 0, 0\n"
                           "Store{Output} 37, 1, 1, 0\n"
                           "Store{Output} 37, 1, 2, 0\n"
                           "Store{Output} 37, 1, 3, 0x3f800000\n"},
        // Per-vertex outputs of a control shader are indexed by the invocation.
        InitializationCase{"ControlPerLocation", ShaderStage::TessellationControl, 0x1, 0, false, false,
                           "%0 = Load{Input} 18\n"
                           "Store{Output} 37, 0, %0, 0, 0\n"
                           "%1 = Load{Input} 18\n"
                           "Store{Output} 37, 0, %1, 1, 0\n"
                           "%2 = Load{Input} 18\n"
                           "Store{Output} 37, 0, %2, 2, 0\n"
                           "%3 = Load{Input} 18\n"
                           "Store{Output} 37, 0, %3, 3, 0x3f800000\n"},
        InitializationCase{"ControlIndexed", ShaderStage::TessellationControl, 0x1, 0, false, true,
                           "%0 = Load{Input} 18\n"
                           "Store{Output} 37, %0, 0, 0, 0\n"
                           "%1 = Load{Input} 18\n"
                           "Store{Output} 37, %1, 0, 1, 0\n"
                           "%2 = Load{Input} 18\n"
                           "Store{Output} 37, %2, 0, 2, 0\n"
                           "%3 = Load{Input} 18\n"
                           "Store{Output} 37, %3, 0, 3, 0x3f800000\n"}),
    CaseName<InitializationCase>);

TEST(TranslatorEmit, PerPatchOutputsHaveNoVertexIndex) {
    Testing::EmitterSetup setup;
    setup.Stage = ShaderStage::TessellationControl;
    Testing::EmitterHarness harness(setup);
    // Component 3 was chosen because its default is 1.0 instead of 0. With perPatch set, neither a
    // load of input 18 nor an extra index may appear, even though the stage is a control shader.
    Translator::InitializeOutputComponent(harness.Context, 5, 3, /*perPatch=*/true);
    EXPECT_EQ(harness.Dump(), "Store{OutputPerPatch} 37, 5, 3, 0x3f800000\n");
}

// The whole road: emission, graphs, SSA, passes, structuring and SPIR-V.
TEST(TranslatorTranslate, ProducesAValidModule) {
    // Runs with the real emitters, as no Emission object replaces them. Prmt has no translation,
    // so this also shows that such an instruction is reported without spoiling the module.
    Asm::FakeGpuAccessor accessor(Asm::Assemble("PrmtR R1, R2, R3, R4\nExit"));
    TranslatorContext context = Translator::DecodeShader(0, accessor, ComputeOptions());
    ShaderProgram program = context.Translate(/*vertexAsCompute=*/false);
    // Asserted because the value is dereferenced below. Either BinaryCode or Code is filled,
    // depending on the target language.
    ASSERT_TRUE(program.BinaryCode.has_value());
    EXPECT_FALSE(program.Code.has_value());
    EXPECT_EQ(program.Language, TargetLanguage::Spirv);
    // The validator's findings come back as text, so an empty string means that the module is
    // valid.
    EXPECT_EQ(TestSupport::ValidateSpirv(std::span<const uint8_t>(*program.BinaryCode)), "");
    EXPECT_EQ(program.Info.Stage, ShaderStage::Compute);
    EXPECT_EQ(program.Info.GeometryVerticesPerPrimitive, 1);
    // The untranslated instruction was reported during emission.
    EXPECT_EQ(accessor.Messages, (std::vector<std::string>{"Shader instruction Prmt is not implemented."}));
}

// Neither code generator can express recursion: a subroutine that calls
// itself, or two that call each other, fail the job for both languages.
TEST(TranslatorTranslate, RecursiveCallsAreRefused) {
    // In the first source helper calls itself; in the second the cycle goes from first to second
    // and back, which a check for direct self-calls would miss.
    const char* const sources[] = {
        "Cal helper\nExit\nhelper:\nIaddI R1, R1, 5\nCal helper\nRet",
        "Cal first\nExit\nfirst:\nCal second\nRet\nsecond:\nCal first\nRet",
    };
    for (const char* source : sources) {
        for (TargetLanguage language : {TargetLanguage::Spirv, TargetLanguage::Glsl}) {
            SCOPED_TRACE(source);
            Asm::FakeGpuAccessor accessor(Asm::Assemble(source));
            TranslationOptions options = ComputeOptions();
            options.TargetLanguage = language;
            // Decoding stays outside the try block: recursion must decode normally and be refused
            // by Translate.
            TranslatorContext context = Translator::DecodeShader(0, accessor, options);
            try {
                context.Translate(/*vertexAsCompute=*/false);
                // ADD_FAILURE does not leave the test, so the remaining sources and languages are
                // still tried.
                ADD_FAILURE() << "no error";
            } catch (const Common::InvalidOperationException& error) {
                EXPECT_NE(error.Message().find("calls itself, directly or through other functions; recursion "
                                               "cannot be translated."),
                          std::string::npos)
                    << error.Message();
            }
        }
    }
}

// GLSL for either API: text only, the entry printed last as main.
TEST(TranslatorTranslate, ProducesGlslText) {
    for (TargetApi api : {TargetApi::OpenGL, TargetApi::Vulkan}) {
        Asm::FakeGpuAccessor accessor(Asm::Assemble("Exit"));
        TranslationOptions options = ComputeOptions();
        options.TargetLanguage = TargetLanguage::Glsl;
        options.TargetApi = api;
        TranslatorContext context = Translator::DecodeShader(0, accessor, options);
        ShaderProgram program = context.Translate(/*vertexAsCompute=*/false);
        ASSERT_TRUE(program.Code.has_value());
        EXPECT_FALSE(program.BinaryCode.has_value());
        EXPECT_EQ(program.Language, TargetLanguage::Glsl);
        // The GLSL version depends on the API, and lines end in CR LF on every platform, so both
        // are part of the comparison.
        EXPECT_TRUE(program.Code->starts_with(api == TargetApi::Vulkan ? "#version 460 core\r\n"
                                                                       : "#version 450 core\r\n"));
        EXPECT_TRUE(program.Code->ends_with("void main()\r\n{\r\n    return;\r\n}\r\n")) << *program.Code;
    }
}

// Outputs stored through a register index are one array of all locations;
// the defaults every unwritten output gets at the start index it the same way.
TEST(TranslatorTranslate, IndexedOutputsMakeValidModulesInEveryStageThatHasThem) {
    for (ShaderStage stage : {ShaderStage::Vertex, ShaderStage::TessellationControl,
                              ShaderStage::TessellationEvaluation, ShaderStage::Geometry}) {
        // One header serves all four stages. The thread count matters to the control shader, the
        // topology and vertex count to the geometry shader.
        Asm::GraphicsHeaderOptions header;
        header.Stage = stage;
        header.ThreadsPerInputPrimitive = 3;
        header.OutputTopology = 7;
        header.MaxOutputVertexCount = 3;
        // The address 0x84 comes from R0 and not from the immediate, which makes the store an
        // indexed one. It is the start of user attribute 0 at 0x80 plus 4 bytes, its second
        // component.
        Asm::FakeGpuAccessor accessor(header, Asm::Assemble("Mov32i R0, 0x84\n"
                                                            "Mov32i R5, 1.0\n"
                                                            "Ast R5, R0, RZ Imm11=0 Size=0\n"
                                                            "Exit"));
        TranslatorContext context = Translator::DecodeShader(0, accessor, GraphicsOptions());
        // Makes sure that the shader takes the indexed path; without it the module could be valid
        // for the wrong reason.
        ASSERT_TRUE(context.Definitions.OutputsIndexed);
        ShaderProgram program = context.Translate(/*vertexAsCompute=*/false);
        ASSERT_TRUE(program.BinaryCode.has_value());
        EXPECT_EQ(TestSupport::ValidateSpirv(std::span<const uint8_t>(*program.BinaryCode)), "")
            << "stage " << static_cast<int>(stage);
    }
}

// Attribute reads of every kind, immediate and indexed, of inputs and of
// outputs: the access chains must have the types of what they index.
TEST(TranslatorTranslate, AttributeReadsMakeValidModules) {
    struct Case {
        ShaderStage Stage;
        const char* Source;
    };
    // Short names keep the rows of the table below readable.
    const ShaderStage vertex = ShaderStage::Vertex;
    const ShaderStage fragment = ShaderStage::Fragment;
    // An address register of RZ means the immediate alone gives the address, while R1 makes the
    // access indexed. O=1 reads back an output instead of an input. Size counts extra words:
    // Size=3 at 0x80 fills R0 to R3 with the whole of attribute 0. User attributes are 16 bytes
    // apart, so 0x90 is attribute 1 and 0xA0 attribute 2.
    const Case cases[] = {
        {vertex, "Ald R0, RZ Imm11=0x80 SrcC=RZ Size=3\nAst R0, RZ, RZ Imm11=0x70 Size=3\nExit"},
        {vertex, "Ald R0, RZ Imm11=0x2FC SrcC=RZ\nAld R1, RZ Imm11=0x2F8 SrcC=RZ\nAst R0, RZ, RZ Imm11=0x90 Size=1\nExit"},
        {vertex, "Mov32i R1, 0x90\nAld R0, R1 Imm11=0 SrcC=RZ Size=1\nAst R0, RZ, RZ Imm11=0x80 Size=1\nExit"},
        {vertex, "Mov32i R1, 0x90\nAld R0, R1 Imm11=0 SrcC=RZ O=1\nAst R0, RZ, RZ Imm11=0x80\nExit"},
        {vertex, "Ald R0, RZ Imm11=0x90 SrcC=RZ O=1\nAst R0, RZ, RZ Imm11=0x80\nExit"},
        {vertex, "Ald R0, RZ Imm11=0x74 SrcC=RZ O=1 Size=1\nAst R0, RZ, RZ Imm11=0x80 Size=1\nExit"},
        {vertex, "Mov32i R1, 0x90\nAld R0, R1 Imm11=0 SrcC=RZ O=1\nAst R0, R1, RZ Imm11=0\nExit"},
        {fragment, "Ipa R0, RZ, RZ, RZ Imm10=0x90\nExit"},
        {fragment, "Mov32i R1, 0x94\nIpa R0, R1, RZ, RZ Idx=1\nIpa R2, RZ, RZ, RZ Imm10=0xA0\nExit"},
        {fragment, "Ipa R0, RZ, RZ, RZ Imm10=0x70\nIpa R1, RZ, RZ, RZ Imm10=0x2E0\nIpa R2, RZ, RZ, RZ Imm10=0x64\nExit"},
        // Words of one read that are per vertex and words that are not.
        {ShaderStage::Geometry, "Ald R1, RZ Imm11=0x5C Size=1 SrcC=R3\nAld R4, RZ Imm11=0x60 Size=3 SrcC=R3\nExit"},
        {ShaderStage::TessellationEvaluation, "Ald R1, RZ Imm11=0x2E8 Size=3 SrcC=R3\nExit"},
    };
    for (const Case& c : cases) {
        // Adds the assembly source to any failure below, since the rows share the same checks.
        SCOPED_TRACE(c.Source);
        Asm::GraphicsHeaderOptions header;
        header.Stage = c.Stage;
        // The interpolation type takes two bits per component: 0xAA repeats 2 and 0x55 repeats 1.
        // Attributes 1 and 2 are the ones the Ipa rows read at 0x90 and 0xA0, so both types are
        // reached.
        header.ImapTypes[1] = 0xAA; // perspective
        header.ImapTypes[2] = 0x55; // constant
        header.OmapTarget = 0xF;
        header.ThreadsPerInputPrimitive = 1;
        header.OutputTopology = 1; // points
        header.MaxOutputVertexCount = 1;
        Asm::FakeGpuAccessor accessor(header, Asm::Assemble(c.Source));
        TranslatorContext context = Translator::DecodeShader(0, accessor, GraphicsOptions());
        ShaderProgram program = context.Translate(/*vertexAsCompute=*/false);
        ASSERT_TRUE(program.BinaryCode.has_value());
        EXPECT_EQ(TestSupport::ValidateSpirv(std::span<const uint8_t>(*program.BinaryCode)), "");
    }
}

TEST(TranslatorTranslate, LanguagesWithoutGeneratorAndComputeStagesAsComputeAreRefused) {
    {
        Asm::FakeGpuAccessor accessor(Asm::Assemble("Exit"));
        TranslationOptions options = ComputeOptions();
        options.TargetLanguage = TargetLanguage::Arb;
        TranslatorContext context = Translator::DecodeShader(0, accessor, options);
        // Decoding accepts the language, and the refusal comes from Translate. The exception is
        // caught by hand so that its text, the bare language name, can be checked too.
        try {
            context.Translate(/*vertexAsCompute=*/false);
            FAIL() << "no exception";
        } catch (const Common::NotImplementedException& error) {
            EXPECT_STREQ(error.what(), "Arb");
        }
    }
    {
        Asm::FakeGpuAccessor accessor(Asm::Assemble("Exit"));
        // A plain compute shader decodes without trouble; asking for it as a vertex shader run as
        // compute is what fails.
        TranslatorContext context = Translator::DecodeShader(0, accessor, ComputeOptions());
        // Only a vertex or geometry shader has vertices to read and write.
        EXPECT_THROW(context.Translate(/*vertexAsCompute=*/true), Common::ArgumentException);
    }
}

// The resources of the compute road sit at the reserved bindings, and the
// code is generated for a compute shader of 32 × 32 invocations.
TEST(TranslatorTranslate, VertexAndGeometryShadersAsComputeDeclareTheirBuffersAndMemories) {
    // The names are compared as whole vectors, so a row must list them in the order in which the
    // property maps are walked, and an extra resource fails as well as a missing one.
    struct Case {
        ShaderStage Stage;
        std::vector<std::string> StorageBuffers;
        std::vector<std::string> Textures;
        std::vector<std::string> LocalMemories;
    };
    const Case cases[] = {
        {ShaderStage::Vertex,
         {"vertex_output"},
         {"ib_data", "vb_data0", "vb_data3"},
         {"local_vertex_data", "local_vertex_index_vr", "local_vertex_index_ir"}},
        {ShaderStage::Geometry,
         {"vertex_output", "geometry_vb_output", "geometry_ib_output"},
         {"trb_data"},
         {"local_vertex_data", "local_topology_remap", "local_geometry_output_vertex",
          "local_geometry_output_index"}},
    };
    for (const Case& test : cases) {
        Asm::GraphicsHeaderOptions header;
        header.Stage = test.Stage;
        Asm::FakeGpuAccessor accessor(header, Asm::Assemble("Exit"));
        // Only the geometry row depends on this: triangles with adjacency have six input vertices,
        // which sets the length of the remap array checked below.
        accessor.GraphicsState.Topology = InputTopology::TrianglesAdjacency;
        TranslatorContext context = Translator::DecodeShader(0, accessor, GraphicsOptions());
        // Bits 0 and 3 are set, which gives the vertex row vb_data0 and vb_data3 and nothing
        // between them. It must be done before CreateResourceManager, which declares a buffer
        // texture per used attribute.
        context.Program.AttributeUsage->UsedInputAttributes = 0x9;
        ResourceManager& resources = context.CreateResourceManager(/*vertexAsCompute=*/true);
        const StructuredIr::ShaderProperties& properties = resources.Properties();
        const ResourceReservations& reservations = resources.Reservations();

        const StructuredIr::BufferDefinition* info =
            properties.ConstantBuffers().TryGet(reservations.VertexInfoConstantBufferBinding);
        // Asserted, not expected, because a missing binding gives a null pointer and the next
        // lines dereference it.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Name, "vb_info");
        EXPECT_EQ(info->Set, 0);
        std::vector<std::string> names;
        // Resources are split by kind over descriptor sets: constant buffers in set 0, storage
        // buffers in set 1 and textures in set 2.
        for (const auto& [binding, buffer] : properties.StorageBuffers()) {
            EXPECT_EQ(buffer.Set, 1) << buffer.Name;
            EXPECT_EQ(buffer.Layout, StructuredIr::BufferDefinition::LayoutStd430);
            names.push_back(buffer.Name);
        }
        EXPECT_EQ(names, test.StorageBuffers);
        // The list above proves which names exist; this proves that vertex_output sits at its
        // reserved binding.
        EXPECT_EQ(properties.StorageBuffers().TryGet(reservations.VertexOutputStorageBufferBinding)->Name,
                  "vertex_output");
        names.clear();
        for (const auto& [key, texture] : properties.Textures()) {
            EXPECT_EQ(texture.Set, 2) << texture.Name;
            EXPECT_EQ(texture.Type, SamplerType::TextureBuffer);
            names.push_back(texture.Name);
        }
        EXPECT_EQ(names, test.Textures);
        if (test.Stage == ShaderStage::Vertex) {
            // The binding is the base plus the attribute's location, so attribute 3 is at base + 3
            // although it is the second texture declared. Textures are keyed by set and binding
            // together.
            EXPECT_NE(properties.Textures().TryGet(
                          SetBindingPair(2, reservations.VertexBufferTextureBaseBinding + 3)),
                      nullptr);
        }
        names.clear();
        for (const auto& [id, memory] : properties.LocalMemories()) {
            names.push_back(memory.Name);
        }
        EXPECT_EQ(names, test.LocalMemories);
        if (test.Stage == ShaderStage::Geometry) {
            // One remapped index per input vertex of a triangle with adjacency.
            EXPECT_EQ(properties.LocalMemories().TryGet(resources.LocalTopologyRemapMemoryId())->ArrayLength, 6);
        }

        // The compute definitions are separate from the shader's own, which still carry the
        // original stage.
        const ShaderDefinitions& definitions = context.GetDefinitions(/*vertexAsCompute=*/true);
        EXPECT_EQ(definitions.Stage, ShaderStage::Compute);
        EXPECT_EQ(definitions.ComputeLocalSizeX, 32);
        EXPECT_EQ(definitions.ComputeLocalSizeY, 32);
        EXPECT_EQ(definitions.ComputeLocalSizeZ, 1);
        // Compares addresses: without vertexAsCompute the caller gets the context's own object,
        // not a copy.
        EXPECT_EQ(&context.GetDefinitions(/*vertexAsCompute=*/false), &context.Definitions);
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation
