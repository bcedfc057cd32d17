#include "Tarnvale.Graphics.Shader/StructuredIr/AstOptimizer.h"

#include <deque>
#include <unordered_set>
#include <vector>

#include "Tarnvale.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/InstructionInfo.h"

namespace Tarnvale::Graphics::Shader::StructuredIr::AstOptimizer {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;
using IntermediateRepresentation::TextureFlags;

namespace {

bool IsLocal(const IAstNode* node) noexcept {
    const AstOperand* operand = AstCast<AstOperand>(node);
    return operand != nullptr && operand->Type == OperandType::LocalVariable;
}

// Whether the result of the operation depends on where it runs: reads of
// memory that the shader itself can change, and operations whose result
// depends on the other invocations that run them at the same point.
bool IsPlacementSensitive(const AstOperation& op) noexcept {
    switch (InstructionExtensions::Code(op.Inst)) {
    case Instruction::Load:
        return op.StorageKind != StorageKind::ConstantBuffer && op.StorageKind != StorageKind::Input &&
               op.StorageKind != StorageKind::InputPerPatch;
    case Instruction::ImageLoad:
    case Instruction::Lod:
    case Instruction::Ddx:
    case Instruction::Ddy:
    case Instruction::Ballot:
    case Instruction::VoteAll:
    case Instruction::VoteAllEqual:
    case Instruction::VoteAny:
    case Instruction::Shuffle:
    case Instruction::ShuffleDown:
    case Instruction::ShuffleUp:
    case Instruction::ShuffleXor:
    case Instruction::SwizzleAdd:
        return true;
    case Instruction::TextureSample: {
        // Without an explicit level of detail the sample takes derivatives.
        const auto* texture = AstCast<AstTextureOperation>(&op);
        constexpr TextureFlags explicitLod =
            TextureFlags::LodLevel | TextureFlags::IntCoords | TextureFlags::Derivatives | TextureFlags::Gather;
        return texture == nullptr || !HasAny(texture->Flags, explicitLod);
    }
    default:
        return false;
    }
}

struct ExpressionFacts {
    bool ReadsMultiplyDefinedLocal = false;
    bool PlacementSensitive = false;
};

ExpressionFacts Scan(const IAstNode* expression) {
    ExpressionFacts facts;
    std::vector<const IAstNode*> pending{expression};
    std::unordered_set<const IAstNode*> seen;
    while (!pending.empty()) {
        const IAstNode* node = pending.back();
        pending.pop_back();
        if (node == nullptr || !seen.insert(node).second) {
            continue;
        }
        if (const auto* operand = AstCast<AstOperand>(node)) {
            if (operand->Type == OperandType::LocalVariable && operand->Defs.Count() > 1) {
                facts.ReadsMultiplyDefinedLocal = true;
                return facts;
            }
        } else if (const auto* op = AstCast<AstOperation>(node)) {
            facts.PlacementSensitive = facts.PlacementSensitive || IsPlacementSensitive(*op);
            for (const IAstNode* source : op->Sources().first(static_cast<std::size_t>(op->InputsCount()))) {
                pending.push_back(source);
            }
        }
    }
    return facts;
}

// The expression that a statement evaluates where it stands, or null when it
// evaluates none there (a loop condition is evaluated after the body).
const IAstNode* ExpressionEvaluatedAt(const IAstNode* statement) noexcept {
    if (const auto* assignment = AstCast<AstAssignment>(statement)) {
        return assignment->Source();
    }
    if (AstIs<AstOperation>(statement)) {
        return statement;
    }
    if (const auto* block = AstCast<AstBlock>(statement); block != nullptr && block->Type == AstBlockType::If) {
        return block->Condition();
    }
    return nullptr;
}

// Whether every reader of variable is part of the statement directly after
// the assignment (or is that statement).
bool AllReadersInNextStatement(const AstAssignment& assignment, const AstOperand& variable) {
    const IAstNode* next = AstHelper::Next(&assignment);
    const IAstNode* expression = ExpressionEvaluatedAt(next);
    if (expression == nullptr) {
        return false;
    }
    std::unordered_set<const IAstNode*> nodes{next};
    std::vector<const IAstNode*> pending{expression};
    while (!pending.empty()) {
        const IAstNode* node = pending.back();
        pending.pop_back();
        if (node == nullptr || !nodes.insert(node).second) {
            continue;
        }
        if (const auto* op = AstCast<AstOperation>(node)) {
            for (const IAstNode* source : op->Sources()) {
                pending.push_back(source);
            }
        }
    }
    for (IAstNode* user : variable.Uses) {
        if (!nodes.contains(user)) {
            return false;
        }
    }
    return true;
}

// The number of places that read variable: one per input entry of an
// operation, one per other reader.
std::size_t CountReads(const AstOperand& variable) {
    std::size_t reads = 0;
    for (IAstNode* user : variable.Uses) {
        if (const auto* op = AstCast<AstOperation>(user)) {
            for (const IAstNode* source : op->Sources().first(static_cast<std::size_t>(op->InputsCount()))) {
                reads += source == &variable ? 1 : 0;
            }
        } else {
            ++reads;
        }
    }
    return reads;
}

bool IsUsedByCall(const AstOperand& variable) {
    for (IAstNode* user : variable.Uses) {
        const auto* op = AstCast<AstOperation>(user);
        if (op != nullptr && op->Inst == Instruction::Call) {
            return true;
        }
    }
    return false;
}

bool CanPropagate(const AstAssignment& assignment, const AstOperand& variable, const IAstNode* expression) {
    if (variable.Defs.Count() != 1 || IsUsedByCall(variable)) {
        return false;
    }
    ExpressionFacts facts = Scan(expression);
    if (facts.ReadsMultiplyDefinedLocal) {
        return false;
    }
    return !facts.PlacementSensitive || AllReadersInNextStatement(assignment, variable);
}

// Whether another definition of variable than the given one is still part of
// the tree (a definition with side effects is never deleted).
bool HasOtherAttachedDef(const AstOperand& variable, const IAstNode* definition) {
    for (IAstNode* def : variable.Defs) {
        if (def != definition && def->Parent() != nullptr) {
            return true;
        }
    }
    return false;
}

} // namespace

bool HasSideEffects(const IAstNode* node) {
    const auto* op = AstCast<AstOperation>(node);
    if (op == nullptr) {
        return false;
    }
    Instruction code = InstructionExtensions::Code(op->Inst);
    return InstructionExtensions::IsAtomic(code) || code == Instruction::Call || code == Instruction::ImageAtomic;
}

bool IsWorthPropagating(const IAstNode* node) {
    const auto* op = AstCast<AstOperation>(node);
    if (op == nullptr || !InstructionInfo::IsUnary(op->Inst)) {
        return false;
    }
    return (op->SourcesCount() > 0 && AstIs<AstOperand>(op->Sources()[0])) || op->Inst == Instruction::Copy;
}

void PropagateExpression(AstOperand* variable, IAstNode* expression) {
    for (IAstNode* user : variable->Uses.ToVector()) {
        if (auto* block = AstCast<AstBlock>(user)) {
            block->SetCondition(expression);
        } else if (auto* op = AstCast<AstOperation>(user)) {
            for (int32_t i = 0; i < op->InputsCount(); ++i) {
                if (op->Sources()[static_cast<std::size_t>(i)] == variable) {
                    op->SetSource(i, expression);
                }
            }
        } else if (auto* assignment = AstCast<AstAssignment>(user)) {
            assignment->SetSource(expression);
        }
    }
}

void RemoveEmptyBlocks(Common::Arena& arena, AstBlock* mainBlock) {
    std::deque<AstBlock*> pending{mainBlock};
    while (!pending.empty()) {
        AstBlock* block = pending.front();
        pending.pop_front();
        for (IAstNode* child : *block) {
            if (auto* childBlock = AstCast<AstBlock>(child)) {
                pending.push_back(childBlock);
            }
        }
        AstBlock* parent = block->Parent();
        if (block == mainBlock || parent == nullptr || block->Count() != 0) {
            continue;
        }
        if (block->Type == AstBlockType::If) {
            // What stays of If-Else is an If on the negated condition.
            auto* elseBlock = AstCast<AstBlock>(AstHelper::Next(block));
            if (elseBlock != nullptr && elseBlock->Type == AstBlockType::Else) {
                elseBlock->SetCondition(AstHelper::InverseCond(arena, block->Condition()));
                elseBlock->Type = AstBlockType::If;
            }
            parent->Remove(block);
        } else if (block->Type == AstBlockType::Else) {
            parent->Remove(block);
        }
    }
}

void Optimize(Common::Arena& arena, StructuredFunction& function, bool debugMode) {
    AstBlock* mainBlock = function.MainBlock;
    if (!debugMode) {
        AstBlockVisitor visitor(mainBlock);
        for (IAstNode* node : visitor.Visit()) {
            auto* assignment = AstCast<AstAssignment>(node);
            auto* variable = assignment != nullptr ? AstCast<AstOperand>(assignment->Destination) : nullptr;
            if (variable == nullptr) {
                continue;
            }
            IAstNode* expression = assignment->Source();
            bool sideEffects = HasSideEffects(expression);
            bool worth = !sideEffects && (CountReads(*variable) == 1 || IsWorthPropagating(expression));
            if (worth && CanPropagate(*assignment, *variable, expression)) {
                PropagateExpression(variable, expression);
            }
            if (IsLocal(variable) && !sideEffects && variable->Uses.Empty()) {
                visitor.Block->Remove(assignment);
                if (!HasOtherAttachedDef(*variable, assignment)) {
                    function.Locals.Remove(variable);
                }
            }
        }
    }
    RemoveEmptyBlocks(arena, mainBlock);
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr::AstOptimizer
