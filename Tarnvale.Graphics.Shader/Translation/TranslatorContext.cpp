// The second half of a translation: emission of every decoded function into
// IR, then per function the control-flow graph, register usage across calls,
// SSA form, the optimiser and the transform passes, and finally structuring
// and code generation.

#include "Tarnvale.Graphics.Shader/Translation/TranslatorContext.h"

#include <bit>
#include <utility>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/CodeGen/CodeGenParameters.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/GlslGenerator.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/SpirvGenerator.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredProgram.h"
#include "Tarnvale.Graphics.Shader/Translation/CallGraph.h"
#include "Tarnvale.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Tarnvale.Graphics.Shader/Translation/Dominance.h"
#include "Tarnvale.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Optimizer.h"
#include "Tarnvale.Graphics.Shader/Translation/RegisterUsage.h"
#include "Tarnvale.Graphics.Shader/Translation/Ssa.h"
#include "Tarnvale.Graphics.Shader/Translation/TransformContext.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/TransformPasses.h"
#include "Tarnvale.Graphics.Shader/Translation/Translator.h"
#include "Tarnvale.Graphics.Shader/VertexInfoBuffer.h"

namespace Tarnvale::Graphics::Shader::Translation {

namespace {

// The descriptor sets of a vertex or geometry shader run as compute: its
// storage buffers, and its index, topology and vertex buffer textures.
constexpr int32_t VertexAsComputeBufferSet = 1;
constexpr int32_t VertexAsComputeTextureSet = 2;

} // namespace

// Program points into the arena, so both must come from the same decoding. The assumed usage sets
// all 32 bits of its attribute mask, one for each user attribute.
TranslatorContext::TranslatorContext(std::unique_ptr<Common::Arena> arena, ShaderDefinitions definitions,
                                     IGpuAccessor& gpuAccessor, uint64_t address, int32_t localMemorySize,
                                     int32_t size, Decoders::DecodedProgram program, TranslationOptions options)
    : Definitions(std::move(definitions)),
      GpuAccessor(gpuAccessor),
      Address(address),
      LocalMemorySize(localMemorySize),
      Size(size),
      Program(program),
      AssumedInputIoUsage(FeatureFlags::None, 0, 0xFFFFFFFFu),
      TargetLanguage(options.TargetLanguage),
      TargetApi(options.TargetApi),
      Flags(options.Flags),
      arena_(std::move(arena)) {}

// Works in whole-program steps first: all functions are emitted and all graphs built before
// RegisterUsage looks across calls. Only then is each function taken through SSA, the optimiser
// and the transform passes. A single resource manager serves every step, so what one step declares
// is there for the next and for Generate.
ShaderProgram TranslatorContext::Translate(bool vertexAsCompute) {
    if (vertexAsCompute && Definitions.Stage != ShaderStage::Vertex && Definitions.Stage != ShaderStage::Geometry) {
        throw Common::ArgumentException("Only vertex and geometry shaders can be translated as compute shaders.");
    }
    // Has to exist before emission, since EmitShader, the passes and Generate all work on this
    // same object.
    ResourceManager& resourceManager = CreateResourceManager(vertexAsCompute);
    resourceManager.SetCurrentLocalMemory(LocalMemorySize, HasFlag(Program.UsedFeatures, FeatureFlags::LocalMemory));
    if (Definitions.Stage == ShaderStage::Compute) {
        // Only a compute shader asks the accessor for a shared memory size; other stages never
        // make this query.
        resourceManager.SetCurrentSharedMemory(GpuAccessor.QueryComputeSharedMemorySize(),
                                               HasFlag(Program.UsedFeatures, FeatureFlags::SharedMemory));
    }
    int32_t initializationOperations = 0;
    std::vector<Translator::FunctionOperations> emitted = Translator::EmitShader(
        *this, resourceManager, Program, vertexAsCompute, /*initializeOutputs=*/true, initializationOperations);

    // A copy, so Program.UsedFeatures keeps what decoding found, while the passes and Generate
    // receive the set with VtgAsCompute added.
    FeatureFlags features = Program.UsedFeatures;
    if (vertexAsCompute) {
        features |= FeatureFlags::VtgAsCompute;
    }

    Common::Arena& arena = *arena_;
    const std::size_t count = emitted.size();
    std::vector<ControlFlowGraph> graphs;
    graphs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        graphs.push_back(ControlFlowGraph::Create(arena, emitted[i]));
    }
    // Needs the graphs of all functions at once, because the registers a function takes in and
    // hands out depend on its callers and callees. The result is indexed like graphs, by function
    // id.
    const std::vector<RegisterUsage::FunctionRegisterUsage> usages = RegisterUsage::RunAll(arena, graphs);

    // Helper functions created by the passes are appended after the shader's
    // own functions; only the shader's own functions are optimised.
    std::vector<IntermediateRepresentation::Function*> functions(count, nullptr);
    // The list already holds one empty slot per shader function, so helpers cannot take their ids:
    // with three shader functions, slots 0 to 2 are theirs and the first helper gets slot 3.
    HelperFunctionManager helperFunctionManager(arena, functions, Definitions.Stage);

    for (std::size_t i = 0; i < count; ++i) {
        ControlFlowGraph& graph = graphs[i];
        std::span<IntermediateRepresentation::BasicBlock* const> blocks = graph.Blocks;
        // A function without blocks skips SSA and the passes but still gets its Function below,
        // which keeps every later index equal to its function id.
        if (!blocks.empty()) {
            // These three calls depend on their order: the frontiers are computed from the
            // dominators, and the renaming into SSA form uses the frontiers to decide where values
            // from different paths must be merged.
            Dominance::FindDominators(graph);
            Dominance::FindDominanceFrontiers(blocks);
            Ssa::Rename(arena, blocks);

            // The fields are given by position, so their order must match TransformContext. The
            // stage is the shader's own even when it runs as compute, which lets the passes tell a
            // vertex shader from a geometry shader.
            const TransformContext context{helperFunctionManager, blocks,     Definitions,    resourceManager,
                                           GpuAccessor,           features,   TargetApi,      TargetLanguage,
                                           Definitions.Stage,     arena};
            Optimizations::Optimizer::RunPass(context);
            Transforms::TransformPasses::RunAll(context);
        }
        const std::string name = "fun" + std::to_string(i);
        // Stored by index, not through a kept reference, because helpers appended during the
        // passes may have moved the list's storage. No function returns a value: results travel
        // through out arguments, and both argument counts come from the register usage.
        functions[i] = IntermediateRepresentation::Function::New(
            arena, blocks, name, /*returnsValue=*/false, static_cast<int32_t>(usages[i].InArguments.size()),
            static_cast<int32_t>(usages[i].OutArguments.size()));
    }

    // Passes two sets of definitions: those of the generated code, which are a compute shader's
    // when vertexAsCompute is set, and the shader's own, from which the program info is filled.
    return Generate(functions, *Program.AttributeUsage, GetDefinitions(vertexAsCompute), Definitions,
                    resourceManager, features, Program.ClipDistanceMask);
}

const ShaderDefinitions& TranslatorContext::GetDefinitions(bool vertexAsCompute) {
    if (!vertexAsCompute) {
        return Definitions;
    }
    // The code is generated for a compute shader of 32 × 32 invocations:
    // vertices (or primitives) in x, instances in y.
    return *arena_->New<ShaderDefinitions>(ComputeLocalSizeX, ComputeLocalSizeY, ComputeLocalSizeZ);
}

ShaderProgram TranslatorContext::Generate(std::span<IntermediateRepresentation::Function* const> functions,
                                          const AttributeUsage& attributeUsage, const ShaderDefinitions& definitions,
                                          const ShaderDefinitions& shaderDefinitions,
                                          ResourceManager& resourceManager, FeatureFlags features,
                                          uint8_t clipDistancesWritten) {
    // Comes before structuring and code generation because GLSL does not allow recursive
    // functions, so a cycle in the call graph could not be expressed in the output.
    CallGraph::CheckNoRecursion(functions);
    Common::Arena& arena = *arena_;
    StructuredIr::StructuredProgramInfo* structured = StructuredIr::StructuredProgram::MakeStructuredProgram(
        arena, functions, attributeUsage, definitions, resourceManager, TargetLanguage,
        HasFlag(Flags, TranslationFlags::DebugMode));

    // Any topology other than the two strips, such as points, keeps 1.
    int32_t verticesPerPrimitive = 1;
    if (Definitions.OutputTopology == OutputTopology::LineStrip) {
        verticesPerPrimitive = 2;
    } else if (Definitions.OutputTopology == OutputTopology::TriangleStrip) {
        verticesPerPrimitive = 3;
    }
    // Built after all passes and the structuring, so the descriptors include what those steps
    // declared. The stage and output limits come from shaderDefinitions: a vertex shader run as
    // compute is still reported as a vertex shader.
    ShaderProgramInfo info(resourceManager.GetConstantBufferDescriptors(),
                           resourceManager.GetStorageBufferDescriptors(), resourceManager.GetTextureDescriptors(),
                           resourceManager.GetImageDescriptors(), shaderDefinitions.Stage, verticesPerPrimitive,
                           shaderDefinitions.MaxOutputVertices, shaderDefinitions.ThreadsPerInputPrimitive,
                           HasFlag(features, FeatureFlags::FragCoordXY), HasFlag(features, FeatureFlags::InstanceId),
                           HasFlag(features, FeatureFlags::DrawParameters), HasFlag(features, FeatureFlags::RtLayer),
                           clipDistancesWritten, shaderDefinitions.OmapTargets);

    // Asked in this order: reduced precision, then 64-bit float support.
    const bool reducedPrecision = GpuAccessor.QueryHostReducedPrecision();
    const bool supportsFloat64 = GpuAccessor.QueryHostSupportsShaderFloat64();
    // Only reduced precision and 64-bit float support follow the accessor's answers. The other
    // capabilities are fixed here, so changing one affects the output for every host.
    HostCapabilities hostCapabilities;
    hostCapabilities.ReducedPrecision = reducedPrecision;
    hostCapabilities.SupportsFragmentShaderInterlock = true;
    hostCapabilities.SupportsFragmentShaderOrderingIntel = false;
    hostCapabilities.SupportsGeometryShaderPassthrough = true;
    hostCapabilities.SupportsShaderBallot = true;
    hostCapabilities.SupportsShaderBarrierDivergence = true;
    hostCapabilities.SupportsShaderFloat64 = supportsFloat64;
    hostCapabilities.SupportsNonUniformIndexing = false;
    // The GLSL compilers the text is checked by (glslangValidator 12, Mesa
    // 22.3) have no GL_EXT_texture_shadow_lod: a level or bias on a shadow
    // 2D array or cube texture must not be printed.
    hostCapabilities.SupportsTextureShadowLod = false;
    hostCapabilities.SupportsViewportMask = true;

    // Carries the definitions of the generated code, so for a vertex shader run as compute the
    // generators see the 32 × 32 × 1 workgroup, unlike the info above.
    const CodeGen::CodeGenParameters parameters{attributeUsage,   definitions, resourceManager.Properties(),
                                                hostCapabilities, GpuAccessor, TargetApi};

    // The enum is written with its Shader:: qualifier in the cases because the member
    // TargetLanguage hides the type's name inside this class. Each successful case returns, so
    // info is moved from only once.
    switch (TargetLanguage) {
    case Shader::TargetLanguage::Spirv: {
        std::vector<uint8_t> code = CodeGen::Spirv::SpirvGenerator::Generate(*structured, parameters);
        return ShaderProgram(std::move(info), Shader::TargetLanguage::Spirv, std::move(code));
    }
    case Shader::TargetLanguage::Glsl: {
        std::string code = CodeGen::Glsl::GlslGenerator::Generate(*structured, parameters);
        return ShaderProgram(std::move(info), Shader::TargetLanguage::Glsl, std::move(code));
    }
    case Shader::TargetLanguage::Arb:
        throw Common::NotImplementedException("Arb");
    }
    // Reached only by a value without a case above; the message is its number.
    throw Common::NotImplementedException(std::to_string(static_cast<int32_t>(TargetLanguage)));
}

ResourceManager& TranslatorContext::CreateResourceManager(bool vertexAsCompute) {
    Common::Arena& arena = *arena_;
    ResourceManager& resourceManager =
        *arena.New<ResourceManager>(arena, Definitions.Stage, GpuAccessor, GetResourceReservations());
    // Without vertexAsCompute the reserved bindings stay mere numbers: none of the buffers,
    // textures or local memories below is declared.
    if (!vertexAsCompute) {
        return resourceManager;
    }

    const ResourceReservations& reservations = resourceManager.Reservations();
    StructuredIr::ShaderProperties& properties = resourceManager.Properties();
    // The constant buffer goes in descriptor set 0, apart from the storage buffers in set 1 and
    // the buffer textures in set 2.
    properties.AddOrUpdateConstantBuffer(StructuredIr::BufferDefinition{
        StructuredIr::BufferDefinition::LayoutStd140, 0, reservations.VertexInfoConstantBufferBinding, "vb_info",
        VertexInfoBuffer::GetStructureType(arena)});

    // Vertex records are words of any type, held as floats.
    auto wordArray = [&arena](AggregateType element) -> const StructuredIr::StructureType* {
        return arena.New<StructuredIr::StructureType>(std::initializer_list<StructuredIr::StructureField>{
            {element | AggregateType::Array, "data", 0}});
    };
    // The structure is allocated in the arena so that it outlives this method. Both vertex_output
    // and, for geometry, geometry_vb_output share it.
    const StructuredIr::StructureType* floatRecords = wordArray(AggregateType::FP32);
    properties.AddOrUpdateStorageBuffer(StructuredIr::BufferDefinition{StructuredIr::BufferDefinition::LayoutStd430,
                                                                       VertexAsComputeBufferSet,
                                                                       reservations.VertexOutputStorageBufferBinding,
                                                                       "vertex_output", floatRecords});

    auto bufferTexture = [&](int32_t binding, std::string name) {
        properties.AddOrUpdateTexture(TextureDefinition{VertexAsComputeTextureSet, binding, 1, false,
                                                        std::move(name), SamplerType::TextureBuffer,
                                                        TextureFormat::Unknown, TextureUsageFlags::None});
    };
    if (Definitions.Stage == ShaderStage::Vertex) {
        bufferTexture(reservations.IndexBufferTextureBinding, "ib_data");
        // Read before EmitShader runs, so the mask must be complete once decoding ends: an
        // attribute marked later would get no buffer texture.
        const uint32_t attributes = Program.AttributeUsage->UsedInputAttributes;
        for (int32_t location = 0; location < VertexInfoBuffer::MaxVertexBuffers; ++location) {
            // Unused locations leave gaps in the bindings, so a binding always follows from its
            // location alone: mask 0b101 declares vb_data0 at the base and vb_data2 at the base
            // plus 2. The shift is defined only while MaxVertexBuffers is at most 32.
            if ((attributes >> location) & 1u) {
                bufferTexture(reservations.VertexBufferTextureBaseBinding + location,
                              "vb_data" + std::to_string(location));
            }
        }
    } else if (Definitions.Stage == ShaderStage::Geometry) {
        bufferTexture(reservations.TopologyRemapBufferTextureBinding, "trb_data");
        properties.AddOrUpdateStorageBuffer(StructuredIr::BufferDefinition{
            StructuredIr::BufferDefinition::LayoutStd430, VertexAsComputeBufferSet,
            reservations.GeometryVertexOutputStorageBufferBinding, "geometry_vb_output", floatRecords});
        // Indices are whole numbers, so this buffer gets an unsigned element type, not the float
        // words of the vertex records.
        const StructuredIr::StructureType* indices = wordArray(AggregateType::U32);
        properties.AddOrUpdateStorageBuffer(StructuredIr::BufferDefinition{
            StructuredIr::BufferDefinition::LayoutStd430, VertexAsComputeBufferSet,
            reservations.GeometryIndexOutputStorageBufferBinding, "geometry_ib_output", indices});
    }

    resourceManager.SetVertexAsComputeLocalMemories(Definitions.Stage, Definitions.GraphicsState.Topology);
    return resourceManager;
}

ResourceReservations TranslatorContext::GetResourceReservations() {
    IoUsage ioUsage = Program.GetIoUsage();
    if (Definitions.GpPassthrough) {
        // A passthrough geometry shader hands on attributes its own code never writes, so its
        // output record must have room for all of them. Only the local copy is widened; the
        // program's usage stays as decoded.
        ioUsage = ioUsage.Combine(AssumedInputIoUsage);
    }
    // The second flag is true on every call, so the reserved binding numbers do not depend on how
    // Translate was asked to run the shader.
    ResourceReservations reservations(IsTransformFeedbackEmulated(), /*vertexAsCompute=*/true);
    reservations.InputSizePerInvocation =
        reservations.FillIoOffsetMap(GpuAccessor, IntermediateRepresentation::StorageKind::Input, AssumedInputIoUsage);
    reservations.OutputSizePerInvocation =
        reservations.FillIoOffsetMap(GpuAccessor, IntermediateRepresentation::StorageKind::Output, ioUsage);
    return reservations;
}

int32_t TranslatorContext::GetDepthRegister() const noexcept {
    // One target with all four components sets four bits, giving 4 + 1 = 5: colours in registers 0
    // to 3, the sample mask in 4, depth in 5. The mask's register is counted even when the shader
    // writes no mask, so with no colour output depth is in register 1. The cast is there because
    // std::popcount accepts unsigned types only.
    return std::popcount(static_cast<uint32_t>(Definitions.OmapTargets)) + 1;
}

} // namespace Tarnvale::Graphics::Shader::Translation
