/*
 * Checks that the support buffer and the vertex info buffer give the same layout in two forms: a
 * list of structure fields and a set of byte offset constants. The layout tests build the
 * structure in an arena, compare its fields with a written-out list, and recompute the offsets
 * from those fields. The results are then matched against the class constants and plain numbers,
 * so moving or resizing a field without updating its constants fails here.
 */
#include "Tarnvale.Graphics.Shader/SupportBuffer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tarnvale.Graphics.Shader/VertexInfoBuffer.h"

namespace Tarnvale::Graphics::Shader {
namespace {

using StructuredIr::StructureField;
using StructuredIr::StructureType;

// Byte offsets of the members as the std140 block declaration lays them out:
// every member and every array element takes a slot of its size rounded up
// to 16 bytes.
std::vector<int32_t> Std140Offsets(const StructureType& type, int32_t* totalSize) {
    auto elementSize = [](AggregateType t) {
        // Bits 8 and 9 hold the component count minus one: 0x303 gives 3 + 1 = 4 components, or 16
        // bytes. For 0x406 the shift gives 4, the mask drops the array bit, and 1 component of 4
        // bytes is left.
        int32_t components = ((static_cast<int32_t>(t) >> 8) & 3) + 1;
        return 4 * components;
    };
    std::vector<int32_t> offsets;
    int32_t offset = 0;
    for (const StructureField& field : type.Fields) {
        offsets.push_back(offset);
        // Adding 15 and clearing the low four bits rounds up: 4 becomes 16, and 16 stays 16.
        int32_t aligned = (elementSize(field.Type) + 15) & ~15;
        bool isArray = HasFlag(field.Type, AggregateType::Array);
        // An array takes one rounded slot per element: render_scale needs 73 * 16 = 1168 bytes, so
        // the next member starts at 192 + 1168 = 1360.
        offset += isArray ? aligned * field.ArrayLength : aligned;
    }
    *totalSize = offset;
    return offsets;
}

TEST(SupportBuffer, FieldsAndOffsets) {
    Common::Arena arena;
    const StructureType* type = SupportBuffer::GetStructureType(arena);
    const std::vector<StructureField> expected = {
        {AggregateType::U32, "alpha_test", 1},
        {static_cast<AggregateType>(0x406), "is_bgra", 8},
        {static_cast<AggregateType>(0x303), "viewport_inverse", 1},
        {static_cast<AggregateType>(0x303), "viewport_size", 1},
        {AggregateType::S32, "frag_scale_count", 1},
        {static_cast<AggregateType>(0x403), "render_scale", 73},
        {static_cast<AggregateType>(0x305), "tfe_offset", 1},
        {AggregateType::S32, "tfe_vertex_count", 1},
        {AggregateType::FP32, "point_size", 1},
    };
    EXPECT_EQ(type->Fields, expected);
    EXPECT_EQ(static_cast<int32_t>(type->Fields.size()), SupportBuffer::FieldCount);
    EXPECT_EQ(type->Fields[SupportBuffer::RenderScaleField].Name, "render_scale");

    int32_t size = 0;
    std::vector<int32_t> offsets = Std140Offsets(*type, &size);
    EXPECT_EQ(offsets, (std::vector<int32_t>{
                           SupportBuffer::AlphaTestOffset, SupportBuffer::IsBgraOffset,
                           SupportBuffer::ViewportInverseOffset, SupportBuffer::ViewportSizeOffset,
                           SupportBuffer::FragScaleCountOffset, SupportBuffer::RenderScaleOffset,
                           SupportBuffer::TfeOffsetOffset, SupportBuffer::TfeVertexCountOffset,
                           SupportBuffer::PointSizeOffset}));
    // Plain numbers pin the layout itself, because the comparison above would still pass if fields
    // and constants changed together.
    EXPECT_EQ(offsets, (std::vector<int32_t>{0, 16, 144, 160, 176, 192, 1360, 1376, 1392}));
    EXPECT_EQ(size, SupportBuffer::RequiredSize);
    EXPECT_EQ(SupportBuffer::RequiredSize, 1408);
    EXPECT_EQ(SupportBuffer::RenderScaleElement1Offset, 208);
    EXPECT_EQ(SupportBuffer::FieldSize, 16);
}

TEST(SupportBuffer, EveryCallMakesANewStructure) {
    Common::Arena arena;
    const StructureType* first = SupportBuffer::GetStructureType(arena);
    const StructureType* second = SupportBuffer::GetStructureType(arena);
    // Callers cannot recognise the structure by its address, even within one arena; they have to
    // compare the fields.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Fields, second->Fields);
}

TEST(VertexInfoBuffer, FieldsAndOffsets) {
    Common::Arena arena;
    const StructureType* type = VertexInfoBuffer::GetStructureType(arena);
    const std::vector<StructureField> expected = {
        {static_cast<AggregateType>(0x306), "vertex_counts", 1},
        {static_cast<AggregateType>(0x306), "geometry_counts", 1},
        {static_cast<AggregateType>(0x706), "vertex_strides", 32},
        {static_cast<AggregateType>(0x706), "vertex_offsets", 32},
    };
    EXPECT_EQ(type->Fields, expected);

    int32_t size = 0;
    // This call also fills size for the check below. The two arrays take 32 * 16 = 512 bytes each,
    // giving 32 + 512 = 544 and a total of 1056.
    EXPECT_EQ(Std140Offsets(*type, &size), (std::vector<int32_t>{0, 16, 32, 544}));
    EXPECT_EQ(VertexInfoBuffer::VertexStridesOffset, 32);
    EXPECT_EQ(VertexInfoBuffer::VertexOffsetsOffset, 544);
    EXPECT_EQ(size, VertexInfoBuffer::RequiredSize);
    EXPECT_EQ(VertexInfoBuffer::RequiredSize, 1056);
    EXPECT_NE(type, VertexInfoBuffer::GetStructureType(arena));
}

} // namespace
} // namespace Tarnvale::Graphics::Shader
