#pragma once
// The generators of the instruction table, one per IR instruction that the
// SPIR-V code generator supports. Each takes the context and the operation,
// appends the operation's instructions and returns its value (or the empty
// result for an operation without value).

#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/OperationResult.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {

class CodeGenContext;

namespace Instructions {

using Generator = OperationResult (*)(CodeGenContext& context, StructuredIr::AstOperation& operation);

// Control flow (InstructionsControlFlow.cpp).
OperationResult GenerateComment(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateDiscard(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateLoopBreak(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateLoopContinue(CodeGenContext& context, StructuredIr::AstOperation& operation);
OperationResult GenerateReturn(CodeGenContext& context, StructuredIr::AstOperation& operation);

} // namespace Instructions

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
