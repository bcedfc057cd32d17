// Generators of the operations that end a SPIR-V block inside the structured
// control flow: returns, discards and the loop exits, and of comments, which
// emit nothing. The selection and loop headers and the branches at the ends
// of blocks are emitted by the structured walk (StructuredControlFlow.cpp);
// the loop exits branch to the labels it made.

#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/InstructionGenerators.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv::Instructions {

using Instruction = Spv::Generator::Instruction;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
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
