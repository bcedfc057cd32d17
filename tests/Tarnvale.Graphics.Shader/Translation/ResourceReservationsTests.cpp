#include "Tarnvale.Graphics.Shader/Translation/ResourceReservations.h"

#include <gtest/gtest.h>

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

using IntermediateRepresentation::IoVariable;

TEST(ResourceReservations, BindingsByMode) {
    struct Case {
        bool emulated;
        bool vertexAsCompute;
        int32_t constantBuffers;
        int32_t storageBuffers;
        int32_t textures;
        int32_t tfeBase;
        int32_t vertexOutput;
        int32_t geometryVertexOutput;
        int32_t geometryIndexOutput;
    };
    const Case cases[] = {
        {false, false, 1, 0, 0, 0, 0, 0, 0},
        {true, false, 1, 4, 0, 0, 0, 0, 0},
        {false, true, 2, 3, 34, 0, 0, 1, 2},
        {true, true, 2, 7, 34, 0, 4, 5, 6},
    };
    for (const Case& c : cases) {
        ResourceReservations r(c.emulated, c.vertexAsCompute);
        SCOPED_TRACE(testing::Message() << "emulated " << c.emulated << ", vertex as compute " << c.vertexAsCompute);
        EXPECT_EQ(r.ReservedConstantBuffers, c.constantBuffers);
        EXPECT_EQ(r.ReservedStorageBuffers, c.storageBuffers);
        EXPECT_EQ(r.ReservedTextures, c.textures);
        EXPECT_EQ(r.ReservedImages, 0);
        EXPECT_EQ(r.TfeBufferBaseBinding, c.tfeBase);
        EXPECT_EQ(r.VertexOutputStorageBufferBinding, c.vertexOutput);
        EXPECT_EQ(r.GeometryVertexOutputStorageBufferBinding, c.geometryVertexOutput);
        EXPECT_EQ(r.GeometryIndexOutputStorageBufferBinding, c.geometryIndexOutput);
        EXPECT_EQ(r.VertexInfoConstantBufferBinding, c.vertexAsCompute ? 1 : 0);
        EXPECT_EQ(r.IndexBufferTextureBinding, 0);
        EXPECT_EQ(r.TopologyRemapBufferTextureBinding, c.vertexAsCompute ? 1 : 0);
        EXPECT_EQ(r.VertexBufferTextureBaseBinding, c.vertexAsCompute ? 2 : 0);
        EXPECT_TRUE(r.Offsets().Empty());
        EXPECT_EQ(r.InputSizePerInvocation, 0);
        EXPECT_EQ(r.OutputSizePerInvocation, 0);
    }
}

TEST(ResourceReservations, VectorOrArrayVariables) {
    for (int32_t value = 0; value <= 41; ++value) {
        auto variable = static_cast<IoVariable>(value);
        bool expected = variable == IoVariable::ClipDistance || variable == IoVariable::Position;
        EXPECT_EQ(ResourceReservations::IsVectorOrArrayVariable(variable), expected) << value;
    }
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation
