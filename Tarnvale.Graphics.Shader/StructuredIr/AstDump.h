#pragma once
// A text form of a structured function, one statement per line, for tests and
// debugging:
//
//     fun0 (S32; S32) -> Void
//     locals %0:Bool %1:FP32
//     %0 = 0
//     if (LogicalNot(%0)) {
//       %1 = Add.FP32(%1, 1065353216)
//     }
//     else {
//     }
//     do {
//       LoopBreak()
//     } while (%0)
//
// Locals are numbered by their position in the function's Locals; a local
// that the function does not declare prints as %undeclared. Constants print
// as decimal integers, arguments as arg0, arg1, ..., operations as their
// instruction name with the type flag, the storage kind and a non-zero index
// (Load.ConstantBuffer, TextureSample[15]), texture operations also with
// their binding: TextureSample<Texture2D 0.3>[15](...).

#include <string>

#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredFunction.h"

namespace Tarnvale::Graphics::Shader::StructuredIr::AstDump {

std::string Dump(const StructuredFunction& function);

// The statements of the main block only, without header and locals line.
std::string DumpBody(const StructuredFunction& function);

// The text of one expression, with locals numbered as in function.
std::string DumpExpression(const StructuredFunction& function, const IAstNode* node);

} // namespace Tarnvale::Graphics::Shader::StructuredIr::AstDump
