// NOT BUILT YET: the IR passes, the structuring into a program and the code
// generators that finish a translation. Translate decodes nothing itself: it
// sets up the resources, emits every function into IR and then, until the
// rest of the road exists, fails with NotImplementedException, so that every
// job reports it honestly instead of writing made-up results. This is the one
// place where that shows.

#include "Tarnvale.Graphics.Shader/Translation/TranslatorContext.h"

#include <bit>
#include <utility>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/Translation/Translator.h"

namespace Tarnvale::Graphics::Shader::Translation {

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

ShaderProgram TranslatorContext::Translate(bool vertexAsCompute) {
    ResourceManager& resourceManager = CreateResourceManager(vertexAsCompute);
    resourceManager.SetCurrentLocalMemory(LocalMemorySize, HasFlag(Program.UsedFeatures, FeatureFlags::LocalMemory));
    if (Definitions.Stage == ShaderStage::Compute) {
        resourceManager.SetCurrentSharedMemory(GpuAccessor.QueryComputeSharedMemorySize(),
                                               HasFlag(Program.UsedFeatures, FeatureFlags::SharedMemory));
    }
    int32_t initializationOperations = 0;
    Translator::EmitShader(*this, resourceManager, Program, vertexAsCompute, /*initializeOutputs=*/true,
                           initializationOperations);
    throw Common::NotImplementedException(
        "Shader translation is not built yet: brimcast cannot optimise shaders or generate their code.");
}

ResourceManager& TranslatorContext::CreateResourceManager(bool vertexAsCompute) {
    if (vertexAsCompute) {
        throw Common::NotImplementedException(
            "Translating a vertex or geometry shader as a compute shader is not built yet.");
    }
    return *arena_->New<ResourceManager>(*arena_, Definitions.Stage, GpuAccessor, GetResourceReservations());
}

ResourceReservations TranslatorContext::GetResourceReservations() {
    IoUsage ioUsage = Program.GetIoUsage();
    if (Definitions.GpPassthrough) {
        ioUsage = ioUsage.Combine(AssumedInputIoUsage);
    }
    ResourceReservations reservations(IsTransformFeedbackEmulated(), /*vertexAsCompute=*/true);
    reservations.InputSizePerInvocation =
        reservations.FillIoOffsetMap(GpuAccessor, IntermediateRepresentation::StorageKind::Input, AssumedInputIoUsage);
    reservations.OutputSizePerInvocation =
        reservations.FillIoOffsetMap(GpuAccessor, IntermediateRepresentation::StorageKind::Output, ioUsage);
    return reservations;
}

int32_t TranslatorContext::GetDepthRegister() const noexcept {
    return std::popcount(static_cast<uint32_t>(Definitions.OmapTargets)) + 1;
}

} // namespace Tarnvale::Graphics::Shader::Translation
