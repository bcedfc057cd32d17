/*
 * Builds the fixed description of a shader and answers questions about its inputs, outputs and
 * transform feedback. The graphics constructor copies its arguments and then turns the flat table
 * of captured components into a map keyed by variable, location and component. Type queries
 * combine the stage, the graphics state and the two indexed flags, so their answers for user
 * attributes can change until the decoder has set those flags. Table and attribute lookups go
 * through range-checked helpers that throw on a bad index.
 */
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Instructions/AttributeMap.h"

namespace Tarnvale::Graphics::Shader::Translation {

using IntermediateRepresentation::IoVariable;

// The unsigned casts keep the shifts well defined for any field value. Location 3 with component 2
// contributes 0x20300. A location of 256 or more spills into the component bits, which only causes
// a collision, since equality compares the full fields.
int32_t ShaderDefinitions::TransformFeedbackVariable::GetHashCode() const noexcept {
    const auto variable = static_cast<uint32_t>(IoVariable);
    const auto location = static_cast<uint32_t>(Location);
    const auto component = static_cast<uint32_t>(Component);
    return static_cast<int32_t>(variable | location << 8 | component << 16);
}

std::string ShaderDefinitions::TransformFeedbackVariable::ToString() const {
    std::string_view name = IntermediateRepresentation::IoVariableName(IoVariable);
    // A variable without a name is printed as its numeric value, so the text still identifies the
    // key.
    std::string text = name.empty() ? std::to_string(static_cast<int32_t>(IoVariable)) : std::string(name);
    return text + "." + std::to_string(Location) + "." + std::to_string(Component);
}

ShaderDefinitions::ShaderDefinitions(int32_t computeLocalSizeX, int32_t computeLocalSizeY, int32_t computeLocalSizeZ)
    : Stage(ShaderStage::Compute),
      ComputeLocalSizeX(computeLocalSizeX),
      ComputeLocalSizeY(computeLocalSizeY),
      ComputeLocalSizeZ(computeLocalSizeZ) {}

// The stage comparison relies on the enumerators before Fragment having smaller values. Feedback
// counts as enabled whenever the optional holds a table, even an empty one.
ShaderDefinitions::ShaderDefinitions(ShaderStage stage, const GpuGraphicsState& graphicsState, bool gpPassthrough,
                                     int32_t threadsPerInputPrimitive, Shader::OutputTopology outputTopology,
                                     int32_t maxOutputVertices,
                                     std::span<const ImapPixelType, InputAttributeCount> imapTypes,
                                     int32_t omapTargets, bool omapSampleMask, bool omapDepth,
                                     bool scaledAttributesAsFloat, uint64_t transformFeedbackVaryingMap,
                                     std::optional<std::vector<TransformFeedbackOutput>> transformFeedbackOutputs)
    : Stage(stage),
      GraphicsState(graphicsState),
      GpPassthrough(gpPassthrough),
      ThreadsPerInputPrimitive(threadsPerInputPrimitive),
      OutputTopology(outputTopology),
      MaxOutputVertices(gpPassthrough ? InputTopologyExtensions::InputVertexCountNoAdjacency(graphicsState.Topology)
                                      : maxOutputVertices),
      OmapTargets(omapTargets),
      OmapSampleMask(omapSampleMask),
      OmapDepth(omapDepth),
      StageBeforeFragment(static_cast<uint8_t>(stage) < static_cast<uint8_t>(ShaderStage::Fragment)),
      ScaledAttributesAsFloat(scaledAttributesAsFloat),
      TransformFeedbackEnabled(transformFeedbackOutputs.has_value()),
      TransformFeedbackOutputs(std::move(transformFeedbackOutputs)) {
    ImapTypes.emplace();
    for (size_t i = 0; i < ImapTypes->size(); i++) {
        (*ImapTypes)[i] = imapTypes[i];
    }
    // Must stay last: it passes this object to the attribute map and reads the stage flags and the
    // output table, so those members have to be set already.
    PopulateTransformFeedbackDefinitions(transformFeedbackVaryingMap);
}

void ShaderDefinitions::PopulateTransformFeedbackDefinitions(uint64_t varyingMap) {
    if (!TransformFeedbackOutputs) {
        return; // nothing is captured
    }
    // Each set bit requires its four entries to be in the table, otherwise the lookup throws out
    // of the constructor. Bit 10 covers entries 40 to 43, and bit 63 needs a table of 256.
    for (int32_t v = 0; v < 64; v++) {
        if (((varyingMap >> v) & 1u) == 0) {
            continue;
        }
        for (int32_t i = 0; i < 4; i++) {
            const int32_t index = 4 * v + i;
            const TransformFeedbackOutput& output = TransformFeedbackOutputAt(index);
            if (!output.Valid) {
                continue;
            }
            int32_t location = 0;
            // The attribute map takes a byte offset, hence four times the entry index: entry 41 is
            // looked up as 164. It also fills in the location.
            const IoVariable variable = Instructions::AttributeMap::GetIoVariable(*this, 4 * index, location);
            // Members of a run of two or more share component 0, while a user output captured
            // alone keeps its own component. If components 0 to 2 are contiguous and 3 is captured
            // elsewhere, the keys are component 0 and component 3. Other variables, and user
            // attributes of a fragment shader, use component 0.
            const int32_t component =
                variable == IoVariable::UserDefined && HasTransformFeedbackOutputs(true) &&
                        GetTransformFeedbackOutputComponents(location, i) == 1
                    ? i
                    : 0;
            // Later members of a run produce a key that already exists, and TryAdd leaves the
            // first entry in place, so the map holds the buffer and offset where the run begins.
            TransformFeedbackVariables.TryAdd(TransformFeedbackVariable(variable, location, component), output);
        }
    }
}

// The reference points into the output table and is valid only while that vector is neither
// replaced nor resized. An absent table is reported like a bad index.
const TransformFeedbackOutput& ShaderDefinitions::TransformFeedbackOutputAt(int32_t index) const {
    if (!TransformFeedbackOutputs || index < 0 || static_cast<size_t>(index) >= TransformFeedbackOutputs->size()) {
        throw Common::IndexOutOfRangeException("Transform feedback output " + std::to_string(index) +
                                               " is outside the output table.");
    }
    return (*TransformFeedbackOutputs)[static_cast<size_t>(index)];
}

bool ShaderDefinitions::HasTransformFeedbackOutputs() const noexcept {
    return TransformFeedbackEnabled && (StageBeforeFragment || Stage == ShaderStage::Fragment);
}

bool ShaderDefinitions::HasTransformFeedbackOutputs(bool isOutput) const noexcept {
    return TransformFeedbackEnabled && (isOutput ? StageBeforeFragment : Stage == ShaderStage::Fragment);
}

bool ShaderDefinitions::HasPerLocationInputOrOutput(IoVariable ioVariable, bool isOutput) const noexcept {
    if (ioVariable == IoVariable::UserDefined) {
        // Agrees with GetUserDefinedType, which describes an indexed direction as one array
        // instead of separate locations.
        return !(isOutput ? OutputsIndexed : InputsIndexed);
    }
    return ioVariable == IoVariable::FragmentOutputColor;
}

// User attributes start at entry 32, four entries each, so location 2 begins at 40. With offsets
// 16, 20, 24 and 40 there, the run is 3: components 0 to 2 return 3 and component 3 returns 1. If
// component 0 is not captured, the result is 1 for every component from 0 up.
int32_t ShaderDefinitions::GetTransformFeedbackOutputComponents(int32_t location, int32_t component) const {
    const int64_t base = 32 + 4 * int64_t{location};
    // The upper bound leaves room for the three following entries, so adding up to 3 to the first
    // index cannot overflow.
    if (base < 0 || base > INT32_MAX - 3) {
        throw Common::IndexOutOfRangeException("Transform feedback location " + std::to_string(location) +
                                               " is outside the output table.");
    }
    const auto first = static_cast<int32_t>(base);
    int32_t count = TransformFeedbackOutputAt(first).Valid ? 1 : 0;
    if (count == 1) {
        for (int32_t next = 1; next < 4; next++) {
            const TransformFeedbackOutput& previous = TransformFeedbackOutputAt(first + next - 1);
            const TransformFeedbackOutput& current = TransformFeedbackOutputAt(first + next);
            // Offsets are widened before adding 4, so one near the 32-bit limit cannot wrap and
            // appear contiguous.
            if (!current.Valid || int64_t{current.Offset} != int64_t{previous.Offset} + 4) {
                break;
            }
            count++;
        }
    }
    return component < count ? count : 1;
}

AggregateType ShaderDefinitions::GetFragmentOutputColorType(int32_t location) const {
    if (location < 0 || location >= FragmentOutputCount) {
        throw Common::IndexOutOfRangeException("Fragment output " + std::to_string(location) +
                                               " is outside 0 to 7.");
    }
    const AttributeType type = GraphicsState.FragmentOutputTypes[static_cast<size_t>(location)];
    return AttributeTypeExtensions::Aggregate(type) | AggregateType::Vector4;
}

// Only vertex shader inputs that are not indexed take their type from the graphics state; the rest
// are floats. The indexed test comes first because a single array has one element type for all
// locations. The location is range-checked only in the vertex input case.
AggregateType ShaderDefinitions::GetUserDefinedType(int32_t location, bool isOutput) const {
    if (isOutput ? OutputsIndexed : InputsIndexed) {
        return AggregateType::FP32 | AggregateType::Vector4 | AggregateType::Array;
    }
    if (isOutput || Stage != ShaderStage::Vertex) {
        return AggregateType::FP32 | AggregateType::Vector4;
    }
    return AttributeTypeExtensions::AsAggregate(VertexAttributeType(location), ScaledAttributesAsFloat) |
           AggregateType::Vector4;
}

AttributeType ShaderDefinitions::VertexAttributeType(int32_t location) const {
    if (location < 0 || location >= VertexAttributeCount) {
        throw Common::IndexOutOfRangeException("Vertex attribute " + std::to_string(location) +
                                               " is outside 0 to 31.");
    }
    return GraphicsState.AttributeTypes[static_cast<size_t>(location)];
}

bool ShaderDefinitions::IsAttributeSint(int32_t location) const {
    // Only the low six bits are compared, so whatever the top two bits hold does not affect the
    // answer.
    return (static_cast<uint8_t>(VertexAttributeType(location)) & 0x3F) == static_cast<uint8_t>(AttributeType::Sint);
}

bool ShaderDefinitions::IsAttributePacked(int32_t location) const {
    return HasAny(VertexAttributeType(location), AttributeType::Packed);
}

bool ShaderDefinitions::IsAttributePackedRgb10A2Signed(int32_t location) const {
    return HasAny(VertexAttributeType(location), AttributeType::PackedRgb10A2Signed);
}

// Restart room assumes the shortest possible strips: two vertices for a line, three for a
// triangle, one for anything else. Six vertices therefore give 6 + 3 = 9 for line strips, 6 + 2 =
// 8 for triangle strips and 12 otherwise. The division rounds down, as leftover vertices cannot
// form another full strip.
int32_t ShaderDefinitions::GetGeometryOutputIndexBufferStridePerInstance() const noexcept {
    // In unsigned arithmetic, so that no vertex count can overflow.
    const auto vertices = static_cast<uint32_t>(MaxOutputVertices);
    switch (OutputTopology) {
    case Shader::OutputTopology::LineStrip:
        return static_cast<int32_t>(vertices + static_cast<uint32_t>(MaxOutputVertices / 2));
    case Shader::OutputTopology::TriangleStrip:
        return static_cast<int32_t>(vertices + static_cast<uint32_t>(MaxOutputVertices / 3));
    default:
        return static_cast<int32_t>(vertices + vertices);
    }
}

} // namespace Tarnvale::Graphics::Shader::Translation
