/*
 * Rewrites one operation at a time into a Copy when its sources show that the result is an
 * existing operand or a constant. RunPass picks a matcher by instruction, and the matcher tests
 * the sources with IsConstEqual or looks at the operations that wrote them. On a match it calls
 * TurnInto on the same operation, so the destination stays and its readers need no change here.
 * Without a match the operation is left as it was. Only the XOR swap also rewrites operations
 * other than the one passed in.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Simplification.h"

#include <utility>

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;

namespace {

using Operand = Simplification::Operand;
using Operation = Simplification::Operation;

// Null, a constant and an operand written by something other than an operation, such as a phi, all
// give null, which callers take as no match.
Operation* AssigningOperation(const Operand* operand) {
    if (operand == nullptr || operand->AssigningNode == nullptr) {
        return nullptr;
    }
    return operand->AssigningNode->AsOperation();
}

// x op identity becomes x; the other order is not the same operation.
void TryEliminateBinaryOpY(Operation* operation, int32_t identity) {
    Operand* x = operation->GetSource(0);
    Operand* y = operation->GetSource(1);
    // Only the second source is tested: x - 0 is x, but 0 - x is -x, and 0 << x is 0.
    if (Simplification::IsConstEqual(y, identity)) {
        operation->TurnInto(Instruction::Copy, x);
    }
}

} // namespace

// The type is tested as well as the value, so another kind of operand holding the same number does
// not match.
bool Simplification::IsConstEqual(const Operand* operand, int32_t value) noexcept {
    return operand != nullptr && operand->Type == OperandType::Constant && operand->Value == value;
}

void Simplification::RunPass(Common::Arena& arena, Operation* operation) {
    switch (operation->Inst) {
    case Instruction::Add:
        TryEliminateBinaryOpCommutative(operation, 0);
        break;
    case Instruction::BitwiseAnd:
        TryEliminateBitwiseAnd(arena, operation);
        break;
    case Instruction::BitwiseExclusiveOr:
        // A matched swap has already made this a Copy with a single source, so the two-source
        // identity test must run only when the swap fails.
        if (!TryEliminateXorSwap(operation)) {
            TryEliminateBinaryOpCommutative(operation, 0);
        }
        break;
    case Instruction::BitwiseOr:
        TryEliminateBitwiseOr(arena, operation);
        break;
    case Instruction::CompareNotEqual:
        TryEliminateCompareNotEqual(operation);
        break;
    case Instruction::ConditionalSelect:
        TryEliminateConditionalSelect(operation);
        break;
    case Instruction::Divide:
        TryEliminateBinaryOpY(operation, 1);
        break;
    case Instruction::Multiply:
        TryEliminateBinaryOpCommutative(operation, 1);
        break;
    case Instruction::ShiftLeft:
    case Instruction::ShiftRightS32:
    case Instruction::ShiftRightU32:
    case Instruction::Subtract:
        TryEliminateBinaryOpY(operation, 0);
        break;
    default:
        break;
    }
}

void Simplification::TryEliminateBinaryOpCommutative(Operation* operation, int32_t identity) {
    Operand* x = operation->GetSource(0);
    Operand* y = operation->GetSource(1);
    if (IsConstEqual(x, identity)) {
        operation->TurnInto(Instruction::Copy, y);
    } else if (IsConstEqual(y, identity)) {
        operation->TurnInto(Instruction::Copy, x);
    }
}

bool Simplification::TryEliminateXorSwap(Operation* operation) {
    Operand* x = operation->GetSource(0);
    Operand* y = operation->GetSource(1);
    Operation* first = AssigningOperation(x);
    Operation* second = AssigningOperation(y);
    if (first == nullptr || second == nullptr || first == second ||
        first->Inst != Instruction::BitwiseExclusiveOr || second->Inst != Instruction::BitwiseExclusiveOr) {
        return false;
    }
    // first: t = a ^ b (t is x); second: u = t ^ b.
    Operand* a = first->GetSource(0);
    Operand* b = first->GetSource(1);
    // Operands are compared by pointer and in this order only, so u = b ^ t is not recognised.
    if (second->GetSource(0) != x || second->GetSource(1) != b) {
        return false;
    }
    // t must be read by the two others only, since it changes value.
    if (x->UseNodes.Count() != 2) {
        return false;
    }
    Operand* t = first->Dest();
    // a, b and t were fetched beforehand because TurnInto replaces the sources. With a = 6 and b =
    // 3, t was 5, u was 5 ^ 3 = 6 and v was 5 ^ 6 = 3; now t = 3, u = 6 and v = t = 3.
    first->TurnInto(Instruction::Copy, b);
    second->TurnInto(Instruction::Copy, a);
    operation->TurnInto(Instruction::Copy, t);
    return true;
}

void Simplification::TryEliminateBitwiseAnd(Common::Arena& arena, Operation* operation) {
    Operand* x = operation->GetSource(0);
    Operand* y = operation->GetSource(1);
    // -1 has all 32 bits set, so it keeps the other source whole. For -1 & 0 this branch copies y,
    // which is the same 0 the last branch would give.
    if (IsConstEqual(x, -1)) {
        operation->TurnInto(Instruction::Copy, y);
    } else if (IsConstEqual(y, -1)) {
        operation->TurnInto(Instruction::Copy, x);
    } else if (IsConstEqual(x, 0) || IsConstEqual(y, 0)) {
        Operand* zero = OperandHelper::Constant(arena, 0);
        operation->TurnInto(Instruction::Copy, zero);
    }
}

void Simplification::TryEliminateBitwiseOr(Common::Arena& arena, Operation* operation) {
    Operand* x = operation->GetSource(0);
    Operand* y = operation->GetSource(1);
    if (IsConstEqual(x, 0)) {
        operation->TurnInto(Instruction::Copy, y);
    } else if (IsConstEqual(y, 0)) {
        operation->TurnInto(Instruction::Copy, x);
    } else if (IsConstEqual(x, -1) || IsConstEqual(y, -1)) {
        // All bits set absorbs the other source, whatever it holds at run time.
        Operand* allOnes = OperandHelper::Constant(arena, -1);
        operation->TurnInto(Instruction::Copy, allOnes);
    }
}

void Simplification::TryEliminateCompareNotEqual(Operation* operation) {
    Operand* x = operation->GetSource(0);
    Operand* y = operation->GetSource(1);
    // Only the local pointers are swapped, so that 0 != c is matched like c != 0; the operation
    // keeps its source order.
    if (x->Type == OperandType::Constant) {
        std::swap(x, y);
    }
    if (!IsConstEqual(y, 0)) {
        return;
    }
    // A comparison is -1 or 0 already, so (c != 0) is c.
    const Operation* comparison = AssigningOperation(x);
    // The writer must be a comparison: for a plain value of 5, 5 != 0 is -1, and a copy would give
    // 5.
    if (comparison != nullptr && InstructionExtensions::IsComparison(comparison->Inst)) {
        operation->TurnInto(Instruction::Copy, x);
    }
}

void Simplification::TryEliminateConditionalSelect(Operation* operation) {
    const Operand* condition = operation->GetSource(0);
    if (condition->Type != OperandType::Constant) {
        return;
    }
    // Any nonzero condition picks source 1, so both -1 and 1 do, and 0 picks source 2.
    Operand* chosen = operation->GetSource(condition->Value != 0 ? 1 : 2);
    operation->TurnInto(Instruction::Copy, chosen);
}

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
