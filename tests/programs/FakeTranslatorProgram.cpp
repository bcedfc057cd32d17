// brimcast with a stand-in for the translation step, so that tests can run the
// tool as a process around a successful translation. Everything but the step
// is the production tool.
//
// The stand-in asks the accessor what a small shader would ask (one texture
// handle twice, one image format), takes one texture binding, and returns the
// job's code bytes unchanged as the module, with the translation flags it was
// given as the fragment output map, so tests can see them; a job whose code file holds the
// text "raise" fails in the step instead.

#include <string_view>

#include "Tarnvale.Common/Exceptions.h"
#include "tool/Accessor.h"
#include "tool/Main.h"

namespace {

using namespace Tarnvale::Graphics::Shader;

ShaderProgram FakeTranslate(IGpuAccessor& gpuAccessor, TranslationOptions options) {
    auto& accessor = dynamic_cast<SwshDezuv::Accessor&>(gpuAccessor);
    const std::vector<uint8_t>& code = accessor.Code();
    if (std::string_view(reinterpret_cast<const char*>(code.data()), code.size()) == "raise") {
        throw Tarnvale::Common::InvalidOperationException("The stand-in translator was asked to fail.\nSecond line.");
    }
    // Handle 180 of constant buffer 2 is texture slot 45; 182 is slot 46.
    SamplerType type = gpuAccessor.QuerySamplerType(180, 2);
    gpuAccessor.QuerySamplerType(180, 2);
    gpuAccessor.QueryTextureFormat(182, 2);
    SetBindingPair binding = gpuAccessor.CreateTextureBinding(1);
    TextureDescriptor texture{binding.SetIndex, binding.Binding, type, TextureFormat::Unknown, 2, 180, 1, false,
                              TextureUsageFlags::None};
    ShaderProgramInfo info({}, {}, {texture}, {}, ShaderStage::Compute, 1, 0, 0, false, false, false, false, 0,
                           static_cast<int32_t>(options.Flags));
    return ShaderProgram(std::move(info), TargetLanguage::Spirv, code);
}

} // namespace

int main(int argc, char** argv) { return SwshDezuv::RunProcess(argc, argv, FakeTranslate); }
