/*
 * Creates a fixed number of empty blocks, lets a test append operations and edges to them by block
 * index, and wraps them into a Function. Blocks, operands and operations are allocated from the
 * arena given to the constructor, which is held by reference and must outlive the builder. Edges
 * come only from Jump, JumpIf and FallThrough: a block that ends without a jump has no successor
 * until FallThrough is called for it. Finish comes last and adds neither operations nor edges.
 */
#pragma once
// Builds IR functions by hand for the structuring tests: numbered blocks,
// operations appended to them, and the control-flow edges that their last
// operations imply.

#include <initializer_list>
#include <string_view>
#include <vector>

#include "Tarnvale.Common/Arena.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/PhiNode.h"

namespace Tarnvale::Graphics::Shader::StructuredIr::Testing {

class IrFunctionBuilder {
public:
    using Instruction = IntermediateRepresentation::Instruction;
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;
    using StorageKind = IntermediateRepresentation::StorageKind;
    using OperandHelper = IntermediateRepresentation::OperandHelper;

    // Index is set to the block's position in blocks_, so the number a test uses is also the one
    // stored in the block.
    IrFunctionBuilder(Common::Arena& arena, int blockCount) : arena_(arena) {
        for (int i = 0; i < blockCount; ++i) {
            auto* block = IntermediateRepresentation::BasicBlock::New(arena);
            block->Index = i;
            blocks_.push_back(block);
        }
    }

    // at() throws for an index outside the blocks; a negative one turns into a huge unsigned value
    // and throws as well.
    IntermediateRepresentation::BasicBlock* Block(int index) { return blocks_.at(static_cast<std::size_t>(index)); }

    // Each call makes a new variable, so a test has to keep the pointer to refer to the same one
    // again.
    Operand* Local() { return OperandHelper::LocalVariable(arena_); }
    Operand* Const(int32_t value) { return OperandHelper::Constant(arena_, value); }
    Operand* Arg(int32_t index) { return OperandHelper::Argument(arena_, index); }

    // dest = inst(sources) at the end of the block; returns dest.
    Operand* Op(int block, Instruction inst, Operand* dest, std::initializer_list<Operand*> sources) {
        Block(block)->Operations.AddLast(Operation::New(arena_, inst, dest, sources));
        return dest;
    }
    Operand* Def(int block, Instruction inst, std::initializer_list<Operand*> sources) {
        return Op(block, inst, Local(), sources);
    }
    // Store.StorageBuffer(0, index, value).
    void Use(int block, Operand* value, int32_t index = 0) {
        // A store has no destination. It gives value a reader, and different indexes keep several
        // stores in one test apart.
        Block(block)->Operations.AddLast(Operation::New(arena_, Instruction::Store, StorageKind::StorageBuffer,
                                                        nullptr, {Const(0), Const(index), value}));
    }
    // Adds the operation only. If it is a branch, the caller must set the block's edges too.
    void Append(int block, Operation* operation) { Block(block)->Operations.AddLast(operation); }

    // A branch at the end of the block; a conditional one also falls through.
    void Jump(int block, int target) {
        // The label operand is new and not tied to the target; the edge set below is what says
        // where the branch goes.
        Block(block)->Operations.AddLast(
            Operation::New(arena_, Instruction::Branch, OperandHelper::Label(arena_), {}));
        Block(block)->SetBranch(Block(target));
    }
    // The condition is tested as inst says, so BranchIfTrue and BranchIfFalse take the target on
    // opposite values. JumpIf(1, inst, c, 3) gives block 1 the branch edge to 3 and the next edge
    // to 2. The last block cannot be used, since the block after it does not exist and the lookup
    // throws.
    void JumpIf(int block, Instruction inst, Operand* condition, int target) {
        Block(block)->Operations.AddLast(Operation::New(arena_, inst, OperandHelper::Label(arena_), {condition}));
        Block(block)->SetBranch(Block(target));
        FallThrough(block);
    }
    void FallThrough(int block) { Block(block)->SetNext(Block(block + 1)); }

    // Each source pairs the index of the block that control comes from with the value it brings.
    IntermediateRepresentation::PhiNode* Phi(int block, Operand* dest,
                                             std::initializer_list<std::pair<int, Operand*>> sources) {
        auto* phi = IntermediateRepresentation::PhiNode::New(arena_, dest);
        for (auto [from, value] : sources) {
            phi->AddSource(Block(from), value);
        }
        // The phi goes to the front, so it may be added after the block's other operations. A
        // second phi for the same block ends up before the first.
        Block(block)->Operations.AddFirst(phi);
        return phi;
    }

    IntermediateRepresentation::Function* Finish(std::string_view name = "fun0", bool returnsValue = false,
                                                 int32_t inArguments = 0, int32_t outArguments = 0) {
        return IntermediateRepresentation::Function::New(arena_, blocks_, name, returnsValue, inArguments,
                                                        outArguments);
    }
    // A function of the first count blocks.
    IntermediateRepresentation::Function* Finish(int count) {
        // The count must not exceed the number of blocks, because the span does not check it.
        // Edges that lead to blocks left out stay as they are.
        std::span<IntermediateRepresentation::BasicBlock* const> blocks(blocks_.data(), static_cast<std::size_t>(count));
        return IntermediateRepresentation::Function::New(arena_, blocks, "fun0", false, 0, 0);
    }

private:
    Common::Arena& arena_;
    std::vector<IntermediateRepresentation::BasicBlock*> blocks_;
};

} // namespace Tarnvale::Graphics::Shader::StructuredIr::Testing
