/*
 * Turns a structured shader program into GLSL source text. Generate builds one CodeGenContext,
 * writes the global declarations, then prints every function into the context's shared text
 * buffer, with function 0 last as "main". Each function goes through its signature, its local
 * declarations and then PrintBlock, which walks the block tree: visitor callbacks write the
 * control-flow headers and open and close scopes, while the loop writes the statements between
 * them. Because everything is appended to one buffer, the order of calls is the order of the
 * output.
 */
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/GlslGenerator.h"

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/Declarations.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/InstGen.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstComment.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Glsl {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandType;
using StructuredIr::AstAssignment;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::AstBlockVisitor;
using StructuredIr::AstComment;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::BlockVisitationEventArgs;
using StructuredIr::IAstNode;

namespace {

// Used for the error text in PrintBlock. The switch has no default, so a value outside the listed
// enumerators falls through to its number, and the message still says something useful.
std::string BlockTypeName(AstBlockType type) {
    switch (type) {
    case AstBlockType::DoWhile: return "DoWhile";
    case AstBlockType::If: return "If";
    case AstBlockType::Else: return "Else";
    case AstBlockType::ElseIf: return "ElseIf";
    case AstBlockType::Main: return "Main";
    case AstBlockType::While: return "While";
    }
    return std::to_string(static_cast<int32_t>(type));
}

// Also used for error text. Null is tested first because Kind() is called through the pointer, and
// a missing node should be reported as "null" rather than dereferenced.
std::string NodeTypeName(const IAstNode* node) {
    if (node == nullptr) {
        return "null";
    }
    switch (node->Kind()) {
    case StructuredIr::AstNodeKind::Block: return "AstBlock";
    case StructuredIr::AstNodeKind::Assignment: return "AstAssignment";
    case StructuredIr::AstNodeKind::Comment: return "AstComment";
    case StructuredIr::AstNodeKind::Operand: return "AstOperand";
    case StructuredIr::AstNodeKind::Operation: return "AstOperation";
    case StructuredIr::AstNodeKind::TextureOperation: return "AstTextureOperation";
    }
    return "IAstNode";
}

// Builds the text of a branch or loop condition, which GLSL requires to be a bool. A constant is
// formatted directly as a bool literal from its raw value; anything else is generated as an
// expression and converted from its own type to bool.
std::string GetCondExpr(CodeGenContext& context, const IAstNode* cond) {
    const AstOperand* operand = StructuredIr::AstCast<AstOperand>(cond);
    if (operand != nullptr && operand->Type == OperandType::Constant) {
        return *NumberFormatter::TryFormat(operand->Value, AggregateType::Bool);
    }
    AggregateType srcType = OperandManager::GetNodeDestType(context, cond);
    return TypeConversion::ReinterpretCast(InstGen::GetExpression(context, cond), cond, srcType, AggregateType::Bool);
}

} // namespace

std::string GlslGenerator::Generate(const StructuredIr::StructuredProgramInfo& info,
                                    const CodeGenParameters& parameters) {
    CodeGenContext context(info, parameters);
    // Globals come first because GLSL needs a name declared before the functions that use it.
    Declarations::Declare(context, info);

    const auto count = static_cast<int32_t>(info.Functions.size());
    if (count != 0) {
        // Prototypes for functions 1 and up are written before any body, so these functions can
        // call one another whatever their index. Index 0 is skipped here since it is the entry
        // point, printed at the end. With three functions the output order is prototypes 1 and 2,
        // bodies 1 and 2, then main.
        for (int32_t i = 1; i < count; ++i) {
            context.AppendLine(GetFunctionSignature(context, i) + ";");
        }
        context.AppendLine();
        for (int32_t i = 1; i < count; ++i) {
            PrintFunction(context, i);
            context.AppendLine();
        }
    }
    PrintFunction(context, 0, "main");
    // Text is a member of a local object, so a plain return would copy it; the explicit move hands
    // the buffer over instead.
    return std::move(context.Text);
}

void GlslGenerator::PrintFunction(CodeGenContext& context, int32_t functionId, std::string_view funcName) {
    const StructuredIr::StructuredFunction& function = context.GetFunction(functionId);
    // Set before any of this function's text is generated, so the context's current function
    // matches the one being printed.
    context.CurrentFunction = &function;
    context.AppendLine(GetFunctionSignature(context, functionId, funcName));
    context.EnterScope();
    Declarations::DeclareLocals(context, function);
    // The entry point is recognised by the name passed in, and only Generate's final call passes
    // "main". PrintBlock uses the flag to decide whether a barrier may stay.
    PrintBlock(context, *function.MainBlock, funcName == "main");
    context.LeaveScope();
}

// Shared by the prototype and the definition, so both produce the same text for a given function.
// An empty funcName selects the name the context holds for that id.
std::string GlslGenerator::GetFunctionSignature(CodeGenContext& context, int32_t functionId,
                                                std::string_view funcName) {
    const StructuredIr::StructuredFunction& function = context.GetFunction(functionId);
    std::string args;
    const auto inCount = static_cast<int32_t>(function.InArguments.size());
    for (int32_t i = 0; i < inCount; ++i) {
        if (!args.empty()) {
            args += ", ";
        }
        args += Declarations::GetVarTypeName(context, function.InArguments[static_cast<std::size_t>(i)]) + " " +
                OperandManager::GetArgumentName(i);
    }
    // Output arguments continue the numbering of the inputs: with two inputs and one output, the
    // inputs use indices 0 and 1 and the output uses 2. Code that refers to an output argument
    // must apply the same offset.
    for (std::size_t j = 0; j < function.OutArguments.size(); ++j) {
        if (!args.empty()) {
            args += ", ";
        }
        args += "out " + Declarations::GetVarTypeName(context, function.OutArguments[j]) + " " +
                OperandManager::GetArgumentName(inCount + static_cast<int32_t>(j));
    }
    std::string name = funcName.empty() ? context.GetFunctionName(functionId) : std::string(funcName);
    return Declarations::GetVarTypeName(context, function.ReturnType) + " " + name + "(" + args + ")";
}

void GlslGenerator::PrintBlock(CodeGenContext& context, const AstBlock& block, bool isMainFunc) {
    AstBlockVisitor visitor(const_cast<AstBlock*>(&block));

    // Writes the header of a nested block and opens its scope. Main is rejected along with While,
    // since the braces of the function's outermost block come from PrintFunction. Else and ElseIf
    // rely on the matching If having been closed immediately before them.
    visitor.BlockEntered.push_back([&context](AstBlockVisitor&, const BlockVisitationEventArgs& e) {
        switch (e.Block->Type) {
        case AstBlockType::DoWhile:
            context.AppendLine("do");
            break;
        case AstBlockType::Else:
            context.AppendLine("else");
            break;
        case AstBlockType::ElseIf:
            context.AppendLine("else if (" + GetCondExpr(context, e.Block->Condition()) + ")");
            break;
        case AstBlockType::If:
            context.AppendLine("if (" + GetCondExpr(context, e.Block->Condition()) + ")");
            break;
        default:
            throw Common::InvalidOperationException("Found unexpected block type \"" + BlockTypeName(e.Block->Type) +
                                                    "\".");
        }
        context.EnterScope();
    });
    visitor.BlockLeft.push_back([&context](AstBlockVisitor&, const BlockVisitationEventArgs& e) {
        context.LeaveScope();
        // A do-while condition belongs after the closing brace, so it is written here, once the
        // scope has been left, and not on entry. It can still name the function's locals because
        // PrintFunction declares them at the top of the function, outside the loop body.
        if (e.Block->Type == AstBlockType::DoWhile) {
            context.AppendLine("while (" + GetCondExpr(context, e.Block->Condition()) + ");");
        }
    });

    const bool supportsBarrierDivergence = context.HostCapabilities.SupportsShaderBarrierDivergence;
    // Stays set for the rest of the function once a return has been seen, even one nested in a
    // branch. For example, after "if (c) { return; }" a later top-level barrier in main is
    // dropped, because some invocations may already have left. It is tracked only when the host
    // lacks barrier divergence support.
    bool mayHaveReturned = false;
    for (IAstNode* node : visitor.Visit()) {
        if (const AstOperation* operation = StructuredIr::AstCast<AstOperation>(node)) {
            if (!supportsBarrierDivergence) {
                if (operation->Inst == Instruction::Barrier) {
                    // A barrier that some invocations may skip would hang or
                    // be undefined on such a host: only the one at the entry
                    // function's top level before any return is kept.
                    if (visitor.Block->Type == AstBlockType::Main && !mayHaveReturned && isMainFunc) {
                        // kept
                    } else {
                        context.GpuAccessor.Log(
                            "Shader has barrier on potentially divergent block, the barrier will be removed.");
                        continue;
                    }
                } else if (operation->Inst == Instruction::Return) {
                    mayHaveReturned = true;
                }
            }
            std::string expr = InstGen::GetExpression(context, *operation);
            // An operation may yield no text; without this test a stray ";" line would be written.
            if (!expr.empty()) {
                context.AppendLine(expr + ";");
            }
        } else if (const AstAssignment* assignment = StructuredIr::AstCast<AstAssignment>(node)) {
            // Both types are worked out before the text is built, because the source expression
            // has to be converted to the destination's type: GLSL does not implicitly convert
            // between types such as float and int on assignment.
            AggregateType dstType = OperandManager::GetNodeDestType(context, assignment->Destination);
            AggregateType srcType = OperandManager::GetNodeDestType(context, assignment->Source());
            std::string dest = InstGen::GetExpression(context, assignment->Destination);
            std::string src = TypeConversion::ReinterpretCast(context, assignment->Source(), srcType, dstType);
            context.AppendLine(dest + " = " + src + ";");
        } else if (const AstComment* comment = StructuredIr::AstCast<AstComment>(node)) {
            context.AppendLine("// " + std::string(comment->Comment));
        } else {
            throw Common::InvalidOperationException("Found unexpected node type \"" + NodeTypeName(node) + "\".");
        }
    }
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Glsl
