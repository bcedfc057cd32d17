// Generators of function calls, of the operations that end a SPIR-V block
// inside the structured control flow (returns, discards and the loop exits),
// and of comments, which emit nothing. The selection and loop headers and the branches at the ends
// of blocks are emitted by the structured walk (StructuredControlFlow.cpp);
// the loop exits branch to the labels it made.

#include <cstddef>
#include <string>
#include <vector>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/EnumText.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/InstructionGenerators.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Instructions {

using Instruction = Spv::Generator::Instruction;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;

namespace {

// The innermost DoWhile block around the block being emitted (itself included).
AstBlock& FindInnermostLoop(CodeGenContext& context, const char* instruction) {
    for (AstBlock* block = context.CurrentBlock; block != nullptr; block = block->Parent()) {
        if (block->Type == AstBlockType::DoWhile) {
            return *block;
        }
    }
    throw Common::InvalidOperationException(std::string(instruction) + " is not inside a loop.");
}

} // namespace

// Every argument, input or output, is the caller's local passed by pointer:
// the callee reads its inputs from it and writes its outputs into it. The
// pointers must have the parameters' types, so a call that does not match
// the function is refused rather than written as an invalid module.
OperationResult GenerateCall(CodeGenContext& context, AstOperation& operation) {
    const auto* id = StructuredIr::AstCast<AstOperand>(operation.GetSource(0));
    if (id == nullptr || id->Type != IntermediateRepresentation::OperandType::Constant) {
        throw Common::InvalidOperationException("The first input of a call must be the constant id of a function.");
    }
    const CodeGenContext::FunctionEntry& callee = CodeGenContext::Find(context.Functions, id->Value,
                                                                       "the called function");
    const StructuredIr::StructuredFunction& function = *callee.Function;
    const std::size_t parameterCount = function.InArguments.size() + function.OutArguments.size();
    const auto argumentCount = static_cast<std::size_t>(operation.SourcesCount() - 1);
    if (argumentCount != parameterCount) {
        throw Common::InvalidOperationException("The function " + std::string(function.Name) + " takes " +
                                                std::to_string(parameterCount) + " arguments, but its call passes " +
                                                std::to_string(argumentCount) + ".");
    }
    Instruction* returnType = context.GetType(function.ReturnType);
    std::vector<Instruction*> arguments;
    arguments.reserve(argumentCount);
    for (std::size_t i = 0; i < argumentCount; ++i) {
        auto* local = StructuredIr::AstCast<AstOperand>(operation.GetSource(static_cast<int32_t>(i) + 1));
        if (local == nullptr || local->Type != IntermediateRepresentation::OperandType::LocalVariable) {
            throw Common::InvalidOperationException("Argument " + std::to_string(i) + " of the call of " +
                                                    std::string(function.Name) + " is not a local variable.");
        }
        const AggregateType parameterType = function.GetArgumentType(static_cast<int32_t>(i));
        if (local->VarType != parameterType) {
            throw Common::InvalidOperationException(
                "Argument " + std::to_string(i) + " of the call of " + std::string(function.Name) +
                " is a local of type " + EnumText::Of(local->VarType) + ", but the function takes " +
                EnumText::Of(parameterType) + ".");
        }
        Instruction* pointer = CodeGenContext::Find(context.Locals, local, "the local variable");
        arguments.push_back(pointer);
    }
    Instruction* result = context.FunctionCall(returnType, callee.Declaration, arguments);
    return OperationResult(function.ReturnType, result);
}

OperationResult GenerateComment(CodeGenContext&, AstOperation&) { return OperationResult::Invalid(); }

OperationResult GenerateDiscard(CodeGenContext& context, AstOperation&) {
    context.Kill();
    return OperationResult::Invalid();
}

OperationResult GenerateLoopBreak(CodeGenContext& context, AstOperation&) {
    AstBlock& loop = FindInnermostLoop(context, "LoopBreak");
    if (loop.Parent() == nullptr) {
        throw Common::InvalidOperationException("LoopBreak is inside a loop that belongs to no block.");
    }
    // The loop's merge block is where its parent resumes, the parent's next label.
    CodeGenContext::BlockState& parentState = context.GetBlockStateLazy(loop.Parent());
    Instruction* mergeLabel = parentState.GetLabel(context, parentState.EntryCount);
    context.Branch(mergeLabel);
    return OperationResult::Invalid();
}

OperationResult GenerateLoopContinue(CodeGenContext& context, AstOperation&) {
    AstBlock& loop = FindInnermostLoop(context, "LoopContinue");
    const CodeGenContext::LoopLabels& labels = CodeGenContext::Find(context.LoopTargets, &loop, "the loop's labels");
    context.Branch(labels.Continue);
    return OperationResult::Invalid();
}

OperationResult GenerateReturn(CodeGenContext& context, AstOperation& operation) {
    context.MayHaveReturned = true;
    if (context.CurrentFunction == nullptr) {
        throw Common::InvalidOperationException("Return outside of a function.");
    }
    const AggregateType returnType = context.CurrentFunction->ReturnType;
    if (operation.SourcesCount() > 0) {
        if (returnType == AggregateType::Void) {
            throw Common::InvalidOperationException("Function \"" + std::string(context.CurrentFunction->Name) +
                                                    "\" returns no value, but a return in it gives one.");
        }
        Instruction* value = context.Get(returnType, operation.GetSource(0));
        context.ReturnValue(value);
    } else if (returnType != AggregateType::Void) {
        // A function with a result must return one on every path.
        Instruction* value = context.GetUndefined(returnType);
        context.ReturnValue(value);
    } else {
        context.Return();
    }
    return OperationResult::Invalid();
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Instructions
