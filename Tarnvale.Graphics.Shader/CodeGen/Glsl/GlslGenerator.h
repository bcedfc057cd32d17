#pragma once
// The GLSL code generator: the structured program as one GLSL source text,
// its header first, then prototypes and bodies of the helper functions, and
// the entry function last under the name "main".

#include <string>
#include <string_view>

#include "Tarnvale.Graphics.Shader/CodeGen/CodeGenParameters.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {

class GlslGenerator {
public:
    GlslGenerator() = delete;

    static std::string Generate(const StructuredIr::StructuredProgramInfo& info, const CodeGenParameters& parameters);

    // funcName empty: the function's own (unique) name, from its id.
    static void PrintFunction(CodeGenContext& context, int32_t functionId, std::string_view funcName = {});
    static std::string GetFunctionSignature(CodeGenContext& context, int32_t functionId,
                                            std::string_view funcName = {});
    static void PrintBlock(CodeGenContext& context, const StructuredIr::AstBlock& block, bool isMainFunc);
};

} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl
