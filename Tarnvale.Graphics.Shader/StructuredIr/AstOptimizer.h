#pragma once
// AstOptimizer: cleans one function's tree after goto elimination.
//
// Outside debug mode it substitutes the expression of a local that has one
// definition into the places that read it, when that is worth it (a single
// reader, or a one-source operation of an operand), and deletes assignments
// to locals that nothing reads. In every mode it removes empty If and Else
// blocks.
//
// A substitution never changes what the program computes. It is not made
//  - when the expression reads a local that has more than one definition
//    (phi and goto temporaries): a later assignment could change the value
//    before the new place reads it, as in a loop that swaps two values;
//  - when the expression holds an operation whose result depends on where it
//    runs (a load from memory the shader can write, an image load, a
//    derivative, a subgroup operation, an implicit-derivative texture sample)
//    and the readers are not all in the statement that directly follows:
//    moving such an operation across other statements, or into a block that
//    not every invocation enters, changes its result;
//  - into a reader that holds the local in more than one place, unless the
//    expression is a one-source operation of an operand: the expression node
//    is shared, not copied, and sharing larger expressions makes the code
//    that the generators print grow exponentially along a chain such as
//    repeated squaring.

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredFunction.h"

namespace Tarnvale::Graphics::Shader::StructuredIr::AstOptimizer {

void Optimize(Common::Arena& arena, StructuredFunction& function, bool debugMode);

// The steps, exposed for tests.

// An atomic, a call or an image atomic.
bool HasSideEffects(const IAstNode* node);
// A one-source operation whose source is an operand, or a Copy.
bool IsWorthPropagating(const IAstNode* node);
// Every place that reads variable reads expression instead.
void PropagateExpression(AstOperand* variable, IAstNode* expression);
// Removes empty If and Else blocks, one level per run.
void RemoveEmptyBlocks(Common::Arena& arena, AstBlock* mainBlock);

} // namespace Tarnvale::Graphics::Shader::StructuredIr::AstOptimizer
