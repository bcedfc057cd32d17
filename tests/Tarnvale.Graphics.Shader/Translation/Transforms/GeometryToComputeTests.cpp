/*
 * Checks the rewriting of geometry shaders into compute, mostly by running the result. Each test
 * calls Configure, builds a body in the single block and runs the pass; those that check results
 * then take a Memory holding the state a prologue would have left, interpret the blocks on it and
 * look at the storage buffers or counters. Ids, bindings and offsets come from the configured
 * reservations, so Configure has to come first. The emission cases compare against a small model
 * of the pattern, computed apart from the pass. Two tests expect the IR to stay as it was.
 */
#include "Tarnvale.Graphics.Shader/Translation/Transforms/GeometryToCompute.h"

#include <gtest/gtest.h>

#include <bit>
#include <ostream>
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

constexpr uint32_t FloatBits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// Invocation 1 of primitive 1 of instance 1, with 3 primitives per
// instance: primitive id 4 of the draw.
constexpr uint32_t PrimitivesPerInstance = 3;
// The third component is the invocation within the primitive: it selects the output region and is
// the value expected for InvocationId.
constexpr std::array<uint32_t, 3> Invocation{1, 1, 1};
constexpr uint32_t DrawPrimitive = 1 * PrimitivesPerInstance + 1;

class GeometryToComputeTest : public Testing::VertexComputePassTest {
protected:
    // Sets up the pass for one stage and output shape, then leaves a single empty block for the
    // test to fill. It can be called again, as the last test does in a loop, because the old
    // blocks are cleared.
    void Configure(OutputTopology topology, int32_t maxVertices, int32_t threads = 2,
                   ShaderStage stage = ShaderStage::Geometry) {
        Testing::VertexComputeSetup setup;
        setup.Stage = stage;
        // Only user attribute 0 is declared as an output, so the store to attribute 4 in a later
        // test is an unknown one.
        setup.Outputs = IoUsage(FeatureFlags::None, 0, 0x1u);
        setup.GraphicsState.Topology = InputTopology::Triangles;
        setup.OutputTopology = topology;
        setup.MaxOutputVertices = maxVertices;
        setup.ThreadsPerInputPrimitive = threads;
        VertexComputePassTest::Configure(setup);
        ir_.Blocks.clear();
        ir_.AddBlock();
    }

    IntermediateRepresentation::BasicBlock* Block() { return ir_.Blocks.front(); }

    // The value is appended last, after the variable and its indexes: StoreOutput(UserDefined, {0,
    // 1}, v) gives the sources UserDefined, 0, 1, v.
    void StoreOutput(IoVariable variable, std::vector<int32_t> indexes, Operand* value) {
        IntermediateRepresentation::Operation* store =
            ir_.EmitMemory(Block(), Instruction::Store, StorageKind::Output, nullptr,
                           {ir_.Const(static_cast<int32_t>(variable))});
        for (int32_t index : indexes) {
            store->AppendSources({ir_.Const(index)});
        }
        store->AppendSources({value});
    }
    void Emit() { ir_.EmitVoid(Block(), Instruction::EmitVertex, {}); }
    void End() { ir_.EmitVoid(Block(), Instruction::EndPrimitive, {}); }

    VertexComputeMemory Memory() {
        VertexComputeMemory memory;
        memory.VertexInfoBinding = Reservations().VertexInfoConstantBufferBinding;
        memory.GlobalId = Invocation;
        // This count turns instance numbers into places in the buffers: with 3 per instance,
        // instance 1 starts at record 3.
        memory.SetVertexInfo(VertexInfoBuffer::VertexCountsField, 0, 0, PrimitivesPerInstance);
        // The prologue's state: counters at 0, the primitive's vertices 10-12
        // of the instance, and outputs initialised.
        memory.LocalMemory[{resources_->LocalGeometryOutputVertexMemoryId(), 0}] = 0;
        memory.LocalMemory[{resources_->LocalGeometryOutputIndexMemoryId(), 0}] = 0;
        for (int32_t i = 0; i < 3; ++i) {
            // Starting at 10 and not at 0 makes a load that skips the remap table read the wrong
            // record.
            memory.LocalMemory[{resources_->LocalTopologyRemapMemoryId(), i}] = 10u + static_cast<uint32_t>(i);
        }
        for (int32_t word = 0; word < Reservations().OutputSizePerInvocation; ++word) {
            memory.LocalMemory[{resources_->LocalVertexDataMemoryId(), word}] = 0;
        }
        return memory;
    }

    // A word that was never written reads as 0xDEAD0000 plus its index, so a missing store cannot
    // be mistaken for a stored 0, and the failure shows which word it was.
    static uint32_t Word(const VertexComputeMemory& memory, int32_t binding, uint32_t index) {
        auto buffer = memory.StorageBuffers.find(binding);
        if (buffer != memory.StorageBuffers.end()) {
            auto found = buffer->second.find(index);
            if (found != buffer->second.end()) {
                return found->second;
            }
        }
        return 0xDEAD0000u + index;
    }
};

// One emission pattern: 'V' emits a vertex, 'E' ends a primitive.
struct EmissionCase {
    const char* Name;
    OutputTopology Topology;
    int32_t MaxVertices;
    const char* Pattern;
};

std::ostream& operator<<(std::ostream& out, const EmissionCase& test) { return out << test.Name; }

class GeometryEmission : public GeometryToComputeTest,
                         public ::testing::WithParamInterface<EmissionCase> {};

// The vertices and index entries a GPU would record for the pattern, in the
// invocation's regions, and nothing outside them.
TEST_P(GeometryEmission, FillsTheInvocationsRegionsAndDropsWhatDoesNotFit) {
    const EmissionCase& test = GetParam();
    const int32_t threads = 2;
    Configure(test.Topology, test.MaxVertices, threads);
    const int32_t positionX = OutputWord(IoVariable::Position, 0, 0);
    const int32_t userY = OutputWord(IoVariable::UserDefined, 0, 1);
    uint32_t vertexNumber = 0;
    for (const char* step = test.Pattern; *step != '\0'; ++step) {
        if (*step == 'V') {
            StoreOutput(IoVariable::Position, {0}, ir_.ConstF(static_cast<float>(vertexNumber)));
            // Both values derive from the vertex number, so a record tells which emitted vertex it
            // came from: vertex 3 has position 3.0 and attribute word 103.
            StoreOutput(IoVariable::UserDefined, {0, 1}, ir_.ConstU(100 + vertexNumber));
            Emit();
            ++vertexNumber;
        } else {
            End();
        }
    }
    Run<GeometryToCompute>();
    VertexComputeMemory memory = Memory();
    memory.Run(ir_.Blocks);

    // The reference: the region of invocation 1 of the draw's primitive 4.
    const auto m = static_cast<uint32_t>(test.MaxVertices);
    // Room for one index per vertex plus one end mark per smallest primitive. A triangle strip of
    // at most 6 vertices gets 6 + 6 / 3 = 8 entries, which VVVEVVVE fills exactly; points get two
    // entries per vertex.
    const uint32_t s = m + (test.Topology == OutputTopology::LineStrip       ? m / 2
                            : test.Topology == OutputTopology::TriangleStrip ? m / 3
                                                                             : m);
    // Four primitives of 2 invocations come before this one, and so does its invocation 0: 4 * 2 +
    // 1 = 9. With m = 6 and s = 8 the vertices start at record 54 and the indexes at entry 72.
    const uint32_t region = DrawPrimitive * threads + Invocation[2];
    const uint32_t vertexBase = region * m;
    const uint32_t indexBase = region * s;
    std::vector<uint32_t> indexes;
    std::vector<uint32_t> kept; // the emitted vertex numbers that were recorded
    vertexNumber = 0;
    for (const char* step = test.Pattern; *step != '\0'; ++step) {
        if (*step == 'V') {
            // A vertex is recorded only if both a record and an index entry are free. In
            // PointsEndedTooOften (m = 2, s = 4) the first vertex and three ends fill the index
            // region, so the second V is dropped although a record is left.
            if (kept.size() < m && indexes.size() < s) {
                indexes.push_back(vertexBase + static_cast<uint32_t>(kept.size()));
                kept.push_back(vertexNumber);
            }
            ++vertexNumber;
        } else if (indexes.size() < s) {
            // All ones is the restart index that ends a strip in a 32-bit index buffer.
            indexes.push_back(0xFFFFFFFFu);
        }
    }

    const int32_t ib = Reservations().GeometryIndexOutputStorageBufferBinding;
    const int32_t vb = Reservations().GeometryVertexOutputStorageBufferBinding;
    const auto record = static_cast<uint32_t>(Reservations().OutputSizePerInvocation);
    for (uint32_t i = 0; i < s; ++i) {
        // Entries past the last recorded one must still be unwritten, so Word's marker is expected
        // there. TriangleStripUnended has 4 + 4 / 3 = 5 entries and fills 3, which leaves two
        // markers.
        const uint32_t expected = i < indexes.size() ? indexes[i] : 0xDEAD0000u + indexBase + i;
        EXPECT_EQ(Word(memory, ib, indexBase + i), expected) << "index entry " << i;
    }
    for (uint32_t v = 0; v < kept.size(); ++v) {
        const uint32_t first = (vertexBase + v) * record;
        EXPECT_EQ(Word(memory, vb, first + static_cast<uint32_t>(positionX)),
                  FloatBits(static_cast<float>(kept[v])))
            << "vertex " << v;
        EXPECT_EQ(Word(memory, vb, first + static_cast<uint32_t>(userY)), 100 + kept[v]) << "vertex " << v;
    }
    // The reads above cover only the expected places; the log of stores also shows a write
    // anywhere else, such as into another invocation's region.
    for (const auto& [binding, element, value] : memory.StorageStores) {
        if (binding == static_cast<uint32_t>(ib)) {
            EXPECT_GE(element, indexBase);
            EXPECT_LT(element, indexBase + s);
        } else {
            ASSERT_EQ(binding, static_cast<uint32_t>(vb));
            EXPECT_GE(element, vertexBase * record);
            EXPECT_LT(element, (vertexBase + m) * record);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Topologies, GeometryEmission,
    ::testing::Values(EmissionCase{"TwoTriangleStrips", OutputTopology::TriangleStrip, 6, "VVVEVVVE"},
                      EmissionCase{"TriangleStripUnended", OutputTopology::TriangleStrip, 4, "VVV"},
                      EmissionCase{"TriangleStripOverEmitting", OutputTopology::TriangleStrip, 4, "VVVVVVE"},
                      EmissionCase{"LineStrips", OutputTopology::LineStrip, 4, "VVEVVE"},
                      EmissionCase{"LineStripOverEmitting", OutputTopology::LineStrip, 2, "VVVVEVE"},
                      EmissionCase{"Points", OutputTopology::PointList, 3, "VEVEVE"},
                      // Ends beyond the index region are dropped too.
                      EmissionCase{"PointsEndedTooOften", OutputTopology::PointList, 2, "VEEEEEVE"}),
    [](const ::testing::TestParamInfo<EmissionCase>& param) { return std::string(param.param.Name); });

// Loads four different inputs and copies each into one component of output attribute 0, so a
// single emitted vertex shows where all of them came from.
TEST_F(GeometryToComputeTest, InputsComeFromThePrimitivesVertexRecordsAndTheInvocation) {
    Configure(OutputTopology::PointList, 1, 2);
    Operand* position = ir_.Local();
    ir_.EmitMemory(Block(), Instruction::Load, StorageKind::Input, position,
                   {ir_.Const(static_cast<int32_t>(IoVariable::Position)), ir_.Const(2), ir_.Const(1)});
    Operand* attribute = ir_.Local();
    ir_.EmitMemory(Block(), Instruction::Load, StorageKind::Input, attribute,
                   {ir_.Const(static_cast<int32_t>(IoVariable::UserDefined)), ir_.Const(3), ir_.Const(0),
                    ir_.Const(2)});
    Operand* primitive = ir_.LoadInput(Block(), IoVariable::PrimitiveId, 0);
    Operand* invocation = ir_.LoadInput(Block(), IoVariable::InvocationId, 0);
    StoreOutput(IoVariable::UserDefined, {0, 0}, position);
    StoreOutput(IoVariable::UserDefined, {0, 1}, attribute);
    StoreOutput(IoVariable::UserDefined, {0, 2}, primitive);
    StoreOutput(IoVariable::UserDefined, {0, 3}, invocation);
    Emit();
    Run<GeometryToCompute>();
    VertexComputeMemory memory = Memory();
    // Input records of every user attribute: position and point size, then
    // four words per attribute.
    const uint32_t inputRecord = 5 + 32 * 4;
    // Fatal because the addresses below are built from this size, 5 + 128 = 133 words.
    ASSERT_EQ(Reservations().InputSizePerInvocation, static_cast<int32_t>(inputRecord));
    const int32_t vertexOutput = Reservations().VertexOutputStorageBufferBinding;
    // Vertex 2 of the primitive is vertex 12 of instance 1.
    const uint32_t record2 = (1 * PrimitivesPerInstance + 12) * inputRecord;
    // Component 1 of the position is word 1 of the record: (3 + 12) * 133 + 1 = 1996.
    memory.StorageBuffers[vertexOutput][record2 + 1] = 0x1111u;
    // Component 2 of attribute 3 for vertex 0, which the remap table maps to 10: (3 + 10) * 133 +
    // 5 + 12 + 2 = 1748.
    memory.StorageBuffers[vertexOutput][(1 * PrimitivesPerInstance + 10) * inputRecord + 5 + 3 * 4 + 2] = 0x2222u;
    memory.Run(ir_.Blocks);

    const uint32_t record = static_cast<uint32_t>(Reservations().OutputSizePerInvocation);
    // With one vertex per invocation, the region number is also the record number, here 9.
    const uint32_t first = (DrawPrimitive * 2 + 1) * record;
    const int32_t vb = Reservations().GeometryVertexOutputStorageBufferBinding;
    auto user = [&](int32_t component) {
        return Word(memory, vb, first + static_cast<uint32_t>(OutputWord(IoVariable::UserDefined, 0, component)));
    };
    EXPECT_EQ(user(0), 0x1111u);
    EXPECT_EQ(user(1), 0x2222u);
    EXPECT_EQ(user(2), DrawPrimitive);
    EXPECT_EQ(user(3), Invocation[2]);
    EXPECT_TRUE(accessor_.Messages.empty());
}

// With room for no vertices nothing may be stored, yet the counters still go up. The index counter
// ends at 1 and not 2 after a vertex and an end.
TEST_F(GeometryToComputeTest, AnInvocationWithoutRegionsOnlyCounts) {
    Configure(OutputTopology::TriangleStrip, 0);
    Emit();
    End();
    Run<GeometryToCompute>();
    VertexComputeMemory memory = Memory();
    memory.Run(ir_.Blocks);
    EXPECT_TRUE(memory.StorageStores.empty());
    EXPECT_EQ((memory.LocalMemory[{resources_->LocalGeometryOutputVertexMemoryId(), 0}]), 1u);
    EXPECT_EQ((memory.LocalMemory[{resources_->LocalGeometryOutputIndexMemoryId(), 0}]), 1u);
}

// FrontFacing is not an input the pass can supply, and attribute 4 is not a declared output. Each
// access is left in place and gives one message, in program order.
TEST_F(GeometryToComputeTest, UnknownInputsAndOutputsStayAndAreReported) {
    Configure(OutputTopology::PointList, 1);
    ir_.LoadInput(Block(), IoVariable::FrontFacing, 0);
    StoreOutput(IoVariable::UserDefined, {4, 0}, ir_.Const(1));
    const std::string before = ir_.Dump();
    Run<GeometryToCompute>();
    EXPECT_EQ(ir_.Dump(), before);
    EXPECT_EQ(accessor_.Messages,
              (std::vector<std::string>{"Invalid input \"FrontFacing\".", "Invalid output \"UserDefined\"."}));
}

TEST_F(GeometryToComputeTest, OnlyGeometryShadersRunAsComputeAreRewritten) {
    // The false round is a geometry shader without the feature flag and the true round a vertex
    // shader with it, so each lacks one of the two conditions for rewriting.
    for (const bool enabled : {false, true}) {
        Configure(OutputTopology::PointList, 1, 1, enabled ? ShaderStage::Vertex : ShaderStage::Geometry);
        features_ = enabled ? FeatureFlags::VtgAsCompute : FeatureFlags::None;
        Emit();
        ir_.LoadInput(Block(), IoVariable::PrimitiveId, 0);
        const std::string before = ir_.Dump();
        Run<GeometryToCompute>();
        EXPECT_EQ(ir_.Dump(), before) << enabled;
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
