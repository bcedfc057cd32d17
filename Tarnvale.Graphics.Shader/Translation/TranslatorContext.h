#pragma once
// The state of one translation between decoding and code generation.
//
// The context owns the translation's arena: the decoded program, and later
// the IR, the resource declarations and everything else built for this
// shader, live in it and die with the context. The context can be moved (the
// arena stays where it is); the accessor must outlive it.

#include <cstdint>
#include <memory>
#include <span>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/Decoders/DecodedProgram.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/ShaderProgram.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"
#include "Tarnvale.Graphics.Shader/Translation/IoUsage.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceReservations.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {
class Function;
}

namespace Tarnvale::Graphics::Shader::Translation {

class AttributeUsage;
class ResourceManager;

class TranslatorContext {
public:
    TranslatorContext(std::unique_ptr<Common::Arena> arena, ShaderDefinitions definitions, IGpuAccessor& gpuAccessor,
                      uint64_t address, int32_t localMemorySize, int32_t size, Decoders::DecodedProgram program,
                      TranslationOptions options);
    TranslatorContext(TranslatorContext&&) noexcept = default;
    TranslatorContext(const TranslatorContext&) = delete;
    TranslatorContext& operator=(const TranslatorContext&) = delete;
    TranslatorContext& operator=(TranslatorContext&&) = delete;

    ShaderDefinitions Definitions;
    IGpuAccessor& GpuAccessor;
    // Byte address of the shader in the accessor's code.
    uint64_t Address;
    // Bytes of local memory the shader declares.
    int32_t LocalMemorySize;
    // Bytes covered by the shader, program header included.
    int32_t Size;
    Decoders::DecodedProgram Program;
    // What a geometry passthrough shader is assumed to read: every output
    // user attribute.
    IoUsage AssumedInputIoUsage;
    Shader::TargetLanguage TargetLanguage;
    Shader::TargetApi TargetApi;
    TranslationFlags Flags;

    // The workgroup of a vertex or geometry shader run as a compute shader.
    static constexpr int32_t ComputeLocalSizeX = 32;
    static constexpr int32_t ComputeLocalSizeY = 32;
    static constexpr int32_t ComputeLocalSizeZ = 1;

    Common::Arena& Arena() const noexcept { return *arena_; }

    // Emits, optimises and structures the decoded shader and generates its
    // code in the options' target language. With vertexAsCompute, a vertex
    // or geometry shader becomes a compute shader that reads and writes its
    // vertices through buffers; other stages are refused with an
    // ArgumentException.
    ShaderProgram Translate(bool vertexAsCompute);

    // The translation's resource manager, in its arena, with the bindings and
    // per-vertex record layouts the translator reserves for itself; for a
    // vertex or geometry shader run as compute also the buffers, buffer
    // textures and local memories of that road.
    ResourceManager& CreateResourceManager(bool vertexAsCompute);
    // The definitions the code is generated for: the shader's own, unless it
    // runs as a compute shader.
    const ShaderDefinitions& GetDefinitions(bool vertexAsCompute);
    // Structures the IR functions and generates the code in the target
    // language. definitions are the generated code's, shaderDefinitions the
    // shader's own (they differ only when a stage runs as compute).
    ShaderProgram Generate(std::span<IntermediateRepresentation::Function* const> functions,
                           const AttributeUsage& attributeUsage, const ShaderDefinitions& definitions,
                           const ShaderDefinitions& shaderDefinitions, ResourceManager& resourceManager,
                           FeatureFlags features, uint8_t clipDistancesWritten);
    ResourceReservations GetResourceReservations();
    // Transform feedback is never emulated: the accessor never enables it.
    bool IsTransformFeedbackEmulated() const noexcept { return false; }

    // The register that holds a fragment shader's depth output: the one after
    // the sample mask, which follows the written colour components.
    int32_t GetDepthRegister() const noexcept;

private:
    std::unique_ptr<Common::Arena> arena_;
};

} // namespace Tarnvale::Graphics::Shader::Translation
