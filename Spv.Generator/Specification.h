#pragma once
// The SPIR-V enumerations the builder takes and writes: the published ones of
// the SPIR-V headers, named Spv::Specification::Op, ::Capability,
// ::Decoration, ::StorageClass and so on. The instruction numbers of the
// "GLSL.std.450" extended set are the published GLSLstd450 enumeration.

#include <spirv/unified1/GLSL.std.450.h>
#include <spirv/unified1/spirv.hpp11>

namespace Spv {

namespace Specification = ::spv;

} // namespace Spv
