/*
 * Runs glslangValidator as a child process on one GLSL source and reads the SPIR-V file it writes
 * back into memory.
 */
#include "support/Vulkan/GlslCompiler.h"

#include "Tarnvale.Common/Exceptions.h"
#include "support/TestSupport.h"

namespace TestSupport::Vulkan {

std::vector<uint8_t> CompileGlsl(const std::filesystem::path& source, const std::filesystem::path& output) {
    std::string compiler = RequireTool("glslangValidator");
    ProcessResult run =
        RunProcess({compiler, "-V", "--target-env", "vulkan1.1", "-o", output.string(), source.string()});
    if (run.ExitCode != 0) {
        // Both streams go into the message, since glslangValidator prints its compile errors to
        // standard output rather than standard error.
        throw Tarnvale::Common::InvalidOperationException("glslangValidator could not compile " + source.string() +
                                                          ":\n" + run.Stdout + run.Stderr);
    }
    std::string bytes = ReadFile(output);
    return {bytes.begin(), bytes.end()};
}

} // namespace TestSupport::Vulkan
