#pragma once
// GeometryToCompute: runs a geometry shader as a compute shader: inputs come
// from the vertex records the vertex stage wrote, emitted vertices and
// primitives go to storage buffers of vertices and indices.
//
// The invocation id's x is the primitive within the instance, y the
// instance and z the geometry-shader invocation within the primitive. Each
// (primitive, invocation) owns M consecutive vertices of
// "geometry_vb_output" and S consecutive entries of "geometry_ib_output" (M
// the maximum output vertex count, S the index stride per invocation); an
// emit or primitive end that would pass the end of its region is dropped, as
// the GPU drops vertices beyond the maximum, so no invocation ever writes
// into another's region.

#include <cstdint>
#include <optional>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/FeatureFlags.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

class GeometryToCompute {
public:
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;

    GeometryToCompute() = delete;

    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static Operation* RunPass(const TransformContext& context, Operation* operation);

    // The operations below insert before `position`; the Generate ones
    // return the last operation they inserted.

    // Appends the current output record to the invocation's vertices and its
    // index to the invocation's index entries; dropped once either region is
    // full.
    static Operation* GenerateEmitVertex(Common::Arena& arena, const ShaderDefinitions& definitions,
                                         const ResourceManager& resourceManager, Operation* position);
    // Appends a restart index to the invocation's index entries; dropped once
    // they are full. A header that leaves an invocation no region (no output
    // vertices, or no invocations) makes both only count.
    static Operation* GenerateEndPrimitive(Common::Arena& arena, const ShaderDefinitions& definitions,
                                           const ResourceManager& resourceManager, Operation* position);
    // Adds 1 to a one-word local memory; the value before.
    static Operand* IncrementLocalMemory(Common::Arena& arena, const ResourceManager& resourceManager,
                                         Operation* position, int32_t memoryId);
    // primitive id × a + invocation id × (a / b).
    static Operand* GenerateBaseOffset(Common::Arena& arena, const ResourceManager& resourceManager,
                                       Operation* position, int32_t a, int32_t b);
    // The word of "vertex_output" that holds word `wordIndex` of the record
    // of input vertex `vertex` of this primitive.
    static Operand* GenerateVertexOffset(Common::Arena& arena, const ResourceManager& resourceManager,
                                         Operation* position, int32_t wordIndex, Operand* vertex);
    static Operation* GeneratePrimitiveId(Common::Arena& arena, const ResourceManager& resourceManager,
                                          Operation* position, Operand* dest);
    static Operation* GenerateInvocationId(Common::Arena& arena, Operation* position, Operand* dest);

    // The word within a record that an input load (kind Input) or an output
    // load or store (kind Output) addresses; none when the record has no
    // such word or the access names it with non-constant indexes.
    static std::optional<int32_t> TryGetOffset(const ResourceManager& resourceManager, const Operation& operation,
                                               IntermediateRepresentation::StorageKind kind);
};

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
