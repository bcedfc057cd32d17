#pragma once
// StructuredProgram: builds the structured program of one translation from
// its optimised SSA functions.
//
// For each IR function: the phi nodes are removed, the blocks are walked in
// index order and their statements emitted into the current AST block, a
// DoWhile block opens where a block is the target of a back edge, an If block
// for a forward branch that stays within the current block, and every other
// branch becomes a goto (a Bool temporary holding the branch condition, and a
// label that resets it) that goto elimination then removes. On the way every
// local gets its value type, and the inputs and outputs the program uses, the
// constant buffers it reads and the helper functions the code generators must
// add are recorded.
//
// Every AST node is allocated in the arena, which must outlive the result.

#include <span>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/TranslationOptions.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredProgramContext.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"

namespace Tarnvale::Graphics::Shader::StructuredIr::StructuredProgram {

// functions is the program's function list: a call's first source is the
// callee's position in it.
StructuredProgramInfo* MakeStructuredProgram(Common::Arena& arena,
                                             std::span<IntermediateRepresentation::Function* const> functions,
                                             const Translation::AttributeUsage& attributeUsage,
                                             const Translation::ShaderDefinitions& definitions,
                                             Translation::ResourceManager& resourceManager,
                                             TargetLanguage targetLanguage, bool debugMode);

// The steps, exposed for tests.

void AddOperation(StructuredProgramContext& context, const IntermediateRepresentation::Operation& operation,
                  TargetLanguage targetLanguage, std::span<IntermediateRepresentation::Function* const> functions);

// The type that the first typed reader, found breadth-first through chains of
// copies, expects of the operand; S32 when no reader fixes one.
AggregateType GetVarTypeFromUses(const IntermediateRepresentation::Operand& operand);
// The same with a visited set kept by the caller between calls.
AggregateType GetVarTypeFromUses(const IntermediateRepresentation::Operand& operand, ScratchPointerSet& visited);

// Whether every source is an operand (not an expression) of that type.
bool AreAllSourceTypesEqual(std::span<IAstNode* const> sources, AggregateType type);

// ImageLoad and TextureSample, whose result may be a vector.
bool IsVectorDestInst(IntermediateRepresentation::Instruction inst) noexcept;

// The logical twin of a bitwise instruction; any other instruction raises
// ArgumentException "Unexpected instruction \"{inst}\".".
IntermediateRepresentation::Instruction GetLogicalFromBitwiseInst(IntermediateRepresentation::Instruction inst);

} // namespace Tarnvale::Graphics::Shader::StructuredIr::StructuredProgram
