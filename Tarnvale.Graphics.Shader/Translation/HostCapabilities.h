#pragma once
// What the host GPU and driver can do, as far as the code generators care:
// the translation driver fills it from the accessor and fixed answers and
// hands it to the code generator of the translation.

namespace Tarnvale::Graphics::Shader::Translation {

struct HostCapabilities {
    // Float operations may be contracted or computed at lower precision:
    // SPIR-V leaves out NoContraction, GLSL the "precise" qualifier.
    bool ReducedPrecision = false;
    bool SupportsFragmentShaderInterlock = false;
    bool SupportsFragmentShaderOrderingIntel = false;
    bool SupportsGeometryShaderPassthrough = false;
    bool SupportsShaderBallot = false;
    // Barriers may sit in divergent control flow.
    bool SupportsShaderBarrierDivergence = false;
    bool SupportsShaderFloat64 = false;
    bool SupportsNonUniformIndexing = false;
    bool SupportsTextureShadowLod = false;
    bool SupportsViewportMask = false;
};

} // namespace Tarnvale::Graphics::Shader::Translation
