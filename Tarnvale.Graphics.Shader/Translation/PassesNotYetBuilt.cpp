// Passes that are not built yet.
//
// The optimiser and the transform-pass driver call every pass through its
// final interface. The passes whose rewriting does not exist yet are defined
// here and change nothing: the IR they would rewrite goes on as it is. When a
// pass is built, its definitions leave this file for the pass's own; the
// linker reports a pass defined twice or not at all.

#include "Tarnvale.Graphics.Shader/Translation/Transforms/GeometryToCompute.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/TexturePass.h"
#include "Tarnvale.Graphics.Shader/Translation/Transforms/VertexToCompute.h"

namespace Tarnvale::Graphics::Shader::Translation::Transforms {

// Texture operations are left unscaled and unnormalised.
bool TexturePass::IsEnabled(IGpuAccessor&, ShaderStage, TargetLanguage, FeatureFlags) {
    return true;
}
TexturePass::Operation* TexturePass::RunPass(const TransformContext&, Operation* operation) {
    return operation;
}

} // namespace Tarnvale::Graphics::Shader::Translation::Transforms
