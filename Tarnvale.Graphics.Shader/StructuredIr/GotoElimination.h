#pragma once
// GotoElimination: removes every goto of a function's tree.
//
// A goto is moved through the tree until it stands in the block of its
// label; then the statements it jumps over are enclosed in a block guarded by
// its temporary t: If (not t) for a forward jump, DoWhile (t) for a backward
// one. Leaving a loop on the way leaves a conditional LoopBreak behind,
// leaving any other block guards the rest of that block, and entering a block
// widens its condition with t. Statements keep their order throughout.

#include <cstdint>
#include <span>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/GotoStatement.h"

namespace Tarnvale::Graphics::Shader::StructuredIr::GotoElimination {

// Eliminates the gotos of one function, from the last created to the first.
// A tree in which an Else block does not directly follow an If block raises
// InvalidOperationException "Found an else without a matching if.".
void Eliminate(Common::Arena& arena, std::span<GotoStatement> gotos);

// The steps, exposed for tests.

// For a block, its parent; for any other node, the block holding it.
AstBlock* ParentBlock(const IAstNode* node) noexcept;
// Whether one block lies (at any depth) inside the other; false for equal
// levels.
bool DirectlyRelated(const AstBlock* block, const AstBlock* other, int32_t blockLevel, int32_t otherLevel) noexcept;
// bottom, its parent and so on up to, but not including, top.
std::vector<AstBlock*> BackwardsPath(const AstBlock* top, AstBlock* bottom);
// Number of blocks from block up to the main block, both included.
int32_t Level(const AstBlock* block) noexcept;

bool IsSameCond(const IAstNode* a, const IAstNode* b) noexcept;
bool BlockMatches(const IAstNode* node, AstBlockType type, const IAstNode* condition) noexcept;
bool ContainsCondComb(const IAstNode* condition, IntermediateRepresentation::Instruction inst,
                      const IAstNode* term) noexcept;

// Moves first up to, but not including, last (the end of block when null)
// into a new block of that type placed where first was; for If the condition
// is negated. Returns null when there is nothing to enclose, and first itself
// when first is the only node and already such a block.
AstBlock* Enclose(Common::Arena& arena, AstBlock* block, AstBlockType type, IAstNode* condition, IAstNode* first,
                  IAstNode* last);

} // namespace Tarnvale::Graphics::Shader::StructuredIr::GotoElimination
