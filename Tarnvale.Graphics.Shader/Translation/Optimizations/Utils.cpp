/*
 * Answers questions about the shader IR by following an operand to the node that writes it and a
 * block to the predecessor that falls through into it. The comparisons build on one another:
 * operand equality supports condition equality, that supports matching the entry branches of two
 * blocks, and FindLastOperation uses the match to choose one source of a phi. DeleteNode is the
 * one function here that changes the IR.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/NodeList.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;

namespace {

bool IsConstantEqual(const Utils::Operand* operand, int32_t value) noexcept {
    return operand != nullptr && operand->Type == OperandType::Constant && operand->Value == value;
}

const Utils::Operation* AssigningOperation(const Utils::Operand* operand) noexcept {
    if (operand == nullptr || operand->AssigningNode == nullptr) {
        return nullptr;
    }
    return operand->AssigningNode->AsOperation();
}

} // namespace

bool Utils::IsInputLoad(const INode* node) noexcept {
    const Operation* operation = node != nullptr ? node->AsOperation() : nullptr;
    return operation != nullptr && operation->Inst == Instruction::Load &&
           operation->StorageKind == StorageKind::Input;
}

bool Utils::IsInputLoad(const INode* node, IoVariable variable, int32_t component) noexcept {
    if (!IsInputLoad(node)) {
        return false;
    }
    Operation::Operands sources = node->AsOperation()->Sources();
    return sources.size() == 2 && IsConstantEqual(sources[0], static_cast<int32_t>(variable)) &&
           IsConstantEqual(sources[1], component);
}

bool Utils::IsSameOperand(const Operand* a, const Operand* b) noexcept {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    if (a->Type != b->Type || a->Value != b->Value) {
        return false;
    }
    // Kinds other than the two constant ones need pointer identity, because equal fields do not
    // prove that two objects hold the same run-time value.
    return a == b || a->Type == OperandType::Constant || a->Type == OperandType::ConstantBuffer;
}

bool Utils::AreAllSourcesEqual(const Operation* x, const Operation* y) noexcept {
    Operation::Operands xSources = x->Sources();
    Operation::Operands ySources = y->Sources();
    if (xSources.size() != ySources.size()) {
        return false;
    }
    for (size_t i = 0; i < xSources.size(); ++i) {
        // Sources are compared by position, so Add(x, y) and Add(y, x) do not match although the
        // sum is the same.
        if (!IsSameOperand(xSources[i], ySources[i])) {
            return false;
        }
    }
    return true;
}

bool Utils::AreAllSourcesTheSameOperand(const PhiNode* phi) noexcept {
    std::span<const PhiNode::PhiSource> sources = phi->Sources();
    // Starting at 1 leaves sources[0] unread for a phi without sources, which therefore gives
    // true.
    for (size_t i = 1; i < sources.size(); ++i) {
        if (!IsSameOperand(sources[0].Operand, sources[i].Operand)) {
            return false;
        }
    }
    return true;
}

Utils::Operation* Utils::FindBranchSource(const BasicBlock* block) noexcept {
    for (BasicBlock* predecessor : block->Predecessors) {
        INode* last = predecessor->GetLastOp();
        Operation* operation = last != nullptr ? last->AsOperation() : nullptr;
        // Next is the fall-through successor. A predecessor that reaches the block by a taken jump
        // is passed over, since the condition has the opposite outcome on that edge.
        if (operation == nullptr || predecessor->Next() != block) {
            continue;
        }
        if (operation->Inst == Instruction::BranchIfFalse || operation->Inst == Instruction::BranchIfTrue) {
            return operation;
        }
    }
    return nullptr;
}

bool Utils::IsSameCondition(const Operand* a, const Operand* b) noexcept {
    if (a == b) {
        return true;
    }
    // The comparison goes one operation deep. Two separate Add(x, 3) match when x is one object,
    // but not when x was itself computed twice into two locals.
    const Operation* x = AssigningOperation(a);
    const Operation* y = AssigningOperation(b);
    return x != nullptr && y != nullptr && x->Inst == y->Inst && AreAllSourcesEqual(x, y);
}

bool Utils::BlockConditionsMatch(const BasicBlock* x, const BasicBlock* y) noexcept {
    if (x == nullptr || y == nullptr) {
        return false;
    }
    const Operation* xBranch = FindBranchSource(x);
    const Operation* yBranch = FindBranchSource(y);
    // The instructions have to agree because falling through BranchIfTrue means a false condition
    // and falling through BranchIfFalse a true one.
    if (xBranch == nullptr || yBranch == nullptr || xBranch->Inst != yBranch->Inst) {
        return false;
    }
    // A conditional branch that lost its condition has nothing to compare.
    if (xBranch->SourcesCount() == 0 || yBranch->SourcesCount() == 0) {
        return false;
    }
    return IsSameCondition(xBranch->Sources()[0], yBranch->Sources()[0]);
}

Utils::Operand* Utils::FindLastOperation(Operand* operand, const BasicBlock* block, bool searchNested) noexcept {
    if (operand == nullptr || operand->AssigningNode == nullptr) {
        return operand;
    }
    const PhiNode* phi = operand->AssigningNode->AsPhi();
    if (phi == nullptr) {
        return operand;
    }
    std::span<const PhiNode::PhiSource> sources = phi->Sources();
    size_t undefinedCount = 0;
    for (size_t i = sources.size(); i-- > 0;) {
        const PhiNode::PhiSource& source = sources[i];
        if (BlockConditionsMatch(block, source.Block)) {
            return source.Operand;
        }
        // The nested search runs with searchNested off, so the descent stops after one level even
        // when phis refer to each other in a loop. Getting the same operand back means that it
        // found nothing, and the scan goes on.
        if (searchNested && source.Operand != nullptr && source.Operand->AssigningNode != nullptr &&
            source.Operand->AssigningNode->AsPhi() != nullptr) {
            Operand* nested = FindLastOperation(source.Operand, block, /*searchNested=*/false);
            if (nested != source.Operand) {
                return nested;
            }
        }
        if (source.Operand != nullptr && source.Operand->Type == OperandType::Undefined) {
            ++undefinedCount;
        }
    }
    // With three sources of which two are undefined, 2 equals 3 - 1 and the remaining source is
    // the answer. The empty test comes first because size() - 1 would wrap around for zero
    // sources.
    if (!sources.empty() && undefinedCount == sources.size() - 1) {
        for (size_t i = sources.size(); i-- > 0;) {
            if (sources[i].Operand != nullptr && sources[i].Operand->Type != OperandType::Undefined) {
                return sources[i].Operand;
            }
        }
    }
    return operand;
}

void Utils::DeleteNode(Operation* operation) {
    if (IntermediateRepresentation::NodeList* list = operation->List()) {
        list->Remove(operation);
    }
    for (int32_t i = 0; i < operation->SourcesCount(); ++i) {
        operation->SetSource(i, nullptr);
    }
    operation->SetDest(nullptr);
}

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
