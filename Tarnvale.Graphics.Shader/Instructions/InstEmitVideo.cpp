// The video instructions the translator implements: VMAD (multiply-add of
// register parts with a 64-bit intermediate), VMNMX (minimum or maximum with
// a second operation) and VSETP (comparison into two predicates).
//
// Operand A is a byte, half or word of register SrcA, zero- or sign-extended
// by its selector; operand B likewise of register SrcB, or a 16-bit
// immediate. The immediate shares its bits 8-10 with B's selector, so only a
// register B has a selector of its own: the immediate is never taken for a
// 32-bit part.

#include <cstdint>

#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitIntegerCompare.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitOperands.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using namespace Translation::EmitterContextInsts;
using namespace InstEmitOperands;
using Decoders::SecondaryOp;
using Decoders::VectorSelect;
using Decoders::VideoScale;
using Decoders::VmadMode;
using Translation::EmitterContext;

namespace {

constexpr int32_t SignedSelectorBit = 8;
constexpr int32_t WholeWordSelector = 6;

bool IsSigned(VectorSelect select) {
    return (static_cast<int32_t>(select) & SignedSelectorBit) != 0;
}

// The two operands of a video instruction with their signedness, and
// whether each is a whole 32-bit register.
struct VideoOperands {
    Operand* A;
    Operand* B;
    bool SignedA;
    bool SignedB;
    bool WordA;
    bool WordB;
    bool SignedWordA;
    bool SignedWordB;
};

VideoOperands GetOperands(EmitterContext& context, const Decoders::InstVideoBase& op) {
    VideoOperands operands{};
    const VectorSelect selectA = op.ASelect();
    const VectorSelect selectB = op.BSelect();
    operands.SignedA = IsSigned(selectA);
    operands.SignedB = IsSigned(selectB);
    operands.WordA = (static_cast<int32_t>(selectA) & ~SignedSelectorBit) == WholeWordSelector;
    operands.SignedWordA = operands.WordA && operands.SignedA;
    operands.A = InstEmitAluHelper::Extend(context, Gpr(context, op.SrcA()), selectA);
    if (op.BVideo()) {
        operands.WordB = (static_cast<int32_t>(selectB) & ~SignedSelectorBit) == WholeWordSelector;
        operands.SignedWordB = operands.WordB && operands.SignedB;
        operands.B = InstEmitAluHelper::Extend(context, Gpr(context, op.SrcB()), selectB);
    } else {
        const uint32_t imm = static_cast<uint32_t>(op.Imm16());
        const uint32_t value = operands.SignedB ? (imm ^ 0x8000u) - 0x8000u : imm;
        operands.B = Const(context, static_cast<int32_t>(value));
    }
    return operands;
}

} // namespace

void Vmad(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstVmad>();
    const VideoOperands operands = GetOperands(context, op);
    Operand* a = operands.A;
    Operand* b = operands.B;
    const VmadMode mode = op.VmadMode();
    Operand* c = Gpr(context, op.SrcC());
    if (mode == VmadMode::Subtract) {
        c = INegate(context, c);
    }

    Operand* lo = IMultiply(context, a, b);
    Operand* hi;
    if (operands.SignedA != operands.SignedB) {
        // The unsigned high word, less the unsigned factor where the signed
        // one is negative.
        Operand* signedFactor = operands.SignedA ? a : b;
        Operand* unsignedFactor = operands.SignedA ? b : a;
        Operand* signMask = ShiftRightS32(context, signedFactor, Const(context, 31));
        Operand* correction = IMultiply(context, unsignedFactor, signMask);
        Operand* unsignedHigh = MultiplyHighU32(context, a, b);
        hi = IAdd(context, correction, unsignedHigh);
    } else if (operands.SignedA) {
        hi = MultiplyHighS32(context, a, b);
    } else {
        hi = MultiplyHighU32(context, a, b);
    }

    if (mode == VmadMode::NegateProduct) {
        auto [negatedLo, negatedHi] = InstEmitAluHelper::NegateLong(context, lo, hi);
        lo = negatedLo;
        hi = negatedHi;
    }

    // C is a 32-bit value widened with zeros.
    Operand* carry = nullptr;
    lo = InstEmitAluHelper::AddWithCarry(context, lo, c, carry);
    hi = IAdd(context, hi, carry);
    if (mode == VmadMode::Subtract) {
        // The widened -C has all ones in its high word unless C is 0; the
        // carry alone would leave the difference 2^32 too large.
        Operand* borrow = ICompareNotEqual(context, c, Const(context, 0));
        hi = IAdd(context, hi, borrow);
    }
    if (mode == VmadMode::AddPlusOne) {
        Operand* plusOneCarry = nullptr;
        lo = InstEmitAluHelper::AddWithCarry(context, lo, Const(context, 1), plusOneCarry);
        hi = IAdd(context, hi, plusOneCarry);
    }

    // Only the signed 32-bit selectors and the subtracting modes make the
    // result signed.
    const bool signedResult = operands.SignedWordA || operands.SignedWordB || mode == VmadMode::Subtract ||
                              mode == VmadMode::NegateProduct;

    const VideoScale scale = op.VideoScale();
    if (scale == VideoScale::Shr7 || scale == VideoScale::Shr15) {
        const int32_t shift = scale == VideoScale::Shr7 ? 7 : 15;
        Operand* loPart = ShiftRightU32(context, lo, Const(context, shift));
        Operand* hiPart = ShiftLeft(context, hi, Const(context, 32 - shift));
        lo = BitwiseOr(context, loPart, hiPart);
        hi = signedResult ? ShiftRightS32(context, hi, Const(context, shift))
                          : ShiftRightU32(context, hi, Const(context, shift));
    }

    if (op.Sat()) {
        Operand* sign = ShiftRightS32(context, hi, Const(context, 31));
        if (signedResult) {
            // The 64-bit value does not fit in 32 signed bits: the most
            // negative or the most positive 32-bit value.
            Operand* loSign = ShiftRightS32(context, lo, Const(context, 31));
            Operand* outOfRange = ICompareNotEqual(context, hi, loSign);
            Operand* limit = ConditionalSelect(context, sign, Const(context, INT32_MIN), Const(context, INT32_MAX));
            lo = ConditionalSelect(context, outOfRange, limit, lo);
        } else {
            // 0 for a negative high word, all ones for a positive one.
            Operand* outOfRange = ICompareNotEqual(context, hi, Const(context, 0));
            Operand* limit = BitwiseNot(context, sign);
            lo = ConditionalSelect(context, outOfRange, limit, lo);
        }
    }
    Copy(context, Gpr(context, op.Dest()), lo);
}

void Vmnmx(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstVmnmx>();
    const VideoOperands operands = GetOperands(context, op);
    Operand* a = operands.A;
    Operand* b = operands.B;
    Operand* c = Gpr(context, op.SrcC());
    const bool maximum = op.Mn();

    Operand* r;
    bool signedResult;
    if (operands.SignedA == operands.SignedB) {
        signedResult = operands.SignedA;
        if (maximum) {
            r = signedResult ? IMaximumS32(context, a, b) : IMaximumU32(context, a, b);
        } else {
            r = signedResult ? IMinimumS32(context, a, b) : IMinimumU32(context, a, b);
        }
    } else {
        // One signed and one unsigned value, compared as the integers they
        // stand for: a negative signed value is below every unsigned one;
        // otherwise both are non-negative and compare unsigned. The minimum
        // then fits in 32 signed bits and the maximum in 32 unsigned bits.
        Operand* signedValue = operands.SignedA ? a : b;
        Operand* unsignedValue = operands.SignedA ? b : a;
        Operand* negative = ICompareLess(context, signedValue, Const(context, 0));
        if (maximum) {
            Operand* unsignedMaximum = IMaximumU32(context, signedValue, unsignedValue);
            r = ConditionalSelect(context, negative, unsignedValue, unsignedMaximum);
        } else {
            Operand* unsignedMinimum = IMinimumU32(context, signedValue, unsignedValue);
            r = ConditionalSelect(context, negative, signedValue, unsignedMinimum);
        }
        signedResult = !maximum;
    }

    const bool signedDestination = op.DFormat();
    if (op.Sat()) {
        if (signedDestination && !signedResult) {
            r = IMinimumU32(context, r, Const(context, INT32_MAX));
        } else if (!signedDestination && signedResult) {
            r = IMaximumS32(context, r, Const(context, 0));
        }
    }

    Operand* result;
    switch (op.SecondaryOp()) {
    case SecondaryOp::MergeHigh16:
        result = BitfieldInsert(context, c, r, Const(context, 16), Const(context, 16));
        break;
    case SecondaryOp::MergeLow16:
        result = BitfieldInsert(context, c, r, Const(context, 0), Const(context, 16));
        break;
    case SecondaryOp::MergeByte0:
        result = BitfieldInsert(context, c, r, Const(context, 0), Const(context, 8));
        break;
    case SecondaryOp::MergeByte2:
        result = BitfieldInsert(context, c, r, Const(context, 16), Const(context, 8));
        break;
    case SecondaryOp::Accumulate:
        result = IAdd(context, r, c);
        break;
    case SecondaryOp::Minimum:
        result = signedDestination ? IMinimumS32(context, r, c) : IMinimumU32(context, r, c);
        break;
    case SecondaryOp::Maximum:
        result = signedDestination ? IMaximumS32(context, r, c) : IMaximumU32(context, r, c);
        break;
    default: // None
        result = r;
        break;
    }
    Copy(context, Gpr(context, op.Dest()), result);
}

void Vsetp(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstVsetp>();
    const VideoOperands operands = GetOperands(context, op);
    Operand* comparison;
    if (operands.SignedA == operands.SignedB) {
        comparison = GetIntComparison(context, op.VComp(), operands.A, operands.B, operands.SignedA);
    } else if (operands.WordA || operands.WordB) {
        // A whole word of one signedness against a part of the other is not
        // compared: the comparison is false.
        comparison = Const(context, 0);
    } else {
        // Both extended parts fit in 32 signed bits.
        comparison = GetIntComparison(context, op.VComp(), operands.A, operands.B, /*isSigned=*/true);
    }
    Operand* notComparison = BitwiseNot(context, comparison);
    Operand* predicate = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    Operand* first = InstEmitAluHelper::GetPredLogicalOp(context, op.BoolOp(), comparison, predicate);
    Operand* second = InstEmitAluHelper::GetPredLogicalOp(context, op.BoolOp(), notComparison, predicate);
    Copy(context, Predicate(context, op.DestPred()), first);
    Copy(context, Predicate(context, op.DestPredInv()), second);
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
