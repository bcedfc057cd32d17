// Floating-point compares: FSET and DSET (a register from a comparison
// combined with a predicate), FSETP and DSETP (two predicates), FCMP (a
// select by a comparison with zero), and the paired half-precision HSET2 and
// HSETP2.

#include "Tarnvale.Graphics.Shader/Instructions/InstEmitFloatCompare.h"

#include <array>
#include <string>

#include "Tarnvale.Common/Exceptions.h"
#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitFloatOperands.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitOperands.h"
#include "Tarnvale.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using namespace Translation::EmitterContextInsts;
using namespace InstEmitOperands;
using namespace InstEmitFloatOperands;
using Decoders::BoolOp;
using Decoders::FComp;
using InstEmitHelper::HalfPair;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandHelper;
using Translation::EmitterContext;

namespace {

// Turns decoded floating-point compare instructions into intermediate-representation operations
// added to the EmitterContext. Each entry point at the end fetches the current instruction's form,
// builds its operands and hands them to a shared body, so the register, immediate and
// constant-buffer variants differ only in where an operand comes from. The bodies get their
// condition from GetFPComparison, the paired half-precision ones through CompareHalves. Apart from
// FCMP, which selects directly on the condition, they then combine it with a source predicate and
// write a register or two predicates. The context is the only shared state, and the order of calls
// on it is the order of the emitted operations.
constexpr Instruction FP32 = Instruction::FP32;
constexpr Instruction FP64 = Instruction::FP64;

// The ordered comparison of the low three bits of a comparison 1-6.
Instruction OrderedCode(int32_t lowBits) {
    // The three bits act as a set of accepted outcomes: 1 is less, 2 is equal, 4 is greater. So 3
    // (1 + 2) is less or equal, 5 (1 + 4) is less or greater, which is not equal, and 6 (2 + 4) is
    // greater or equal. The default stands for 6, so a caller must deal with 0 and 7 before coming
    // here.
    switch (lowBits) {
    case 1:
        return Instruction::CompareLess;
    case 2:
        return Instruction::CompareEqual;
    case 3:
        return Instruction::CompareLessOrEqual;
    case 4:
        return Instruction::CompareGreater;
    case 5:
        return Instruction::CompareNotEqual;
    default:
        return Instruction::CompareGreaterOrEqual;
    }
}

// The modifiers of FSET, DSET, FSETP and DSETP, in their order.
void ApplyModifiers(EmitterContext& context, Operand*& a, Operand*& b, bool absA, bool absB, bool negA, bool negB,
                    Instruction fpType) {
    // The absolute value comes before the negation, so both together give -|a|: for a = -3.0 that
    // is 3.0, then -3.0, while the opposite order would end at 3.0. The operands are references to
    // the caller's pointers, which are redirected to the modified values; the source registers are
    // not written.
    if (absA) {
        a = FPAbsolute(context, a, fpType);
    }
    if (negA) {
        a = FPNegate(context, a, fpType);
    }
    if (absB) {
        b = FPAbsolute(context, b, fpType);
    }
    if (negB) {
        b = FPNegate(context, b, fpType);
    }
}

// The comparisons of the low and the high half.
std::array<Operand*, 2> CompareHalves(EmitterContext& context, FComp comparison, const HalfPair& a,
                                      const HalfPair& b) {
    // Index 0 is the low half and index 1 the high half, an order the callers rely on when they
    // pack or assign the results. The comparison runs in FP32, so both pairs must already hold
    // single-precision values rather than raw 16-bit patterns. Separate statements fix the order
    // in which the two comparisons are emitted.
    Operand* low = GetFPComparison(context, comparison, a[0], b[0], FP32);
    Operand* high = GetFPComparison(context, comparison, a[1], b[1], FP32);
    return {low, high};
}

// Works for any form that has these accessors, which lets the three FSET and three DSET forms
// share one call. EmitFset takes long runs of adjacent int32_t and bool parameters, so two swapped
// arguments would still compile; check the order against its declaration when changing either.
template <typename T>
void EmitFsetForm(EmitterContext& context, const T& op, Operand* a, Operand* b, bool isFP64) {
    EmitFset(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Dest(), op.AbsA(), op.AbsB(),
             op.NegA(), op.NegB(), op.BVal(), op.WriteCC(), isFP64);
}

// The counterpart for predicate results: two destination predicates replace the register, and
// there is no choice between mask and float.
template <typename T>
void EmitFsetpForm(EmitterContext& context, const T& op, Operand* a, Operand* b, bool isFP64) {
    EmitFsetp(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.DestPred(),
              op.DestPredInv(), op.AbsA(), op.AbsB(), op.NegA(), op.NegB(), /*writeCC=*/false, isFP64);
}

// No absolute-value or negation flags are passed on, because the entry points apply them while
// fetching the halves.
template <typename T>
void EmitHset2Form(EmitterContext& context, const T& op, const HalfPair& a, const HalfPair& b) {
    EmitHset2(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.Dest(), op.Bval());
}

// As with HSET2, the modifiers are already part of a and b; HAnd decides whether the two halves
// are reported separately or as one conjunction.
template <typename T>
void EmitHsetp2Form(EmitterContext& context, const T& op, const HalfPair& a, const HalfPair& b) {
    EmitHsetp2(context, op.FComp(), op.BoolOp(), a, b, op.SrcPred(), op.SrcPredInv(), op.DestPred(),
               op.DestPredInv(), op.HAnd());
}

} // namespace

// Builds the condition in up to two steps: an ordered comparison chosen by the low three bits,
// then, if bit 3 is set, an OR with a NaN test of each operand. Comparison 4 is thus a > b, and 12
// (8 + 4) is a > b or either operand NaN. The result is a mask that callers may combine bitwise.
Operand* GetFPComparison(EmitterContext& context, FComp comparison, Operand* a, Operand* b, Instruction fpType) {
    const auto value = static_cast<int32_t>(comparison);
    // This has to come before any decoding, since the masks below would quietly accept a bad
    // value: 17 & 7 is 1 and 17 & 8 is 0, so 17 would be emitted as a plain less-than.
    if (value < 0 || value > 15) {
        throw Common::ArgumentException("Unexpected condition \"" + Decoders::ToString(comparison) + "\".");
    }
    switch (comparison) {
    case FComp::F:
        return Const(context, 0);
    case FComp::T:
        return Const(context, -1);
    // These two ask only whether the operands are numbers. Nan is true if at least one operand is
    // NaN, and Num is its complement, true only if neither is. The bitwise NOT is a logical one
    // here because true has all bits set.
    case FComp::Num:
    case FComp::Nan: {
        Operand* aIsNan = IsNan(context, a, fpType);
        Operand* bIsNan = IsNan(context, b, fpType);
        Operand* eitherIsNan = BitwiseOr(context, aIsNan, bIsNan);
        return comparison == FComp::Nan ? eitherIsNan : BitwiseNot(context, eitherIsNan);
    }
    default:
        break;
    }
    Operand* result = OperandHelper::LocalVariable(context.Arena());
    // The opcode and the precision are combined into one instruction value, so fpType must match
    // the operands: FP64 needs double-precision values for both a and b.
    context.Add(OrderedCode(value & 7) | fpType, result, {a, b});
    // Both operands need their own test, as a NaN in either one makes the pair unordered. The
    // calls are separate statements because C++ leaves the evaluation order of nested arguments
    // unspecified, and the emitted sequence would then depend on the compiler.
    if ((value & 8) != 0) {
        Operand* aIsNan = IsNan(context, a, fpType);
        result = BitwiseOr(context, result, aIsNan);
        Operand* bIsNan = IsNan(context, b, fpType);
        result = BitwiseOr(context, result, bIsNan);
    }
    return result;
}

void EmitFset(EmitterContext& context, FComp comparison, BoolOp logicalOp, Operand* a, Operand* b, int32_t srcPred,
              bool srcPredInv, int32_t rd, bool absA, bool absB, bool negA, bool negB, bool boolFloat, bool writeCC,
              bool isFP64) {
    const Instruction fpType = isFP64 ? FP64 : FP32;
    // Reassigns the local a and b, so the comparison below sees the modified operands. The
    // modifiers must use the same precision as the comparison.
    ApplyModifiers(context, a, b, absA, absB, negA, negB, fpType);
    Operand* result = GetFPComparison(context, comparison, a, b, fpType);
    Operand* predicate = InstEmitHelper::GetPredicate(context, srcPred, srcPredInv);
    result = InstEmitAluHelper::GetPredLogicalOp(context, logicalOp, result, predicate);
    Operand* dest = Gpr(context, rd);
    // The mask is written as it is, -1 or 0, and its flags are computed as for an integer. They
    // are taken from the result itself, not from a read of rd after the copy.
    if (!boolFloat) {
        Copy(context, dest, result);
        InstEmitAluHelper::SetZnFlags(context, result, writeCC);
        return;
    }
    // The value written is always one single-precision register, DSET's too.
    Operand* one = ConstFloat(context, 1.0f);
    // An integer zero can serve as the float 0.0, because +0.0 in single precision has all bits
    // clear.
    Operand* zero = Const(context, 0);
    Operand* value = ConditionalSelect(context, result, one, zero);
    Copy(context, dest, value);
    // Uses FP32 and not fpType: the flags describe the 1.0 or 0.0 just selected, even when the
    // compared operands were doubles.
    InstEmitAluHelper::SetFPZnFlags(context, value, writeCC, FP32);
}

void EmitFsetp(EmitterContext& context, FComp comparison, BoolOp logicalOp, Operand* a, Operand* b, int32_t srcPred,
               bool srcPredInv, int32_t destPred, int32_t destPredInv, bool absA, bool absB, bool negA, bool negB,
               bool writeCC, bool isFP64) {
    static_cast<void>(writeCC);
    const Instruction fpType = isFP64 ? FP64 : FP32;
    ApplyModifiers(context, a, b, absA, absB, negA, negB, fpType);
    Operand* result = GetFPComparison(context, comparison, a, b, fpType);
    // The complement is taken before the predicate is applied, so the second result is not simply
    // the opposite of the first. With a true comparison, AND and a false predicate, the first is
    // true AND false and the second is false AND false: both end up false.
    Operand* inverse = BitwiseNot(context, result);
    Operand* predicate = InstEmitHelper::GetPredicate(context, srcPred, srcPredInv);
    Operand* first = InstEmitAluHelper::GetPredLogicalOp(context, logicalOp, result, predicate);
    Operand* second = InstEmitAluHelper::GetPredLogicalOp(context, logicalOp, inverse, predicate);
    Operand* firstDest = Predicate(context, destPred);
    // Both results are computed before either predicate is written, so a destination that is also
    // the source predicate cannot affect the second combination. Should both destinations be the
    // same predicate, the second copy is the one that lasts.
    Copy(context, firstDest, first);
    Operand* secondDest = Predicate(context, destPredInv);
    Copy(context, secondDest, second);
}

void EmitFcmp(EmitterContext& context, FComp comparison, Operand* a, Operand* b, Operand* c, int32_t rd) {
    // The constant's clear bits are read as +0.0 by the FP32 comparison. With comparison 4
    // (greater), c = 2.0 selects a and c = -1.0 selects b; a NaN in c selects a under comparison
    // 12, whose bit 3 accepts unordered operands.
    Operand* zero = Const(context, 0);
    Operand* condition = GetFPComparison(context, comparison, c, zero, FP32);
    Operand* result = ConditionalSelect(context, condition, a, b);
    Operand* dest = Gpr(context, rd);
    Copy(context, dest, result);
}

void EmitHset2(EmitterContext& context, FComp comparison, BoolOp logicalOp, const HalfPair& a, const HalfPair& b,
               int32_t srcPred, bool srcPredInv, int32_t rd, bool boolFloat) {
    auto results = CompareHalves(context, comparison, a, b);
    // One predicate is read once and applied to both halves, each of which keeps its own
    // comparison result.
    Operand* predicate = InstEmitHelper::GetPredicate(context, srcPred, srcPredInv);
    Operand* low = InstEmitAluHelper::GetPredLogicalOp(context, logicalOp, results[0], predicate);
    Operand* high = InstEmitAluHelper::GetPredLogicalOp(context, logicalOp, results[1], predicate);
    Operand* value = nullptr;
    if (!boolFloat) {
        // A true half is -1, all 32 bits, so the low one must be cut to 16 bits or it would also
        // fill the high half. The high one needs no mask, as the shift pushes its surplus bits
        // out. Low true and high false gives 0x0000FFFF; low false and high true gives 0xFFFF0000.
        Operand* halfMask = Const(context, 0xFFFF);
        Operand* lowMask = BitwiseAnd(context, low, halfMask);
        Operand* highShift = Const(context, 16);
        Operand* highMask = ShiftLeft(context, high, highShift);
        value = BitwiseOr(context, lowMask, highMask);
    } else {
        Operand* one = ConstFloat(context, 1.0f);
        Operand* zero = Const(context, 0);
        // The selection is made in single precision, and the packing then converts each value to
        // binary16, where 1.0 is 0x3C00. Low true and high false therefore gives 0x00003C00.
        Operand* lowValue = ConditionalSelect(context, low, one, zero);
        Operand* highValue = ConditionalSelect(context, high, one, zero);
        value = PackHalf2x16(context, lowValue, highValue);
    }
    Operand* dest = Gpr(context, rd);
    Copy(context, dest, value);
}

void EmitHsetp2(EmitterContext& context, FComp comparison, BoolOp logicalOp, const HalfPair& a, const HalfPair& b,
                int32_t srcPred, bool srcPredInv, int32_t destPred, int32_t destPredInv, bool hAnd) {
    auto results = CompareHalves(context, comparison, a, b);
    // The order matters: the conjunction needs both original halves, and the complement needs the
    // finished conjunction, so results[1] is overwritten last. With low true and high false, the
    // pair becomes false and true. Without hAnd the second result is the high half's own
    // comparison, not a complement.
    if (hAnd) {
        results[0] = BitwiseAnd(context, results[0], results[1]);
        results[1] = BitwiseNot(context, results[0]);
    }
    // The predicate is applied after the halves are joined, so with hAnd it is combined once with
    // the conjunction and once with its complement. As in EmitFsetp, both combinations precede the
    // first write to a predicate.
    Operand* predicate = InstEmitHelper::GetPredicate(context, srcPred, srcPredInv);
    Operand* first = InstEmitAluHelper::GetPredLogicalOp(context, logicalOp, results[0], predicate);
    Operand* second = InstEmitAluHelper::GetPredLogicalOp(context, logicalOp, results[1], predicate);
    Operand* firstDest = Predicate(context, destPred);
    Copy(context, firstDest, first);
    Operand* secondDest = Predicate(context, destPredInv);
    Copy(context, secondDest, second);
}

// --- FSET, DSET ---------------------------------------------------------------

void FsetR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFsetR>();
    EmitFsetForm(context, op, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), /*isFP64=*/false);
}

void FsetI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFsetI>();
    EmitFsetForm(context, op, Gpr(context, op.SrcA()), GetFloatImm(context, op.Imm20()), /*isFP64=*/false);
}

void FsetC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFsetC>();
    EmitFsetForm(context, op, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()),
                 /*isFP64=*/false);
}

void DsetR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDsetR>();
    // The double operands are fetched in separate statements, so A's operations always come before
    // B's. The FP64 flag must go with these double fetches, since it sets the precision of the
    // modifiers and the comparison alike.
    Operand* a = GetDoubleRegister(context, op.SrcA());
    Operand* b = GetDoubleRegister(context, op.SrcB());
    EmitFsetForm(context, op, a, b, /*isFP64=*/true);
}

void DsetI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDsetI>();
    Operand* a = GetDoubleRegister(context, op.SrcA());
    Operand* b = GetDoubleImm(context, op.Imm20());
    EmitFsetForm(context, op, a, b, /*isFP64=*/true);
}

void DsetC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDsetC>();
    Operand* a = GetDoubleRegister(context, op.SrcA());
    Operand* b = GetDoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitFsetForm(context, op, a, b, /*isFP64=*/true);
}

// --- FSETP, DSETP -------------------------------------------------------------

void FsetpR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFsetpR>();
    EmitFsetpForm(context, op, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), /*isFP64=*/false);
}

void FsetpI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFsetpI>();
    EmitFsetpForm(context, op, Gpr(context, op.SrcA()), GetFloatImm(context, op.Imm20()), /*isFP64=*/false);
}

void FsetpC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFsetpC>();
    EmitFsetpForm(context, op, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()),
                  /*isFP64=*/false);
}

void DsetpR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDsetpR>();
    // The fetches mirror DSET; only the destination differs, two predicates instead of a register.
    Operand* a = GetDoubleRegister(context, op.SrcA());
    Operand* b = GetDoubleRegister(context, op.SrcB());
    EmitFsetpForm(context, op, a, b, /*isFP64=*/true);
}

void DsetpI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDsetpI>();
    Operand* a = GetDoubleRegister(context, op.SrcA());
    Operand* b = GetDoubleImm(context, op.Imm20());
    EmitFsetpForm(context, op, a, b, /*isFP64=*/true);
}

void DsetpC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstDsetpC>();
    Operand* a = GetDoubleRegister(context, op.SrcA());
    Operand* b = GetDoubleCbuf(context, op.CbufSlot(), op.CbufOffset());
    EmitFsetpForm(context, op, a, b, /*isFP64=*/true);
}

// --- FCMP ---------------------------------------------------------------------

void FcmpR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFcmpR>();
    // SrcC is the value tested against zero, while SrcA and SrcB are the candidates: SrcA is taken
    // when the condition holds, SrcB otherwise.
    EmitFcmp(context, op.FComp(), Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), Gpr(context, op.SrcC()),
             op.Dest());
}

void FcmpI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFcmpI>();
    // The immediate is the value taken when the condition fails; it is not what SrcC is compared
    // with, which is zero in each FCMP form.
    EmitFcmp(context, op.FComp(), Gpr(context, op.SrcA()), GetFloatImm(context, op.Imm20()),
             Gpr(context, op.SrcC()), op.Dest());
}

void FcmpC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFcmpC>();
    EmitFcmp(context, op.FComp(), Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()),
             Gpr(context, op.SrcC()), op.Dest());
}

// The compared value is the constant-buffer word; the second candidate is
// register SrcC.
void FcmpRc(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFcmpRc>();
    EmitFcmp(context, op.FComp(), Gpr(context, op.SrcA()), Gpr(context, op.SrcC()),
             Cbuf(context, op.CbufSlot(), op.CbufOffset()), op.Dest());
}

// --- HSET2, HSETP2 ------------------------------------------------------------

void Hset2R(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHset2R>();
    // Swizzle, absolute value and negation are all handed to the fetch, so the shared body
    // receives finished halves and has no modifier step of its own.
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    const HalfPair b = GetHalfRegister(context, op.SrcB(), op.BSwizzle(), op.AbsB(), op.NegB());
    EmitHset2Form(context, op, a, b);
}

void Hset2I(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHset2I>();
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    // The immediate supplies the two halves as separate fields, and no swizzle or modifier is
    // passed for it.
    const HalfPair b = InstEmitHelper::GetHalfSrc(context, op.BimmH0(), op.BimmH1());
    EmitHset2Form(context, op, a, b);
}

// B has a negation but no absolute value here.
void Hset2C(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHset2C>();
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    const HalfPair b = GetHalfCbuf(context, op.CbufSlot(), op.CbufOffset(), /*abs=*/false, op.NegB());
    EmitHset2Form(context, op, a, b);
}

void Hsetp2R(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHsetp2R>();
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    const HalfPair b = GetHalfRegister(context, op.SrcB(), op.BSwizzle(), op.AbsB(), op.NegB());
    EmitHsetp2Form(context, op, a, b);
}

void Hsetp2I(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHsetp2I>();
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    const HalfPair b = InstEmitHelper::GetHalfSrc(context, op.BimmH0(), op.BimmH1());
    EmitHsetp2Form(context, op, a, b);
}

void Hsetp2C(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstHsetp2C>();
    const HalfPair a = GetHalfRegister(context, op.SrcA(), op.ASwizzle(), op.AbsA(), op.NegA());
    // Unlike HSET2's constant-buffer form, this one passes an absolute-value flag for B as well as
    // the negation, so the two fetches are not interchangeable.
    const HalfPair b = GetHalfCbuf(context, op.CbufSlot(), op.CbufOffset(), op.AbsB(), op.NegB());
    EmitHsetp2Form(context, op, a, b);
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
