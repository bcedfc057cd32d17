#pragma once
// The bindings the translator keeps for itself when a vertex or geometry
// shader runs as a compute shader or transform feedback is emulated, and the
// layout of the per-vertex records such shaders exchange through storage
// buffers: the word offset of each input and output value within a record.

#include <cstdint>

#include "Tarnvale.Common/OrderedMap.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/IoDefinition.h"
#include "Tarnvale.Graphics.Shader/Translation/IoUsage.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation {

class ResourceReservations {
public:
    ResourceReservations(bool transformFeedbackEmulated, bool vertexAsCompute);

    // Bindings of each kind the translator reserves (binding 0 of the constant
    // buffers is the support buffer).
    int32_t ReservedConstantBuffers = 1;
    int32_t ReservedStorageBuffers = 0;
    int32_t ReservedTextures = 0;
    int32_t ReservedImages = 0;

    // Constant buffer "vb_info".
    int32_t VertexInfoConstantBufferBinding = 0;
    // Storage buffers "vertex_output", "geometry_vb_output", "geometry_ib_output".
    int32_t VertexOutputStorageBufferBinding = 0;
    int32_t GeometryVertexOutputStorageBufferBinding = 0;
    int32_t GeometryIndexOutputStorageBufferBinding = 0;
    // Textures "ib_data" (vertex stage) and "trb_data" (geometry stage).
    int32_t IndexBufferTextureBinding = 0;
    int32_t TopologyRemapBufferTextureBinding = 0;
    // "vb_data" + n uses this + n for vertex attribute n.
    int32_t VertexBufferTextureBaseBinding = 0;
    // "tfe_data0" to "tfe_data3" use this + 0 to 3.
    int32_t TfeBufferBaseBinding = 0;

    // Record sizes in words.
    int32_t InputSizePerInvocation = 0;
    int32_t OutputSizePerInvocation = 0;

    // Word offset of each value within one vertex's record; the input and the
    // output layout share the map, told apart by their storage kind.
    const Common::OrderedMap<StructuredIr::IoDefinition, int32_t>& Offsets() const noexcept { return offsets_; }

    // Adds the offsets of one record layout under the given kind and returns
    // the record's size in words. Filling one kind twice raises
    // ArgumentException.
    int32_t FillIoOffsetMap(IGpuAccessor& gpuAccessor, IntermediateRepresentation::StorageKind kind, const IoUsage& usage);

    // Whether an input or output operation on the variable ends with a
    // component index: ClipDistance and Position.
    static bool IsVectorOrArrayVariable(IntermediateRepresentation::IoVariable variable) noexcept;

private:
    Common::OrderedMap<StructuredIr::IoDefinition, int32_t> offsets_;
};

} // namespace Tarnvale::Graphics::Shader::Translation
