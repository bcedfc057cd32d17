/*
 * Turns the control flow of one function at a time into nested AST blocks and hands out the
 * operand nodes that its statements use. EnterFunction resets the per-function state, EnterBlock
 * closes and opens blocks as the walk reaches each index, LookForIfStatements deals with a block's
 * closing branch, and LeaveFunction stores the finished function in Info. The open block is
 * described by CurrentBlock, CurrentEndIndex and LoopEndIndex, with the enclosing ones saved on
 * BlockStack. Blocks must be entered in ascending index order without gaps, because an open block
 * closes only when its end index is met exactly.
 */
#include "Tarnvale.Graphics.Shader/StructuredIr/StructuredProgramContext.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Tarnvale.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Tarnvale.Graphics.Shader/Translation/AttributeUsage.h"
#include "Tarnvale.Graphics.Shader/Translation/ResourceManager.h"
#include "Tarnvale.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Tarnvale::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;

// Info is allocated in the arena, so the result can outlive this context. No function is open yet:
// EnterFunction must run before anything that uses CurrentFunction, such as NewTemp or GetOperand
// on a local.
StructuredProgramContext::StructuredProgramContext(Common::Arena& arena, const Translation::AttributeUsage&,
                                                   const Translation::ShaderDefinitions& definitions,
                                                   Translation::ResourceManager& resourceManager, bool debugMode)
    : Arena(arena),
      Info(arena.New<StructuredProgramInfo>()),
      Definitions(definitions),
      ResourceManager(resourceManager),
      DebugMode(debugMode) {
    if (definitions.GpPassthrough) {
        // No user attribute is marked as passed through, so only the
        // built-in inputs are passed on.
        Info->IoDefinitions.Add(IoDefinition(StorageKind::Input, IoVariable::Position));
        Info->IoDefinitions.Add(IoDefinition(StorageKind::Input, IoVariable::PointSize));
        Info->IoDefinitions.Add(IoDefinition(StorageKind::Input, IoVariable::ClipDistance));
    }
}

// The per-block tables get one entry for each block, which also fixes the range that
// CheckBlockIndex accepts. A negative count is treated as zero.
void StructuredProgramContext::EnterFunction(int32_t blocksCount, std::string_view name, AggregateType returnType,
                                             std::vector<AggregateType> inArguments,
                                             std::vector<AggregateType> outArguments) {
    auto count = static_cast<std::size_t>(std::max(blocksCount, 0));
    LoopTails.assign(count, false);
    BlockStack.clear();
    // A fresh map rather than Clear: clearing costs the size of the largest
    // function seen so far, for every function after it.
    LocalsMap = Common::FlatHashMap<const Operand*, AstOperand*>();
    PhiLocals = Common::FlatHashMap<const Operand*, PhiLocalInfo>();
    GotoTempAsgs.assign(count, nullptr);
    Gotos.clear();
    CbLoadConstants.clear();
    PhisAreVirtual = false;
    CurrentBlock = Arena.New<AstBlock>(AstBlockType::Main, nullptr);
    // End indices are exclusive, so the main block ends one past the last block and no valid index
    // ever closes it.
    CurrentEndIndex = static_cast<int32_t>(count);
    LoopEndIndex = static_cast<int32_t>(count);
    CurrentFunction = Arena.New<StructuredFunction>(Arena, CurrentBlock, name, returnType, std::move(inArguments),
                                                    std::move(outArguments));
}

// A function becomes part of the result only here, so Info lists functions in the order they were
// left.
void StructuredProgramContext::LeaveFunction() {
    Info->Functions.push_back(CurrentFunction);
}

// LoopTails and GotoTempAsgs have the same size, so this one check guards indexing into either.
void StructuredProgramContext::CheckBlockIndex(int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= GotoTempAsgs.size()) {
        throw Common::ArgumentException("Block index " + std::to_string(index) +
                                        " is outside the function's blocks.");
    }
}

void StructuredProgramContext::EnterBlock(const BasicBlock& block) {
    CheckBlockIndex(block.Index);
    // Several blocks can end at the same index. With an If ending at 5 nested in another If ending
    // at 5, entering block 5 pops both and restores the outer limits.
    while (CurrentEndIndex == block.Index && !BlockStack.empty()) {
        OpenBlock open = BlockStack.back();
        BlockStack.pop_back();
        CurrentBlock = open.Block;
        CurrentEndIndex = open.EndIndex;
        LoopEndIndex = open.LoopEndIndex;
    }
    // A forward goto to this block has already created its label. It is placed after the ended
    // blocks are closed and before a loop is opened, so it belongs to the block that encloses that
    // loop.
    if (AstAssignment* label = GotoTempAsgs[static_cast<std::size_t>(block.Index)]) {
        AddGotoTempReset(block, label);
    }
    LookForDoWhileStatements(block);
}

// Opens at most one loop at this block, closed by the back edge with the highest index if that
// edge lies within the current block. With predecessors 1, 4 and 6 of block 2 and a current end of
// 8, block 6 closes the loop, block 4 becomes a backward goto and block 1 is ordinary entry.
void StructuredProgramContext::LookForDoWhileStatements(const BasicBlock& block) {
    std::vector<BasicBlock*>& predecessors = PredecessorsScratch;
    predecessors.assign(block.Predecessors.begin(), block.Predecessors.end());
    // Highest index first, equal indices in their order. Most blocks have a
    // few predecessors: a stable insertion sort orders them without the
    // buffer that std::stable_sort allocates.
    constexpr std::size_t InsertionSortLimit = 16;
    auto later = [](const BasicBlock* a, const BasicBlock* b) { return a->Index > b->Index; };
    if (predecessors.size() > InsertionSortLimit) {
        std::stable_sort(predecessors.begin(), predecessors.end(), later);
    } else {
        for (std::size_t i = 1; i < predecessors.size(); ++i) {
            BasicBlock* moving = predecessors[i];
            std::size_t j = i;
            for (; j > 0 && later(moving, predecessors[j - 1]); --j) {
                predecessors[j] = predecessors[j - 1];
            }
            predecessors[j] = moving;
        }
    }
    bool opened = false;
    for (BasicBlock* predecessor : predecessors) {
        // The order is descending, so from here on there are only forward edges. A block that
        // branches to itself has an equal index and still counts as a back edge.
        if (predecessor->Index < block.Index) {
            break;
        }
        // A tail at or past the current end would make the loop overlap its enclosing block. With
        // an If ending at 5, an edge from block 7 back to block 3 cannot nest and is left to a
        // goto.
        if (!opened && predecessor->Index < CurrentEndIndex) {
            const IntermediateRepresentation::INode* last = predecessor->GetLastOp();
            const Operation* branch = last != nullptr ? last->AsOperation() : nullptr;
            if (branch == nullptr) {
                throw Common::InvalidOperationException("Block " + std::to_string(predecessor->Index) +
                                                        " jumps back without a branch.");
            }
            // The condition is built before the tail's statements are emitted. This works because
            // GetOperand returns one shared node per local, the same one those statements will
            // name.
            IAstNode* condition = GetBranchCond(/*inverse=*/false, *branch);
            auto* loop = Arena.New<AstBlock>(AstBlockType::DoWhile, condition);
            // The loop must be added while its parent is still the current block, and the parent's
            // limits saved before they are overwritten below.
            AddNode(loop);
            BlockStack.push_back(OpenBlock{CurrentBlock, CurrentEndIndex, LoopEndIndex});
            CurrentBlock = loop;
            CurrentEndIndex = predecessor->Index + 1;
            LoopEndIndex = predecessor->Index + 1;
            CheckBlockIndex(predecessor->Index);
            // Tells LookForIfStatements that this block's backward branch is already expressed by
            // the loop condition.
            LoopTails[static_cast<std::size_t>(predecessor->Index)] = true;
            opened = true;
            continue;
        }
        // A back edge that cannot close a loop here is a backward goto.
        AstAssignment* label = GetGotoTempAsg(block.Index);
        AddGotoTempReset(block, label);
        // One label serves every remaining back edge to this block, so the other predecessors need
        // no visit.
        break;
    }
}

void StructuredProgramContext::LookForIfStatements(const BasicBlock& block, const Operation& branchOperation) {
    const BasicBlock* targetBlock = block.Branch();
    if (targetBlock == nullptr) {
        return;
    }
    int32_t target = targetBlock->Index;
    // A target equal to the current end is fine for an If nested in an If, but not when it is also
    // the loop's end: skipping to the end of a loop body would still run the loop test instead of
    // leaving. In an If ending at 5 within a loop ending at 9, target 5 nests and target 9 becomes
    // a goto.
    bool isSameLoop = target < CurrentEndIndex || (target == CurrentEndIndex && target < LoopEndIndex);
    bool isBackwards = target <= block.Index;
    if (isSameLoop && !isBackwards) {
        // The If body holds the blocks that the branch would skip, so it runs when the branch is
        // not taken.
        IAstNode* condition = GetBranchCond(/*inverse=*/true, branchOperation);
        NewBlock(AstBlockType::If, condition, target);
        return;
    }
    CheckBlockIndex(block.Index);
    if (LoopTails[static_cast<std::size_t>(block.Index)]) {
        return;
    }
    AstAssignment* label = GetGotoTempAsg(target);
    IAstNode* condition = GetBranchCond(/*inverse=*/false, branchOperation);
    // The condition is stored in the label's temporary just before the goto node, which carries no
    // operands of its own. Goto elimination finds both through the Gotos entry.
    AddNode(Arena.New<AstAssignment>(label->Destination, condition));
    auto* gotoNode = Arena.New<AstOperation>(Arena, branchOperation.Inst, StorageKind::None, /*forcePrecise=*/false,
                                             std::span<IAstNode* const>(), /*inputsCount=*/0);
    AddNode(gotoNode);
    Gotos.push_back(GotoStatement{gotoNode, label, isBackwards});
}

// Creates the label on first request, so all gotos to one block share a temporary. The assignment
// is not yet in the tree; AddGotoTempReset places it.
AstAssignment* StructuredProgramContext::GetGotoTempAsg(int32_t targetIndex) {
    CheckBlockIndex(targetIndex);
    AstAssignment*& label = GotoTempAsgs[static_cast<std::size_t>(targetIndex)];
    if (label == nullptr) {
        AstOperand* temp = NewTemp(AggregateType::Bool);
        auto* falseValue = Arena.New<AstOperand>(Arena, OperandType::Constant, 0);
        label = Arena.New<AstAssignment>(temp, falseValue);
    }
    return label;
}

void StructuredProgramContext::AddGotoTempReset(const BasicBlock& block, AstAssignment* labelAssignment) {
    // A label that has a parent is already placed. Both EnterBlock and LookForDoWhileStatements
    // may ask for the same block, and a node must not be inserted twice.
    if (labelAssignment->Parent() != nullptr) {
        return;
    }
    AddNode(labelAssignment);
    if (block.Index != 0) {
        // The temporary must hold false before any goto can read it.
        auto* falseValue = Arena.New<AstOperand>(Arena, OperandType::Constant, 0);
        auto* reset = Arena.New<AstAssignment>(labelAssignment->Destination, falseValue);
        CurrentFunction->MainBlock->AddFirst(reset);
    }
}

void StructuredProgramContext::NewBlock(AstBlockType type, IAstNode* condition, int32_t endIndex) {
    auto* block = Arena.New<AstBlock>(type, condition);
    AddNode(block);
    BlockStack.push_back(OpenBlock{CurrentBlock, CurrentEndIndex, LoopEndIndex});
    CurrentBlock = block;
    CurrentEndIndex = endIndex;
    // An If keeps the enclosing loop's end, which LookForIfStatements needs to recognise branches
    // that leave the loop.
    if (type == AstBlockType::DoWhile) {
        LoopEndIndex = endIndex;
    }
}

// Gives the condition under which the branch is taken, or not taken when inverse is set. An
// unconditional branch yields -1 for true and 0 for false. BranchIfFalse with inverse needs no
// negation, since the two cancel out.
IAstNode* StructuredProgramContext::GetBranchCond(bool inverse, const Operation& branchOperation) {
    if (branchOperation.Inst == Instruction::Branch) {
        return Arena.New<AstOperand>(Arena, OperandType::Constant, inverse ? 0 : -1);
    }
    IAstNode* condition = GetOperand(branchOperation.GetSource(0));
    bool negate = (branchOperation.Inst == Instruction::BranchIfFalse && !inverse) ||
                  (branchOperation.Inst == Instruction::BranchIfTrue && inverse);
    return negate ? AstHelper::InverseCond(Arena, condition) : condition;
}

// The temporary has no IR operand behind it, so it is declared at once instead of on first use in
// GetOperand.
AstOperand* StructuredProgramContext::NewTemp(AggregateType varType) {
    auto* temp = Arena.New<AstOperand>(Arena, OperandType::LocalVariable, 0);
    temp->VarType = varType;
    CurrentFunction->Locals.Add(temp);
    return temp;
}

// Only builds the node; GetOperand adds it to the function's locals.
AstOperand* StructuredProgramContext::NewLocalNode(const Operand& local) {
    return Arena.New<AstOperand>(Arena, local);
}

// Locals share one node per function, while other operands get a new node on each call. Null
// passes through as null.
AstOperand* StructuredProgramContext::GetOperand(const Operand* operand) {
    if (operand == nullptr) {
        return nullptr;
    }
    if (operand->Type != OperandType::LocalVariable) {
        return Arena.New<AstOperand>(Arena, *operand);
    }
    // The type walks may have made the node already, for a local they
    // passed: the first statement that names the local declares it. The
    // node is this function's, so only this function can have declared it.
    AstOperand& node = Local(operand);
    if (!AstLocalSet::IsDeclared(node)) {
        CurrentFunction->Locals.Add(&node);
    }
    return &node;
}

// The index constants of constant-buffer loads are shared within a function:
// a constant leaf has no def/use links and is read by value, and these are
// never conditions (whose identity goto elimination compares), so one node per
// value serves every load instead of four new nodes per load.
AstOperand* StructuredProgramContext::CbLoadConstant(int32_t value) {
    constexpr int32_t SharedLimit = 4096;
    // The table is indexed by value, so the limit bounds its size. Negative or larger values get a
    // node of their own.
    if (value < 0 || value >= SharedLimit) {
        return Arena.New<AstOperand>(Arena, OperandType::Constant, value);
    }
    auto index = static_cast<std::size_t>(value);
    if (index >= CbLoadConstants.size()) {
        CbLoadConstants.resize(index + 1, nullptr);
    }
    // The reference is taken after the resize, which could have moved the elements.
    AstOperand*& shared = CbLoadConstants[index];
    if (shared == nullptr) {
        shared = Arena.New<AstOperand>(Arena, OperandType::Constant, value);
    }
    return shared;
}

// A constant buffer operand becomes an explicit load and its binding is marked as used; anything
// else goes to GetOperand.
IAstNode* StructuredProgramContext::GetOperandOrCbLoad(const Operand* operand) {
    if (operand == nullptr || operand->Type != OperandType::ConstantBuffer) {
        return GetOperand(operand);
    }
    int32_t slot = operand->GetCbufSlot() & 0x1F;
    int32_t offset = operand->GetCbufOffset();
    int32_t binding = ResourceManager.GetConstantBufferBinding(slot);
    ResourceManager.SetUsedConstantBufferBinding(binding);
    std::array<IAstNode*, 4> sources{
        CbLoadConstant(binding),
        CbLoadConstant(0),
        CbLoadConstant(offset >> 2),
        CbLoadConstant(offset & 3),
    };
    return Arena.New<AstOperation>(Arena, Instruction::Load, StorageKind::ConstantBuffer, /*forcePrecise=*/false,
                                   sources, static_cast<int32_t>(sources.size()));
}

} // namespace Tarnvale::Graphics::Shader::StructuredIr
