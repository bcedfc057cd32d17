// The prologue of every emitted function: the point size a vertex shader
// takes from the support buffer, and the start-up code of a vertex or
// geometry shader run as a compute shader, which maps the compute invocation
// to its vertex or primitive and leaves when it lies outside the draw.

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Tarnvale.Graphics.Shader/Translation/TranslatorContext.h"

namespace Tarnvale::Graphics::Shader::Translation {

using namespace EmitterContextInsts;
using IntermediateRepresentation::OperandHelper;

namespace {

// Fields of the support buffer (binding 0) and of "vb_info".
constexpr int32_t SupportBufferBinding = 0;
constexpr int32_t PointSizeField = 8;
// Component 0 limits x in a vertex shader and component 1 limits y in both stages. Components 2
// and 3 are added to the vertex and instance index.
constexpr int32_t VertexCountsField = 0;
// Component 0 limits x in a geometry shader. Component 3 is where a vertex shader starts reading
// in the index buffer texture.
constexpr int32_t GeometryCountsField = 1;

// Index buffer and topology remap textures of the compute path.
constexpr int32_t VertexAsComputeTextureSet = 2;

} // namespace

void EmitterContext::EmitStart() {
    Translation::TranslatorContext& translator = Translator();
    // This test comes before everything else, so a VertexA program gets neither the point size nor
    // the compute start-up code.
    if (HasFlag(translator.Flags, TranslationFlags::VertexA)) {
        return;
    }
    const ShaderStage stage = translator.Definitions.Stage;
    if (stage == ShaderStage::Vertex) {
        Operand* field = OperandHelper::Constant(*arena_, PointSizeField);
        Operand* pointSize = Load(*this, StorageKind::ConstantBuffer, SupportBufferBinding, field);
        // Stored at the very start, so it acts as a default that a later point size write by the
        // shader replaces.
        Store(*this, StorageKind::Output, IoVariable::PointSize, nullptr, pointSize);
    }
    if (!VertexAsCompute) {
        return;
    }
    EmitVertexAsComputeStart(Resources().Reservations().VertexInfoConstantBufferBinding);
}

// Emits the range checks first and the stores to local memory after them, so an invocation outside
// the draw leaves before it has set anything up.
void EmitterContext::EmitVertexAsComputeStart(int32_t vertexInfoBinding) {
    Common::Arena& arena = *arena_;
    Translation::ResourceManager& resources = Resources();
    const ShaderDefinitions& definitions = Definitions();
    const ShaderStage stage = definitions.Stage;
    auto constant = [&arena](int32_t value) { return OperandHelper::Constant(arena, value); };
    auto globalId = [&](int32_t component) {
        Operand* index = constant(component);
        return Load(*this, StorageKind::Input, IoVariable::GlobalId, index);
    };
    auto vertexInfo = [&](int32_t field, int32_t component) {
        Operand* fieldOperand = constant(field);
        Operand* componentOperand = constant(component);
        return Load(*this, StorageKind::ConstantBuffer, vertexInfoBinding, fieldOperand, componentOperand);
    };
    // Leaves the invocation when value >= limit (unsigned).
    auto returnIfOutside = [&](Operand* value, Operand* limit) {
        Operand* outside = ICompareGreaterOrEqualUnsigned(*this, value, limit);
        Operand* inside = NewLabel();
        // The branch skips the return when the value is in range. With a limit of 100, 99 carries
        // on at the label and 100 returns.
        BranchIfFalse(*this, inside, outside);
        ReturnNoValue();
        MarkLabel(inside);
    };

    Operand* gx = globalId(0);
    // Compute work is dispatched in whole workgroups, so some invocations can lie past the end of
    // the draw. What x counts depends on the stage, and so does the field that holds its limit.
    Operand* limitX = vertexInfo(stage == ShaderStage::Vertex ? VertexCountsField : GeometryCountsField, 0);
    returnIfOutside(gx, limitX);

    Operand* gy = globalId(1);
    Operand* vertexCountY = vertexInfo(VertexCountsField, 1);
    // This load and the two after it serve the vertex branch alone, but they are emitted for both
    // stages.
    Operand* vertexCountZ = vertexInfo(VertexCountsField, 2);
    Operand* vertexCountW = vertexInfo(VertexCountsField, 3);
    Operand* geometryCountW = vertexInfo(GeometryCountsField, 3);
    returnIfOutside(gy, vertexCountY);

    const ResourceReservations& reservations = resources.Reservations();
    if (stage == ShaderStage::Vertex) {
        Operand* vertexIndex = OperandHelper::LocalVariable(arena);
        // The texture is a plain array here: the integer coordinate is an element number, and the
        // single result component is the index. With an offset of 6, x = 2 fetches element 8.
        Operand* indexBufferOffset = IAdd(*this, geometryCountW, gx);
        TextureSample(*this, SamplerType::TextureBuffer, TextureFlags::IntCoords,
                      SetBindingPair(VertexAsComputeTextureSet, reservations.IndexBufferTextureBinding),
                      /*componentMask=*/1, Operands(&vertexIndex, 1), Operands(&indexBufferOffset, 1));
        // The base is added after the fetch, so it shifts the index read from the buffer and not
        // the place it is read from. A fetched 15 with a base of 100 gives vertex 115.
        Operand* vertexIndexVr = IAdd(*this, vertexCountZ, vertexIndex);
        Store(*this, StorageKind::LocalMemory, resources.LocalVertexIndexVrMemoryId(), vertexIndexVr);
        Operand* vertexIndexIr = IAdd(*this, vertexCountW, gy);
        Store(*this, StorageKind::LocalMemory, resources.LocalVertexIndexIrMemoryId(), vertexIndexIr);
    } else if (stage == ShaderStage::Geometry) {
        const int32_t vertexCount = InputTopologyExtensions::InputVertexCount(definitions.GraphicsState.Topology);
        Operand* countOperand = constant(vertexCount);
        // Primitive x owns vertexCount consecutive entries of the remap texture. With 3 vertices
        // per primitive, x = 4 reads entries 12, 13 and 14 into local elements 0, 1 and 2.
        Operand* base = IMultiply(*this, gx, countOperand);
        for (int32_t i = 0; i < vertexCount; ++i) {
            Operand* remapped = OperandHelper::LocalVariable(arena);
            Operand* offset = constant(i);
            Operand* position = IAdd(*this, base, offset);
            TextureSample(*this, SamplerType::TextureBuffer, TextureFlags::IntCoords,
                          SetBindingPair(VertexAsComputeTextureSet, reservations.TopologyRemapBufferTextureBinding),
                          /*componentMask=*/1, Operands(&remapped, 1), Operands(&position, 1));
            Operand* element = constant(i);
            Store(*this, StorageKind::LocalMemory, resources.LocalTopologyRemapMemoryId(), element, remapped);
        }
        // Both output counters have to be zeroed before the shader's own code runs. The loop in
        // EmitVertexAsComputeReturn starts filling at the index counter, so a stray starting value
        // would misplace the restart indices.
        Operand* zeroVertex = constant(0);
        Store(*this, StorageKind::LocalMemory, resources.LocalGeometryOutputVertexMemoryId(), zeroVertex);
        Operand* zeroIndex = constant(0);
        Store(*this, StorageKind::LocalMemory, resources.LocalGeometryOutputIndexMemoryId(), zeroIndex);
    }
}

} // namespace Tarnvale::Graphics::Shader::Translation
