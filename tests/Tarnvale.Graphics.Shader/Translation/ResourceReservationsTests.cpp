/*
 * Checks the binding numbers that a ResourceReservations object hands out and the word offsets it
 * gives to shader inputs and outputs. The bindings follow from the two constructor flags, while
 * the offset map starts empty and is filled by FillIoOffsetMap, one storage kind per call. Small
 * helpers build the expected keys in word order, so the position of a key in its list is its
 * expected offset. Both kinds share the map of one object and a kind can be filled only once, so
 * each layout is tried on a new object.
 */
#include "Tarnvale.Graphics.Shader/Translation/ResourceReservations.h"

#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Translation/CountingGpuAccessor.h" // test helper

namespace Tarnvale::Graphics::Shader::Translation {
namespace {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using StructuredIr::IoDefinition;
using Testing::CountingGpuAccessor;

// With both flags set, four storage buffers come first from base 0, so the vertex output gets
// binding 4 and the two geometry outputs 5 and 6, seven in all. With vertexAsCompute alone the
// same three outputs start at 0. A binding of 0 can thus be a real slot or an unused default; the
// reserved counts tell which.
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
        // The index buffer and the topology remap take texture bindings 0 and 1, and the vertex
        // buffers start at 2, so the 34 reserved textures leave 32 for them.
        EXPECT_EQ(r.IndexBufferTextureBinding, 0);
        EXPECT_EQ(r.TopologyRemapBufferTextureBinding, c.vertexAsCompute ? 1 : 0);
        EXPECT_EQ(r.VertexBufferTextureBaseBinding, c.vertexAsCompute ? 2 : 0);
        EXPECT_TRUE(r.Offsets().Empty());
        EXPECT_EQ(r.InputSizePerInvocation, 0);
        EXPECT_EQ(r.OutputSizePerInvocation, 0);
    }
}

TEST(ResourceReservations, VectorOrArrayVariables) {
    // Walking the raw values also covers members the test does not name. UserDefined lies in this
    // range and has to give false, although each of its locations has four components.
    for (int32_t value = 0; value <= 41; ++value) {
        auto variable = static_cast<IoVariable>(value);
        bool expected = variable == IoVariable::ClipDistance || variable == IoVariable::Position;
        EXPECT_EQ(ResourceReservations::IsVectorOrArrayVariable(variable), expected) << value;
    }
}

// Offsets of one layout, in word order.
struct LayoutCase {
    const char* name;
    // Built from feature flags, a mask of clip distances and a mask of user attribute locations;
    // bit n of a mask selects index n.
    IoUsage usage;
    std::vector<IoDefinition> order; // keys at offsets 0, 1, 2, ...
};

// These five words are laid out even for an empty usage, so optional entries begin at offset 5.
std::vector<IoDefinition> Base(StorageKind kind) {
    return {{kind, IoVariable::Position, 0, 0}, {kind, IoVariable::Position, 0, 1}, {kind, IoVariable::Position, 0, 2},
            {kind, IoVariable::Position, 0, 3}, {kind, IoVariable::PointSize, 0, 0}};
}

// The additions land behind the existing keys and so stand for the next free offsets.
std::vector<IoDefinition> With(std::vector<IoDefinition> keys, std::initializer_list<IoDefinition> more) {
    keys.insert(keys.end(), more);
    return keys;
}

// A used location takes all four of its components, because the usage mask selects whole
// locations.
std::vector<IoDefinition> UserAttribute(StorageKind kind, int32_t location) {
    return {{kind, IoVariable::UserDefined, location, 0}, {kind, IoVariable::UserDefined, location, 1},
            {kind, IoVariable::UserDefined, location, 2}, {kind, IoVariable::UserDefined, location, 3}};
}

// After the base come clip distances, layer, viewport index, viewport mask and then user
// attributes by rising location. Unused entries leave no gap: with a layer and a viewport mask but
// no viewport index, the mask sits at offset 6, right behind the layer at 5.
TEST(ResourceReservations, FillIoOffsetMapLaysOutOneRecord) {
    constexpr StorageKind O = StorageKind::Output;
    std::vector<IoDefinition> clipAndUser = With(Base(O), {{O, IoVariable::ClipDistance, 0, 0},
                                                           {O, IoVariable::ClipDistance, 0, 1}});
    for (const IoDefinition& key : UserAttribute(O, 0)) {
        clipAndUser.push_back(key);
    }
    // Mask 0x88 selects clip distances 3 and 7, and 0x80000004 selects locations 2 and 31. That
    // gives 5 + 2 + 3 + 8 = 18 words.
    std::vector<IoDefinition> everything = With(Base(O), {{O, IoVariable::ClipDistance, 0, 3},
                                                          {O, IoVariable::ClipDistance, 0, 7},
                                                          {O, IoVariable::Layer, 0, 0},
                                                          {O, IoVariable::ViewportIndex, 0, 0},
                                                          {O, IoVariable::ViewportMask, 0, 0}});
    for (int32_t location : {2, 31}) {
        for (const IoDefinition& key : UserAttribute(O, location)) {
            everything.push_back(key);
        }
    }

    const LayoutCase cases[] = {
        {"nothing written", IoUsage(), Base(O)},
        {"clip distances 0 and 1, user attribute 0", IoUsage(FeatureFlags::None, 0x03, 0x1), clipAndUser},
        {"layer and viewport mask", IoUsage(FeatureFlags::RtLayer | FeatureFlags::ViewportMask, 0, 0),
         With(Base(O), {{O, IoVariable::Layer, 0, 0}, {O, IoVariable::ViewportMask, 0, 0}})},
        {"everything", IoUsage(FeatureFlags::RtLayer | FeatureFlags::ViewportIndex | FeatureFlags::ViewportMask,
                               0x88, 0x80000004u),
         everything},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        CountingGpuAccessor accessor;
        ResourceReservations r(false, true);
        int32_t size = r.FillIoOffsetMap(accessor, O, c.usage);
        EXPECT_EQ(size, static_cast<int32_t>(c.order.size()));
        // With equal counts, finding every expected key at its offset also proves that the map
        // holds no extra key.
        ASSERT_EQ(r.Offsets().Count(), c.order.size());
        for (std::size_t offset = 0; offset < c.order.size(); ++offset) {
            const int32_t* found = r.Offsets().TryGet(c.order[offset]);
            ASSERT_NE(found, nullptr) << c.order[offset].ToString();
            EXPECT_EQ(*found, static_cast<int32_t>(offset)) << c.order[offset].ToString();
        }
    }
}

TEST(ResourceReservations, InputAndOutputLayoutsShareTheMap) {
    CountingGpuAccessor accessor;
    ResourceReservations r(false, true);
    // Mask 0x2 is location 1, which adds four words to the base five; its component 3 is therefore
    // at 5 + 3 = 8.
    r.OutputSizePerInvocation = r.FillIoOffsetMap(accessor, StorageKind::Output, IoUsage(FeatureFlags::None, 0, 0x2));
    EXPECT_EQ(r.OutputSizePerInvocation, 9);
    const IoDefinition outputZ(StorageKind::Output, IoVariable::Position, 0, 2);
    const IoDefinition inputZ(StorageKind::Input, IoVariable::Position, 0, 2);
    EXPECT_EQ(*r.Offsets().TryGet(outputZ), 2);
    // The storage kind is part of the key, so filling the outputs does not make the same variable
    // known as an input.
    EXPECT_EQ(r.Offsets().TryGet(inputZ), nullptr);
    EXPECT_EQ(*r.Offsets().TryGet({StorageKind::Output, IoVariable::UserDefined, 1, 3}), 8);

    // Offsets start again at 0 for the second kind, although the map already holds nine entries.
    // The layer follows the base at 5, the size is 6, and the map ends with 9 + 6 = 15 entries.
    r.InputSizePerInvocation = r.FillIoOffsetMap(accessor, StorageKind::Input, IoUsage(FeatureFlags::RtLayer, 0, 0));
    EXPECT_EQ(r.InputSizePerInvocation, 6);
    EXPECT_EQ(*r.Offsets().TryGet(inputZ), 2);
    EXPECT_EQ(*r.Offsets().TryGet({StorageKind::Input, IoVariable::Layer, 0, 0}), 5);
    EXPECT_EQ(r.Offsets().Count(), 15u);
    EXPECT_TRUE(accessor.Messages.empty());
    EXPECT_TRUE(accessor.Requests.empty());
}

TEST(ResourceReservations, FillingOneKindTwiceThrows) {
    CountingGpuAccessor accessor;
    ResourceReservations r(false, true);
    r.FillIoOffsetMap(accessor, StorageKind::Output, IoUsage());
    try {
        // A duplicate key is rejected, not overwritten. The message names the first key of the
        // layout, so the second call stops there and the five entries of the first call remain.
        r.FillIoOffsetMap(accessor, StorageKind::Output, IoUsage());
        FAIL() << "no exception";
    } catch (const Common::ArgumentException& e) {
        EXPECT_EQ(e.Message(), "An item with the same key has already been added. Key: Output.Position.0.0");
    }
    EXPECT_EQ(r.Offsets().Count(), 5u);
}

} // namespace
} // namespace Tarnvale::Graphics::Shader::Translation
