#pragma once
// SpirvGenerator: turns a structured program into one SPIR-V 1.3 module for
// Vulkan (or OpenGL): capabilities, extensions and memory model, the
// declarations, every function with its structured control flow, the entry
// point with its interface and execution modes.
//
// Builder storage: every module is built from one instruction pool and one
// integer-literal pool taken from a process-wide store and given back,
// rewound, after the module is written, so building many modules allocates
// almost nothing after the first. A pool goes back trimmed to what the module
// just written needed, so that one huge shader does not leave the process
// holding its storage. The store keeps one idle pool of
// each kind and is guarded by one lock, held only while pools are taken or
// returned; modules may be built on several threads at once, each with its
// own pools. A build that fails drops the pools it took.

#include <cstdint>
#include <vector>

#include "Tarnvale.Graphics.Shader/CodeGen/CodeGenParameters.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {

class CodeGenContext;

class SpirvGenerator {
public:
    SpirvGenerator() = delete;

    // The module's bytes. May add the subgroup lane id input to the program's
    // used inputs when a helper needs it.
    static std::vector<uint8_t> Generate(StructuredIr::StructuredProgramInfo& info,
                                         const CodeGenParameters& parameters);

private:
    // One function, declared earlier: its body and, for function 0, the entry
    // point and execution modes.
    static void Generate(CodeGenContext& context, StructuredIr::StructuredProgramInfo& info, int32_t functionIndex);
    // The body of a function whose first label was emitted.
    static void Generate(CodeGenContext& context, StructuredIr::AstBlock* mainBlock);
};

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
