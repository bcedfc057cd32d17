#pragma once
// Everything fixed about one shader before any instruction is emitted: its
// stage, the compute workgroup size, geometry data and the input and output
// maps of the program header, a copy of the graphics state, the transform-
// feedback layout, and two flags the decoder sets when it finds indexed
// attribute accesses. Read by the decoder, the emitters, the passes and the
// code generators; nothing else changes after construction.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Tarnvale.Common/OrderedMap.h"
#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/GpuGraphicsState.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderHeader.h"

namespace Tarnvale::Graphics::Shader::Translation {

// How one 32-bit output component is captured by transform feedback.
struct TransformFeedbackOutput {
    bool Valid = false;
    int32_t Buffer = 0;
    // Byte offset of the component in its buffer.
    int32_t Offset = 0;
    int32_t Stride = 0;

    constexpr TransformFeedbackOutput() = default;
    constexpr TransformFeedbackOutput(bool valid, int32_t buffer, int32_t offset, int32_t stride)
        : Valid(valid), Buffer(buffer), Offset(offset), Stride(stride) {}

    friend constexpr bool operator==(const TransformFeedbackOutput&, const TransformFeedbackOutput&) = default;
};

class ShaderDefinitions {
public:
    // The key of a captured output.
    struct TransformFeedbackVariable {
        IntermediateRepresentation::IoVariable IoVariable = IntermediateRepresentation::IoVariable::Invalid;
        int32_t Location = 0;
        int32_t Component = 0;

        constexpr TransformFeedbackVariable() = default;
        constexpr TransformFeedbackVariable(IntermediateRepresentation::IoVariable ioVariable, int32_t location,
                                            int32_t component)
            : IoVariable(ioVariable), Location(location), Component(component) {}

        friend constexpr bool operator==(const TransformFeedbackVariable&, const TransformFeedbackVariable&) = default;

        // variable | location << 8 | component << 16, wrapping.
        int32_t GetHashCode() const noexcept;
        // "UserDefined.3.0": the variable's name, the location, the component.
        std::string ToString() const;
    };

    struct TransformFeedbackVariableHash {
        std::size_t operator()(const TransformFeedbackVariable& key) const noexcept {
            return static_cast<std::size_t>(static_cast<uint32_t>(key.GetHashCode()));
        }
    };

    // A compute shader with its workgroup size; everything else zero, false
    // or absent.
    ShaderDefinitions(int32_t computeLocalSizeX, int32_t computeLocalSizeY, int32_t computeLocalSizeZ);

    // A graphics shader. With passthrough, the maximum output vertex count is
    // the input vertex count of the state's topology without adjacency.
    // Transform feedback is enabled when outputs are given; the varying map
    // has bit v set when the four components at entries 4 v to 4 v + 3 are
    // described.
    ShaderDefinitions(ShaderStage stage, const GpuGraphicsState& graphicsState, bool gpPassthrough,
                      int32_t threadsPerInputPrimitive, Shader::OutputTopology outputTopology,
                      int32_t maxOutputVertices, std::span<const ImapPixelType, InputAttributeCount> imapTypes,
                      int32_t omapTargets, bool omapSampleMask, bool omapDepth, bool scaledAttributesAsFloat,
                      uint64_t transformFeedbackVaryingMap,
                      std::optional<std::vector<TransformFeedbackOutput>> transformFeedbackOutputs);

    ShaderStage Stage = ShaderStage::Compute;
    int32_t ComputeLocalSizeX = 0;
    int32_t ComputeLocalSizeY = 0;
    int32_t ComputeLocalSizeZ = 0;
    GpuGraphicsState GraphicsState;
    bool GpPassthrough = false;
    int32_t ThreadsPerInputPrimitive = 0;
    Shader::OutputTopology OutputTopology = static_cast<Shader::OutputTopology>(0);
    int32_t MaxOutputVertices = 0;
    // Absent for compute shaders.
    std::optional<std::array<ImapPixelType, InputAttributeCount>> ImapTypes;
    int32_t OmapTargets = 0;
    bool OmapSampleMask = false;
    bool OmapDepth = false;
    bool StageBeforeFragment = false;
    // Set by the decoder when user attributes of that direction are accessed
    // through a register index.
    bool InputsIndexed = false;
    bool OutputsIndexed = false;
    bool ScaledAttributesAsFloat = false;
    bool TransformFeedbackEnabled = false;
    // One per output component, indexed by attribute byte offset / 4.
    std::optional<std::vector<TransformFeedbackOutput>> TransformFeedbackOutputs;
    Common::OrderedMap<TransformFeedbackVariable, TransformFeedbackOutput, TransformFeedbackVariableHash>
        TransformFeedbackVariables;

    Shader::InputTopology InputTopology() const noexcept { return GraphicsState.Topology; }

    // Enabled, and the shader has transform-feedback outputs (a stage before
    // fragment) or inputs (fragment).
    bool HasTransformFeedbackOutputs() const noexcept;
    bool HasTransformFeedbackOutputs(bool isOutput) const noexcept;

    // Whether the variable is declared per location in that direction: user
    // attributes unless that direction is indexed, and fragment colours.
    bool HasPerLocationInputOrOutput(IntermediateRepresentation::IoVariable ioVariable, bool isOutput) const noexcept;

    // The number of consecutive captured components (1 to 4) that start at
    // component 0 of the user attribute location, when the component is one
    // of them; otherwise 1.
    int32_t GetTransformFeedbackOutputComponents(int32_t location, int32_t component) const;

    // The type of fragment colour output 0-7, a vector of four.
    AggregateType GetFragmentOutputColorType(int32_t location) const;
    // The type of one location of the user attributes of a direction.
    AggregateType GetUserDefinedType(int32_t location, bool isOutput) const;

    // Properties of vertex attribute 0-31.
    bool IsAttributeSint(int32_t location) const;
    bool IsAttributePacked(int32_t location) const;
    bool IsAttributePackedRgb10A2Signed(int32_t location) const;

    // Index-buffer entries per geometry-shader instance: the maximum output
    // vertices and room for the strip restarts.
    int32_t GetGeometryOutputIndexBufferStridePerInstance() const noexcept;

private:
    void PopulateTransformFeedbackDefinitions(uint64_t varyingMap);
    const TransformFeedbackOutput& TransformFeedbackOutputAt(int32_t index) const;
    AttributeType VertexAttributeType(int32_t location) const;
};

} // namespace Tarnvale::Graphics::Shader::Translation
