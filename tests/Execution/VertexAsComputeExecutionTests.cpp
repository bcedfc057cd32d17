// Vertex and geometry shaders translated as compute shaders, run on
// lavapipe with the vertex-info buffer, the vertex-buffer textures and the
// output buffers bound at the translator's reserved bindings; the output
// words are checked against small models of what the vertex pipeline
// computes.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <ostream>
#include <cstring>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Tarnvale.Graphics.Shader/Translation/ResourceReservations.h"
#include "Tarnvale.Graphics.Shader/Translation/Translator.h"
#include "Tarnvale.Graphics.Shader/VertexInfoBuffer.h"
#include "support/Maxwell/FakeGpuAccessor.h"
#include "support/Maxwell/GraphicsHeader.h"
#include "support/Maxwell/MaxwellAssembler.h"
#include "support/TestSupport.h"
#include "support/Vulkan/SetBindingHost.h"
#include "support/Vulkan/SupportBufferData.h"

namespace TestSupport::Vulkan {
namespace {

namespace Asm = TestSupport::Maxwell;
using Tarnvale::Graphics::Shader::AttributeType;
using Tarnvale::Graphics::Shader::InputTopology;
using Tarnvale::Graphics::Shader::OutputTopology;
using Tarnvale::Graphics::Shader::ShaderProgram;
using Tarnvale::Graphics::Shader::ShaderStage;
using Tarnvale::Graphics::Shader::TargetApi;
using Tarnvale::Graphics::Shader::TargetLanguage;
using Tarnvale::Graphics::Shader::TranslationFlags;
using Tarnvale::Graphics::Shader::TranslationOptions;
using Tarnvale::Graphics::Shader::VertexInfoBuffer;
namespace Translator = Tarnvale::Graphics::Shader::Translation::Translator;

// The reserved bindings of the compute road: "vb_info" in set 0 beside the
// support buffer; the vertex, geometry vertex and geometry index outputs in
// set 1; the index buffer, topology remap and vertex buffers in set 2.
constexpr int32_t VertexInfoBinding = 1;
constexpr int32_t VertexOutputBinding = 0;
constexpr int32_t GeometryVertexBinding = 1;
constexpr int32_t GeometryIndexBinding = 2;
constexpr int32_t IndexBufferBinding = 0;
constexpr int32_t TopologyRemapBinding = 1;
constexpr int32_t VertexBufferBase = 2;

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// The module of a shader translated as compute; spirv-val must accept it.
std::vector<uint32_t> TranslateAsCompute(Asm::FakeGpuAccessor& accessor) {
    auto context =
        Translator::DecodeShader(0, accessor, TranslationOptions(TargetLanguage::Spirv, TargetApi::Vulkan,
                                                                 TranslationFlags::None));
    ShaderProgram program = context.Translate(/*vertexAsCompute=*/true);
    EXPECT_TRUE(program.BinaryCode.has_value());
    const std::vector<uint8_t>& bytes = *program.BinaryCode;
    EXPECT_EQ(ValidateSpirv(std::span<const uint8_t>(bytes)), "");
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// "vb_info" in its std140 layout.
struct VertexInfo {
    std::vector<uint32_t> Words = std::vector<uint32_t>(VertexInfoBuffer::RequiredSize / 4, 0);
    void Counts(uint32_t x, uint32_t y, uint32_t z, uint32_t w) { Set(0, {x, y, z, w}); }
    void GeometryCounts(uint32_t x, uint32_t y, uint32_t z, uint32_t w) { Set(4, {x, y, z, w}); }
    void Stride(int32_t attribute, std::array<uint32_t, 4> value) {
        Set(VertexInfoBuffer::VertexStridesOffset / 4 + 4 * attribute, value);
    }
    void Offset(int32_t attribute, std::array<uint32_t, 4> value) {
        Set(VertexInfoBuffer::VertexOffsetsOffset / 4 + 4 * attribute, value);
    }

private:
    void Set(int32_t word, std::array<uint32_t, 4> value) {
        for (std::size_t i = 0; i < 4; ++i) {
            Words.at(static_cast<std::size_t>(word) + i) = value[i];
        }
    }
};

std::vector<uint32_t> SupportWords() {
    std::vector<uint8_t> bytes = FormatSupportBuffer(SupportBufferValues{});
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Vertex: the position from attribute 0, attribute 1 to output 0, the
// signed RGB10A2 attribute 2 to output 1, and the vertex and instance ids
// to output 2.
constexpr const char* VertexShader = R"(
        Ald R0, RZ Imm11=0x2FC SrcC=RZ
        Ald R1, RZ Imm11=0x2F8 SrcC=RZ
        Ald R4, RZ Imm11=0x80 Size=3 SrcC=RZ
        Ald R8, RZ Imm11=0x90 Size=3 SrcC=RZ
        Ald R12, RZ Imm11=0xA0 Size=3 SrcC=RZ
        Ast RZ, R4, RZ Imm11=0x70 Size=3
        Ast RZ, R8, RZ Imm11=0x80 Size=3
        Ast RZ, R12, RZ Imm11=0x90 Size=3
        Ast RZ, R0, RZ Imm11=0xA0 Size=1
        Exit
)";

TEST(VertexAsComputeExecution, VertexShaderReadsAttributesAndIdsAndWritesRecords) {
    Asm::GraphicsHeaderOptions header;
    header.Stage = ShaderStage::Vertex;
    for (int32_t i = 0; i < 3; ++i) {
        header.ImapTypes[static_cast<std::size_t>(i)] = 0xAA;
    }
    Asm::FakeGpuAccessor accessor(header, Asm::Assemble(VertexShader));
    accessor.GraphicsState.AttributeTypes[2] = AttributeType::AnyPacked;
    const std::vector<uint32_t> module = TranslateAsCompute(accessor);
    EXPECT_TRUE(accessor.Messages.empty());

    // Three vertices of two instances, with base vertex 5, base instance 7
    // and the first index at 1 of the index buffer.
    constexpr uint32_t Vertices = 3;
    constexpr uint32_t Instances = 2;
    constexpr uint32_t BaseVertex = 5;
    constexpr uint32_t BaseInstance = 7;
    const std::vector<uint32_t> indexes = {99, 2, 0, 1};
    VertexInfo info;
    info.Counts(Vertices, Instances, BaseVertex, BaseInstance);
    info.GeometryCounts(0, 0, 0, 1);
    // Attribute 0: per vertex, from element 2, stride 3 elements, x and y
    // only. Attribute 1: per instance, stride 4, all components. Attribute 2:
    // one packed element per vertex.
    info.Offset(0, {2, 0, 0, 0});
    info.Stride(0, {3, 1, 0, 0});
    info.Offset(1, {0, 1, 0, 0});
    info.Stride(1, {4, 1, 1, 1});
    info.Offset(2, {0, 0, 0, 0});
    info.Stride(2, {1, 1, 1, 1});

    std::vector<uint32_t> attribute0(2 + 3 * 8 + 3);
    for (std::size_t i = 0; i < attribute0.size(); ++i) {
        attribute0[i] = Bits(0.5f * static_cast<float>(i));
    }
    std::vector<uint32_t> attribute1(4 * (BaseInstance + Instances));
    for (std::size_t i = 0; i < attribute1.size(); ++i) {
        attribute1[i] = Bits(100.0f + static_cast<float>(i));
    }
    // Signed fields x, y, z (10 bits) and w (2 bits) per vertex index.
    struct Packed {
        int32_t X, Y, Z, W;
    };
    std::vector<Packed> packed(8);
    std::vector<uint32_t> attribute2(8);
    for (int32_t v = 0; v < 8; ++v) {
        packed[static_cast<std::size_t>(v)] = {-512 + 100 * v, 511 - 3 * v, v - 4, (v % 4) - 2};
        const Packed& p = packed[static_cast<std::size_t>(v)];
        attribute2[static_cast<std::size_t>(v)] = (static_cast<uint32_t>(p.X) & 0x3FF) |
                                                  (static_cast<uint32_t>(p.Y) & 0x3FF) << 10 |
                                                  (static_cast<uint32_t>(p.Z) & 0x3FF) << 20 |
                                                  (static_cast<uint32_t>(p.W) & 0x3) << 30;
    }

    // Records of 17 words: position, point size, outputs 0 to 2.
    constexpr uint32_t Record = 17;
    SetBindingInputs inputs;
    inputs.Buffers.push_back({0, 0, false, SupportWords()});
    inputs.Buffers.push_back({0, VertexInfoBinding, false, info.Words});
    inputs.Buffers.push_back({1, VertexOutputBinding, true, std::vector<uint32_t>(Record * Vertices * Instances,
                                                                                  0xCDCDCDCDu)});
    // The shader reads each element's raw bits; 32-bit floats keep them.
    inputs.TexelBuffers.push_back({2, IndexBufferBinding, VK_FORMAT_R32_SFLOAT, indexes});
    inputs.TexelBuffers.push_back({2, VertexBufferBase + 0, VK_FORMAT_R32_SFLOAT, attribute0});
    inputs.TexelBuffers.push_back({2, VertexBufferBase + 1, VK_FORMAT_R32_SFLOAT, attribute1});
    // A packed attribute's fields reach the shader raw only through an
    // integer view of a buffer texture it declares as float, the binding the
    // compute road leaves to the host; the layer's report of that mismatch
    // is excused for this binding alone.
    inputs.TexelBuffers.push_back({2, VertexBufferBase + 2, VK_FORMAT_A2B10G10R10_UINT_PACK32, attribute2});
    inputs.Excused = {"requires FLOAT component type, but bound descriptor format is "
                      "VK_FORMAT_A2B10G10R10_UINT_PACK32"};
    inputs.Grid = {1, 1, 1};
    const std::vector<std::vector<uint32_t>> output = ExecuteAtBindings(module, inputs);
    const std::vector<uint32_t>& records = output.at(2);

    for (uint32_t instance = 0; instance < Instances; ++instance) {
        for (uint32_t vertex = 0; vertex < Vertices; ++vertex) {
            const uint32_t index = BaseVertex + indexes[1 + vertex];
            const uint32_t instanceIndex = BaseInstance + instance;
            const Packed& p = packed[index];
            const std::vector<uint32_t> expected = {
                attribute0[2 + 3 * index], attribute0[2 + 3 * index + 1], 0, Bits(1.0f), Bits(1.0f),
                attribute1[4 * instanceIndex], attribute1[4 * instanceIndex + 1], attribute1[4 * instanceIndex + 2],
                attribute1[4 * instanceIndex + 3], Bits(static_cast<float>(p.X) / 512.0f),
                Bits(static_cast<float>(p.Y) / 512.0f), Bits(static_cast<float>(p.Z) / 512.0f),
                Bits(static_cast<float>(p.W) / 2.0f), index, instance, 0, Bits(1.0f)};
            const uint32_t first = (instance * Vertices + vertex) * Record;
            for (uint32_t word = 0; word < Record; ++word) {
                EXPECT_EQ(records.at(first + word), expected[word])
                    << "instance " << instance << ", vertex " << vertex << ", word " << word;
            }
        }
    }
}

// Geometry: each of the three input vertices' position and first two
// components of output 0 passed on, then vertex 0 once more, then the strip
// cut.
constexpr const char* GeometryShader = R"(
        Mov32i R0, 0
    next:
        Ald R4, RZ Imm11=0x70 Size=3 SrcC=R0
        Ald R8, RZ Imm11=0x80 Size=1 SrcC=R0
        Ast RZ, R4, RZ Imm11=0x70 Size=3
        Ast RZ, R8, RZ Imm11=0x80 Size=1
        OutR R1, R1, RZ OutType=1
        IaddI R0, R0, 1
        IsetpI P0, PT, R0, 3, PT IComp=1
        @P0 Bra next
        Mov32i R2, 0
        Ald R4, RZ Imm11=0x70 Size=3 SrcC=R2
        Ald R8, RZ Imm11=0x80 Size=1 SrcC=R2
        Ast RZ, R4, RZ Imm11=0x70 Size=3
        Ast RZ, R8, RZ Imm11=0x80 Size=1
        OutR R1, R1, RZ OutType=1
        OutR R1, R1, RZ OutType=2
        Exit
)";

struct GeometryCase {
    const char* Name;
    OutputTopology Topology;
    uint32_t MaxVertices;
};

std::ostream& operator<<(std::ostream& out, const GeometryCase& test) { return out << test.Name; }

class VertexAsComputeGeometry : public testing::TestWithParam<GeometryCase> {};

// Four emits and a cut per primitive: the vertices and index entries the
// vertex pipeline records, restart indices after the cut and for the rest of
// each invocation's entries, and nothing written outside them; a fourth emit
// past a maximum of three is dropped.
TEST_P(VertexAsComputeGeometry, RecordsEmittedVerticesAndIndexesPerInvocation) {
    const GeometryCase& test = GetParam();
    Asm::GraphicsHeaderOptions header;
    header.Stage = ShaderStage::Geometry;
    header.ThreadsPerInputPrimitive = 1;
    header.OutputTopology = static_cast<uint32_t>(test.Topology);
    header.MaxOutputVertexCount = test.MaxVertices;
    header.ImapTypes[0] = 0xAA;
    Asm::FakeGpuAccessor accessor(header, Asm::Assemble(GeometryShader));
    accessor.GraphicsState.Topology = InputTopology::Triangles;
    const std::vector<uint32_t> module = TranslateAsCompute(accessor);
    EXPECT_TRUE(accessor.Messages.empty());

    // Two triangles of one instance drawn from six vertices.
    constexpr uint32_t Primitives = 2;
    constexpr uint32_t InstanceVertices = 6;
    const std::vector<uint32_t> remap = {4, 1, 2, 3, 5, 0};
    VertexInfo info;
    info.Counts(InstanceVertices, 1, 0, 0);
    info.GeometryCounts(Primitives, 0, 0, 0);

    // The vertex stage's records, laid out for every user attribute:
    // position, point size, then four words per attribute.
    constexpr uint32_t InputRecord = 5 + 32 * 4;
    std::vector<uint32_t> vertexRecords(InputRecord * InstanceVertices);
    for (uint32_t v = 0; v < InstanceVertices; ++v) {
        for (uint32_t w = 0; w < InputRecord; ++w) {
            vertexRecords[v * InputRecord + w] = Bits(static_cast<float>(v * 1000 + w));
        }
    }

    // Each primitive slot of the layout (vertex_counts.x per instance) owns
    // M vertices of 9 words and S index entries.
    const uint32_t m = test.MaxVertices;
    const uint32_t s = m + (test.Topology == OutputTopology::LineStrip       ? m / 2
                            : test.Topology == OutputTopology::TriangleStrip ? m / 3
                                                                             : m);
    constexpr uint32_t Record = 9;
    constexpr uint32_t Sentinel = 0xCDCDCDCDu;
    SetBindingInputs inputs;
    inputs.Buffers.push_back({0, 0, false, SupportWords()});
    inputs.Buffers.push_back({0, VertexInfoBinding, false, info.Words});
    inputs.Buffers.push_back({1, VertexOutputBinding, true, vertexRecords});
    inputs.Buffers.push_back(
        {1, GeometryVertexBinding, true, std::vector<uint32_t>(InstanceVertices * m * Record, Sentinel)});
    inputs.Buffers.push_back({1, GeometryIndexBinding, true, std::vector<uint32_t>(InstanceVertices * s, Sentinel)});
    inputs.TexelBuffers.push_back({2, TopologyRemapBinding, VK_FORMAT_R32_SFLOAT, remap});
    inputs.Grid = {1, 1, 1};
    const std::vector<std::vector<uint32_t>> output = ExecuteAtBindings(module, inputs);
    const std::vector<uint32_t>& vertices = output.at(3);
    const std::vector<uint32_t>& indexes = output.at(4);

    std::vector<uint32_t> expectedVertices(vertices.size(), Sentinel);
    std::vector<uint32_t> expectedIndexes(indexes.size(), Sentinel);
    std::vector<bool> pointSize(vertices.size(), false);
    for (uint32_t p = 0; p < Primitives; ++p) {
        const uint32_t emitted[] = {0, 1, 2, 0};
        uint32_t entries = 0;
        uint32_t kept = 0;
        for (uint32_t input : emitted) {
            if (kept == m || entries == s) {
                continue;
            }
            const uint32_t source = remap[p * 3 + input];
            const uint32_t vertex = p * m + kept;
            const uint32_t words[] = {0, 1, 2, 3, 4, 5, 6};
            for (uint32_t w : words) {
                expectedVertices[vertex * Record + w] = vertexRecords[source * InputRecord + w];
            }
            // Output 0's z and w keep their initial values.
            expectedVertices[vertex * Record + 7] = 0;
            expectedVertices[vertex * Record + 8] = Bits(1.0f);
            // The geometry shader never writes the point size.
            pointSize[vertex * Record + 4] = true;
            expectedIndexes[p * s + entries++] = vertex;
            ++kept;
        }
        while (entries < s) {
            expectedIndexes[p * s + entries++] = 0xFFFFFFFFu;
        }
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        if (!pointSize[i]) {
            EXPECT_EQ(vertices[i], expectedVertices[i]) << "vertex word " << i;
        }
    }
    EXPECT_EQ(indexes, expectedIndexes);
}

INSTANTIATE_TEST_SUITE_P(Topologies, VertexAsComputeGeometry,
                         testing::Values(GeometryCase{"Points", OutputTopology::PointList, 4},
                                         GeometryCase{"LineStrip", OutputTopology::LineStrip, 4},
                                         GeometryCase{"TriangleStrip", OutputTopology::TriangleStrip, 4},
                                         GeometryCase{"TriangleStripOverEmitting", OutputTopology::TriangleStrip, 3}),
                         [](const testing::TestParamInfo<GeometryCase>& param) {
                             return std::string(param.param.Name);
                         });

} // namespace
} // namespace TestSupport::Vulkan
