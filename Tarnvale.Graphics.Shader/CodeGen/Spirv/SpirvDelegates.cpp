/*
 * Binds the function objects of SpirvDelegates to one module: the constructor expands the header's
 * lists, so a name added there is also assigned here.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/SpirvDelegates.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {

// Every operation keeps the module's address, so the module must outlive this object.
SpirvDelegates::SpirvDelegates(Module& module) {
#define TARNVALE_X_UNARY(name) name = Unary(module, &Module::name);
#define TARNVALE_X_BINARY(name) name = Binary(module, &Module::name);
// Also serves the atomic list, whose methods take four operands too.
#define TARNVALE_X_QUATERNARY(name) name = Quaternary(module, &Module::name);
#define TARNVALE_X_TERNARY(name) name = Ternary(module, &Module::name);
    TARNVALE_SPIRV_DELEGATES_UNARY(TARNVALE_X_UNARY)
    TARNVALE_SPIRV_DELEGATES_BINARY(TARNVALE_X_BINARY)
    TARNVALE_SPIRV_DELEGATES_ATOMIC(TARNVALE_X_QUATERNARY)
    TARNVALE_SPIRV_DELEGATES_TERNARY(TARNVALE_X_TERNARY)
    TARNVALE_SPIRV_DELEGATES_QUATERNARY(TARNVALE_X_QUATERNARY)
#undef TARNVALE_X_UNARY
#undef TARNVALE_X_BINARY
#undef TARNVALE_X_QUATERNARY
#undef TARNVALE_X_TERNARY
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
