#pragma once
// Runs translated OpenGL GLSL compute shaders on Mesa's llvmpipe: an OpenGL
// 4.5 core context made through EGL without any display (the surfaceless
// platform), the buffers laid out from <key>.res.json as the Vulkan compute
// host lays them out (support buffer at uniform binding 0, constant buffers
// at their uniform bindings, storage buffers at their storage bindings, each
// storage buffer's address and size in the constant-buffer words the
// description names), the textures and images made from the case's texels
// and samplers at the units of their bindings (GlTextures), one dispatch of
// the case's grid, the storage buffers and images read back.

#include <string>
#include <string_view>

#include "support/OpenGL/GlContext.h"
#include "support/Vulkan/ComputeHost.h"
#include "support/Vulkan/ResourceDescription.h"

namespace TestSupport::OpenGL {

// Compiles and runs the shader text once. A text the driver refuses and GL
// errors are InvalidOperationExceptions with the driver's log; a description
// and inputs that do not fit together are ArgumentExceptions; what llvmpipe
// cannot make is an InvalidOperationException.
Vulkan::ExecutionOutput Execute(const std::string& source, const Vulkan::ResourceDescription& resources,
                                const Vulkan::ExecutionInputs& inputs, const Vulkan::StorageBufferMode& mode = {});

} // namespace TestSupport::OpenGL
