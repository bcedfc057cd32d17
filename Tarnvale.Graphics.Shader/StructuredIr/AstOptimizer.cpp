#include "Tarnvale.Graphics.Shader/StructuredIr/AstOptimizer.h"

#include <span>
#include <vector>

#include "Tarnvale.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/InstructionInfo.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/ScratchPointerSet.h"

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

    void Merge(const ExpressionFacts& other) noexcept {
        ReadsMultiplyDefinedLocal = ReadsMultiplyDefinedLocal || other.ReadsMultiplyDefinedLocal;
        PlacementSensitive = PlacementSensitive || other.PlacementSensitive;
    }
};

// The facts of every operation node met so far, so that each node is looked
// at once however often its tree grows. An entry stays true because the walk
// goes forward: a local is substituted only into readers that no earlier tree
// holds (CanPropagate checks it), so no node in the cache ever changes.
//
// The facts live in the nodes' OptimizerFacts bits; the cache lists the nodes
// it marked and clears them again when it goes.
class ExpressionFactsCache {
public:
    ExpressionFactsCache() = default;
    ExpressionFactsCache(const ExpressionFactsCache&) = delete;
    ExpressionFactsCache& operator=(const ExpressionFactsCache&) = delete;
    ~ExpressionFactsCache() {
        for (AstOperation* op : marked_) {
            op->OptimizerFacts = 0;
        }
    }

    ExpressionFacts Get(IAstNode* root) {
        if (auto* op = AstCast<AstOperation>(root)) {
            Fill(op);
            return Decode(op->OptimizerFacts);
        }
        return LeafFacts(root);
    }

    static bool Contains(const IAstNode* node) noexcept {
        const auto* op = AstCast<AstOperation>(node);
        return op != nullptr && IsKnown(*op);
    }

private:
    static constexpr uint8_t Known = 1;
    static constexpr uint8_t ReadsMultiplyDefinedLocal = 2;
    static constexpr uint8_t PlacementSensitive = 4;

    static bool IsKnown(const AstOperation& op) noexcept { return (op.OptimizerFacts & Known) != 0; }

    static ExpressionFacts Decode(uint8_t bits) noexcept {
        ExpressionFacts facts;
        facts.ReadsMultiplyDefinedLocal = (bits & ReadsMultiplyDefinedLocal) != 0;
        facts.PlacementSensitive = (bits & PlacementSensitive) != 0;
        return facts;
    }

    static ExpressionFacts LeafFacts(const IAstNode* node) noexcept {
        const auto* operand = AstCast<AstOperand>(node);
        ExpressionFacts facts;
        facts.ReadsMultiplyDefinedLocal =
            operand != nullptr && operand->Type == OperandType::LocalVariable && operand->Defs.Count() > 1;
        return facts;
    }

    static std::span<IAstNode* const> Inputs(const AstOperation& op) noexcept {
        return op.Sources().first(static_cast<std::size_t>(op.InputsCount()));
    }

    // Post-order over the operations below root that are not cached yet.
    void Fill(AstOperation* root) {
        std::vector<std::pair<AstOperation*, bool>>& pending = pending_;
        pending.assign(1, {root, false});
        while (!pending.empty()) {
            auto [op, sourcesDone] = pending.back();
            pending.pop_back();
            if (IsKnown(*op)) {
                continue;
            }
            if (!sourcesDone) {
                pending.emplace_back(op, true);
                for (IAstNode* source : Inputs(*op)) {
                    auto* sourceOp = AstCast<AstOperation>(source);
                    if (sourceOp != nullptr && !IsKnown(*sourceOp)) {
                        pending.emplace_back(sourceOp, false);
                    }
                }
                continue;
            }
            ExpressionFacts facts;
            facts.PlacementSensitive = IsPlacementSensitive(*op);
            for (const IAstNode* source : Inputs(*op)) {
                const auto* sourceOp = AstCast<AstOperation>(source);
                facts.Merge(sourceOp != nullptr ? Decode(sourceOp->OptimizerFacts) : LeafFacts(source));
            }
            uint8_t bits = Known;
            bits |= facts.ReadsMultiplyDefinedLocal ? ReadsMultiplyDefinedLocal : 0;
            bits |= facts.PlacementSensitive ? PlacementSensitive : 0;
            op->OptimizerFacts = bits;
            marked_.push_back(op);
        }
    }

    // The nodes whose bits this cache set.
    std::vector<AstOperation*> marked_;
    // Fill's work list, kept between calls.
    std::vector<std::pair<AstOperation*, bool>> pending_;
};

// Working storage of the walk, kept from one statement to the next.
struct Scratch {
    ScratchPointerSet Nodes;
    std::vector<const IAstNode*> Pending;
    std::vector<IAstNode*> Users;
};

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
bool AllReadersInNextStatement(Scratch& scratch, const AstAssignment& assignment, const AstOperand& variable) {
    const IAstNode* next = AstHelper::Next(&assignment);
    const IAstNode* expression = ExpressionEvaluatedAt(next);
    if (expression == nullptr) {
        return false;
    }
    ScratchPointerSet& nodes = scratch.Nodes;
    std::vector<const IAstNode*>& pending = scratch.Pending;
    nodes.Clear();
    nodes.Insert(next);
    pending.assign(1, expression);
    while (!pending.empty()) {
        const IAstNode* node = pending.back();
        pending.pop_back();
        if (node == nullptr || !nodes.Insert(node)) {
            continue;
        }
        if (const auto* op = AstCast<AstOperation>(node)) {
            for (const IAstNode* source : op->Sources()) {
                pending.push_back(source);
            }
        }
    }
    for (IAstNode* user : variable.Uses) {
        if (!nodes.Contains(user)) {
            return false;
        }
    }
    return true;
}

// Whether exactly one place reads variable, counting one per input entry of
// an operation and one per other reader. The count stops at two: most
// locals that are not read once are read many times.
bool IsReadOnce(const AstOperand& variable) {
    std::size_t reads = 0;
    for (IAstNode* user : variable.Uses) {
        if (const auto* op = AstCast<AstOperation>(user)) {
            for (const IAstNode* source : op->Sources().first(static_cast<std::size_t>(op->InputsCount()))) {
                reads += source == &variable ? 1 : 0;
            }
        } else {
            ++reads;
        }
        if (reads > 1) {
            return false;
        }
    }
    return reads == 1;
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

bool CanPropagate(ExpressionFactsCache& cache, Scratch& scratch, const AstAssignment& assignment,
                  const AstOperand& variable, IAstNode* expression) {
    if (variable.Defs.Count() != 1 || IsUsedByCall(variable)) {
        return false;
    }
    ExpressionFacts facts = cache.Get(expression);
    for (const IAstNode* user : variable.Uses) {
        // A reader in a tree that was already looked at: the local is read
        // before the walk reached its definition, or by its own expression.
        if (cache.Contains(user)) {
            return false;
        }
    }
    if (facts.ReadsMultiplyDefinedLocal) {
        return false;
    }
    return !facts.PlacementSensitive || AllReadersInNextStatement(scratch, assignment, variable);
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

namespace {

// PropagateExpression with the copy of the readers in a list kept by the
// caller: the loop changes the set it walks.
void PropagateExpression(AstOperand* variable, IAstNode* expression, std::vector<IAstNode*>& users) {
    users.assign(variable->Uses.begin(), variable->Uses.end());
    for (IAstNode* user : users) {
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

} // namespace

void PropagateExpression(AstOperand* variable, IAstNode* expression) {
    std::vector<IAstNode*> users;
    PropagateExpression(variable, expression, users);
}

namespace {

// Removes the empty If and Else blocks among blocks, which lists every block
// of the tree with each block before the blocks inside it and each block
// before the blocks that follow it in its parent. Only the blocks that were
// empty when the run began go: a block is looked at before the blocks inside
// it, so one emptied by this run stays (one level per run).
void RemoveEmptyBlocksInOrder(Common::Arena& arena, AstBlock* mainBlock, std::span<AstBlock* const> blocks) {
    for (AstBlock* block : blocks) {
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

} // namespace

void RemoveEmptyBlocks(Common::Arena& arena, AstBlock* mainBlock) {
    // Breadth first: pending[next] is the front of the queue.
    std::vector<AstBlock*> pending{mainBlock};
    for (std::size_t next = 0; next < pending.size(); ++next) {
        AstBlock* block = pending[next];
        // Only the child blocks matter: the walk ends at the last of them
        // and skips blocks that hold statements only.
        int32_t blocksLeft = block->ChildBlocksCount();
        for (auto it = block->begin(); blocksLeft > 0 && it != block->end(); ++it) {
            if (auto* childBlock = AstCast<AstBlock>(*it)) {
                pending.push_back(childBlock);
                --blocksLeft;
            }
        }
    }
    RemoveEmptyBlocksInOrder(arena, mainBlock, pending);
}

void Optimize(Common::Arena& arena, StructuredFunction& function, bool debugMode) {
    AstBlock* mainBlock = function.MainBlock;
    if (!debugMode) {
        AstBlockVisitor visitor(mainBlock);
        // The walk meets every block in an order RemoveEmptyBlocksInOrder
        // accepts (it removes statements, never blocks), which spares a
        // second walk over the whole tree.
        std::vector<AstBlock*> blocks;
        visitor.BlockEntered.push_back(
            [&blocks](AstBlockVisitor&, const BlockVisitationEventArgs& args) { blocks.push_back(args.Block); });
        ExpressionFactsCache cache;
        Scratch scratch;
        for (IAstNode* node : visitor.Visit()) {
            auto* assignment = AstCast<AstAssignment>(node);
            auto* variable = assignment != nullptr ? AstCast<AstOperand>(assignment->Destination) : nullptr;
            if (variable == nullptr) {
                continue;
            }
            IAstNode* expression = assignment->Source();
            bool sideEffects = HasSideEffects(expression);
            bool worth = !sideEffects && (IsReadOnce(*variable) || IsWorthPropagating(expression));
            if (worth && CanPropagate(cache, scratch, *assignment, *variable, expression)) {
                PropagateExpression(variable, expression, scratch.Users);
            }
            if (IsLocal(variable) && !sideEffects && variable->Uses.Empty()) {
                visitor.Block->Remove(assignment);
                if (!HasOtherAttachedDef(*variable, assignment)) {
                    function.Locals.Remove(variable);
                }
            }
        }
        RemoveEmptyBlocksInOrder(arena, mainBlock, blocks);
        return;
    }
    RemoveEmptyBlocks(arena, mainBlock);
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr::AstOptimizer
