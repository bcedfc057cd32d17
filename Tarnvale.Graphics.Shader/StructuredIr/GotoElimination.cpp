/*
 * Rewrites jumps as structured blocks, one goto at a time, each on the tree that the previous one
 * left. Eliminate compares the goto's block and the label's block by depth and ancestry; unrelated
 * blocks first send the goto up to an ancestor that holds the label. MoveOutward or MoveInward
 * then brings both into one block, with Lift first turning a backward jump into a deeper block
 * into a forward one. Enclose does the wrapping for these steps. The goto node only marks a
 * position; the condition is carried by its temporary, read through the label's Destination.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/GotoElimination.h"

#include <array>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstHelper.h"

namespace Tarnvale::Graphics::Shader::StructuredIr::GotoElimination {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::StorageKind;

namespace {

constexpr const char* ElseWithoutIf = "Found an else without a matching if.";

// The goto's temporary.
IAstNode* Temp(const GotoStatement& g) noexcept {
    return g.Label->Destination;
}

// Gives null for a null node and for a node that is not a block, so the result of Next or Previous
// can be passed unchecked.
AstBlock* AsBlockOfType(IAstNode* node, AstBlockType type) noexcept {
    AstBlock* block = AstCast<AstBlock>(node);
    return block != nullptr && block->Type == type ? block : nullptr;
}

// The If block directly before an Else block.
AstBlock* MatchingIf(const AstBlock* elseBlock) {
    // Only the direct neighbour counts. Any node between the two, even a goto marker, makes this
    // throw, so code that places a node after an If has to step past its Else.
    AstBlock* ifBlock = AsBlockOfType(AstHelper::Previous(elseBlock), AstBlockType::If);
    if (ifBlock == nullptr) {
        throw Common::InvalidOperationException(ElseWithoutIf);
    }
    return ifBlock;
}

AstBlock* CheckedParent(const IAstNode* node) {
    AstBlock* parent = ParentBlock(node);
    if (parent == nullptr) {
        throw Common::InvalidOperationException("A goto or its label is not part of the function's tree.");
    }
    return parent;
}

// Moves node to directly after anchor (in anchor's block).
void MoveAfter(IAstNode* node, IAstNode* anchor) {
    // A node can be in only one child list, so it is detached before it is added again. The anchor
    // must be a different node, or it would have no parent on the next line.
    node->Parent()->Remove(node);
    anchor->Parent()->AddAfter(anchor, node);
}

// Inserts, directly after the goto, If (t) { inst }.
void EncloseSingleInst(Common::Arena& arena, const GotoStatement& g, Instruction inst) {
    // The If is built here and not through Enclose, which would negate the condition: the
    // instruction has to run when t is true.
    AstBlock* block = g.Goto->Parent();
    auto* ifBlock = arena.New<AstBlock>(AstBlockType::If, Temp(g));
    auto* op = arena.New<AstOperation>(arena, inst, StorageKind::None, /*forcePrecise=*/false,
                                       std::span<IAstNode* const>(), /*inputsCount=*/0);
    ifBlock->AddLast(op);
    block->AddAfter(g.Goto, ifBlock);
}

// Makes the statements from first up to the goto repeat while t holds. A block that is already a
// DoWhile starting at first is reused instead of nesting a second loop at the same place.
AstBlock* EncloseDoWhile(Common::Arena& arena, const GotoStatement& g, AstBlock* block, IAstNode* first) {
    if (block->Type == AstBlockType::DoWhile && block->First() == first) {
        // With statements after the goto, or a loop condition other than t itself, reaching the
        // end of the body does not amount to taking this jump, so a conditional continue marks the
        // spot.
        if (AstHelper::Next(g.Goto) != nullptr || block->Condition() != Temp(g)) {
            EncloseSingleInst(arena, g, Instruction::LoopContinue);
        }
        // A continue in a do-while loop still tests the condition, so t has to be one of its
        // alternatives: c becomes c || t.
        if (!ContainsCondComb(block->Condition(), Instruction::LogicalOr, Temp(g))) {
            block->OrCondition(arena, Temp(g));
        }
        return block;
    }
    return Enclose(arena, block, AstBlockType::DoWhile, Temp(g), first, g.Goto);
}

// Brings the goto up from level fromLevel to the ancestor at toLevel.
void MoveOutward(Common::Arena& arena, GotoStatement& g, int32_t fromLevel, int32_t toLevel) {
    // Works in two passes, because a loop is left by a break and any other block by guarding its
    // rest. With the goto in an If at level 3, inside a DoWhile at level 2, and toLevel 1, the
    // first pass puts the break in the If, moves the goto behind the loop and sets fromLevel to 1,
    // so the second pass has nothing to do.
    AstBlock* origin = CheckedParent(g.Goto);
    AstBlock* block = origin;

    // Leave the loops first: each one it leaves gets a conditional break.
    AstBlock* current = origin;
    for (int32_t level = fromLevel; level > toLevel && current != nullptr; --level) {
        AstBlock* parent = current->Parent();
        if (current->Type == AstBlockType::DoWhile && parent != nullptr) {
            // The break is inserted at the goto's current position, so this must come before the
            // move. Blocks between the goto and the loop need no guard, since the break skips
            // their rest too.
            EncloseSingleInst(arena, g, Instruction::LoopBreak);
            MoveAfter(g.Goto, current);
            block = parent;
            fromLevel = level - 1;
        }
        current = parent;
    }

    bool isIf = g.Goto->Inst == Instruction::Branch && origin->Type == AstBlockType::If;
    while (fromLevel > toLevel) {
        AstBlock* parent = block->Parent();
        if (parent == nullptr) {
            throw Common::InvalidOperationException("A goto cannot leave the main block.");
        }
        // What follows the goto here must not run when t is set. If the goto is the last node,
        // first is null and Enclose changes nothing.
        Enclose(arena, block, AstBlockType::If, Temp(g), AstHelper::Next(g.Goto), nullptr);
        block->Remove(g.Goto);
        IAstNode* after = block;
        // An Else has to stay directly after its If, so the goto lands behind the pair.
        if (IAstNode* next = AstHelper::Next(block); AsBlockOfType(next, AstBlockType::Else) != nullptr) {
            after = next;
        }
        block = parent;
        block->AddAfter(after, g.Goto);
        --fromLevel;

        // An unconditional jump out of an If without Else: what follows the If
        // up to the label runs only when the If was not taken.
        if (isIf && after == origin) {
            // after equals origin only in the first round, when no loop was left and the If has no
            // Else. A forward label in this block ends the new Else; otherwise the Else runs to
            // the end of the block and may take the label's block in with it.
            IAstNode* last = g.Label->Parent() == block && !g.IsLoop ? g.Label : nullptr;
            AstBlock* elseBlock = Enclose(arena, block, AstBlockType::Else, nullptr, AstHelper::Next(g.Goto), last);
            if (elseBlock != nullptr) {
                // The goto stood between the If and its new Else. If that Else ended at the label,
                // the goto is now directly before the label and the last Enclose in Eliminate
                // finds nothing to skip.
                MoveAfter(g.Goto, elseBlock);
            }
        }
    }
}

// Brings the goto down into the blocks that contain the label.
void MoveInward(Common::Arena& arena, GotoStatement& g) {
    AstBlock* block = CheckedParent(g.Goto);
    // The path begins with the label's own block, so it is walked in reverse to enter the
    // outermost block first. The goto must stand before each block it enters; Lift arranges that
    // for backward jumps.
    std::vector<AstBlock*> path = BackwardsPath(block, CheckedParent(g.Label));
    IAstNode* t = Temp(g);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        AstBlock* child = *it;
        IAstNode* target = child;
        if (child->Type == AstBlockType::If) {
            // The jump must get in even when the If's own condition is false. A DoWhile needs no
            // such change, as its body runs at least once.
            if (!ContainsCondComb(child->Condition(), Instruction::LogicalOr, t)) {
                child->OrCondition(arena, t);
            }
        } else if (child->Type == AstBlockType::Else) {
            AstBlock* ifBlock = MatchingIf(child);
            // The Else is reached when its If is not taken, so the If's condition c becomes c &&
            // !t, which is false while t is set.
            AstOperation* notT = AstHelper::InverseCond(arena, t);
            if (!ContainsCondComb(ifBlock->Condition(), Instruction::LogicalAnd, notT)) {
                ifBlock->AndCondition(arena, notT);
            }
            // The skipped statements end before the If, not before the Else, so that the pair
            // stays together and the If is still evaluated.
            target = ifBlock;
        }
        Enclose(arena, block, AstBlockType::If, t, AstHelper::Next(g.Goto), target);
        block->Remove(g.Goto);
        child->AddFirst(g.Goto);
        block = child;
    }
}

// Prepares a backward goto whose label lies deeper than the goto: a loop on t
// from the block holding the label up to the goto.
void Lift(Common::Arena& arena, GotoStatement& g) {
    AstBlock* block = CheckedParent(g.Goto);
    std::vector<AstBlock*> path = BackwardsPath(block, CheckedParent(g.Label));
    if (path.empty()) {
        return;
    }
    // Enclose moves siblings only, so the loop starts at the direct child of the goto's block that
    // leads to the label.
    IAstNode* first = path.back();
    if (AstBlock* elseBlock = AsBlockOfType(first, AstBlockType::Else)) {
        first = MatchingIf(elseBlock);
    }
    AstBlock* loop = EncloseDoWhile(arena, g, block, first);
    // As the first node of the loop, the goto now precedes its label. Clearing IsLoop keeps
    // Eliminate from wrapping a second loop around it.
    g.Goto->Parent()->Remove(g.Goto);
    loop->AddFirst(g.Goto);
    g.IsLoop = false;
}

} // namespace

AstBlock* ParentBlock(const IAstNode* node) noexcept {
    return node != nullptr ? node->Parent() : nullptr;
}

int32_t Level(const AstBlock* block) noexcept {
    // The main block is at level 1, its direct children are at level 2, and null gives 0.
    int32_t level = 0;
    for (; block != nullptr; block = block->Parent()) {
        ++level;
    }
    return level;
}

bool DirectlyRelated(const AstBlock* block, const AstBlock* other, int32_t blockLevel, int32_t otherLevel) noexcept {
    if (blockLevel == otherLevel) {
        return false;
    }
    // Climbs from the deeper block by the difference in levels, then compares: for levels 5 and 3
    // it takes two steps. The levels passed in must be the blocks' current ones.
    const AstBlock* deeper = blockLevel > otherLevel ? block : other;
    const AstBlock* higher = blockLevel > otherLevel ? other : block;
    int32_t steps = blockLevel > otherLevel ? blockLevel - otherLevel : otherLevel - blockLevel;
    for (; steps > 0 && deeper != nullptr; --steps) {
        deeper = deeper->Parent();
    }
    return deeper != nullptr && deeper == higher;
}

std::vector<AstBlock*> BackwardsPath(const AstBlock* top, AstBlock* bottom) {
    std::vector<AstBlock*> path;
    // Equal blocks give an empty path. Reaching null means that the climb went past the main block
    // without meeting top.
    for (AstBlock* block = bottom; block != top; block = block->Parent()) {
        if (block == nullptr) {
            throw Common::InvalidOperationException("The goto's block does not contain its label.");
        }
        path.push_back(block);
    }
    return path;
}

// Nodes compare by identity, except that two LogicalNot nodes match when they negate the same
// node, so a newly made negation is recognised.
bool IsSameCond(const IAstNode* a, const IAstNode* b) noexcept {
    const AstOperation* notA = AstCast<AstOperation>(a);
    if (notA != nullptr && notA->Inst == Instruction::LogicalNot) {
        const AstOperation* notB = AstCast<AstOperation>(b);
        return notB != nullptr && notB->Inst == Instruction::LogicalNot && notA->SourcesCount() > 0 &&
               notB->SourcesCount() > 0 && notA->Sources()[0] == notB->Sources()[0];
    }
    return a == b;
}

bool BlockMatches(const IAstNode* node, AstBlockType type, const IAstNode* condition) noexcept {
    const AstBlock* block = AstCast<AstBlock>(node);
    return block != nullptr && block->Type == type && IsSameCond(block->Condition(), condition);
}

// Walks down the left operands and compares the right ones. In (a || b) || t, t is found at once,
// while a is never compared, so a condition that is just term gives false.
bool ContainsCondComb(const IAstNode* condition, Instruction inst, const IAstNode* term) noexcept {
    const AstOperation* op = AstCast<AstOperation>(condition);
    while (op != nullptr && op->SourcesCount() == 2) {
        if (op->Inst == inst && IsSameCond(op->Sources()[1], term)) {
            return true;
        }
        op = AstCast<AstOperation>(op->Sources()[0]);
    }
    return false;
}

AstBlock* Enclose(Common::Arena& arena, AstBlock* block, AstBlockType type, IAstNode* condition, IAstNode* first,
                  IAstNode* last) {
    if (first == last || first == nullptr) {
        return nullptr;
    }
    if (type == AstBlockType::If) {
        // Negated before the test below, so that an existing If is compared with the condition it
        // would be given.
        condition = AstHelper::InverseCond(arena, condition);
    }
    if (AstHelper::Next(first) == last && BlockMatches(first, type, condition)) {
        return AstCast<AstBlock>(first);
    }
    auto* newBlock = arena.New<AstBlock>(type, condition);
    block->AddBefore(first, newBlock);
    for (IAstNode* node = first; node != last;) {
        // A null last ends the loop at the end of the block. Running out of nodes before a
        // non-null last means that last does not follow first in this block.
        if (node == nullptr) {
            throw Common::InvalidOperationException("The end of the enclosed statements is not in their block.");
        }
        // Removing a node clears its links, so its successor is read first.
        IAstNode* next = AstHelper::Next(node);
        block->Remove(node);
        newBlock->AddLast(node);
        node = next;
    }
    return newBlock;
}

void Eliminate(Common::Arena& arena, std::span<GotoStatement> gotos) {
    for (auto it = gotos.rbegin(); it != gotos.rend(); ++it) {
        GotoStatement& g = *it;
        // Looked up afresh for each goto, since handling the previous one may have wrapped either
        // end in new blocks.
        AstBlock* gBlock = CheckedParent(g.Goto);
        AstBlock* lBlock = CheckedParent(g.Label);
        int32_t gLevel = Level(gBlock);
        int32_t lLevel = Level(lBlock);

        if (gBlock != lBlock && !DirectlyRelated(gBlock, lBlock, gLevel, lLevel)) {
            // Up to the nearest ancestor that contains the label's block.
            AstBlock* ancestor = gBlock;
            int32_t ancestorLevel = gLevel;
            // DirectlyRelated is false at equal levels, so the ancestor found lies strictly above
            // the label's block.
            do {
                ancestor = ancestor->Parent();
                --ancestorLevel;
            } while (ancestor != nullptr && !DirectlyRelated(ancestor, lBlock, ancestorLevel, lLevel));
            if (ancestor == nullptr) {
                throw Common::InvalidOperationException("A goto and its label are not in one function's tree.");
            }
            MoveOutward(arena, g, gLevel, ancestorLevel);
            gBlock = ancestor;
            gLevel = ancestorLevel;

            // Standing after the Else that holds the label, the jump has become
            // a backward one.
            if (AstBlock* elseBlock = AsBlockOfType(AstHelper::Previous(g.Goto), AstBlockType::Else)) {
                // MoveOutward may have put the label's block inside a new Else, one level deeper,
                // so its depth is read again. The Else is a child of the goto's block, hence
                // gLevel + 1 below.
                lBlock = CheckedParent(g.Label);
                lLevel = Level(lBlock);
                if (elseBlock == lBlock || DirectlyRelated(elseBlock, lBlock, gLevel + 1, lLevel)) {
                    g.IsLoop = true;
                }
            }
        }

        if (DirectlyRelated(gBlock, lBlock, gLevel, lLevel)) {
            if (gLevel > lLevel) {
                MoveOutward(arena, g, gLevel, lLevel);
            } else {
                if (g.IsLoop) {
                    Lift(arena, g);
                }
                MoveInward(arena, g);
            }
        }

        AstBlock* block = CheckedParent(g.Goto);
        // Both ends now share a block. IsLoop may have changed since the start: set when the goto
        // landed behind the label's Else, cleared by Lift.
        if (g.IsLoop) {
            EncloseDoWhile(arena, g, block, g.Label);
        } else {
            Enclose(arena, block, AstBlockType::If, Temp(g), AstHelper::Next(g.Goto), g.Label);
        }
        // Enclose took only nodes before or after the goto, so the marker is still in block.
        block->Remove(g.Goto);
    }
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr::GotoElimination
