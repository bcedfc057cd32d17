/*
 * Builds small blocks of IR by hand, runs the VertexToCompute pass over them and checks what the
 * pass made of them. A test calls Configure first, adds loads and stores to one block, then calls
 * Run<VertexToCompute>. The result is judged either by its printed text or by running the
 * rewritten block on the fake memory from Memory(). In the second case the values travel from fake
 * vertex info, textures and local memory into the local output record, where Output reads them
 * back word by word. Messages collected by the accessor tell whether the pass refused an input or
 * output.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/VertexToCompute.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "Tarnvale.Graphics.Shader/Translation/Transforms/VertexComputeTestSupport.h" // test helper

namespace Tarnvale::Graphics::Shader::Translation::Transforms {
namespace {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::StorageKind;
using Testing::VertexComputeMemory;

// Local memory and texture results are raw 32-bit words, so expected floats are compared as bit
// patterns: 1.0f is 0x3F800000.
constexpr uint32_t FloatBits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// Vertex attributes: 2 per vertex with x and y only, 3 per instance with
// all four components, 4 signed RGB10A2, 5 signed RGB10A2 read as integers.
constexpr int32_t PerVertex = 2;
constexpr int32_t PerInstance = 3;
constexpr int32_t Rgb10A2 = 4;
constexpr int32_t Rgb10A2Sint = 5;

class VertexToComputeTest : public Testing::VertexComputePassTest {
protected:
    // The output mask 0x3 marks user outputs 0 and 1 as written, which gives the record room for
    // the eight words 0 to 7 that Copy can target. The two packed attributes differ in the Sint
    // flag alone, so a difference between their results comes from that flag. Call this before
    // adding IR and before Memory(), which asks the configured resources for bindings and memory
    // ids.
    void Configure(ShaderStage stage = ShaderStage::Vertex) {
        Testing::VertexComputeSetup setup;
        setup.Stage = stage;
        setup.Outputs = IoUsage(FeatureFlags::None, 0, 0x3u);
        setup.GraphicsState.AttributeTypes[Rgb10A2] = AttributeType::AnyPacked;
        setup.GraphicsState.AttributeTypes[Rgb10A2Sint] = AttributeType::AnyPacked | AttributeType::Sint;
        VertexComputePassTest::Configure(setup);
    }

    // Loads input (variable, sources...) and stores it to component `word`
    // % 4 of user output `word` / 4.
    void Copy(std::vector<Operand*> sources, int32_t word) {
        Operand* value = ir_.Local();
        // The load starts without sources because their number depends on the caller: one for a
        // built-in, three for an attribute. They are appended in the order given, which is the
        // order the pass reads them in.
        IntermediateRepresentation::Operation* load = IrBuilderOf().EmitMemory(
            Block(), Instruction::Load, StorageKind::Input, value, {});
        for (Operand* source : sources) {
            load->AppendSources({source});
        }
        // Word 6 becomes location 1, component 2. The tests split a word in the same way when they
        // read it back through OutputWord, so both sides must change together.
        IrBuilderOf().EmitMemory(Block(), Instruction::Store, StorageKind::Output, nullptr,
                                 {ir_.Const(static_cast<int32_t>(IoVariable::UserDefined)), ir_.Const(word / 4),
                                  ir_.Const(word % 4), value});
    }
    void CopyBuiltIn(IoVariable variable, int32_t word) { Copy({ir_.Const(static_cast<int32_t>(variable))}, word); }
    // Location and component are passed as constants, since an attribute load with a computed
    // location is left alone by the pass.
    void CopyAttribute(int32_t location, int32_t component, int32_t word) {
        Copy({ir_.Const(static_cast<int32_t>(IoVariable::UserDefined)), ir_.Const(location), ir_.Const(component)},
             word);
    }

    Testing::IrBuilder& IrBuilderOf() { return ir_; }
    // Creates the block on first use. A test that clears ir_.Blocks therefore gets a fresh, empty
    // block from the next call.
    IntermediateRepresentation::BasicBlock* Block() {
        if (ir_.Blocks.empty()) {
            ir_.AddBlock();
        }
        return ir_.Blocks.front();
    }

    // A vertex with index 41 of an index buffer, drawn with base vertex 100
    // and base instance 7 as invocation (5, 3): the prologue's indexes are
    // 141 and 10.
    VertexComputeMemory Memory() {
        VertexComputeMemory memory;
        // The fake memory must answer at the binding that the rewritten code loads from, so it is
        // taken from the same reservations as the pass uses.
        memory.VertexInfoBinding = Reservations().VertexInfoConstantBufferBinding;
        memory.GlobalId = {5, 3, 0};
        // Components 2 and 3 of the vertex counts hold the base vertex and the base instance.
        memory.SetVertexInfo(VertexInfoBuffer::VertexCountsField, 0, 2, 100);
        memory.SetVertexInfo(VertexInfoBuffer::VertexCountsField, 0, 3, 7);
        // No prologue runs in these tests, so its two results are planted where the rewritten code
        // looks for them: 41 + 100 = 141 for the vertex and 3 + 7 = 10 for the instance.
        memory.LocalMemory[{resources_->LocalVertexIndexVrMemoryId(), 0}] = 141;
        memory.LocalMemory[{resources_->LocalVertexIndexIrMemoryId(), 0}] = 10;

        // Each component its own element; stride in elements.
        memory.SetVertexInfo(VertexInfoBuffer::VertexOffsetsField, PerVertex, 0, 1000);
        // Component 0 of the strides is the step from one vertex to the next. Components 1 to 3
        // tell whether y, z and w exist; only y is set here, so z and w must come out as defaults.
        memory.SetVertexInfo(VertexInfoBuffer::VertexStridesField, PerVertex, 0, 3);
        memory.SetVertexInfo(VertexInfoBuffer::VertexStridesField, PerVertex, 1, 1);
        memory.SetVertexInfo(VertexInfoBuffer::VertexOffsetsField, PerInstance, 0, 20);
        // A 1 in component 1 of the offsets makes the fetch step by instance instead of by vertex:
        // the first element is 20 + 10 × 4 = 60, not 20 + 141 × 4.
        memory.SetVertexInfo(VertexInfoBuffer::VertexOffsetsField, PerInstance, 1, 1);
        memory.SetVertexInfo(VertexInfoBuffer::VertexStridesField, PerInstance, 0, 4);
        for (int32_t c = 1; c < 4; ++c) {
            memory.SetVertexInfo(VertexInfoBuffer::VertexStridesField, PerInstance, c, 1);
        }
        // One packed element per vertex, at 50 + index.
        for (int32_t location : {Rgb10A2, Rgb10A2Sint}) {
            // Components 1 to 3 of the strides stay unset here, yet four components are expected,
            // because a packed element carries all of them in one fetch at 50 + 141 = 191.
            memory.SetVertexInfo(VertexInfoBuffer::VertexOffsetsField, location, 0, 50);
            memory.SetVertexInfo(VertexInfoBuffer::VertexStridesField, location, 0, 1);
        }
        const int32_t base = Reservations().VertexBufferTextureBaseBinding;
        // An element's value names it: 0x10000 × location + element.
        for (int32_t location : {PerVertex, PerInstance}) {
            // The location is captured by value because the function is called long after the loop
            // variable is gone. Location 2 with element 1423 returns 0x2058F, so a wrong attribute
            // and a wrong element can be told apart in a failure.
            memory.Textures[base + location] = [location](uint32_t element, int32_t mask) {
                EXPECT_EQ(mask, 1);
                return 0x10000u * static_cast<uint32_t>(location) + element;
            };
        }
        // x = 0x3FF (-1), y = 0x200 (-512), z = 0x1FF (511), w = 2 (-2) at
        // the vertex's element; a packed fetch gives the field of its mask.
        for (int32_t location : {Rgb10A2, Rgb10A2Sint}) {
            memory.Textures[base + location] = [](uint32_t element, int32_t mask) -> uint32_t {
                // Elements other than 191 read as zero, so a wrongly computed index shows up as
                // wrong values in the tests.
                const uint32_t word = element == 50 + 141 ? (0x3FFu | 0x200u << 10 | 0x1FFu << 20 | 2u << 30) : 0;
                // The mask selects one field: mask 4 has two trailing zeros and means component 2.
                // The check below rejects a mask with more than one bit.
                const int32_t component = std::countr_zero(static_cast<uint32_t>(mask));
                EXPECT_EQ(mask, 1 << component);
                // Component 2 is shifted down by 20 and cut to 10 bits, giving 0x1FF; component 3
                // keeps just 2 bits. The field is returned without its sign, which leaves the sign
                // extension to the code under test.
                return (word >> (10 * component)) & (component == 3 ? 3u : 0x3FFu);
            };
        }
        return memory;
    }

    // Word `word` of the output record after the run.
    static uint32_t Output(const VertexComputeMemory& memory, int32_t dataId, int32_t word) {
        // A word that was not stored reads as 0xBAD0BAD0, so it cannot pass for the zero that a
        // missing component legitimately gives.
        auto found = memory.LocalMemory.find({dataId, word});
        return found != memory.LocalMemory.end() ? found->second : 0xBAD0BAD0u;
    }
};

TEST_F(VertexToComputeTest, BuiltInIdsComeFromTheInvocationAndTheVertexInfo) {
    Configure();
    CopyBuiltIn(IoVariable::VertexIndex, 0);
    CopyBuiltIn(IoVariable::VertexId, 1);
    CopyBuiltIn(IoVariable::InstanceId, 2);
    CopyBuiltIn(IoVariable::InstanceIndex, 3);
    CopyBuiltIn(IoVariable::BaseVertex, 4);
    CopyBuiltIn(IoVariable::BaseInstance, 5);
    Run<VertexToCompute>();
    VertexComputeMemory memory = Memory();
    memory.Run(ir_.Blocks);

    const int32_t data = resources_->LocalVertexDataMemoryId();
    auto user = [&](int32_t word) { return Output(memory, data, OutputWord(IoVariable::UserDefined, word / 4, word % 4)); };
    // The index buffer's 41 plus the base vertex, as a vertex index is on the
    // GPU; the instance within the draw, and with the base instance.
    EXPECT_EQ(user(0), 141u);
    EXPECT_EQ(user(1), 141u);
    // The instance id is the y of the global invocation id, without the base instance; the
    // instance index in the next check adds the 7.
    EXPECT_EQ(user(2), 3u);
    EXPECT_EQ(user(3), 10u);
    EXPECT_EQ(user(4), 100u);
    EXPECT_EQ(user(5), 7u);
    EXPECT_TRUE(accessor_.Messages.empty());
}

TEST_F(VertexToComputeTest, AttributesAreFetchedByVertexOrInstanceWithDefaultsForMissingComponents) {
    Configure();
    for (int32_t c = 0; c < 4; ++c) {
        // Per-vertex components land in words 0 to 3 and per-instance components in words 4 to 7,
        // so the two fetches cannot overwrite each other.
        CopyAttribute(PerVertex, c, c);
        CopyAttribute(PerInstance, c, 4 + c);
    }
    Run<VertexToCompute>();
    VertexComputeMemory memory = Memory();
    memory.Run(ir_.Blocks);

    const int32_t data = resources_->LocalVertexDataMemoryId();
    auto user = [&](int32_t word) { return Output(memory, data, OutputWord(IoVariable::UserDefined, word / 4, word % 4)); };
    // Per vertex: element 1000 + 141 × 3 + c; z and w are missing.
    EXPECT_EQ(user(0), 0x20000u + 1000 + 141 * 3);
    EXPECT_EQ(user(1), 0x20000u + 1000 + 141 * 3 + 1);
    EXPECT_EQ(user(2), 0u);
    EXPECT_EQ(user(3), FloatBits(1.0f));
    // Per instance: element 20 + 10 × 4 + c.
    for (int32_t c = 0; c < 4; ++c) {
        // Element 60 + c of location 3, so the words run from 0x3003C to 0x3003F.
        EXPECT_EQ(user(4 + c), 0x30000u + 20 + 10 * 4 + static_cast<uint32_t>(c)) << c;
    }
}

TEST_F(VertexToComputeTest, SignedRgb10A2FieldsAreSignExtendedAndNormalisedUnlessInteger) {
    Configure();
    for (int32_t c = 0; c < 4; ++c) {
        CopyAttribute(Rgb10A2, c, c);
        CopyAttribute(Rgb10A2Sint, c, 4 + c);
    }
    Run<VertexToCompute>();
    VertexComputeMemory memory = Memory();
    memory.Run(ir_.Blocks);

    const int32_t data = resources_->LocalVertexDataMemoryId();
    auto user = [&](int32_t word) { return Output(memory, data, OutputWord(IoVariable::UserDefined, word / 4, word % 4)); };
    // Ten-bit fields are divided by 512, not 511: -512 gives exactly -1.0, while the largest value
    // 511 stays just below 1.0.
    EXPECT_EQ(user(0), FloatBits(-1.0f / 512.0f));
    EXPECT_EQ(user(1), FloatBits(-1.0f));
    EXPECT_EQ(user(2), FloatBits(511.0f / 512.0f));
    // The two-bit w is divided by 2: its bits 10 mean -2, and -2 / 2 is -1.0.
    EXPECT_EQ(user(3), FloatBits(-1.0f));
    // The integer attribute holds the same bits, so these four are the sign-extended fields before
    // any division.
    EXPECT_EQ(user(4), static_cast<uint32_t>(-1));
    EXPECT_EQ(user(5), static_cast<uint32_t>(-512));
    EXPECT_EQ(user(6), 511u);
    EXPECT_EQ(user(7), static_cast<uint32_t>(-2));
}

TEST_F(VertexToComputeTest, OutputsGoToTheirRecordWordsInLocalMemory) {
    Configure();
    IntermediateRepresentation::BasicBlock* block = Block();
    ir_.EmitMemory(block, Instruction::Store, StorageKind::Output, nullptr,
                   {ir_.Const(static_cast<int32_t>(IoVariable::Position)), ir_.Const(2), ir_.ConstF(0.5f)});
    Operand* read = ir_.Local();
    ir_.EmitMemory(block, Instruction::Load, StorageKind::Output, read,
                   {ir_.Const(static_cast<int32_t>(IoVariable::UserDefined)), ir_.Const(0), ir_.Const(3)});
    ir_.EmitMemory(block, Instruction::Store, StorageKind::Output, nullptr,
                   {ir_.Const(static_cast<int32_t>(IoVariable::PointSize)), read});
    Run<VertexToCompute>();
    const int32_t data = resources_->LocalVertexDataMemoryId();
    const std::string id = std::to_string(data);
    // Position component 2 maps to word 2 and the point size to word 4, right after the four
    // position words. Reading an output back also becomes a local memory load, and it keeps its
    // destination %0 so that the later store still finds its value.
    EXPECT_EQ(ir_.Dump(),
              "b0:\n"
              "  Store{LocalMemory} " + id + ", 2, 0x3f000000\n"
              "  %0 = Load{LocalMemory} " + id + ", " + std::to_string(OutputWord(IoVariable::UserDefined, 0, 3)) +
                  "\n"
              "  Store{LocalMemory} " + id + ", 4, %0\n");
}

TEST_F(VertexToComputeTest, UnknownInputsAndOutputsStayAndAreReported) {
    Configure();
    IntermediateRepresentation::BasicBlock* block = Block();
    ir_.LoadInput(block, IoVariable::FrontFacing, 0);
    // User attribute 5 is not written, so the record has no word for it.
    ir_.EmitMemory(block, Instruction::Store, StorageKind::Output, nullptr,
                   {ir_.Const(static_cast<int32_t>(IoVariable::UserDefined)), ir_.Const(5), ir_.Const(0),
                    ir_.Const(1)});
    // Input user attributes with a computed location are not fetched.
    Operand* location = ir_.Local();
    Operand* value = ir_.Local();
    ir_.EmitMemory(block, Instruction::Load, StorageKind::Input, value,
                   {ir_.Const(static_cast<int32_t>(IoVariable::UserDefined)), location, ir_.Const(0)});
    const std::string before = ir_.Dump();
    Run<VertexToCompute>();
    // Refused operations must stay exactly as they were; the messages below follow the order of
    // the operations in the block.
    EXPECT_EQ(ir_.Dump(), before);
    EXPECT_EQ(accessor_.Messages, (std::vector<std::string>{"Invalid input \"FrontFacing\".",
                                                            "Invalid output \"UserDefined\".",
                                                            "Invalid input \"UserDefined\"."}));
}

TEST_F(VertexToComputeTest, OnlyVertexShadersRunAsComputeAreRewritten) {
    // Each round lacks one of the two conditions: first a vertex shader without the VtgAsCompute
    // feature, then a fragment shader with it.
    for (const bool enabled : {false, true}) {
        Configure(enabled ? ShaderStage::Fragment : ShaderStage::Vertex);
        features_ = enabled ? FeatureFlags::VtgAsCompute : FeatureFlags::None;
        ir_.Blocks.clear();
        ir_.LoadInput(Block(), IoVariable::InstanceId, 0);
        const std::string before = ir_.Dump();
        Run<VertexToCompute>();
        EXPECT_EQ(ir_.Dump(), before) << enabled;
    }
    // A compute shader's own ids stay.
    Configure();
    // The feature is still on from the last round and the stage is a vertex shader again, so here
    // the pass does run. It must leave the GlobalId load alone without reporting it.
    ir_.Blocks.clear();
    ir_.LoadInput(Block(), IoVariable::GlobalId, 1);
    const std::string before = ir_.Dump();
    Run<VertexToCompute>();
    EXPECT_EQ(ir_.Dump(), before);
    EXPECT_TRUE(accessor_.Messages.empty());
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
