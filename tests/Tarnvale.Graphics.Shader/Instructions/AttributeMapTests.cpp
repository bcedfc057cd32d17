#include "Tarnvale.Graphics.Shader/Instructions/AttributeMap.h"

#include <gtest/gtest.h>

#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "support/Maxwell/FakeGpuAccessor.h"

namespace Tarnvale::Graphics::Shader::Instructions {
namespace {

using IntermediateRepresentation::IoVariable;
using Translation::ShaderDefinitions;

constexpr AggregateType FP32 = AggregateType::FP32;
constexpr AggregateType Vec2 = FP32 | AggregateType::Vector2;
constexpr AggregateType Vec4 = FP32 | AggregateType::Vector4;

ShaderDefinitions Graphics(ShaderStage stage) {
    const std::array<Translation::ImapPixelType, Translation::InputAttributeCount> imap{};
    return ShaderDefinitions(stage, GpuGraphicsState(), false, 1, OutputTopology::PointList, 0, imap, 0, false, false,
                             true, 0, std::nullopt);
}

TEST(AttributeMap, TableSizes) {
    EXPECT_EQ(AttributeMap::Attributes().Count(), 173);
    // The per-patch user run stops at 0x200: 122 of its words.
    EXPECT_EQ(AttributeMap::PerPatchAttributes().Count(), 4 + 2 + 122);
}

struct OffsetCase {
    int32_t Offset;
    IoVariable Variable; // Invalid: no entry
    int32_t Base;
    AggregateType Type;
    uint8_t Inputs;
    uint8_t Outputs;
};

void PrintTo(const OffsetCase& c, std::ostream* out) { *out << "0x" << std::hex << c.Offset; }

class AttributeOffsets : public testing::TestWithParam<OffsetCase> {};

TEST_P(AttributeOffsets, NameTheirVariable) {
    const OffsetCase& c = GetParam();
    const AttributeEntry* entry = AttributeMap::Attributes().Find(c.Offset);
    if (c.Variable == IoVariable::Invalid) {
        EXPECT_EQ(entry, nullptr);
        return;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->IoVariable, c.Variable);
    EXPECT_EQ(entry->BaseOffset, c.Base);
    EXPECT_EQ(entry->Type, c.Type);
    EXPECT_EQ(entry->InputMask, c.Inputs);
    EXPECT_EQ(entry->OutputMask, c.Outputs);
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, AttributeOffsets,
    testing::Values(OffsetCase{0x05C, IoVariable::Invalid, 0, {}, 0, 0},
                    OffsetCase{0x060, IoVariable::PrimitiveId, 0x060, AggregateType::S32, 0x3C, 0x10},
                    OffsetCase{0x064, IoVariable::Layer, 0x064, AggregateType::S32, 0x20, 0x1E},
                    OffsetCase{0x068, IoVariable::ViewportIndex, 0x068, AggregateType::S32, 0x20, 0x1E},
                    OffsetCase{0x06C, IoVariable::PointSize, 0x06C, FP32, 0x00, 0x1E},
                    OffsetCase{0x07C, IoVariable::Position, 0x070, Vec4, 0x3C, 0x1E},
                    OffsetCase{0x080, IoVariable::UserDefined, 0x080, Vec4, 0x3E, 0x1E},
                    OffsetCase{0x27C, IoVariable::UserDefined, 0x080, Vec4, 0x3E, 0x1E},
                    // Fixed-function colours, clip distances, fog and texture coordinates.
                    OffsetCase{0x280, IoVariable::FrontColorDiffuse, 0x280, Vec4, 0x3C, 0x1E},
                    OffsetCase{0x29C, IoVariable::FrontColorSpecular, 0x290, Vec4, 0x3C, 0x1E},
                    OffsetCase{0x2A4, IoVariable::BackColorDiffuse, 0x2A0, Vec4, 0x3C, 0x1E},
                    OffsetCase{0x2BC, IoVariable::BackColorSpecular, 0x2B0, Vec4, 0x3C, 0x1E},
                    OffsetCase{0x2C0, IoVariable::ClipDistance, 0x2C0, FP32 | AggregateType::Array, 0x3C, 0x1E},
                    OffsetCase{0x2DC, IoVariable::ClipDistance, 0x2C0, FP32 | AggregateType::Array, 0x3C, 0x1E},
                    OffsetCase{0x2E4, IoVariable::PointCoord, 0x2E0, Vec2, 0x20, 0x00},
                    OffsetCase{0x2E8, IoVariable::FogCoord, 0x2E8, FP32, 0x3C, 0x1E},
                    OffsetCase{0x2EC, IoVariable::Invalid, 0, {}, 0, 0},
                    OffsetCase{0x2F4, IoVariable::TessellationCoord, 0x2F0, Vec2, 0x08, 0x00},
                    OffsetCase{0x2F8, IoVariable::InstanceId, 0x2F8, AggregateType::S32, 0x02, 0x00},
                    OffsetCase{0x2FC, IoVariable::VertexId, 0x2FC, AggregateType::S32, 0x02, 0x00},
                    OffsetCase{0x30C, IoVariable::TextureCoord, 0x300, Vec4, 0x3C, 0x1E},
                    OffsetCase{0x310, IoVariable::Invalid, 0, {}, 0, 0}, // second texture coordinate
                    OffsetCase{0x39C, IoVariable::Invalid, 0, {}, 0, 0},
                    OffsetCase{0x3A0, IoVariable::ViewportMask, 0x3A0, AggregateType::S32 | AggregateType::Array, 0x20,
                               0x1E},
                    OffsetCase{0x3A4, IoVariable::Invalid, 0, {}, 0, 0},
                    OffsetCase{0x3FC, IoVariable::FrontFacing, 0x3FC, AggregateType::Bool, 0x20, 0x00},
                    OffsetCase{0x400, IoVariable::Invalid, 0, {}, 0, 0},
                    OffsetCase{0x082, IoVariable::Invalid, 0, {}, 0, 0}, // not word-aligned
                    OffsetCase{-4, IoVariable::Invalid, 0, {}, 0, 0}));

TEST(AttributeMap, PerPatchSpace) {
    const AttributeTable& map = AttributeMap::PerPatchAttributes();
    EXPECT_EQ(map.Find(0x00C)->IoVariable, IoVariable::TessellationLevelOuter);
    EXPECT_EQ(map.Find(0x014)->IoVariable, IoVariable::TessellationLevelInner);
    EXPECT_EQ(map.Find(0x014)->Type, Vec2);
    const AttributeEntry* last = map.Find(0x1F8);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->IoVariable, IoVariable::UserDefined);
    EXPECT_EQ(last->BaseOffset, 0x018);
    EXPECT_EQ((0x1F8 - last->BaseOffset) / 16, 30); // location 30, component 0
    EXPECT_EQ((0x1F8 - last->BaseOffset) / 4 % 4, 0);
    EXPECT_NE(map.Find(0x1FC), nullptr);
    EXPECT_EQ(map.Find(0x200), nullptr);
    EXPECT_EQ(map.Find(0x018)->InputMask, 0x08);
    EXPECT_EQ(map.Find(0x018)->OutputMask, 0x04);
}

TEST(AttributeMap, GetIoVariable) {
    struct Case {
        ShaderStage Stage;
        int32_t Offset;
        bool OutputsIndexed;
        IoVariable Variable;
        int32_t Location;
    };
    const Case cases[] = {
        {ShaderStage::Vertex, 0x2FC, false, IoVariable::Invalid, 0},   // no output stages
        {ShaderStage::Vertex, 0x090, false, IoVariable::UserDefined, 1},
        {ShaderStage::Vertex, 0x09C, false, IoVariable::UserDefined, 1},
        {ShaderStage::Vertex, 0x27C, false, IoVariable::UserDefined, 31},
        {ShaderStage::Vertex, 0x090, true, IoVariable::UserDefined, 0},  // one indexed array
        {ShaderStage::Vertex, 0x074, false, IoVariable::Position, 0},
        {ShaderStage::Geometry, 0x060, false, IoVariable::PrimitiveId, 0},
        {ShaderStage::Vertex, 0x060, false, IoVariable::Invalid, 0},
        {ShaderStage::TessellationEvaluation, 0x2C8, false, IoVariable::ClipDistance, 0},
        {ShaderStage::Fragment, 0x090, false, IoVariable::Invalid, 0},  // fragment shaders have no such outputs
        {ShaderStage::Fragment, 0x070, false, IoVariable::Invalid, 0},
        {ShaderStage::Vertex, 0x310, false, IoVariable::Invalid, 0},
        {ShaderStage::Vertex, 0x3A0, false, IoVariable::ViewportMask, 0},
        {static_cast<ShaderStage>(9), 0x090, false, IoVariable::Invalid, 0}, // no such stage
    };
    for (const Case& c : cases) {
        ShaderDefinitions d = Graphics(c.Stage);
        d.OutputsIndexed = c.OutputsIndexed;
        int32_t location = -1;
        EXPECT_EQ(AttributeMap::GetIoVariable(d, c.Offset, location), c.Variable) << std::hex << c.Offset;
        EXPECT_EQ(location, c.Location) << std::hex << c.Offset;
    }
    int32_t location = -1;
    EXPECT_EQ(AttributeMap::GetIoVariable(ShaderDefinitions(1, 1, 1), 0x090, location), IoVariable::Invalid);
    EXPECT_EQ(location, 0);
}

TEST(AttributeMap, ElementCounts) {
    EXPECT_EQ(AttributeMap::GetElementCount(FP32), 1);
    EXPECT_EQ(AttributeMap::GetElementCount(Vec2), 2);
    EXPECT_EQ(AttributeMap::GetElementCount(AggregateType::S32 | AggregateType::Vector3), 3);
    EXPECT_EQ(AttributeMap::GetElementCount(Vec4), 4);
    EXPECT_EQ(AttributeMap::GetElementCount(FP32 | AggregateType::Array), 1);
    EXPECT_EQ(AttributeMap::GetElementCount(Vec4 | AggregateType::Array), 4);
}

TEST(AttributeMap, PrimitiveVertexInputs) {
    for (int s = 0; s <= 6; s++) {
        const auto stage = static_cast<ShaderStage>(s);
        const bool expected = stage == ShaderStage::TessellationControl ||
                              stage == ShaderStage::TessellationEvaluation || stage == ShaderStage::Geometry;
        EXPECT_EQ(AttributeMap::HasPrimitiveVertex(stage, false), expected) << s;
        EXPECT_FALSE(AttributeMap::HasPrimitiveVertex(stage, true)) << s;
    }
}

TEST(AttributeMap, HostSupport) {
    TestSupport::Maxwell::FakeGpuAccessor accessor;
    accessor.ViewportIndexInVertexStages = false;
    accessor.ViewportMaskSupport = false;
    EXPECT_FALSE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Vertex, IoVariable::ViewportIndex));
    EXPECT_FALSE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::TessellationEvaluation, IoVariable::ViewportIndex));
    EXPECT_TRUE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Geometry, IoVariable::ViewportIndex));
    EXPECT_TRUE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Fragment, IoVariable::ViewportIndex));
    EXPECT_FALSE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Geometry, IoVariable::ViewportMask));
    EXPECT_FALSE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Fragment, IoVariable::ViewportMask));
    EXPECT_TRUE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Vertex, IoVariable::Layer));
    accessor.ViewportIndexInVertexStages = true;
    accessor.ViewportMaskSupport = true;
    EXPECT_TRUE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Vertex, IoVariable::ViewportIndex));
    EXPECT_TRUE(AttributeMap::IsSupportedByHost(accessor, ShaderStage::Vertex, IoVariable::ViewportMask));
}

TEST(AttributeMap, StageMasksIgnoreStagesTheyCannotHold) {
    EXPECT_TRUE(AttributeMap::HasStage(0x20, ShaderStage::Fragment));
    EXPECT_FALSE(AttributeMap::HasStage(0x20, ShaderStage::Vertex));
    EXPECT_TRUE(AttributeMap::HasStage(0x80, static_cast<ShaderStage>(7)));
    EXPECT_FALSE(AttributeMap::HasStage(0xFF, static_cast<ShaderStage>(8)));
    EXPECT_FALSE(AttributeMap::HasStage(0xFF, static_cast<ShaderStage>(200)));
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Instructions
