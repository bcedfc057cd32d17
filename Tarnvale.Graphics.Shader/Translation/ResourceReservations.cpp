/*
 * Hands out the reserved binding numbers and computes the word layout of a vertex record. The
 * constructor gives each resource the current value of its kind's counter and then advances that
 * counter, so the counters end as totals. FillIoOffsetMap separately walks the values a shader
 * uses in a fixed order, numbers them from zero and returns the total.
 */
#include "Tarnvale.Graphics.Shader/Translation/ResourceReservations.h"

#include "Tarnvale.Common/Exceptions.h"

namespace Tarnvale::Graphics::Shader::Translation {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using StructuredIr::IoDefinition;

namespace {

// Two buffer textures (index buffer, topology remap) and one per vertex buffer.
constexpr int32_t MaxVertexBuffers = 32;
constexpr int32_t TfeBuffersCount = 4;

} // namespace

ResourceReservations::ResourceReservations(bool transformFeedbackEmulated, bool vertexAsCompute) {
    if (transformFeedbackEmulated) {
        TfeBufferBaseBinding = ReservedStorageBuffers;
        ReservedStorageBuffers += TfeBuffersCount;
    }
    // Runs after the transform feedback block because both draw on the storage buffer counter.
    // With both flags set, feedback takes 0 to 3, the three outputs here take 4 to 6 and the total
    // becomes 7.
    if (vertexAsCompute) {
        VertexInfoConstantBufferBinding = ReservedConstantBuffers;
        ReservedConstantBuffers += 1;
        VertexOutputStorageBufferBinding = ReservedStorageBuffers;
        GeometryVertexOutputStorageBufferBinding = ReservedStorageBuffers + 1;
        GeometryIndexOutputStorageBufferBinding = ReservedStorageBuffers + 2;
        ReservedStorageBuffers += 3;
        IndexBufferTextureBinding = ReservedTextures;
        TopologyRemapBufferTextureBinding = ReservedTextures + 1;
        VertexBufferTextureBaseBinding = ReservedTextures + 2;
        ReservedTextures += 2 + MaxVertexBuffers;
    }
}

int32_t ResourceReservations::FillIoOffsetMap(IGpuAccessor&, StorageKind kind, const IoUsage& usage) {
    int32_t count = 0;
    auto add = [&](IoVariable variable, int32_t location, int32_t component) {
        IoDefinition key(kind, variable, location, component);
        // Position is added unconditionally and first, so a second fill of one kind fails on its
        // first key and leaves the map as it was.
        if (!offsets_.TryAdd(key, count)) {
            throw Common::ArgumentException("An item with the same key has already been added. Key: " +
                                            key.ToString());
        }
        ++count;
    };

    for (int32_t component = 0; component < 4; ++component) {
        add(IoVariable::Position, 0, component);
    }
    add(IoVariable::PointSize, 0, 0);

    uint32_t clipDistances = usage.ClipDistancesWritten;
    for (int32_t bit = 0; bit < 8; ++bit) {
        // Unwritten distances take no space, but the key keeps the bit number: with bits 0 and 2
        // set, components 0 and 2 get offsets 5 and 6.
        if ((clipDistances >> bit) & 1u) {
            add(IoVariable::ClipDistance, 0, bit);
        }
    }

    if (usage.UsesRtLayer()) {
        add(IoVariable::Layer, 0, 0);
    }
    if (usage.UsesViewportIndex()) {
        add(IoVariable::ViewportIndex, 0, 0);
    }
    if (usage.UsesViewportMask()) {
        add(IoVariable::ViewportMask, 0, 0);
    }

    uint32_t attributes = usage.UsedOutputAttributes;
    for (int32_t location = 0; location < 32; ++location) {
        // A used location takes four words even if fewer components matter. With only locations 0
        // and 3 used and no optional built-ins, they start at 5 and 9 and the record is 13 words.
        if ((attributes >> location) & 1u) {
            for (int32_t component = 0; component < 4; ++component) {
                add(IoVariable::UserDefined, location, component);
            }
        }
    }

    return count;
}

bool ResourceReservations::IsVectorOrArrayVariable(IoVariable variable) noexcept {
    return variable == IoVariable::ClipDistance || variable == IoVariable::Position;
}

} // namespace Tarnvale::Graphics::Shader::Translation
