// Bitfields, bit counts, shifts and integer minimum/maximum: BFE, BFI, FLO,
// POPC, SHF, SHL, SHR and IMNMX.
//
// A shift by 32 or more has no defined value in the IR; where the hardware
// gives a defined result for such amounts, the emitters select it around the
// undefined shift.

#include "Tarnvale.Graphics.Shader/Instructions/InstEmitBitfield.h"

#include <utility>

#include "Tarnvale.Graphics.Shader/Decoders/InstForms.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmit.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitAluHelper.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Tarnvale.Graphics.Shader/Instructions/InstEmitOperands.h"
#include "Tarnvale.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Tarnvale::Graphics::Shader::Instructions::InstEmit {

using namespace Translation::EmitterContextInsts;
using namespace InstEmitOperands;
using Decoders::MaxShift;
using Translation::EmitterContext;

namespace {

// The start position and the width of a bitfield descriptor.
std::pair<Operand*, Operand*> BitfieldOf(EmitterContext& context, Operand* descriptor) {
    Operand* position = BitwiseAnd(context, descriptor, Const(context, 0xFF));
    Operand* width = BitfieldExtractU32(context, descriptor, Const(context, 8), Const(context, 8));
    return {position, width};
}

// The part of a descriptor's field that lies within the word, as an offset
// and a count whose sum is at most 32: the hardware reads and writes no bit
// past 31, while the IR's extracts and inserts have no defined value for a
// field that runs past it. The offset stops at `lastOffset`; a count of 0
// means there is no such part.
std::pair<Operand*, Operand*> FieldInWord(EmitterContext& context, Operand* position, Operand* width,
                                          int32_t lastOffset) {
    Operand* offset = IMinimumU32(context, position, Const(context, lastOffset));
    Operand* room = ISubtract(context, Const(context, 32), offset);
    Operand* count = IMinimumU32(context, width, room);
    return {offset, count};
}

// The part of a funnel shift that crosses between the two words: value
// shifted by 32 - amount. For an amount of 0 that shift would be by 32, which
// has no defined value; nothing crosses then.
Operand* CrossingBits(EmitterContext& context, Operand* value, Operand* amount, bool left) {
    Operand* complement = ISubtract(context, Const(context, 32), amount);
    Operand* crossing = left ? ShiftRightU32(context, value, complement) : ShiftLeft(context, value, complement);
    Operand* noShift = ICompareEqual(context, amount, Const(context, 0));
    return ConditionalSelect(context, noShift, Const(context, 0), crossing);
}

} // namespace

// --- Shared bodies ----------------------------------------------------------

void EmitBfe(EmitterContext& context, Operand* a, Operand* descriptor, int32_t rd, bool bitReverse, bool isSigned) {
    if (bitReverse) {
        a = BitfieldReverse(context, a);
    }
    auto [position, width] = BitfieldOf(context, descriptor);
    // A signed field that starts past bit 31 reads bit 31 alone, which then
    // fills the word; an unsigned one reads nothing.
    auto [offset, count] = FieldInWord(context, position, width, isSigned ? 31 : 32);
    Operand* extracted = isSigned ? BitfieldExtractS32(context, a, offset, count)
                                  : BitfieldExtractU32(context, a, offset, count);
    // An empty field gives 0, whatever an extract of no bits would.
    Operand* empty = ICompareEqual(context, count, Const(context, 0));
    Operand* result = ConditionalSelect(context, empty, Const(context, 0), extracted);
    Copy(context, Gpr(context, rd), result);
}

void EmitBfi(EmitterContext& context, Operand* a, Operand* descriptor, Operand* c, int32_t rd) {
    auto [position, width] = BitfieldOf(context, descriptor);
    auto [offset, count] = FieldInWord(context, position, width, 32);
    Operand* inserted = BitfieldInsert(context, c, a, offset, count);
    // An empty field leaves C as it is.
    Operand* empty = ICompareEqual(context, count, Const(context, 0));
    Operand* result = ConditionalSelect(context, empty, c, inserted);
    Copy(context, Gpr(context, rd), result);
}

void EmitFlo(EmitterContext& context, Operand* b, int32_t rd, bool invert, bool shiftAmount, bool isSigned) {
    if (invert) {
        b = BitwiseNot(context, b);
    }
    Operand* result;
    if (shiftAmount) {
        if (isSigned) {
            // A signed search looks for the highest bit unlike the sign: the
            // highest set bit once a negative value is inverted.
            Operand* sign = ShiftRightS32(context, b, Const(context, 31));
            b = BitwiseExclusiveOr(context, b, sign);
        }
        // The lowest set bit of the reversed value is the highest set bit's
        // distance from bit 31.
        Operand* reversed = BitfieldReverse(context, b);
        result = FindLSB(context, reversed);
    } else {
        result = isSigned ? FindMSBS32(context, b) : FindMSBU32(context, b);
    }
    Copy(context, Gpr(context, rd), result);
}

void EmitPopc(EmitterContext& context, Operand* b, int32_t rd, bool invert) {
    if (invert) {
        b = BitwiseNot(context, b);
    }
    Operand* result = BitCount(context, b);
    Copy(context, Gpr(context, rd), result);
}

void EmitShf(EmitterContext& context, MaxShift maxShift, Operand* a, Operand* amount, Operand* c, int32_t rd,
             bool mask, bool left, bool writeCC) {
    const bool wide = maxShift == MaxShift::U64 || maxShift == MaxShift::S64;
    if (mask) {
        amount = BitwiseAnd(context, amount, Const(context, wide ? 63 : 31));
    }

    Operand* result;
    if (left) {
        Operand* shiftedHigh = ShiftLeft(context, c, amount);
        Operand* fromLow = CrossingBits(context, a, amount, /*left=*/true);
        result = BitwiseOr(context, shiftedHigh, fromLow);
        if (wide) {
            // From 32 on, the high word is the low word shifted the rest.
            Operand* rest = ISubtract(context, amount, Const(context, 32));
            Operand* lowOnly = ShiftLeft(context, a, rest);
            Operand* beyondWord = ICompareGreaterOrEqualUnsigned(context, amount, Const(context, 32));
            result = ConditionalSelect(context, beyondWord, lowOnly, result);
        }
    } else {
        Operand* shiftedLow = ShiftRightU32(context, a, amount);
        Operand* fromHigh = CrossingBits(context, c, amount, /*left=*/false);
        result = BitwiseOr(context, shiftedLow, fromHigh);
        if (wide) {
            // From 32 on, the low word is the high word shifted the rest.
            Operand* rest = ISubtract(context, amount, Const(context, 32));
            Operand* highOnly = maxShift == MaxShift::S64 ? ShiftRightS32(context, c, rest)
                                                          : ShiftRightU32(context, c, rest);
            Operand* beyondWord = ICompareGreaterOrEqualUnsigned(context, amount, Const(context, 32));
            result = ConditionalSelect(context, beyondWord, highOnly, result);
        }
    }

    if (!mask) {
        Operand* inRange = ICompareLessUnsigned(context, amount, Const(context, wide ? 64 : 32));
        result = ConditionalSelect(context, inRange, result, Const(context, 0));
    }
    Copy(context, Gpr(context, rd), result);
    InstEmitAluHelper::SetZnFlags(context, result, writeCC, /*extended=*/false);
}

void EmitShl(EmitterContext& context, Operand* a, Operand* amount, int32_t rd, bool mask) {
    if (mask) {
        amount = BitwiseAnd(context, amount, Const(context, 31));
    }
    Operand* result = ShiftLeft(context, a, amount);
    if (!mask) {
        Operand* inRange = ICompareLessUnsigned(context, amount, Const(context, 32));
        result = ConditionalSelect(context, inRange, result, Const(context, 0));
    }
    Copy(context, Gpr(context, rd), result);
}

void EmitShr(EmitterContext& context, Operand* a, Operand* amount, int32_t rd, bool mask, bool bitReverse,
             bool isSigned) {
    if (bitReverse) {
        a = BitfieldReverse(context, a);
    }
    if (mask) {
        amount = BitwiseAnd(context, amount, Const(context, 31));
    }
    Operand* result = isSigned ? ShiftRightS32(context, a, amount) : ShiftRightU32(context, a, amount);
    if (!mask) {
        Operand* fill = isSigned ? ShiftRightS32(context, a, Const(context, 31)) : Const(context, 0);
        Operand* inRange = ICompareLessUnsigned(context, amount, Const(context, 32));
        result = ConditionalSelect(context, inRange, result, fill);
    }
    Copy(context, Gpr(context, rd), result);
}

void EmitImnmx(EmitterContext& context, Operand* a, Operand* b, Operand* predicate, int32_t rd, bool isSigned,
               bool writeCC) {
    Operand* minimum = isSigned ? IMinimumS32(context, a, b) : IMinimumU32(context, a, b);
    Operand* maximum = isSigned ? IMaximumS32(context, a, b) : IMaximumU32(context, a, b);
    Operand* result = ConditionalSelect(context, predicate, minimum, maximum);
    Copy(context, Gpr(context, rd), result);
    InstEmitAluHelper::SetZnFlags(context, result, writeCC, /*extended=*/false);
}

// --- BFE and BFI ------------------------------------------------------------

void BfeR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstBfeR>();
    EmitBfe(context, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), op.Dest(), op.Brev(), op.Signed());
}

void BfeI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstBfeI>();
    EmitBfe(context, Gpr(context, op.SrcA()), Const(context, SignExtendImm20(op.Imm20())), op.Dest(), op.Brev(),
            op.Signed());
}

void BfeC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstBfeC>();
    EmitBfe(context, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), op.Dest(), op.Brev(), op.Signed());
}

void BfiR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstBfiR>();
    EmitBfi(context, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), Gpr(context, op.SrcC()), op.Dest());
}

void BfiI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstBfiI>();
    EmitBfi(context, Gpr(context, op.SrcA()), Const(context, SignExtendImm20(op.Imm20())), Gpr(context, op.SrcC()),
            op.Dest());
}

void BfiC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstBfiC>();
    EmitBfi(context, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), Gpr(context, op.SrcC()), op.Dest());
}

void BfiRc(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstBfiRc>();
    EmitBfi(context, Gpr(context, op.SrcA()), Gpr(context, op.SrcC()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), op.Dest());
}

// --- FLO and POPC -----------------------------------------------------------

void FloR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFloR>();
    EmitFlo(context, Gpr(context, op.SrcB()), op.Dest(), op.NegB(), op.Sh(), op.Signed());
}

void FloI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFloI>();
    EmitFlo(context, Const(context, SignExtendImm20(op.Imm20())), op.Dest(), op.NegB(), op.Sh(), op.Signed());
}

void FloC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstFloC>();
    EmitFlo(context, Cbuf(context, op.CbufSlot(), op.CbufOffset()), op.Dest(), op.NegB(), op.Sh(), op.Signed());
}

void PopcR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstPopcR>();
    EmitPopc(context, Gpr(context, op.SrcB()), op.Dest(), op.NegB());
}

void PopcI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstPopcI>();
    EmitPopc(context, Const(context, SignExtendImm20(op.Imm20())), op.Dest(), op.NegB());
}

void PopcC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstPopcC>();
    EmitPopc(context, Cbuf(context, op.CbufSlot(), op.CbufOffset()), op.Dest(), op.NegB());
}

// --- SHF ----------------------------------------------------------------------

void ShfLR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstShfLR>();
    EmitShf(context, op.MaxShift(), Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), Gpr(context, op.SrcC()),
            op.Dest(), op.M(), /*left=*/true, op.WriteCC());
}

void ShfRR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstShfRR>();
    EmitShf(context, op.MaxShift(), Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), Gpr(context, op.SrcC()),
            op.Dest(), op.M(), /*left=*/false, op.WriteCC());
}

void ShfLI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstShfLI>();
    EmitShf(context, op.MaxShift(), Gpr(context, op.SrcA()), Const(context, op.Imm6()), Gpr(context, op.SrcC()),
            op.Dest(), op.M(), /*left=*/true, op.WriteCC());
}

void ShfRI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstShfRI>();
    EmitShf(context, op.MaxShift(), Gpr(context, op.SrcA()), Const(context, op.Imm6()), Gpr(context, op.SrcC()),
            op.Dest(), op.M(), /*left=*/false, op.WriteCC());
}

// --- SHL and SHR --------------------------------------------------------------

void ShlR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstShlR>();
    EmitShl(context, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), op.Dest(), op.M());
}

void ShlI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstShlI>();
    EmitShl(context, Gpr(context, op.SrcA()), Const(context, SignExtendImm20(op.Imm20())), op.Dest(), op.M());
}

void ShlC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstShlC>();
    EmitShl(context, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), op.Dest(), op.M());
}

void ShrR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstShrR>();
    EmitShr(context, Gpr(context, op.SrcA()), Gpr(context, op.SrcB()), op.Dest(), op.M(), op.Brev(), op.Signed());
}

void ShrI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstShrI>();
    EmitShr(context, Gpr(context, op.SrcA()), Const(context, SignExtendImm20(op.Imm20())), op.Dest(), op.M(), op.Brev(),
            op.Signed());
}

void ShrC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstShrC>();
    EmitShr(context, Gpr(context, op.SrcA()), Cbuf(context, op.CbufSlot(), op.CbufOffset()), op.Dest(), op.M(), op.Brev(), op.Signed());
}

// --- IMNMX ------------------------------------------------------------------

namespace {

template <typename Op>
void EmitImnmxForm(EmitterContext& context, const Op& op, Operand* b) {
    Operand* a = Gpr(context, op.SrcA());
    Operand* predicate = InstEmitHelper::GetPredicate(context, op.SrcPred(), op.SrcPredInv());
    EmitImnmx(context, a, b, predicate, op.Dest(), op.Signed(), op.WriteCC());
}

} // namespace

void ImnmxR(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstImnmxR>();
    EmitImnmxForm(context, op, Gpr(context, op.SrcB()));
}

void ImnmxI(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstImnmxI>();
    EmitImnmxForm(context, op, Const(context, SignExtendImm20(op.Imm20())));
}

void ImnmxC(EmitterContext& context) {
    const auto op = context.GetOp<Decoders::InstImnmxC>();
    EmitImnmxForm(context, op, Cbuf(context, op.CbufSlot(), op.CbufOffset()));
}

} // namespace Tarnvale::Graphics::Shader::Instructions::InstEmit
