/*
 * Scans a block for the add that completes an expanded multiplication and rewrites it in terms of
 * the full operands. RunPass applies a cheap test and then tries the two whole-product patterns,
 * which walk backwards from that add through the operations writing its sources. The low product
 * is matched first because it supplies a, b and the optional addend; the other terms are then
 * checked against those operands. The matchers just read the IR, and the rewrite waits for a full
 * match.
 */
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/XmadOptimizer.h"

#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Optimizer.h"
#include "Tarnvale.Graphics.Shader/Translation/Optimizations/Utils.h"

namespace Tarnvale::Graphics::Shader::Translation::Optimizations {

using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;

namespace {

using Operand = XmadOptimizer::Operand;
using Operation = XmadOptimizer::Operation;

// Null passes straight through, which lets the matchers nest these helpers and test the final
// result once.
const Operation* AssigningOperation(const Operand* operand) {
    if (operand == nullptr || operand->AssigningNode == nullptr) {
        return nullptr;
    }
    return operand->AssigningNode->AsOperation();
}

bool IsConstant(const Operand* operand, int32_t value) {
    return operand != nullptr && operand->Type == OperandType::Constant && operand->Value == value;
}

// The source of the shift by 16 that the operation is, or null.
Operand* Shifted16SourceOf(const Operation* operation, Instruction shiftInst) {
    if (operation == nullptr || operation->Inst != shiftInst || operation->SourcesCount() != 2 ||
        !IsConstant(operation->GetSource(1), 16)) {
        return nullptr;
    }
    return operation->GetSource(0);
}

// The Multiply that writes the operand, with its two sources; null when
// another operation (or none) writes it.
const Operation* MultiplyWriting(const Operand* operand) {
    const Operation* multiply = AssigningOperation(operand);
    if (multiply == nullptr || multiply->Inst != Instruction::Multiply || multiply->SourcesCount() != 2) {
        return nullptr;
    }
    return multiply;
}

bool IsAdd(const Operation* operation) {
    return operation != nullptr && operation->Inst == Instruction::Add && operation->SourcesCount() == 2;
}

// Both patterns end in an add of the high product, shifted left by 16, as
// its first source: a cheap test that rules out nearly every operation
// before the patterns follow their longer chains.
bool MayMatch(const Operation* operation) {
    return IsAdd(operation) &&
           Shifted16SourceOf(AssigningOperation(operation->GetSource(0)), Instruction::ShiftLeft) != nullptr;
}

} // namespace

bool XmadOptimizer::IsCopy(const Operation* operation) {
    if (operation->Inst == Instruction::Copy && operation->SourcesCount() == 1) {
        return true;
    }
    // Adding zero leaves the value unchanged. The zero has to be the second source: Add(x, 0)
    // counts as a copy, Add(0, x) does not.
    return IsAdd(operation) && IsConstant(operation->GetSource(1), 0);
}

Operand* XmadOptimizer::GetCopySource(Operand* operand) {
    while (operand != nullptr) {
        const Operation* copy = AssigningOperation(operand);
        if (copy == nullptr || !IsCopy(copy)) {
            break;
        }
        Operand* source = copy->GetSource(0);
        // A copy that reads its own destination would keep the loop on the same operand forever.
        if (source == operand) {
            break;
        }
        operand = source;
    }
    return operand;
}

Operand* XmadOptimizer::GetMasked16Source(const Operand* operand) {
    const Operation* mask = AssigningOperation(operand);
    if (mask == nullptr || mask->Inst != Instruction::BitwiseAnd || mask->SourcesCount() != 2 ||
        !IsConstant(mask->GetSource(1), 0xffff)) {
        return nullptr;
    }
    return mask->GetSource(0);
}

Operand* XmadOptimizer::GetShifted16Source(const Operand* operand, Instruction shiftInst) {
    return Shifted16SourceOf(AssigningOperation(operand), shiftInst);
}

bool XmadOptimizer::TryMatchLowTimesLow(const Operation* operation, Operand*& a, Operand*& b, Operand*& addend) {
    a = nullptr;
    b = nullptr;
    addend = nullptr;
    const Operation* multiply = operation;
    Operand* extra = nullptr;
    if (IsAdd(operation)) {
        // The product has to be the first source of the add and the addend the second. Both
        // pattern matchers follow copies before calling, so Add(product, 0) arrives as the bare
        // product and yields no addend.
        extra = operation->GetSource(1);
        multiply = MultiplyWriting(operation->GetSource(0));
    } else if (operation->Inst != Instruction::Multiply || operation->SourcesCount() != 2) {
        multiply = nullptr;
    }
    if (multiply == nullptr) {
        return false;
    }
    Operand* lowA = GetMasked16Source(multiply->GetSource(0));
    Operand* lowB = GetMasked16Source(multiply->GetSource(1));
    if (lowA == nullptr || lowB == nullptr) {
        return false;
    }
    // The outputs are set together once both factors are proven, so a failed match leaves all
    // three null.
    a = lowA;
    b = lowB;
    addend = extra;
    return true;
}

bool XmadOptimizer::TryMatchLowTimesHigh(const Operation* operation, const Operand* a, const Operand* b) {
    if (operation->Inst != Instruction::BitwiseOr || operation->SourcesCount() != 2) {
        return false;
    }
    Operand* product = GetMasked16Source(operation->GetSource(0));
    const Operation* multiply = MultiplyWriting(GetCopySource(product));
    if (multiply == nullptr || GetMasked16Source(multiply->GetSource(0)) != a ||
        GetShifted16Source(multiply->GetSource(1), Instruction::ShiftRightU32) != b) {
        return false;
    }
    // The masked product has a zero high half and shl(b) a zero low half, so the OR joins them
    // without overlap: lo(b) above, the low 16 bits of lo(a) * hi(b) below. For a = 0x00030002 and
    // b = 0x00050004 the merge is 0x0004000A.
    return GetShifted16Source(operation->GetSource(1), Instruction::ShiftLeft) == b;
}

bool XmadOptimizer::TryMatchHighTimesLow(const Operation* operation, const Operand* a, const Operand* b) {
    const Operation* multiply = MultiplyWriting(Shifted16SourceOf(operation, Instruction::ShiftLeft));
    if (multiply == nullptr || GetShifted16Source(multiply->GetSource(0), Instruction::ShiftRightU32) != a) {
        return false;
    }
    // The low half of b may come from another constant object of b's value.
    const Operand* low = GetMasked16Source(multiply->GetSource(1));
    return low != nullptr && Utils::IsSameOperand(low, b);
}

bool XmadOptimizer::TryMatchHighTimesHigh(const Operation* operation, const Operand* a, const Operand* merge) {
    const Operation* multiply = MultiplyWriting(Shifted16SourceOf(operation, Instruction::ShiftLeft));
    if (multiply == nullptr || GetShifted16Source(multiply->GetSource(0), Instruction::ShiftRightU32) != a) {
        return false;
    }
    // The high half of the merge value is lo(b), put there by shl(b), so this product is really
    // hi(a) * lo(b). Copies are followed because merge was itself reached through copies.
    Operand* high = GetShifted16Source(multiply->GetSource(1), Instruction::ShiftRightU32);
    return high != nullptr && GetCopySource(high) == merge;
}

// Modulo 2^32, a * b is lo(a) * lo(b) plus the two cross products shifted left by 16; hi(a) *
// hi(b) falls outside the 32 bits. With a = 0x00030002 and b = 0x00050004 the low product is 8,
// shl(M) is 0x000A0000 and H is 0x000C0000, which add up to 0x00160008.
bool XmadOptimizer::TryMatchXmad32x32Pattern(const Operation* operation, Operand*& a, Operand*& b,
                                             Operand*& addend) {
    a = nullptr;
    b = nullptr;
    addend = nullptr;
    if (!IsAdd(operation)) {
        return false;
    }
    const Operation* high = AssigningOperation(operation->GetSource(0));
    const Operation* sum = AssigningOperation(operation->GetSource(1));
    if (high == nullptr || !IsAdd(sum)) {
        return false;
    }

    const Operation* low = AssigningOperation(GetCopySource(sum->GetSource(0)));
    Operand* lowA = nullptr;
    Operand* lowB = nullptr;
    Operand* lowAddend = nullptr;
    if (low == nullptr || !TryMatchLowTimesLow(low, lowA, lowB, lowAddend)) {
        return false;
    }

    // Shifting the merge value pushes lo(b) out of the word and leaves the cross product lo(a) *
    // hi(b) in the upper half.
    Operand* shifted = GetShifted16Source(sum->GetSource(1), Instruction::ShiftLeft);
    Operand* merge = shifted != nullptr ? GetCopySource(shifted) : nullptr;
    const Operation* mergeWriter = AssigningOperation(merge);
    if (mergeWriter == nullptr || !TryMatchLowTimesHigh(mergeWriter, lowA, lowB)) {
        return false;
    }

    if (!TryMatchHighTimesHigh(high, lowA, merge)) {
        return false;
    }
    a = lowA;
    b = lowB;
    addend = lowAddend;
    return true;
}

// When hi(b) is zero, lo(a) * hi(b) disappears and two terms are left. For a = 0x00030002 and b =
// 5 the low product is 10 and HL is 15 << 16, together 0x000F000A, which is a * 5.
bool XmadOptimizer::TryMatchXmad32x16Pattern(const Operation* operation, Operand*& a, Operand*& b,
                                             Operand*& addend) {
    a = nullptr;
    b = nullptr;
    addend = nullptr;
    if (!IsAdd(operation)) {
        return false;
    }
    const Operation* high = AssigningOperation(operation->GetSource(0));
    const Operation* low = AssigningOperation(GetCopySource(operation->GetSource(1)));
    Operand* lowA = nullptr;
    Operand* lowB = nullptr;
    Operand* lowAddend = nullptr;
    if (high == nullptr || low == nullptr || !TryMatchLowTimesLow(low, lowA, lowB, lowAddend)) {
        return false;
    }
    if (!TryMatchHighTimesLow(high, lowA, lowB)) {
        return false;
    }
    // Only a factor without a high half makes the cross products vanish.
    if (lowB->Type != OperandType::Constant || (lowB->Value & 0xffff) != lowB->Value) {
        return false;
    }
    a = lowA;
    b = lowB;
    addend = lowAddend;
    return true;
}

void XmadOptimizer::RunPass(Common::Arena& arena, BasicBlock* block) {
    INode* node = block->Operations.First();
    while (node != nullptr) {
        // The successor is read before the rewrite because the current node may be removed. New
        // operations go between the two, so the scan does not visit them.
        INode* next = node->NextNode();
        Operation* operation = node->AsOperation();
        Operand* a = nullptr;
        Operand* b = nullptr;
        Operand* addend = nullptr;
        if (operation != nullptr && MayMatch(operation) &&
            (TryMatchXmad32x32Pattern(operation, a, b, addend) || TryMatchXmad32x16Pattern(operation, a, b, addend))) {
            Operand* dest = operation->Dest();
            if (addend == nullptr) {
                Operation* multiply = Operation::New(arena, Instruction::Multiply, dest, {a, b});
                block->Operations.AddAfter(operation, multiply);
            } else {
                // The product needs a local of its own because dest is written by the add, which
                // has to follow the multiply that it reads.
                Operand* product = OperandHelper::LocalVariable(arena);
                Operation* multiply = Operation::New(arena, Instruction::Multiply, product, {a, b});
                block->Operations.AddAfter(operation, multiply);
                Operation* add = Operation::New(arena, Instruction::Add, dest, {product, addend});
                block->Operations.AddAfter(multiply, add);
            }
            // Removal comes last because the old operation marks the place for the insertions. The
            // partial products stay, since other operations may still read them.
            Optimizer::RemoveNode(block, operation);
        }
        node = next;
    }
}

} // namespace Tarnvale::Graphics::Shader::Translation::Optimizations
