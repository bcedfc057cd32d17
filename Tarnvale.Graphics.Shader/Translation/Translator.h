#pragma once
// The front of a translation: reads a shader through its GPU accessor and
// decodes it into a TranslatorContext, whose Translate produces the program;
// and the emission of the decoded functions into IR, which Translate runs.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Tarnvale.Graphics.Shader/Decoders/Block.h"
#include "Tarnvale.Graphics.Shader/Decoders/DecodedProgram.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/ShaderStage.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"
#include "Tarnvale.Graphics.Shader/Translation/AttributeUsage.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContext.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderHeader.h"
#include "Tarnvale.Graphics.Shader/Translation/TranslatorContext.h"

namespace Tarnvale::Graphics::Shader::Translation {
class ResourceManager;
} // namespace Tarnvale::Graphics::Shader::Translation

namespace Tarnvale::Graphics::Shader::Translation::Translator {

// The operations of one emitted function, in the translation's arena.
using FunctionOperations = std::span<IntermediateRepresentation::Operation* const>;

// Decodes the shader at a byte address of the accessor's code (the tool uses
// 0): a graphics shader's 80-byte program header first, then its code. The
// accessor must outlive the returned context.
TranslatorContext DecodeShader(uint64_t address, IGpuAccessor& gpuAccessor, TranslationOptions options);

// A compute shader with the accessor's local size.
ShaderDefinitions CreateComputeDefinitions(IGpuAccessor& gpuAccessor);
// A graphics shader from its program header and the accessor's graphics
// state.
ShaderDefinitions CreateGraphicsDefinitions(IGpuAccessor& gpuAccessor, const ShaderHeader& header);
// The captured outputs when the accessor enables transform feedback, with
// their varying map; nothing (and map 0) otherwise.
std::optional<std::vector<TransformFeedbackOutput>> GetTransformFeedbackOutputs(IGpuAccessor& gpuAccessor,
                                                                                uint64_t& varyingMap);
// Bytes of local memory a graphics shader declares.
int32_t GetLocalMemorySize(const ShaderHeader& header);

// Numbers the program's regular functions (the entry function becomes id 0)
// and emits each into IR; the result is indexed by function id. With
// initializeOutputs, the main function starts by giving the shader's outputs
// their initial values, and initializationOperations receives the number of
// operations emitted before its first block.
std::vector<FunctionOperations> EmitShader(TranslatorContext& context, ResourceManager& resourceManager,
                                           const Decoders::DecodedProgram& program, bool vertexAsCompute,
                                           bool initializeOutputs, int32_t& initializationOperations);

// The initial values of the outputs that the shader might leave unwritten.
void EmitOutputsInitialization(EmitterContext& context, const AttributeUsage& attributeUsage,
                               IGpuAccessor& gpuAccessor, ShaderStage stage);
// Position (0, 0, 0, 1) and, when the shader writes clip distances, all eight
// clip distances 0.
void InitializeVertexOutputs(EmitterContext& context);
// Component 3 of a user attribute starts as 1.0, the others as 0.
void InitializeOutputComponent(EmitterContext& context, int32_t location, int32_t component, bool perPatch);

// Emits one decoded block: per instruction the debug comment, the predicate
// guard and the instruction's emitter.
void EmitOps(EmitterContext& context, Decoders::Block& block);

} // namespace Tarnvale::Graphics::Shader::Translation::Translator
