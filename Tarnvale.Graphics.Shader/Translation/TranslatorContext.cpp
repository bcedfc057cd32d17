#include "Tarnvale.Graphics.Shader/Translation/TranslatorContext.h"

#include <bit>
#include <utility>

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

int32_t TranslatorContext::GetDepthRegister() const noexcept {
    return std::popcount(static_cast<uint32_t>(Definitions.OmapTargets)) + 1;
}

} // namespace Tarnvale::Graphics::Shader::Translation
