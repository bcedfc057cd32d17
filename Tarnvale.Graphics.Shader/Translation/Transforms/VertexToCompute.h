#pragma once
// VertexToCompute: runs a vertex shader as a compute shader: inputs come
// from vertex buffers read as buffer textures, outputs go to a storage buffer
// of vertex records.
//
// Built-in inputs are computed from the invocation id and the vertex-info
// constant buffer "vb_info", user attributes are fetched from the buffer
// texture of their location, and every output access goes to the
// invocation's record in local memory ("local_vertex_data"), which the
// shader's epilogue copies to the vertex output buffer.

#include <cstdint>
#include <optional>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/FeatureFlags.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
}

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

class VertexToCompute {
public:
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;

    VertexToCompute() = delete;

    static bool IsEnabled(IGpuAccessor& gpuAccessor, ShaderStage stage, TargetLanguage targetLanguage,
                          FeatureFlags usedFeatures);
    static Operation* RunPass(const TransformContext& context, Operation* operation);

    // The operations below insert before `position` and return the last
    // operation they inserted.

    // The element of vertex attribute `location`, component `component`, in
    // its buffer texture: the attribute's first element plus the vertex's
    // (or, for per-instance attributes, the instance's) index times the
    // attribute's stride, plus the component.
    static Operand* GenerateVertexOffset(Common::Arena& arena, const ResourceManager& resourceManager,
                                         Operation* position, int32_t location, int32_t component);
    // The word of the vertex record that an output load or store addresses.
    static std::optional<int32_t> TryGetOutputOffset(const ResourceManager& resourceManager,
                                                     const Operation& operation);

    static Operation* GenerateBaseVertexLoad(Common::Arena& arena, const ResourceManager& resourceManager,
                                             Operation* position, Operand* dest);
    static Operation* GenerateBaseInstanceLoad(Common::Arena& arena, const ResourceManager& resourceManager,
                                               Operation* position, Operand* dest);
    // The vertex index: the vertex-rate index, which already holds the base
    // vertex.
    static Operation* GenerateVertexIndexLoad(Common::Arena& arena, const ResourceManager& resourceManager,
                                              Operation* position, Operand* dest);
    // The base instance plus the instance id.
    static Operation* GenerateInstanceIndexLoad(Common::Arena& arena, const ResourceManager& resourceManager,
                                                Operation* position, Operand* dest);
    // The instance within the draw: the invocation's y.
    static Operation* GenerateInstanceIdLoad(Common::Arena& arena, Operation* position, Operand* dest);
    static Operation* GenerateVertexIdVertexRateLoad(Common::Arena& arena, const ResourceManager& resourceManager,
                                                     Operation* position, Operand* dest);
    static Operation* GenerateVertexIdInstanceRateLoad(Common::Arena& arena, const ResourceManager& resourceManager,
                                                       Operation* position, Operand* dest);

    // dest = the fetched `value` when the attribute has the component, else
    // the component's default (0 for y and z, 1.0 for w).
    static Operation* CopyMasked(Common::Arena& arena, const ResourceManager& resourceManager, Operation* position,
                                 Operand* dest, Operand* value, int32_t location, int32_t component);
    // dest = the raw field of a signed RGB10A2 attribute, sign-extended, and
    // normalised unless the attribute is an integer one.
    static Operation* CopySignExtendedNormalized(Common::Arena& arena, Operation* position, Operand* dest,
                                                 Operand* value, int32_t bits, bool isSint);

private:
    // The fetch of a user attribute that replaces the load; null when the
    // load names no attribute component the buffers can hold.
    static Operation* FetchAttribute(const TransformContext& context, Operation* operation);
};

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
