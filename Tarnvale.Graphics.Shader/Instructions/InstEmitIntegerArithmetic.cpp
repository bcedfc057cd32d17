// Integer addition and multiplication: IADD, IADD32I, IADD3, IMAD, IMAD32I,
// IMUL, IMUL32I, ISCADD, ISCADD32I, LEA, LEA.HI and XMAD.
//
// All arithmetic is 32-bit integer arithmetic of the IR; only the constant
// operands are worked out here. Where an instruction writes the condition
// code, C is the carry out of the unsigned addition as computed (so a
// subtraction by negation sets C when the unsigned result is below the first
// addend) and V its signed overflow.

#include "Tarnvale.Graphics.Shader/Instructions/InstEmitIntegerArithmetic.h"

#include <string>

#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/IGpuAccessor.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitOperands.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandType.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using namespace Translation::EmitterContextInsts;
using namespace InstEmitOperands;
using Decoders::AvgMode;
using Decoders::HalfSelect;
using Decoders::Lrs;
using Decoders::XmadCop;
using Decoders::XmadCop2;
using IntermediateRepresentation::OperandType;
using Translation::EmitterContext;

namespace {

// The carry flag as the integer 0 or 1.
Operand* CarryIn(EmitterContext& context) {
    // A flag that holds is all ones, so adding it as it stands would add -1; the mask makes it an
    // addend of 1. The flag is read where this IR is appended, so the call has to come before
    // SetIaddFlags overwrites the carry.
    return BitwiseAnd(context, Flag(context, CarryFlag), Const(context, 1));
}

// Answers from what is known while translating: a register or computed operand that holds 0 only
// at run time gives false. Value is compared only once the type is known to be Constant.
bool IsConstantZero(const Operand* operand) {
    return operand->Type == OperandType::Constant && operand->Value == 0;
}

// A half is taken as an unsigned 16-bit number, and EmitIadd3 calls this before it negates. For
// 0x00010002 with H0 the part is 2 and its negation 0xFFFFFFFE; negating the word first would give
// 0xFFFEFFFE and then the part 0xFFFE.
Operand* ExtendPart(EmitterContext& context, Operand* value, HalfSelect part) {
    switch (part) {
    case HalfSelect::B32:
        return value;
    case HalfSelect::H0:
        return BitwiseAnd(context, value, Const(context, 0xFFFF));
    case HalfSelect::H1:
        return ShiftRightU32(context, value, Const(context, 16));
    }
    // Reached only for a selector outside the three cases. It is logged while translating and the
    // word is then used whole, as for B32, so the instruction is still emitted.
    context.GpuAccessor().Log("Iadd3 has invalid component selection " + Decoders::ToString(part) + ".");
    return value;
}

// A 16-bit half of x taken to 32 bits.
Operand* Extend16To32(EmitterContext& context, Operand* x, bool high, bool isSigned) {
    // For x = 0x8001FFFF the signed halves are 0xFFFF8001 (high) and 0xFFFFFFFF (low), the
    // unsigned ones 0x8001 and 0xFFFF. The high half needs no mask, since the kind of shift
    // decides whether sign bits or zeros come in from above.
    if (isSigned) {
        return high ? ShiftRightS32(context, x, Const(context, 16))
                    : BitfieldExtractS32(context, x, Const(context, 0), Const(context, 16));
    }
    return high ? ShiftRightU32(context, x, Const(context, 16)) : BitwiseAnd(context, x, Const(context, 0xFFFF));
}

// 0x10000 when the extended factor is negative, else 0.
Operand* SignCorrection(EmitterContext& context, Operand* factor) {
    // Expects a factor already widened by Extend16To32. An unsigned half has bit 31 clear and
    // gives 0; the signed half 0xFFFE, widened to 0xFFFFFFFE, gives 1 here and 0x10000 after the
    // shift.
    Operand* sign = ShiftRightU32(context, factor, Const(context, 31));
    return ShiftLeft(context, sign, Const(context, 16));
}

} // namespace

// --- Shared bodies ----------------------------------------------------------

void SetIaddFlags(EmitterContext& context, Operand* result, Operand* first, Operand* second, bool writeCC,
                  bool extended) {
    // Without writeCC no IR is appended and the flags keep their values. Otherwise first and
    // second must be the addends as really added, after any negation or shift, and the call must
    // precede the write of rd: they may be operands of that very register, and the tests below
    // read them again.
    if (!writeCC) {
        return;
    }
    Operand* carry;
    if (extended) {
        // With a carry in, result == first also means the addition wrapped.
        Operand* equal = ICompareEqual(context, result, first);
        // A 32-bit sum that wrapped is below its first addend, except when the carry in makes up
        // the difference: 5 + 0xFFFFFFFF + 1 gives 5, which is equal and not below. Equality with
        // no carry in means that second is 0 and nothing wrapped, so the equality counts only
        // together with the old flag.
        Operand* less = ICompareLessUnsigned(context, result, first);
        Operand* equalAndCarry = BitwiseAnd(context, equal, Flag(context, CarryFlag));
        carry = BitwiseOr(context, equalAndCarry, less);
    } else {
        // With two addends the comparison alone is enough: 0xFFFFFFFF + 2 gives 1, below the first
        // addend, while 4 + 2 gives 6 and no carry.
        carry = ICompareLessUnsigned(context, result, first);
    }
    // The old carry has served its purpose by now, in the caller's sum and in the equality term.
    // Writing the flag any earlier would make that term read the new carry.
    Copy(context, Flag(context, CarryFlag), carry);

    // Overflow when the addends have the same sign and the result's differs.
    Operand* resultXorFirst = BitwiseExclusiveOr(context, result, first);
    // Only bit 31 of these words counts. For 0x7FFFFFFF + 1 = 0x80000000, result xor first is
    // 0xFFFFFFFF and the complement of first xor second is 0x80000001, so their AND is negative
    // and V is set. For 0xFFFFFFFF + 1 the addends differ in sign, the complement is 1, and V is
    // clear.
    Operand* firstXorSecond = BitwiseExclusiveOr(context, first, second);
    Operand* sameSign = BitwiseNot(context, firstXorSecond);
    Operand* signChange = BitwiseAnd(context, resultXorFirst, sameSign);
    // The signed comparison with 0 picks out bit 31 and gives it the all-ones or zero form in
    // which the flags are held.
    Operand* overflow = ICompareLess(context, signChange, Const(context, 0));
    Copy(context, Flag(context, OverflowFlag), overflow);

    InstEmitAluHelper::SetZnFlags(context, result, /*setCC=*/true, extended);
}

void EmitIadd(EmitterContext& context, Operand* a, Operand* b, int32_t rd, AvgMode mode, bool extended,
              bool writeCC) {
    // Subtraction is done by adding the two's complement, and the negated operand replaces the
    // original, so the flags are worked out from it too. 5 - 3 becomes 5 + 0xFFFFFFFD = 2 with C
    // set; 3 - 5 becomes 3 + 0xFFFFFFFB = 0xFFFFFFFE with C clear.
    if (mode == AvgMode::NegA) {
        a = INegate(context, a);
    } else if (mode == AvgMode::NegB) {
        b = INegate(context, b);
    }
    Operand* result = IAdd(context, a, b);
    if (extended) {
        // This is what links the words of a longer sum: 0x2FFFFFFFF + 0x300000001 adds the low
        // words to 0 and sets C, and the extended addition of the high words then gives 2 + 3 + 1
        // = 6. No instruction that writes C may come between the two.
        Operand* carry = CarryIn(context);
        result = IAdd(context, result, carry);
    }
    // Must come before the copy to rd. When rd is also a source register, the carry test after the
    // copy would compare the result with itself.
    SetIaddFlags(context, result, a, b, writeCC, extended);
    Copy(context, Gpr(context, rd), result);
}

void EmitIadd3(EmitterContext& context, Lrs lrs, Operand* a, Operand* b, Operand* c, HalfSelect partA,
               HalfSelect partB, HalfSelect partC, int32_t rd, bool negA, bool negB, bool negC) {
    a = ExtendPart(context, a, partA);
    if (negA) {
        a = INegate(context, a);
    }
    b = ExtendPart(context, b, partB);
    if (negB) {
        b = INegate(context, b);
    }
    c = ExtendPart(context, c, partC);
    if (negC) {
        c = INegate(context, c);
    }
    // The sum is kept to 32 bits, so a carry out of a + b is gone before the shift. The right
    // shift brings in zeros even when the sum is negative: 0xFFFF0000 becomes 0x0000FFFF. Only a +
    // b is shifted; c joins afterwards at its full weight.
    Operand* sum = IAdd(context, a, b);
    if (lrs == Lrs::RightShift) {
        sum = ShiftRightU32(context, sum, Const(context, 16));
    } else if (lrs == Lrs::LeftShift) {
        sum = ShiftLeft(context, sum, Const(context, 16));
    }
    Operand* result = IAdd(context, sum, c);
    Copy(context, Gpr(context, rd), result);
}

void EmitImad(EmitterContext& context, Operand* a, Operand* b, Operand* c, int32_t rd, AvgMode mode, bool signedA,
              bool signedB, bool high) {
    if (mode == AvgMode::NegA) {
        // Negates the low word of the product; the high word is that of
        // a × (-b).
        b = INegate(context, b);
    } else if (mode == AvgMode::NegB) {
        c = INegate(context, c);
    }

    Operand* product;
    if (!high) {
        // The low word is the same for signed and unsigned factors (0xFFFFFFFF × 2 ends in
        // 0xFFFFFFFE either way), so signedA and signedB matter only for the high word.
        product = IMultiply(context, a, b);
    } else if (signedA && signedB) {
        product = MultiplyHighS32(context, a, b);
    } else if (!signedA && !signedB) {
        product = MultiplyHighU32(context, a, b);
    } else {
        // The unsigned high word, less the unsigned factor where the signed
        // one is negative.
        product = MultiplyHighU32(context, a, b);
        // A negative signed factor read as unsigned is too large by 2^32, which adds the other
        // factor once to the high word. For signed -2 and unsigned 3, 0xFFFFFFFE × 3 = 0x2FFFFFFFA
        // has the high word 2; the mask is -1, the correction -3, and the sum 0xFFFFFFFF is the
        // high word of -6.
        Operand* signedFactor = signedA ? a : b;
        Operand* unsignedFactor = signedA ? b : a;
        Operand* signMask = ShiftRightS32(context, signedFactor, Const(context, 31));
        Operand* correction = IMultiply(context, unsignedFactor, signMask);
        product = IAdd(context, product, correction);
    }

    Operand* result = product;
    // The multiply-only forms pass a constant 0 for c and so get no addition at all.
    if (!IsConstantZero(c)) {
        result = IAdd(context, product, c);
    }
    // The write comes last because a, b or c may be register rd itself; Imad32i passes its
    // destination as c.
    Copy(context, Gpr(context, rd), result);
}

void EmitIscadd(EmitterContext& context, Operand* a, Operand* b, int32_t rd, int32_t shift, AvgMode mode,
                bool writeCC) {
    // Bits shifted out of a are lost before the addition and leave no trace in C or V. The
    // negation applies to the shifted value.
    Operand* shifted = ShiftLeft(context, a, Const(context, shift));
    if (mode == AvgMode::NegA) {
        shifted = INegate(context, shifted);
    } else if (mode == AvgMode::NegB) {
        b = INegate(context, b);
    }
    Operand* result = IAdd(context, shifted, b);
    // The first addend for the flags is the shifted and perhaps negated value, since the sum was
    // formed from it and not from a.
    SetIaddFlags(context, result, shifted, b, writeCC, /*extended=*/false);
    Copy(context, Gpr(context, rd), result);
}

void EmitLea(EmitterContext& context, Operand* a, Operand* b, int32_t rd, bool negA, int32_t shift) {
    // Scales an index and adds a base: a = 3, shift = 4 and b = 0x1000 give 0x1030. With negA the
    // scaled index is taken off the base, here 0xFD0. Everything wraps at 32 bits.
    Operand* shifted = ShiftLeft(context, a, Const(context, shift));
    if (negA) {
        shifted = INegate(context, shifted);
    }
    Operand* result = IAdd(context, shifted, b);
    Copy(context, Gpr(context, rd), result);
}

void EmitLeaHi(EmitterContext& context, Operand* a, Operand* b, Operand* c, int32_t rd, bool negA, int32_t shift) {
    // Here a is the low and c the high word of one 64-bit value. The low word of the shifted value
    // matters only for the negation below, which needs to know whether a carry leaves it.
    Operand* low = ShiftLeft(context, a, Const(context, shift));
    // The bits of a that move into the high word; none for a shift of 0
    // (a shift of a by 32 would be undefined).
    Operand* spill =
        shift != 0 ? ShiftRightU32(context, a, Const(context, 32 - shift)) : Const(context, 0);
    Operand* shiftedC = ShiftLeft(context, c, Const(context, shift));
    // The two parts cannot overlap: the spill fills the lowest shift bits, which the shifted c
    // leaves zero. With a = 0x80000001, c = 0 and shift = 4 the spill is 8, and so is the high
    // word.
    Operand* high = BitwiseOr(context, spill, shiftedC);
    if (negA) {
        // The high word of the 64-bit two's complement: ~high plus the carry
        // of ~low + 1.
        Operand* notLow = BitwiseNot(context, low);
        Operand* notHigh = BitwiseNot(context, high);
        Operand* carry = nullptr;
        // Only the carry is used, not the sum. It arises just when low is 0, as ~0 + 1 wraps.
        // Going on with the numbers above, low is 0x10, no carry arises, and high becomes ~8 =
        // 0xFFFFFFF7, the high word of -0x800000010.
        InstEmitAluHelper::AddWithCarry(context, notLow, Const(context, 1), carry);
        high = IAdd(context, notHigh, carry);
    }
    Operand* result = IAdd(context, high, b);
    Copy(context, Gpr(context, rd), result);
}

void EmitXmad(EmitterContext& context, XmadCop2 mode, Operand* a, Operand* b, Operand* c, int32_t rd, bool signedA,
              bool signedB, bool highA, bool highB, bool productShiftLeft, bool merge, bool extended, bool writeCC) {
    // The cast keeps the number, so every mode of the two-bit enum must have the same value as its
    // counterpart in XmadCop.
    EmitXmad(context, static_cast<XmadCop>(mode), a, b, c, rd, signedA, signedB, highA, highB, productShiftLeft, merge,
             extended, writeCC);
}

void EmitXmad(EmitterContext& context, XmadCop mode, Operand* a, Operand* b, Operand* c, int32_t rd, bool signedA,
              bool signedB, bool highA, bool highB, bool productShiftLeft, bool merge, bool extended, bool writeCC) {
    Operand* factorA = Extend16To32(context, a, highA, signedA);
    Operand* factorB = Extend16To32(context, b, highB, signedB);
    // The product of two halves fits in 32 bits (at most 0xFFFF × 0xFFFF = 0xFFFE0001), so bits
    // are lost only by the left shift, which drops the upper sixteen.
    Operand* product = IMultiply(context, factorA, factorB);
    if (productShiftLeft) {
        product = ShiftLeft(context, product, Const(context, 16));
    }

    // Cbcc and the merge take b as read, all 32 bits, whichever half the
    // product used.
    Operand* addend;
    switch (mode) {
    case XmadCop::Cfull:
        addend = c;
        break;
    case XmadCop::Clo:
        addend = Extend16To32(context, c, /*high=*/false, /*isSigned=*/false);
        break;
    case XmadCop::Chi:
        addend = Extend16To32(context, c, /*high=*/true, /*isSigned=*/false);
        break;
    case XmadCop::Csfu: {
        // The tests look at the widened factors, so an unsigned one never contributes. One
        // negative factor takes 0x10000 off c, two take off 0x20000.
        Operand* correctionA = SignCorrection(context, factorA);
        Operand* correctionB = SignCorrection(context, factorB);
        Operand* corrections = IAdd(context, correctionA, correctionB);
        addend = ISubtract(context, c, corrections);
        break;
    }
    case XmadCop::Cbcc: {
        // Lets three XMADs form a 32-bit product. For 0x00020003 × 0x00040005 the first gives 3 ×
        // 5 = 0xF. The second, merged, gives 3 × 4 with the low half of b above it, 0x0005000C.
        // The third takes that as its b and 0xF as c: (2 × 5) << 16 plus 0xF plus 0xC0000 is
        // 0x16000F, the low word of the full product.
        Operand* shiftedB = ShiftLeft(context, b, Const(context, 16));
        addend = IAdd(context, c, shiftedB);
        break;
    }
    default:
        // The destination and the flags keep their values.
        context.GpuAccessor().Log("Invalid XMAD mode \"" + Decoders::ToString(mode) + "\".");
        return;
    }

    Operand* result = IAdd(context, product, addend);
    if (extended) {
        Operand* carry = CarryIn(context);
        result = IAdd(context, result, carry);
    }
    // The flags describe the whole 32-bit sum, with the product after its shift as the first
    // addend. They are set before the merge, which replaces the upper half of the result.
    SetIaddFlags(context, result, product, addend, writeCC, extended);
    if (merge) {
        // The upper half of the sum gives way to the low half of b: a sum of 0x0007000C with b =
        // 0x00040005 gives 0x0005000C.
        Operand* lowHalf = BitwiseAnd(context, result, Const(context, 0xFFFF));
        Operand* shiftedB = ShiftLeft(context, b, Const(context, 16));
        result = BitwiseOr(context, lowHalf, shiftedB);
    }
    Copy(context, Gpr(context, rd), result);
}

// --- IADD -------------------------------------------------------------------

void IaddR(EmitterContext& context) {
    // As in the forms below, the type given to GetOp decides which fields are read; the form turns
    // them into operands and leaves the arithmetic to the shared body.
    const auto op = context.GetOp<Decoders::InstIaddR>();
    EmitIadd(context, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), op.Dest(), op.AvgMode(), op.X(),
             op.WriteCC());
}

void IaddI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIaddI>();
    EmitIadd(context, Gpr(context, op.SrcA()), Const(context, SignExtendImm20(op.Imm20())), op.Dest(), op.AvgMode(), op.X(),
             op.WriteCC());
}

void IaddC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIaddC>();
    EmitIadd(context, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), op.Dest(), op.AvgMode(), op.X(),
             op.WriteCC());
}

void Iadd32i(EmitterContext& context) {
    // The immediate fills a whole word here and is passed as it stands, without the
    // SignExtendImm20 step of IaddI.
    const auto op = context.GetOp<Decoders::InstIadd32i>();
    EmitIadd(context, Gpr(context, op.SrcA()), Const(context, op.Imm32()), op.Dest(), op.AvgMode(), op.X(),
             op.WriteCC());
}

// --- IADD3 ------------------------------------------------------------------

void Iadd3R(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIadd3R>();
    EmitIadd3(context, op.Lrs(), Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), Gpr(context, op.SrcC()),
              op.PartA(), op.PartB(), op.PartC(), op.Dest(), op.NegA(), op.NegB(), op.NegC());
}

void Iadd3I(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIadd3I>();
    // The half selection and the shift are fields of the register form only; this form and the
    // constant-buffer one fix them to whole words and no shift.
    EmitIadd3(context, Lrs::None, Gpr(context, op.SrcA()), Const(context, SignExtendImm20(op.Imm20())),
              Gpr(context, op.SrcC()), HalfSelect::B32, HalfSelect::B32, HalfSelect::B32, op.Dest(), op.NegA(),
              op.NegB(), op.NegC());
}

void Iadd3C(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIadd3C>();
    EmitIadd3(context, Lrs::None, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), Gpr(context, op.SrcC()),
              HalfSelect::B32, HalfSelect::B32, HalfSelect::B32, op.Dest(), op.NegA(), op.NegB(), op.NegC());
}

// --- IMAD and IMUL ----------------------------------------------------------

void ImadR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstImadR>();
    EmitImad(context, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), Gpr(context, op.SrcC()), op.Dest(),
             op.AvgMode(), op.ASigned(), op.BSigned(), op.Hilo());
}

void ImadI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstImadI>();
    EmitImad(context, Gpr(context, op.SrcA()), Const(context, SignExtendImm20(op.Imm20())), Gpr(context, op.SrcC()),
             op.Dest(), op.AvgMode(), op.ASigned(), op.BSigned(), op.Hilo());
}

void ImadC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstImadC>();
    EmitImad(context, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), Gpr(context, op.SrcC()), op.Dest(),
             op.AvgMode(), op.ASigned(), op.BSigned(), op.Hilo());
}

void ImadRc(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstImadRc>();
    // SrcC is the second factor here and the constant-buffer word the addend, the reverse of
    // ImadC.
    EmitImad(context, Gpr(context, op.SrcA()), Gpr(context, op.SrcC()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), op.Dest(),
             op.AvgMode(), op.ASigned(), op.BSigned(), op.Hilo());
}

void Imad32i(EmitterContext& context) {
    // The addend is the destination's own old value.
    const auto op = context.GetOp<Decoders::InstImad32i>();
    EmitImad(context, Gpr(context, op.SrcA()), Const(context, op.Imm32()), Gpr(context, op.Dest()), op.Dest(),
             op.AvgMode(), op.ASigned(), op.BSigned(), op.Hilo());
}

void ImulR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstImulR>();
    // NoNeg matters together with the constant 0: a negated addend would be a computed operand,
    // which IsConstantZero does not look through.
    EmitImad(context, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), Const(context, 0), op.Dest(), AvgMode::NoNeg,
             op.ASigned(), op.BSigned(), op.Hilo());
}

void ImulI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstImulI>();
    EmitImad(context, Gpr(context, op.SrcA()), Const(context, SignExtendImm20(op.Imm20())), Const(context, 0), op.Dest(),
             AvgMode::NoNeg, op.ASigned(), op.BSigned(), op.Hilo());
}

void ImulC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstImulC>();
    EmitImad(context, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), Const(context, 0), op.Dest(), AvgMode::NoNeg,
             op.ASigned(), op.BSigned(), op.Hilo());
}

void Imul32i(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstImul32i>();
    EmitImad(context, Gpr(context, op.SrcA()), Const(context, op.Imm32()), Const(context, 0), op.Dest(),
             AvgMode::NoNeg, op.ASigned(), op.BSigned(), op.Hilo());
}

// --- ISCADD -----------------------------------------------------------------

void IscaddR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIscaddR>();
    EmitIscadd(context, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), op.Dest(), op.ShiftAmount(), op.AvgMode(),
               op.WriteCC());
}

void IscaddI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIscaddI>();
    EmitIscadd(context, Gpr(context, op.SrcA()), Const(context, SignExtendImm20(op.Imm20())), op.Dest(), op.ShiftAmount(),
               op.AvgMode(), op.WriteCC());
}

void IscaddC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIscaddC>();
    EmitIscadd(context, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), op.Dest(), op.ShiftAmount(), op.AvgMode(),
               op.WriteCC());
}

void Iscadd32i(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIscadd32i>();
    EmitIscadd(context, Gpr(context, op.SrcA()), Const(context, op.Imm32()), op.Dest(), op.ShiftAmount(),
               AvgMode::NoNeg, op.WriteCC());
}

// --- LEA and LEA.HI ---------------------------------------------------------
// The opcode table gives these a predicate destination; nothing writes it.

void LeaR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstLeaR>();
    EmitLea(context, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), op.Dest(), op.NegA(), op.ShiftAmount());
}

void LeaI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstLeaI>();
    EmitLea(context, Gpr(context, op.SrcA()), Const(context, SignExtendImm20(op.Imm20())), op.Dest(), op.NegA(),
            op.ShiftAmount());
}

void LeaC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstLeaC>();
    EmitLea(context, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), op.Dest(), op.NegA(), op.ShiftAmount());
}

void LeaHiR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstLeaHiR>();
    // SrcC supplies the upper word of the value to be shifted and SrcA the lower; SrcB is added to
    // the high word of the shifted value.
    EmitLeaHi(context, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), Gpr(context, op.SrcC()), op.Dest(), op.NegA(),
              op.ShiftAmount());
}

void LeaHiC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstLeaHiC>();
    EmitLeaHi(context, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), Gpr(context, op.SrcC()), op.Dest(),
              op.NegA(), op.ShiftAmount());
}

// --- XMAD -------------------------------------------------------------------

void XmadR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstXmadR>();
    EmitXmad(context, op.Mode(), Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), Gpr(context, op.SrcC()), op.Dest(),
             op.ASigned(), op.BSigned(), op.HiloA(), op.HiloB(), op.Psl(), op.Mrg(), op.X(), op.WriteCC());
}

void XmadI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstXmadI>();
    // The immediate serves as the low half, so highB is fixed. With signedB its bit 15 still
    // counts as the sign.
    EmitXmad(context, op.Mode(), Gpr(context, op.SrcA()), Const(context, op.Imm16()), Gpr(context, op.SrcC()),
             op.Dest(), op.ASigned(), op.BSigned(), op.HiloA(), /*highB=*/false, op.Psl(), op.Mrg(), op.X(),
             op.WriteCC());
}

void XmadC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstXmadC>();
    EmitXmad(context, op.Mode(), Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), Gpr(context, op.SrcC()), op.Dest(),
             op.ASigned(), op.BSigned(), op.HiloA(), op.HiloB(), op.Psl(), op.Mrg(), op.X(), op.WriteCC());
}

void XmadRc(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstXmadRc>();
    // As in ImadRc, SrcC is the second factor and the constant buffer the addend. The shift and
    // the merge are fixed off.
    EmitXmad(context, op.Mode(), Gpr(context, op.SrcA()), Gpr(context, op.SrcC()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), op.Dest(),
             op.ASigned(), op.BSigned(), op.HiloA(), op.HiloB(), /*productShiftLeft=*/false, /*merge=*/false, op.X(),
             op.WriteCC());
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
