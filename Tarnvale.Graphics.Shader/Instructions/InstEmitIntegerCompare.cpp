// Integer compares (ICMP, ISET, ISETP), condition-code tests (CSET, CSETP),
// predicate combinations (PSET, PSETP) and the packing of predicates into a
// register (P2R).

#include "Tarnvale.Graphics.Shader/Instructions/InstEmitIntegerCompare.h"

#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitOperands.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using namespace Translation::EmitterContextInsts;
using namespace InstEmitOperands;
using Decoders::BoolOp;
using Decoders::Ccc;
using Decoders::IComp;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandHelper;
using Translation::EmitterContext;

namespace {

// The IR comparison of an IComp other than F and T, signed and unsigned.
struct ComparisonCodes {
    Instruction Signed;
    Instruction Unsigned;
};

ComparisonCodes CodesOf(IComp comparison) {
    // Equality does not depend on the sign, so Eq and Ne name one comparison twice. The default
    // stands for Ge but would take F and T as well, which is why GetIntComparison settles those
    // two before it calls this.
    switch (comparison) {
    case IComp::Lt:
        return {Instruction::CompareLess, Instruction::CompareLessU32};
    case IComp::Eq:
        return {Instruction::CompareEqual, Instruction::CompareEqual};
    case IComp::Le:
        return {Instruction::CompareLessOrEqual, Instruction::CompareLessOrEqualU32};
    case IComp::Gt:
        return {Instruction::CompareGreater, Instruction::CompareGreaterU32};
    case IComp::Ne:
        return {Instruction::CompareNotEqual, Instruction::CompareNotEqual};
    default:
        return {Instruction::CompareGreaterOrEqual, Instruction::CompareGreaterOrEqualU32};
    }
}

Operand* Less(EmitterContext& context, Operand* a, Operand* b, bool isSigned) {
    // The sign decides the order once bit 31 is set: 0xFFFFFFFF is less than 1 as a signed number
    // and greater as an unsigned one.
    return isSigned ? ICompareLess(context, a, b) : ICompareLessUnsigned(context, a, b);
}

Operand* Greater(EmitterContext& context, Operand* a, Operand* b, bool isSigned) {
    return isSigned ? ICompareGreater(context, a, b) : ICompareGreaterUnsigned(context, a, b);
}

// ordered OR ((a == b) AND flagTerm), with the flag term already built.
Operand* OrderedOrEqualAnd(EmitterContext& context, Operand* a, Operand* b, Operand* flagTerm, bool isSigned,
                           bool less) {
    // One step of a 64-bit comparison: a and b are the upper words, and flagTerm is the answer for
    // the lower words. Unequal upper words settle the matter; equal ones leave it to flagTerm. The
    // ordered test is strict even for Le and Ge, because equality must go through flagTerm.
    Operand* equal = ICompareEqual(context, a, b);
    Operand* equalAndFlags = BitwiseAnd(context, equal, flagTerm);
    Operand* ordered = less ? Less(context, a, b, isSigned) : Greater(context, a, b, isSigned);
    return BitwiseOr(context, ordered, equalAndFlags);
}

// The selected-value constant 1.0 of the BVal forms, or the boolean itself.
Operand* BoolValue(EmitterContext& context, Operand* value, bool boolFloat) {
    // The integer form keeps the all-ones or zero mask as its result, so true is written as
    // 0xFFFFFFFF and not as 1.
    if (!boolFloat) {
        return value;
    }
    // The integer constant 0 has the same bits as 0.0f, so both outcomes of the select are valid
    // single-precision values.
    return ConditionalSelect(context, value, ConstFloat(context, 1.0f), Const(context, 0));
}

} // namespace

Operand* GetIntComparison(EmitterContext& context, IComp comparison, Operand* a, Operand* b, bool isSigned) {
    // F and T need no IR at all: they give the constants 0 and -1, the same two values a
    // comparison yields, so callers can invert and combine them bitwise like any other result.
    if (comparison == IComp::F) {
        return Const(context, 0);
    }
    if (comparison == IComp::T) {
        return Const(context, -1);
    }
    const ComparisonCodes codes = CodesOf(comparison);
    // The result goes to a fresh local, so it stays valid after the registers compared are
    // overwritten.
    Operand* result = OperandHelper::LocalVariable(context.Arena());
    return context.Add(isSigned ? codes.Signed : codes.Unsigned, result, {a, b});
}

Operand* GetIntComparisonExtended(EmitterContext& context, IComp comparison, Operand* a, Operand* b, bool isSigned) {
    // Expects Z and C as left by the subtraction of the lower words: C clear is taken as a lower
    // word of a below that of b, Z as the two being equal. isSigned affects only the comparison of
    // the upper words, since a lower word has no sign of its own.
    switch (comparison) {
    case IComp::F:
        return Const(context, 0);
    case IComp::T:
        return Const(context, -1);
    case IComp::Lt: {
        // For 0x100000002 < 0x100000005 the upper words are equal and 2 - 5 leaves C clear, so the
        // flag term makes the result true. The complement is a separate step because C++ leaves
        // open the order in which arguments are evaluated, and so the order in which nested calls
        // would append their IR.
        Operand* notCarry = BitwiseNot(context, Flag(context, CarryFlag));
        return OrderedOrEqualAnd(context, a, b, notCarry, isSigned, /*less=*/true);
    }
    case IComp::Eq: {
        // Both words must match, so the equality of the upper words is joined with Z from the
        // lower ones.
        Operand* equal = ICompareEqual(context, a, b);
        return BitwiseAnd(context, equal, Flag(context, ZeroFlag));
    }
    case IComp::Le: {
        Operand* notCarry = BitwiseNot(context, Flag(context, CarryFlag));
        // The lower word of a is below or equal when C is clear or Z is set; Z alone covers two
        // equal 64-bit values.
        Operand* zeroOrNotCarry = BitwiseOr(context, Flag(context, ZeroFlag), notCarry);
        return OrderedOrEqualAnd(context, a, b, zeroOrNotCarry, isSigned, /*less=*/true);
    }
    case IComp::Gt: {
        Operand* notZero = BitwiseNot(context, Flag(context, ZeroFlag));
        // A set C alone would also hold for equal lower words, so Z has to be clear as well.
        Operand* notZeroAndCarry = BitwiseAnd(context, notZero, Flag(context, CarryFlag));
        return OrderedOrEqualAnd(context, a, b, notZeroAndCarry, isSigned, /*less=*/false);
    }
    case IComp::Ne: {
        Operand* notEqual = ICompareNotEqual(context, a, b);
        // One differing word is enough, hence OR here where Eq has AND.
        Operand* notZero = BitwiseNot(context, Flag(context, ZeroFlag));
        return BitwiseOr(context, notEqual, notZero);
    }
    default: // Ge
        // A set C covers both a greater and an equal lower word, so Z is not needed here.
        return OrderedOrEqualAnd(context, a, b, Flag(context, CarryFlag), isSigned, /*less=*/false);
    }
}

Operand* GetCondition(EmitterContext& context, Ccc code, int32_t defaultValue) {
    // Each flag read is its own register operand.
    auto z = [&] { return Flag(context, ZeroFlag); };
    auto n = [&] { return Flag(context, NegativeFlag); };
    auto c = [&] { return Flag(context, CarryFlag); };
    auto v = [&] { return Flag(context, OverflowFlag); };
    auto notOf = [&](Operand* value) { return BitwiseNot(context, value); };
    auto andOf = [&](Operand* x, Operand* y) { return BitwiseAnd(context, x, y); };
    auto orOf = [&](Operand* x, Operand* y) { return BitwiseOr(context, x, y); };
    auto xorOf = [&](Operand* x, Operand* y) { return BitwiseExclusiveOr(context, x, y); };

    // Flags are all ones or 0, so the bitwise operations act as logic. N and Z set together stand
    // for an unordered result, as Num and Nan show. With V clear, Ltu, Equ, Leu, Gtu, Neu and Geu
    // hold in that state, and Lt, Eq, Le, Gt, Ne and Ge do not.
    switch (code) {
    case Ccc::F:
        return Const(context, 0);
    case Ccc::Lt: {
        Operand* notZero = notOf(z());
        // Dropping N when Z is set keeps an unordered result from counting as less. V then
        // corrects the sign of a difference that overflowed: 0x7FFFFFFF - (-1) gives 0x80000000
        // with N and V set, and the exclusive OR rightly says not less.
        Operand* negativeNotZero = andOf(n(), notZero);
        return xorOf(negativeNotZero, v());
    }
    case Ccc::Eq: {
        Operand* notNegative = notOf(n());
        return andOf(notNegative, z());
    }
    case Ccc::Le: {
        // With V clear, less (N alone) and equal (Z alone) each set one side of the exclusive OR
        // and give true; unordered sets both and gives false.
        Operand* zeroOrOverflow = orOf(z(), v());
        return xorOf(n(), zeroOrOverflow);
    }
    case Ccc::Gt: {
        Operand* signDiffers = xorOf(n(), v());
        // Z rules out equality and, as N differs from a clear V, the unordered state is ruled out
        // as well.
        Operand* lessOrEqual = orOf(signDiffers, z());
        return notOf(lessOrEqual);
    }
    case Ccc::Ne:
        return notOf(z());
    case Ccc::Ge: {
        Operand* signDiffers = xorOf(n(), v());
        return notOf(signDiffers);
    }
    case Ccc::Num: {
        Operand* unordered = andOf(n(), z());
        return notOf(unordered);
    }
    case Ccc::Nan:
        return andOf(n(), z());
    case Ccc::Ltu:
        return xorOf(n(), v());
    case Ccc::Equ:
        return z();
    case Ccc::Leu: {
        Operand* signDiffers = xorOf(n(), v());
        return orOf(signDiffers, z());
    }
    case Ccc::Gtu: {
        // With V clear, greater (no flag set) gives 1 xor 0, true; equal gives 1 xor 1, false;
        // less gives 0 xor 0, false; unordered gives 0 xor 1, true.
        Operand* notNegative = notOf(n());
        Operand* overflowOrZero = orOf(v(), z());
        return xorOf(notNegative, overflowOrZero);
    }
    case Ccc::Neu: {
        Operand* notZero = notOf(z());
        return orOf(n(), notZero);
    }
    case Ccc::Geu: {
        Operand* notNegative = notOf(n());
        // Z brings back the unordered state, in which N is set; less has N without Z and stays
        // false until V inverts it.
        Operand* notNegativeOrZero = orOf(notNegative, z());
        return xorOf(notNegativeOrZero, v());
    }
    case Ccc::T:
        return Const(context, -1);
    case Ccc::OverflowClear:
        return notOf(v());
    case Ccc::CarryClear:
        return notOf(c());
    case Ccc::SignClear:
        return notOf(n());
    case Ccc::LowerOrSame: {
        // This test and Higher read C and Z in the unsigned sense, after a subtraction that leaves
        // C clear when the first value is below the second. They are exact complements.
        Operand* notCarry = notOf(c());
        return orOf(z(), notCarry);
    }
    case Ccc::Higher: {
        Operand* notZero = notOf(z());
        return andOf(c(), notZero);
    }
    case Ccc::SignSet:
        return n();
    case Ccc::CarrySet:
        return c();
    case Ccc::OverflowSet:
        return v();
    case Ccc::SignOrZero:
        return orOf(n(), z());
    case Ccc::NotSignOrZero: {
        Operand* signOrZero = orOf(n(), z());
        return notOf(signOrZero);
    }
    }
    // 24-29: no test.
    return Const(context, defaultValue);
}

void EmitIcmp(EmitterContext& context, IComp comparison, Operand* a, Operand* b, Operand* c, int32_t rd,
              bool isSigned) {
    // The third source is tested against 0 and picks one of the other two. For c = 0xFFFFFFFF and
    // Lt the signed test holds and takes a; the unsigned one can never hold and takes b. F always
    // takes b and T always a.
    Operand* test = GetIntComparison(context, comparison, c, Const(context, 0), isSigned);
    Operand* result = ConditionalSelect(context, test, a, b);
    // Written last, as rd may also be one of the three sources.
    Copy(context, Gpr(context, rd), result);
}

void EmitIset(EmitterContext& context, IComp comparison, BoolOp logicalOp, Operand* a, Operand* b, int32_t srcPred,
              bool srcPredInv, int32_t rd, bool boolFloat, bool isSigned, bool extended, bool writeCC) {
    // The extended test reads Z and C from an earlier instruction, so it is built before the flag
    // writes at the end of this function.
    Operand* test = extended ? GetIntComparisonExtended(context, comparison, a, b, isSigned)
                             : GetIntComparison(context, comparison, a, b, isSigned);
    Operand* pred = InstEmitHelper::GetPredicate(context, srcPred, srcPredInv);
    Operand* result = InstEmitAluHelper::GetPredLogicalOp(context, logicalOp, test, pred);
    if (!boolFloat) {
        Copy(context, Gpr(context, rd), result);
        // In the integer form Z and N follow from the mask: a true result of 0xFFFFFFFF is
        // negative and not zero, a false one is zero.
        InstEmitAluHelper::SetZnFlags(context, result, writeCC, extended);
        return;
    }
    Operand* value = BoolValue(context, result, boolFloat);
    Copy(context, Gpr(context, rd), value);
    // The flags come from the value written, 1.0 or 0.0, and are judged as single precision,
    // because the bit pattern is a number here and not a mask.
    InstEmitAluHelper::SetFPZnFlags(context, value, writeCC, Instruction::FP32);
}

void EmitIsetp(EmitterContext& context, IComp comparison, BoolOp logicalOp, Operand* a, Operand* b, int32_t srcPred,
               bool srcPredInv, int32_t destPred, int32_t destPredInv, bool isSigned, bool extended) {
    Operand* test = extended ? GetIntComparisonExtended(context, comparison, a, b, isSigned)
                             : GetIntComparison(context, comparison, a, b, isSigned);
    // The inverse is taken of the comparison alone, before the source predicate joins. The two
    // results are therefore not always opposites: with And and a false source predicate both are
    // false.
    Operand* inverse = BitwiseNot(context, test);
    Operand* pred = InstEmitHelper::GetPredicate(context, srcPred, srcPredInv);
    Operand* first = InstEmitAluHelper::GetPredLogicalOp(context, logicalOp, test, pred);
    Operand* second = InstEmitAluHelper::GetPredLogicalOp(context, logicalOp, inverse, pred);
    // Both results are worked out before either predicate is written, since a destination may be
    // the source predicate too. When both destinations are the same register, the second result
    // stays.
    Copy(context, Predicate(context, destPred), first);
    Copy(context, Predicate(context, destPredInv), second);
}

void EmitP2r(EmitterContext& context, Operand* a, Operand* dest, Operand* mask, int32_t byteSel, bool flags) {
    // byteSel picks the byte of the word to fill, and the AND keeps the shift to 0, 8, 16 or 24.
    const int32_t byteShift = (byteSel & 3) * 8;
    Operand* byteMask = BitwiseAnd(context, mask, Const(context, 0xFF));

    // Z, N, C, V or P0-P6; PT is never packed.
    const int32_t count = flags ? 4 : 7;
    Operand* bits = Const(context, 0);
    // Builds the packed byte already in its final place. Flag and Predicate are indexed by bit
    // position, so the numbering of the registers fixes the layout. The highest bit reached is 6 +
    // 24 = 30.
    for (int32_t i = 0; i < count; i++) {
        Operand* source = flags ? Flag(context, i) : Predicate(context, i);
        Operand* bit = Const(context, static_cast<int32_t>(1u << (i + byteShift)));
        Operand* selected = ConditionalSelect(context, source, bit, Const(context, 0));
        bits = BitwiseOr(context, bits, selected);
    }

    // With byteSel 2 and mask 0x0F the field is 0x000F0000. If P0 and P2 are true, bits is
    // 0x00050000, and a = 0x12345678 becomes 0x12355678. A mask bit that has no flag or predicate
    // behind it, such as bit 7, clears that bit of the result.
    Operand* placed = ShiftLeft(context, byteMask, Const(context, byteShift));
    Operand* outside = BitwiseNot(context, placed);
    Operand* kept = BitwiseAnd(context, a, outside);
    Operand* inserted = BitwiseAnd(context, bits, placed);
    Operand* result = BitwiseOr(context, kept, inserted);
    Copy(context, dest, result);
}

// --- The forms ---------------------------------------------------------------

void IcmpR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIcmpR>();
    EmitIcmp(context, op.IComp(), Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), Gpr(context, op.SrcC()),
             op.Dest(), op.Signed());
}

void IcmpI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIcmpI>();
    EmitIcmp(context, op.IComp(), Gpr(context, op.SrcA()), Const(context, SignExtendImm20(op.Imm20())),
             Gpr(context, op.SrcC()), op.Dest(), op.Signed());
}

void IcmpC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIcmpC>();
    EmitIcmp(context, op.IComp(), Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()),
             Gpr(context, op.SrcC()), op.Dest(), op.Signed());
}

void IcmpRc(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIcmpRc>();
    // The register SrcC is the second value to choose from and the constant-buffer word is the one
    // tested, the reverse of IcmpC.
    EmitIcmp(context, op.IComp(), Gpr(context, op.SrcA()), Gpr(context, op.SrcC()),
             Cbuf(context, op.CbufSlot(), op.CbufOffset()), op.Dest(), op.Signed());
}

namespace {

// The register, immediate and constant-buffer forms differ only in their second operand, so each
// builds b and shares the rest here. Op is any decoded form that offers the accessors used; one
// that lacks them fails to compile.
template <typename Op>
void EmitIsetForm(EmitterContext& context, const Op& op, Operand* b) {
    EmitIset(context, op.IComp(), op.Bop(), Gpr(context, op.SrcA()), b, op.SrcPred(), op.SrcPredInv(), op.Dest(),
             op.BVal(), op.Signed(), op.X(), op.WriteCC());
}

template <typename Op>
void EmitIsetpForm(EmitterContext& context, const Op& op, Operand* b) {
    EmitIsetp(context, op.IComp(), op.Bop(), Gpr(context, op.SrcA()), b, op.SrcPred(), op.SrcPredInv(),
              op.DestPred(), op.DestPredInv(), op.Signed(), op.X());
}

template <typename Op>
void EmitP2rForm(EmitterContext& context, const Op& op, Operand* mask) {
    // Source and destination may be the same register: EmitP2r reads the source before its single
    // write.
    EmitP2r(context, Gpr(context, op.SrcA()), Gpr(context, op.Dest()), mask, op.ByteSel(), op.Ccpr());
}

} // namespace

void IsetR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIsetR>();
    EmitIsetForm(context, op, Gpr(context, op.SrcB()));
}

void IsetI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIsetI>();
    EmitIsetForm(context, op, Const(context, SignExtendImm20(op.Imm20())));
}

void IsetC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIsetC>();
    EmitIsetForm(context, op, Cbuf(context, op.CbufSlot(), op.CbufOffset()));
}

void IsetpR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIsetpR>();
    EmitIsetpForm(context, op, Gpr(context, op.SrcB()));
}

void IsetpI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIsetpI>();
    EmitIsetpForm(context, op, Const(context, SignExtendImm20(op.Imm20())));
}

void IsetpC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstIsetpC>();
    EmitIsetpForm(context, op, Cbuf(context, op.CbufSlot(), op.CbufOffset()));
}

void Cset(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstCset>();
    // The default of -1 makes a code without a test count as true, so the outcome then rests on
    // the source predicate and the operation.
    Operand* test = GetCondition(context, op.Ccc(), -1);
    Operand* pred = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    Operand* result = InstEmitAluHelper::GetPredLogicalOp(context, op.Bop(), test, pred);
    // One mask serves both outputs: it is written as it stands, or turned into 1.0 or 0.0. Unlike
    // ISET, this instruction leaves the condition flags alone.
    Operand* value = BoolValue(context, result, op.BVal());
    Copy(context, Gpr(context, op.Dest()), value);
}

void Csetp(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstCsetp>();
    Operand* test = GetCondition(context, op.Ccc(), -1);
    // Inverts only the condition, so the source predicate enters the second combination with the
    // same sense as the first.
    Operand* inverse = BitwiseNot(context, test);
    Operand* pred = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    Operand* first = InstEmitAluHelper::GetPredLogicalOp(context, op.Bop(), test, pred);
    Copy(context, Predicate(context, op.DestPred()), first);
    Operand* second = InstEmitAluHelper::GetPredLogicalOp(context, op.Bop(), inverse, pred);
    Copy(context, Predicate(context, op.DestPredInv()), second);
}

void Pset(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstPset>();
    Operand* first = InstEmitHelper::GetPredicate(context, op.Src2Pred(), op.Src2PredInv());
    Operand* second = InstEmitHelper::GetPredicate(context, op.Src1Pred(), op.Src1PredInv());
    Operand* third = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    // The grouping is fixed: the first two predicates are combined, and the outcome is then
    // combined with the third. With Or and then And, true, false and false give (1 or 0) and 0,
    // which is false; grouped the other way it would be true.
    Operand* result = InstEmitAluHelper::GetPredLogicalOp(context, op.BoolOpAB(), first, second);
    result = InstEmitAluHelper::GetPredLogicalOp(context, op.BoolOpC(), result, third);
    Operand* value = BoolValue(context, result, op.BVal());
    Copy(context, Gpr(context, op.Dest()), value);
}

void Psetp(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstPsetp>();
    Operand* first = InstEmitHelper::GetPredicate(context, op.Src2Pred(), op.Src2PredInv());
    Operand* second = InstEmitHelper::GetPredicate(context, op.Src1Pred(), op.Src1PredInv());
    Operand* result = InstEmitAluHelper::GetPredLogicalOp(context, op.BoolOpAB(), first, second);
    // The inverse is that of the first combination only; the third predicate is not inverted for
    // the second destination.
    Operand* inverse = BitwiseNot(context, result);
    Operand* third = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    Operand* combined = InstEmitAluHelper::GetPredLogicalOp(context, op.BoolOpC(), result, third);
    Copy(context, Predicate(context, op.DestPred()), combined);
    Operand* combinedInverse = InstEmitAluHelper::GetPredLogicalOp(context, op.BoolOpC(), inverse, third);
    Copy(context, Predicate(context, op.DestPredInv()), combinedInverse);
}

void P2rR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstP2rR>();
    EmitP2rForm(context, op, Gpr(context, op.SrcB()));
}

void P2rI(EmitterContext& context) {
    // The mask immediate is taken as read: only its low eight bits count.
    const auto op = context.GetOp<Decoders::InstP2rI>();
    // EmitP2r masks the value with 0xFF, so extending the sign, as the compare forms do, would
    // change nothing.
    EmitP2rForm(context, op, Const(context, op.Imm20()));
}

void P2rC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstP2rC>();
    EmitP2rForm(context, op, Cbuf(context, op.CbufSlot(), op.CbufOffset()));
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
