#pragma once
// Instructions: turns one operation of the structured program into SPIR-V
// instructions of the module under construction, through the generator of
// the operation's instruction (one per IR instruction code, see
// InstructionTable.cpp).

#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/OperationResult.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {

class CodeGenContext;

namespace Instructions {

// Generates the operation and returns its value. An instruction without a
// generator raises NotImplementedException naming the instruction.
OperationResult Generate(CodeGenContext& context, StructuredIr::AstOperation& operation);

} // namespace Instructions

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
