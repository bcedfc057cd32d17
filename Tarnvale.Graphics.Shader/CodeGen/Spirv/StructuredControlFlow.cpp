// The body of one function as SPIR-V structured control flow.
//
// The walk over the structured function yields its statements in order and
// reports every block it enters and leaves. Each entry of a block starts a
// SPIR-V block at the next of that block's labels: once when the walk
// reaches it and again after each of its child blocks, so the statements of
// a block up to its next child block share one SPIR-V block. A construct's
// merge block is the next label of its parent, which the parent emits when it
// is re-entered after the construct:
//
//   If B:       cond; OpSelectionMerge M; OpBranchConditional cond, B0, M (or
//               the Else's first label); B0: body; OpBranch M; [Else] M: ...
//   DoWhile D:  OpBranch H; H: OpLoopMerge M, C; OpBranch D0; D0: body;
//               OpBranch C; C: cond; OpBranchConditional cond, H, M; M: ...
//
// A block that already ended (with a return, a discard or a loop exit) gets
// no second terminator. What follows such an exit in the same structured
// block can never run and is left out, nested blocks included: a SPIR-V block
// that nothing reaches may not branch into the constructs around it.

#include <string>
#include <vector>

#include "Spv.Generator/Prefetch.h"
#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/Instructions.h"
#include "Tarnvale.Graphics.Shader/CodeGen/Spirv/SpirvGenerator.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Tarnvale::Graphics::Shader::CodeGen::Spirv {

using IntermediateRepresentation::OperandType;
using Spv::Generator::Instruction;
using Spv::Generator::Prefetch;
using StructuredIr::AstAssignment;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::IAstNode;

namespace {

using BlockState = CodeGenContext::BlockState;

// The label that the next entry of the block will emit.
Instruction* NextLabel(CodeGenContext& context, BlockState& state) {
    return state.GetLabel(context, state.EntryCount);
}

Instruction* NextLabel(CodeGenContext& context, AstBlock* block) {
    return NextLabel(context, context.GetBlockStateLazy(block));
}

// A block the walk is in, with its state: every block asks for the labels
// of its parent, and the walk has them at hand instead of looking them up.
struct OpenBlock {
    AstBlock* Block;
    BlockState* State;
};

// The state of the parent of a block being entered or left: that of the
// innermost open block, which is the parent on any walk from a main block.
BlockState& ParentState(CodeGenContext& context, const std::vector<OpenBlock>& open, AstBlock* parent) {
    if (!open.empty() && open.back().Block == parent) {
        return *open.back().State;
    }
    return context.GetBlockStateLazy(parent);
}

bool IsElseBlock(const IAstNode* node) {
    const auto* block = StructuredIr::AstCast<AstBlock>(node);
    return block != nullptr && (block->Type == AstBlockType::Else || block->Type == AstBlockType::ElseIf);
}

// Returns the block's state.
BlockState& OnBlockEntered(CodeGenContext& context, AstBlock* block, BlockState& parentState) {
    BlockState& state = context.GetBlockStateLazy(block);
    switch (block->Type) {
    case AstBlockType::If: {
        IAstNode* next = StructuredIr::AstHelper::Next(block);
        AstBlock* elseBlock = StructuredIr::AstCast<AstBlock>(next);
        const bool hasElse = elseBlock != nullptr && elseBlock->Type == AstBlockType::Else;
        Instruction* condition = context.Get(AggregateType::Bool, block->Condition());
        Instruction* merge = NextLabel(context, parentState);
        context.SelectionMerge(merge, Spv::Specification::SelectionControlMask::MaskNone);
        Instruction* trueLabel = NextLabel(context, state);
        Instruction* falseLabel = hasElse ? NextLabel(context, elseBlock) : NextLabel(context, parentState);
        context.BranchConditional(condition, trueLabel, falseLabel);
        break;
    }
    case AstBlockType::DoWhile: {
        Instruction* continueLabel = context.Label();
        Instruction* header = context.NewBlock();
        context.LoopTargets.Add(block, CodeGenContext::LoopLabels{header, continueLabel});
        Instruction* merge = NextLabel(context, parentState);
        context.LoopMerge(merge, continueLabel, Spv::Specification::LoopControlMask::MaskNone);
        Instruction* body = state.GetLabel(context, 0);
        context.Branch(body);
        break;
    }
    case AstBlockType::Else:
    case AstBlockType::Main:
        break;
    case AstBlockType::ElseIf:
        throw Common::NotImplementedException("ElseIf");
    case AstBlockType::While:
        throw Common::NotImplementedException("While");
    default:
        throw Common::NotImplementedException(std::to_string(static_cast<int32_t>(block->Type)));
    }
    context.EnterBlock(block, state);
    return state;
}

// The block has a parent, whose state is given.
void OnBlockLeft(CodeGenContext& context, AstBlock* block, BlockState& parentState) {
    AstBlock* parent = block->Parent();
    if (block->Type != AstBlockType::DoWhile) {
        if (!context.IsBlockTerminated()) {
            Instruction* merge = NextLabel(context, parentState);
            context.Branch(merge);
        }
    } else {
        const CodeGenContext::LoopLabels labels = CodeGenContext::Find(context.LoopTargets, block, "the loop's labels");
        if (!context.IsBlockTerminated()) {
            context.Branch(labels.Continue);
        }
        context.AddLabel(labels.Continue);
        Instruction* condition = context.Get(AggregateType::Bool, block->Condition());
        Instruction* merge = NextLabel(context, parentState);
        context.BranchConditional(condition, labels.Header, merge);
    }
    // After an If that an Else follows, both branch to the label the parent
    // emits after the Else.
    if (!IsElseBlock(StructuredIr::AstHelper::Next(block))) {
        context.EnterBlock(parent, parentState);
    }
}

void GenerateAssignment(CodeGenContext& context, AstAssignment& assignment) {
    auto* destination = StructuredIr::AstCast<AstOperand>(assignment.Destination);
    if (destination == nullptr) {
        throw Common::NotImplementedException("An assignment to a node that is no operand.");
    }
    switch (destination->Type) {
    case OperandType::LocalVariable: {
        Instruction* value = context.Get(destination->VarType, assignment.Source());
        Instruction* variable = CodeGenContext::Find(context.Locals, destination, "the local variable");
        context.Store(variable, value);
        break;
    }
    case OperandType::Argument: {
        Instruction* value = context.Get(destination->VarType, assignment.Source());
        Instruction* pointer = CodeGenContext::Find(context.Arguments, destination->Value, "the function argument");
        context.Store(pointer, value);
        break;
    }
    default: {
        std::string name(IntermediateRepresentation::OperandTypeName(destination->Type));
        if (name.empty()) {
            name = std::to_string(static_cast<int32_t>(destination->Type));
        }
        throw Common::NotImplementedException(name);
    }
    }
}

// The walk over the function's tree: every node that is no block, in
// source order, with OnEntered and OnLeft around the contents of every block
// below the main block. It visits in exactly the order of AstBlockVisitor
// (which the GLSL generator uses), but calls its handlers directly: the walk
// runs once per statement of the whole program. The handlers must not change
// the tree.
// The list element of the node after an attached node, or null.
const StructuredIr::AstLinkedListNode* NextLink(const IAstNode* node) {
    const StructuredIr::AstLinkedListNode* link = node->LLNode();
    if (link == nullptr) {
        StructuredIr::AstHelper::ThrowNotAttached();
    }
    return link->Next;
}

template <typename OnEntered, typename OnLeft, typename OnNode>
void WalkBlocks(AstBlock* mainBlock, OnEntered&& onEntered, OnLeft&& onLeft, OnNode&& onNode) {
    AstBlock* block = mainBlock;
    // Leaves every block that has no more nodes; node becomes the node after
    // the block left last, or stays null at the end of the walk.
    auto climb = [&](IAstNode*& node) {
        while (node == nullptr && block != mainBlock && block->Type != AstBlockType::Main &&
               block->Parent() != nullptr) {
            onLeft(block);
            node = StructuredIr::AstHelper::Next(block);
            block = block->Parent();
        }
    };
    IAstNode* node = block != nullptr ? block->First() : nullptr;
    while (node != nullptr) {
        while (auto* child = StructuredIr::AstCast<AstBlock>(node)) {
            block = child;
            node = child->First();
            onEntered(child);
        }
        if (node != nullptr) {
            // The successor's list element is taken before the node is
            // handled and read after: it lives in the successor itself,
            // which is then fetched while the node is generated.
            const StructuredIr::AstLinkedListNode* next = NextLink(node);
            Prefetch(next);
            onNode(node);
            node = next != nullptr ? next->Value : nullptr;
        }
        climb(node);
    }
}

} // namespace

void SpirvGenerator::Generate(CodeGenContext& context, AstBlock* mainBlock) {
    context.LoopTargets.Clear();

    // The code after an exit, up to the end of its structured block: how deep
    // the walk is inside blocks that are left out, and the last block left out
    // (an Else after it goes too).
    int32_t skippedDepth = 0;
    const AstBlock* lastSkipped = nullptr;
    // The blocks entered and not left, innermost last; blocks left out are
    // not among them.
    std::vector<OpenBlock> open;
    if (mainBlock != nullptr) {
        open.push_back(OpenBlock{mainBlock, &context.GetBlockStateLazy(mainBlock)});
    }

    auto entered = [&](AstBlock* block) {
        // An Else is entered after its If ended with a branch; it is dead only
        // together with that If.
        const bool isDead = IsElseBlock(block) ? lastSkipped != nullptr &&
                                                     StructuredIr::AstHelper::Previous(block) == lastSkipped
                                               : context.IsBlockTerminated();
        if (skippedDepth > 0 || isDead) {
            ++skippedDepth;
            return;
        }
        BlockState& parentState = ParentState(context, open, block->Parent());
        BlockState& state = OnBlockEntered(context, block, parentState);
        open.push_back(OpenBlock{block, &state});
    };
    auto left = [&](AstBlock* block) {
        if (skippedDepth > 0) {
            --skippedDepth;
            if (skippedDepth == 0) {
                lastSkipped = block;
            }
            return;
        }
        if (!open.empty() && open.back().Block == block) {
            open.pop_back();
        }
        AstBlock* parent = block->Parent();
        if (parent != nullptr) {
            OnBlockLeft(context, block, ParentState(context, open, parent));
        }
    };
    auto statement = [&](IAstNode* node) {
        if (skippedDepth > 0 || context.IsBlockTerminated()) {
            return;
        }
        if (auto* assignment = StructuredIr::AstCast<AstAssignment>(node)) {
            GenerateAssignment(context, *assignment);
        } else if (auto* operation = StructuredIr::AstCast<AstOperation>(node)) {
            Instructions::Generate(context, *operation);
        }
    };
    WalkBlocks(mainBlock, entered, left, statement);
}

} // namespace Tarnvale::Graphics::Shader::CodeGen::Spirv
