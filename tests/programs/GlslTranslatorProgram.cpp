// brimcast with GLSL as the target language: the translation step has the
// translator write GLSL for the API the job's "glsl_api" names ("vulkan", the
// default, or "opengl") and compiles the text with glslangValidator. The
// Vulkan text becomes the SPIR-V module the tool writes as <key>.spv, so that
// the execution runner and spirv-val take it as they take the translator's own
// modules; the OpenGL text is validated for OpenGL and written as <key>.spv
// unchanged, as text, for the OpenGL host. Everything but the step is the
// production tool.
//
// With the environment variable BRIMCAST_GLSL_DUMP naming a folder, every
// text is also written there as <key>.<stage extension>, for reading by hand.
//
// A text that does not compile fails the job; the whole compiler report goes
// to standard error first, with the text, since a job's error line keeps only
// the first line of its message.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "support/TestSupport.h"
#include "tool/Accessor.h"
#include "tool/Main.h"
#include "tool/Translate.h"

namespace {

using namespace Tarnvale::Graphics::Shader;

std::string StageExtension(ShaderStage stage) {
    switch (stage) {
    case ShaderStage::Compute: return "comp";
    case ShaderStage::Vertex: return "vert";
    case ShaderStage::TessellationControl: return "tesc";
    case ShaderStage::TessellationEvaluation: return "tese";
    case ShaderStage::Geometry: return "geom";
    case ShaderStage::Fragment: return "frag";
    default: break;
    }
    throw Tarnvale::Common::ArgumentException("The translated shader has no stage.");
}

ShaderProgram GlslTranslate(IGpuAccessor& gpuAccessor, TranslationOptions options) {
    auto& accessor = dynamic_cast<SwshDezuv::Accessor&>(gpuAccessor);
    std::string api(accessor.Job().Get("glsl_api").OptionalString().value_or("vulkan"));
    if (api != "vulkan" && api != "opengl") {
        throw Tarnvale::Common::ArgumentException("Unknown \"glsl_api\" \"" + api + "\".");
    }
    const bool vulkan = api == "vulkan";
    options.TargetLanguage = TargetLanguage::Glsl;
    options.TargetApi = vulkan ? TargetApi::Vulkan : TargetApi::OpenGL;
    ShaderProgram program = SwshDezuv::TranslateShader(gpuAccessor, options);
    if (!program.Code) {
        throw Tarnvale::Common::InvalidOperationException("The translator produced no GLSL text.");
    }

    if (const char* dump = std::getenv("BRIMCAST_GLSL_DUMP")) {
        std::string key(accessor.Job().Get("key").OptionalString().value_or("shader"));
        TestSupport::WriteFile(std::filesystem::path(dump) / (key + "." + StageExtension(program.Info.Stage)),
                               *program.Code);
    }
    TestSupport::ScratchDir scratch;
    std::filesystem::path source = scratch.Path() / ("shader." + StageExtension(program.Info.Stage));
    std::filesystem::path module = scratch.Path() / "shader.spv";
    TestSupport::WriteFile(source, *program.Code);
    std::string compiler = TestSupport::RequireTool("glslangValidator");
    std::vector<std::string> argv{compiler};
    if (vulkan) {
        argv.insert(argv.end(), {"-V", "--target-env", "vulkan1.1", "-o", module.string()});
    }
    argv.push_back(source.string());
    TestSupport::ProcessResult run = TestSupport::RunProcess(argv);
    if (run.ExitCode != 0) {
        std::cerr << "glslangValidator rejected the " << api << " text:\n"
                  << run.Stdout << run.Stderr << "--- text ---\n"
                  << *program.Code << "\n--- end ---\n";
        throw Tarnvale::Common::InvalidOperationException("glslangValidator rejected the " + api + " text.");
    }
    std::string bytes = vulkan ? TestSupport::ReadFile(module) : *program.Code;
    return ShaderProgram(std::move(program.Info), TargetLanguage::Spirv, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

} // namespace

int main(int argc, char** argv) { return SwshDezuv::RunProcess(argc, argv, GlslTranslate); }
