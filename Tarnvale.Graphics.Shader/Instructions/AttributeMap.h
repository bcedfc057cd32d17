#pragma once
// The attribute space of Maxwell shaders: ALD, AST and IPA address inputs and
// outputs by a byte offset, which this map turns into the IR's IO variables,
// with the stages that may read or write each of them. Two tables, built once
// on first use and only read afterwards: the ordinary attribute space and the
// per-patch space of tessellation shaders.
//
// GenerateAttributeLoad and GenerateAttributeStore emit the IR load or store
// of one attribute word; a word the stage cannot access is reported through
// the accessor and reads as 0 or is not stored.

#include <array>
#include <cstdint>

#include "Tarnvale.Graphics.Shader/AggregateType.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"

namespace Tarnvale::Graphics::Shader {
class IGpuAccessor;
} // namespace Tarnvale::Graphics::Shader

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {
class Operand;
} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation

namespace Tarnvale::Graphics::Shader::Translation {
class EmitterContext;
class ShaderDefinitions;
} // namespace Tarnvale::Graphics::Shader::Translation

namespace Tarnvale::Graphics::Shader::Instructions {

// What one 32-bit word of the attribute space is.
struct AttributeEntry {
    // Where the run of words of the variable starts (all its locations).
    int32_t BaseOffset = 0;
    // The type of one location: scalar, vector or array.
    AggregateType Type = AggregateType::Invalid;
    IntermediateRepresentation::IoVariable IoVariable = IntermediateRepresentation::IoVariable::Invalid;
    // Bit 1 << stage: the variable is an input (output) of that stage.
    uint8_t InputMask = 0;
    uint8_t OutputMask = 0;
};

// A frozen table of attribute words by byte offset (a multiple of 4).
class AttributeTable {
public:
    static constexpr int32_t Limit = 0x400;

    // The entry of the word at the offset, or null.
    const AttributeEntry* Find(int32_t offset) const noexcept;
    // The number of words with an entry.
    int32_t Count() const noexcept;

private:
    friend class AttributeMap;

    // Adds the words of count locations of a variable, one per element of
    // the type per location, starting at start and stopping at upperBound.
    void Add(int32_t start, AggregateType type, IntermediateRepresentation::IoVariable variable, uint8_t inputMask,
             uint8_t outputMask, int32_t count = 1, int32_t upperBound = Limit);

    std::array<AttributeEntry, Limit / 4> entries_{};
    std::array<bool, Limit / 4> present_{};
};

class AttributeMap {
public:
    AttributeMap() = delete;

    static const AttributeTable& Attributes();
    static const AttributeTable& PerPatchAttributes();

    // 2, 3 or 4 for vector types, else 1 (one element per array location).
    static int32_t GetElementCount(AggregateType type) noexcept;

    // Whether the stage's inputs (never outputs) are arrays over the vertices
    // of a primitive: tessellation and geometry inputs.
    static bool HasPrimitiveVertex(ShaderStage stage, bool isOutput) noexcept;

    // Whether the host can take the variable in the stage: the viewport index
    // outside the geometry and fragment stages, and the viewport mask, depend
    // on the host; everything else it takes.
    static bool IsSupportedByHost(IGpuAccessor& gpuAccessor, ShaderStage stage,
                                  IntermediateRepresentation::IoVariable variable);

    // The output variable at a byte offset for the definitions' stage, with
    // its location when it has one per location (else location 0); Invalid
    // when the offset names no output of the stage. Position reads as
    // FragmentCoord in fragment shaders.
    static IntermediateRepresentation::IoVariable GetIoVariable(const Translation::ShaderDefinitions& definitions,
                                                                int32_t offset, int32_t& location);

    // The 32-bit attribute word at the byte offset, read from the inputs or
    // (isOutput) the outputs of the stage, or from the per-patch space; the
    // vertex index (null when there is none) selects the vertex of an arrayed
    // variable. The constant 0, after a log note, for a word the stage
    // cannot read.
    static IntermediateRepresentation::Operand* GenerateAttributeLoad(Translation::EmitterContext& context,
                                                                      IntermediateRepresentation::Operand* vertexIndex,
                                                                      int32_t offset, bool isOutput, bool isPerPatch);

    // Writes the value to the output word at the byte offset (of the
    // per-patch space with isPerPatch); nothing, after a log note, for a word
    // the stage cannot write.
    static void GenerateAttributeStore(Translation::EmitterContext& context, int32_t offset, bool isPerPatch,
                                       IntermediateRepresentation::Operand* value);

    // Whether the mask has the stage's bit; stages past the mask have none.
    static bool HasStage(uint8_t mask, ShaderStage stage) noexcept;
};

} // namespace Tarnvale::Graphics::Shader::Instructions
