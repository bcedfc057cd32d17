#pragma once
// IrPrinter: a compact text form of IR, for tests and debugging.
//
//   function fun1 in=1 out=1
//   b0: next=b1 branch=b2
//     %0 = Copy a0
//     %1 = Add.FP32 %0, 0x3f800000
//     %2 = Load{ConstantBuffer} 0, 8
//     BranchIfTrue L0, %1
//   b1: preds=b0
//     %3 = Phi %1 (b0), undef (b2)
//
// Locals are %n and labels Ln, numbered in order of first appearance within
// one call; registers are R0-R255, P0-P7 and the flags Z, N, C, V; arguments
// an; constants decimal between -65536 and 65535, hexadecimal otherwise;
// constant-buffer words cbS[word]; undefined values undef; a missing operand
// _. Attributes in braces: storage kind, index n, precise, and for texture
// operations the sampler type, format, flags, binding set.binding and sampler
// set.binding. Branches and MarkLabel show their label as first operand.

#include <span>
#include <string>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Tarnvale::Graphics::Shader::IntermediateRepresentation {

class IrPrinter {
public:
    IrPrinter() = delete;

    static std::string Print(const Function& function);
    static std::string PrintBlocks(std::span<BasicBlock* const> blocks);
    // A flat operation list, as an emitter context builds it.
    static std::string PrintOperations(std::span<Operation* const> operations);
};

} // namespace Tarnvale::Graphics::Shader::IntermediateRepresentation
